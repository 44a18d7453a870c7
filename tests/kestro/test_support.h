// Helpers of the kestro tests: temporary directories, files, child runs.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "temp_folder.h"

namespace kestro_test {

/// Returns the whole content of path; fails the test when it cannot be read.
std::string ReadFile(const std::string& path);

/// Makes path hold exactly bytes.
void WriteFile(const std::string& path, const std::string& bytes);

/// Returns count bytes that differ from run to run of the pattern seed.
std::string RandomBytes(std::size_t count, unsigned seed);

/// Returns text with $S replaced by source and $D by dest.
std::string Expand(std::string text, const std::string& source,
                   const std::string& dest);

/// Returns the sorted names in dir.
std::vector<std::string> ListDir(const std::string& dir);

/// Waits for the child pid. Returns its exit status, or 128 + the signal
/// that ended it.
int WaitStatus(pid_t pid);

/// Every byte that can be read from fd until its end.
std::string ReadAll(int fd);

/// The outcome of one run of the kestro program.
struct KestroRun {
  int status = -1;  ///< As WaitStatus gives it.
  std::string out;  ///< Standard output, received through a pipe.
  std::string err;  ///< Standard error.
};

/// The user that unprivileged runs take when the tests run as root.
inline constexpr uid_t kNobody = 65534;

/// How the program is started.
struct RunOptions {
  bool close_stdin = false;         ///< Standard input closed, else /dev/null.
  std::int64_t file_size_limit = 0;  ///< RLIMIT_FSIZE with SIGXFSZ ignored.
  /// Without the powers of root, so that permission bits hold: as kNobody
  /// (with no other groups) when the tests run as root, else as they run.
  bool unprivileged = false;
};

/// Runs the kestro program with args (the program name excluded) in a new
/// session without a controlling terminal. A run is ended by SIGALRM
/// after a minute, so that a hang fails instead of blocking.
KestroRun RunKestro(const std::vector<std::string>& args,
                    const RunOptions& options = {});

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
