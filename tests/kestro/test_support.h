// Helpers of the kestro tests: runs of kestro as a program and in this
// process, its captured output, and a small disk.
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

/// A tmpfs of a given size mounted on a folder, unmounted when it goes.
class Mount {
 public:
  /// Mounts a tmpfs of size bytes on dir; mounted() tells whether it worked.
  Mount(const std::string& dir, std::size_t size);
  ~Mount();
  Mount(const Mount&) = delete;
  Mount& operator=(const Mount&) = delete;

  bool mounted() const { return mounted_; }
  /// The errno of a mount that failed, else 0.
  int error() const { return error_; }

 private:
  std::string dir_;
  bool mounted_ = false;
  int error_ = 0;
};

}  // namespace kestro_test
