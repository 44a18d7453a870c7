// Helpers of the kestro tests: runs of kestro as a program and in this
// process, and its captured output.
#pragma once

#include <sys/types.h>

#include <string>
#include <thread>
#include <vector>

#include "support/child_run.h"
#include "support/temp_folder.h"

namespace kestro_test {

/// Runs the kestro program with args (the program name excluded), as
/// RunChild runs a program.
ChildRun RunKestro(const std::vector<std::string>& args, const ChildOptions& options = {});

/// The path of the kestro program.
const char* KestroPath();

/// Runs kestro_main in this process with args (the program name excluded).
/// Returns its status.
int RunMain(std::vector<std::string> args);

/// Sends this process's standard output to the file path while it lives.
class StdoutCapture {
 public:
  explicit StdoutCapture(std::string path);
  ~StdoutCapture() { Finish(); }
  StdoutCapture(const StdoutCapture&) = delete;
  StdoutCapture& operator=(const StdoutCapture&) = delete;

  /// Restores standard output. Returns what was printed meanwhile.
  std::string Finish();

 private:
  std::string path_;
  int saved_ = -1;
};

/// A pipe whose write end a thread of its own feeds with data, chunk bytes
/// at a time, then closes; both ends close-on-exec, so that a program
/// started meanwhile holds the read end only as its standard input
/// (ChildOptions::stdin_fd). When it goes, a writer not done ends at once.
class PipeFeed {
 public:
  PipeFeed(std::string data, std::size_t chunk);
  ~PipeFeed();
  PipeFeed(const PipeFeed&) = delete;
  PipeFeed& operator=(const PipeFeed&) = delete;

  int read_end() const { return read_end_; }

 private:
  int read_end_ = -1;
  std::thread writer_;
};

}  // namespace kestro_test
