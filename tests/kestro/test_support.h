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

/// How the program is started.
struct RunOptions {
  bool close_stdin = false;         ///< Standard input closed, else /dev/null.
  std::int64_t file_size_limit = 0;  ///< RLIMIT_FSIZE with SIGXFSZ ignored.
};

/// Runs the kestro program with args (the program name excluded) in a new
/// session without a controlling terminal. A run is ended by SIGALRM
/// after a minute, so that a hang fails instead of blocking.
KestroRun RunKestro(const std::vector<std::string>& args,
                    const RunOptions& options = {});

/// The path of the kestro program.
const char* KestroPath();

}  // namespace kestro_test
