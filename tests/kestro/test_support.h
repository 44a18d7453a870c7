// Helpers of the kestro tests: runs of kestro as a program and in this
// process, and its captured output.
#pragma once

#include <sys/types.h>

#include <string>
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

}  // namespace kestro_test
