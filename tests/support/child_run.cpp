/*
 * Forks children and gathers what they leave behind. RunChild and RunForked differ only in the
 * start step they hand to Spawn, which sets up pipes, session and limits in the child, then drains
 * both streams in the parent before WaitStatus reaps it. Children leave through _exit, so the
 * static destructor that removes the program copies runs in the test process alone.
 */
#include "support/child_run.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <sstream>

extern char** environ;

std::vector<std::string> ChildEnvironment() {
  std::vector<std::string> env;
  for (char** entry = environ; *entry; ++entry) {
    // The 16 characters compared include the "=", so a longer name such as
    // QT_QPA_PLATFORM_PLUGIN_PATH is kept.
    if (std::strncmp(*entry, "QT_QPA_PLATFORM=", 16) != 0) env.emplace_back(*entry);
  }
  env.emplace_back("QT_QPA_PLATFORM=offscreen");
  return env;
}

namespace {

// The pointers lead into texts, which must outlive them unchanged; the null at the end is what
// execve needs to find the end of the list.
std::vector<char*> Pointers(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (std::string& text : texts)
    pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

/// The folders of program copies, removed when the tests end.
class ProgramCopies {
 public:
  ~ProgramCopies() {
    std::error_code ignored;
    for (const std::string& folder : folders_)
      std::filesystem::remove_all(folder, ignored);
  }

  /// A copy of program in a folder of its own below the temporary folder,
  /// readable and runnable by everyone; the program itself when that fails.
  std::string Reachable(const std::string& program) {
    if (const auto it = copies_.find(program); it != copies_.end()) return it->second;
    namespace fs = std::filesystem;
    std::string folder = (fs::temp_directory_path() / "quarnel-program-XXXXXX").string();
    std::error_code error;
    if (!mkdtemp(folder.data())) return program;
    // Noted before the copy is tried, so that the folder is removed at the end even when copying
    // fails.
    folders_.push_back(folder);
    const fs::path copy = fs::path(folder) / fs::path(program).filename();
    fs::copy_file(program, copy, error);
    // mkdtemp makes a folder that only its owner can enter; this opens it to others as 0755.
    if (!error)
      fs::permissions(folder,
                      fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read |
                          fs::perms::others_exec,
                      error);
    if (error) return program;
    // Only a copy that worked is remembered: later runs of the same program share it, while a
    // failure is tried again.
    return copies_[program] = copy.string();
  }

 private:
  std::vector<std::string> folders_;
  std::map<std::string, std::string> copies_;
};

ProgramCopies programCopies;

}  // namespace

int WaitStatus(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) {
      ADD_FAILURE() << "waitpid: " << std::strerror(errno);
      return -1;
    }
  }
  // A child ended by SIGKILL (9) gives 137, for example.
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return WEXITSTATUS(status);
}

int RunUnprivileged(const std::function<int()>& body) {
  const pid_t child = fork();
  if (child < 0) {
    ADD_FAILURE() << "fork: " << std::strerror(errno);
    return -1;
  }
  if (child == 0) {
    // Groups go first and the user last, since after setuid the process may no longer change its
    // groups.
    if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0)) {
      _exit(kNoUnprivilegedRun);
    }
    // The exit status keeps only the low 8 bits of the result: 256 would arrive as 0.
    _exit(body());
  }
  return WaitStatus(child);
}

int ReadReadyStreams(pollfd (&fds)[2], std::string* const (&sinks)[2]) {
  int ended = 0;
  for (int i = 0; i < 2; ++i) {
    if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
    char buffer[4096];
    const ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
    if (got > 0) {
      // One read per call takes at most 4096 bytes; what is left makes the next poll return at
      // once.
      sinks[i]->append(buffer, static_cast<std::size_t>(got));
    } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
      close(fds[i].fd);
      // poll skips a negative descriptor, and so does the check above, so an ended stream is
      // counted once.
      fds[i].fd = -1;
      ++ended;
    }
  }
  return ended;
}

