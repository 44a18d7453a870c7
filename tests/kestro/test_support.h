// Helpers of the kestro tests: temporary directories, files, child runs.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "support/child_run.h"
#include "support/temp_folder.h"

namespace kestro_test {

/// Returns the whole content of path; fails the test when it cannot be read.
std::string ReadFile(const std::string& path);

/// Makes path hold exactly bytes.
void WriteFile(const std::string& path, const std::string& bytes);

/// Returns count bytes that differ from run to run of the pattern seed.
std::string RandomBytes(std::size_t count, unsigned seed);

/// Returns text with every mark in it replaced by value.
std::string Replace(std::string text, const std::string& mark, const std::string& value);

/// Returns text with $S replaced by source and $D by dest.
std::string Expand(std::string text, const std::string& source, const std::string& dest);

/// Returns the sorted names in dir.
std::vector<std::string> ListDir(const std::string& dir);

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
