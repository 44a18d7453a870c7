// Runs a program of ours as a separate process, with permission bits that
// hold even when the tests run as root.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

/// The outcome of one run.
struct ChildRun {
  int status = -1;                 ///< The exit status, or 128 + the signal that ended it.
  std::vector<std::string> lines;  ///< Standard output, line by line.
  std::string err;                 ///< Standard error.
};

/// The user that unprivileged runs take when the tests run as root.
inline constexpr unsigned kNobody = 65534;

/// How a program is started.
struct ChildOptions {
  /// Without the powers of root, so that permission bits hold: as kNobody
  /// with no other groups when the tests run as root, else as they run.
  bool unprivileged = false;
  /// RLIMIT_FSIZE in bytes, with SIGXFSZ ignored: a disk full at that size.
  std::int64_t file_size_limit = 0;
};

/// Runs program with args (the program name excluded), standard input on
/// /dev/null and QT_QPA_PLATFORM=offscreen. A run is ended after a minute,
/// so that a hang fails instead of blocking.
ChildRun RunChild(const std::string& program, const std::vector<std::string>& args, const ChildOptions& options = {});