namespace {

/// Starts a child whose standard output and error go to pipes: in a new
/// session, with standard input as options say and the file-size limit
/// set; the child then runs start, which does not return. Collects both
/// streams and the exit status.
ChildRun Spawn(const ChildOptions& options, const std::function<void()>& start) {
  ChildRun run;
  int out[2], err[2];
  // Close-on-exec keeps the pipe ends from the started program; the copies that dup2 makes as 1
  // and 2 do not inherit the flag and stay open.
  if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) {
    run.err = "pipe failed";
    return run;
  }
  const rlimit limit{static_cast<rlim_t>(options.file_size_limit), static_cast<rlim_t>(options.file_size_limit)};
  std::fflush(nullptr);  // Nothing this process holds is written twice.
  const pid_t pid = fork();
  if (pid == 0) {
    setsid();
    if (options.close_stdin) {
      close(0);
    } else if (options.stdin_fd >= 0) {
      if (dup2(options.stdin_fd, 0) < 0) _exit(126);
    } else {
      const int in = open("/dev/null", O_RDONLY);
      if (in < 0 || dup2(in, 0) < 0) _exit(126);
    }
    if (dup2(out[1], 1) < 0 || dup2(err[1], 2) < 0) _exit(126);
    // An ignored signal stays ignored across execve, so a write at the limit then fails with EFBIG
    // instead of ending the program.
    if (options.file_size_limit > 0 && (signal(SIGXFSZ, options.file_size_signal ? SIG_DFL : SIG_IGN) == SIG_ERR ||
                                        setrlimit(RLIMIT_FSIZE, &limit) != 0)) {
      _exit(126);
    }
    const rlimit address_space{static_cast<rlim_t>(options.address_space_limit),
                               static_cast<rlim_t>(options.address_space_limit)};
    if (options.address_space_limit > 0 && setrlimit(RLIMIT_AS, &address_space) != 0) _exit(126);
    const rlimit descriptors{static_cast<rlim_t>(options.descriptor_limit),
                             static_cast<rlim_t>(options.descriptor_limit)};
    if (options.descriptor_limit > 0 && setrlimit(RLIMIT_NOFILE, &descriptors) != 0) _exit(126);
    // The alarm outlasts execve; a run it ends has status 142 (128 + SIGALRM, 14).
    alarm(60);
    start();
    _exit(127);
  }
  // While the parent held a write end, its read end would never report the end of the stream.
  close(out[1]);
  close(err[1]);
  if (pid < 0) {
    close(out[0]);
    close(err[0]);
    run.err = "fork failed";
    return run;
  }

  pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  std::string* const sinks[2] = {&run.out, &run.err};
  int streams = 2;
  // Both streams are drained together and before the wait: a child blocked on one full pipe would
  // otherwise never finish.
  while (streams > 0) {
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    streams -= ReadReadyStreams(fds, sinks);
  }
  for (const pollfd& fd : fds) {
    if (fd.fd >= 0) close(fd.fd);  // Only after a failed poll.
  }
  run.status = WaitStatus(pid);

  std::istringstream lines(run.out);
  // A final newline adds no empty line: "a\n\nb\n" gives "a", "" and "b".
  for (std::string line; std::getline(lines, line);)
    run.lines.push_back(line);
  return run;
}

}  // namespace

ChildRun RunChild(const std::string& program, const std::vector<std::string>& args, const ChildOptions& options) {
  // Copying and dropping are needed only when running as root; otherwise the child is unprivileged
  // already.
  const bool drop = options.unprivileged && geteuid() == 0;
  // The build may lie in a folder that only its owner can enter.
  const std::string path = drop ? programCopies.Reachable(program) : program;
  std::vector<std::string> argvTexts{std::filesystem::path(program).filename().string()};
  argvTexts.insert(argvTexts.end(), args.begin(), args.end());
  std::vector<std::string> envTexts = ChildEnvironment();
  std::vector<char*> argv = Pointers(argvTexts);
  std::vector<char*> envp = Pointers(envTexts);
  // The texts and pointers are built before the fork and live until Spawn returns, so the child
  // has only to use them.
  return Spawn(options, [&] {
    if (drop && (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0)) {
      dprintf(2, "cannot become user %u: %s", kNobody, std::strerror(errno));
      _exit(126);
    }
    execve(path.c_str(), argv.data(), envp.data());
    dprintf(2, "cannot start %s: %s", path.c_str(), std::strerror(errno));
    _exit(127);
  });
}

ChildRun RunForked(const std::function<int()>& body, const ChildOptions& options) {
  return Spawn(options, [&] {
    const int status = body();
    // _exit does not flush stdio, so without this, output that body left buffered would be lost.
    std::fflush(stdout);
    _exit(status);
  });
}
