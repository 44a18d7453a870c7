// Runs a program of ours as a separate process: in a session of its own,
// optionally without the powers of root or with a file-size limit.
#pragma once

#include <poll.h>
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

/// The outcome of one run.
struct ChildRun {
  int status = -1;                 ///< The exit status, or 128 + the signal that ended it.
  std::string out;                 ///< Standard output, received through a pipe.
  std::vector<std::string> lines;  ///< The same, line by line.
  std::string err;                 ///< Standard error.
};

/// The user that unprivileged runs take when the tests run as root.
inline constexpr unsigned kNobody = 65534;

/// How a program is started.
struct ChildOptions {
  /// Standard input closed; else it reads /dev/null.
  bool close_stdin = false;
  /// Standard input from this descriptor instead (a pipe's or a socket's
  /// end, fed by a thread of the test); every other descriptor of the test
  /// must be close-on-exec, so that the program alone holds it.
  int stdin_fd = -1;
  /// RLIMIT_FSIZE in bytes, with SIGXFSZ ignored: a disk full at that size.
  std::int64_t file_size_limit = 0;
  /// With file_size_limit, SIGXFSZ left at its default instead, as a shell's
  /// `ulimit -f` leaves it: a program that writes at the limit without
  /// ignoring it is ended by it.
  bool file_size_signal = false;
  /// RLIMIT_AS in bytes, as `ulimit -v` sets it: the most memory the
  /// program may map, what it needs to start included.
  std::int64_t address_space_limit = 0;
  /// RLIMIT_NOFILE, as `ulimit -n` sets it: the program may hold no more
  /// descriptors, the three standard ones included.
  int descriptor_limit = 0;
  /// Without the powers of root, so that permission bits hold: as kNobody
  /// with no other groups when the tests run as root, else as they run.
  /// The program then runs from a copy that kNobody can reach.
  bool unprivileged = false;
};

/// Status of RunUnprivileged when the child cannot leave the powers of root.
inline constexpr int kNoUnprivilegedRun = 77;

/// Runs body in a forked child of this process, as kNobody with no other
/// groups when the tests run as root, else as they run, and returns its
/// result as the child's exit status (kNoUnprivilegedRun when the child
/// cannot drop the powers of root). body must not use the test framework.
int RunUnprivileged(const std::function<int()>& body);

/// Waits for the child pid. Returns its exit status, or 128 + the signal
/// that ended it; -1 (failing the test) when it cannot be waited for.
int WaitStatus(pid_t pid);

/// After a poll of the two streams fds, appends what each has ready to its
/// sink; a stream at its end, or failing, is closed and its fd set to -1.
/// Returns how many streams ended.
int ReadReadyStreams(pollfd (&fds)[2], std::string* const (&sinks)[2]);

/// The environment a program of ours is started with: this process's, with
/// QT_QPA_PLATFORM set to offscreen.
std::vector<std::string> ChildEnvironment();

/// Runs program with args (the program name excluded) in a new session
/// without a controlling terminal, with QT_QPA_PLATFORM=offscreen. A run is
/// ended after a minute, so that a hang fails instead of blocking.
ChildRun RunChild(const std::string& program, const std::vector<std::string>& args, const ChildOptions& options = {});

/// Runs body in a child of this process, as RunChild runs a program but
/// without unprivileged; the child ends with the status body returns, and
/// its standard output is body's output. The child starts with what this
/// process holds, so body must not use the test framework.
ChildRun RunForked(const std::function<int()>& body, const ChildOptions& options = {});
