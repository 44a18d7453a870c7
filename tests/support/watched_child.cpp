/*
 * Runs a program as a child with both outputs on pipes and, when asked, under ptrace, so that a
 * test can act on it at a chosen moment. The constructor forks and leaves a traced child stopped
 * before its execve; RunUntilWriteInto then moves it from one system call to the next, and Release
 * lets it go. ReadSome gathers the output, and the waiting methods keep calling it so that a full
 * pipe does not hold the child up. Finish comes last: it releases, reads to the end, then collects
 * the status.
 */
#include "support/watched_child.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <sstream>

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kPatience = std::chrono::minutes(1);

/// Whether the system call nr writes into the file of its first argument.
bool Writes(unsigned long long nr) {
  return nr == SYS_write || nr == SYS_pwrite64 || nr == SYS_writev || nr == SYS_pwritev || nr == SYS_pwritev2;
}

/// The path that descriptor fd of process pid is open on, or "".
std::string PathOf(pid_t pid, unsigned long long fd) {
  std::error_code error;
  const std::filesystem::path path =
      std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/fd/" + std::to_string(fd), error);
  return error ? std::string() : path.string();
}

}  // namespace

WatchedChild::WatchedChild(const std::string& program, const std::vector<std::string>& args, bool traced,
                           const ChildOptions& options) {
  int out[2], err[2];
  // Close-on-exec keeps these ends out of the program; the dup2 copies on 1 and 2 do not carry the
  // flag.
  if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) {
    ADD_FAILURE() << "pipe: " << std::strerror(errno);
    return;
  }
  std::vector<std::string> words{std::filesystem::path(program).filename().string()};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<std::string> env = ChildEnvironment();
  std::vector<char*> argv, envp;
  for (std::string& word : words)
    argv.push_back(word.data());
  argv.push_back(nullptr);
  for (std::string& entry : env)
    envp.push_back(entry.data());
  envp.push_back(nullptr);
  const rlimit limit{static_cast<rlim_t>(options.file_size_limit), static_cast<rlim_t>(options.file_size_limit)};
  std::fflush(nullptr);
  pid_ = fork();
  if (pid_ == 0) {
    setsid();
    const int in = open("/dev/null", O_RDONLY);
    if (in < 0 || dup2(in, 0) < 0 || dup2(out[1], 1) < 0 || dup2(err[1], 2) < 0) _exit(126);
    if (options.file_size_limit > 0 && (signal(SIGXFSZ, options.file_size_signal ? SIG_DFL : SIG_IGN) == SIG_ERR ||
                                        setrlimit(RLIMIT_FSIZE, &limit) != 0)) {
      _exit(126);
    }
    // The alarm outlives execve, so a program that hangs is ended by SIGALRM after 60 seconds
    // unless it handles the signal.
    alarm(60);
    // Stopped before the program starts, for the test to trace from there.
    if (traced && (ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0 || raise(SIGSTOP) != 0)) _exit(125);
    execve(program.c_str(), argv.data(), envp.data());
    _exit(127);
  }
  // While this process held a write end, the read ends would never report the end of the output.
  close(out[1]);
  close(err[1]);
  out_ = out[0];
  err_ = err[0];
  fcntl(out_, F_SETFL, O_NONBLOCK);
  fcntl(err_, F_SETFL, O_NONBLOCK);
  if (pid_ < 0 || !traced) return;
  int status = 0;
  // TRACESYSGOOD sets bit 0x80 in the signal of system call stops, and TRACEEXEC reports the exec
  // in the bits from 16 up, which lets RunUntilWriteInto tell both from real signals.
  if (waitpid(pid_, &status, 0) == pid_ && WIFSTOPPED(status) &&
      ptrace(PTRACE_SETOPTIONS, pid_, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_TRACEEXEC | PTRACE_O_EXITKILL) == 0) {
    traced_ = true;
    stopped_ = true;
  }
}

WatchedChild::~WatchedChild() {
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    WaitStatus(pid_);
  }
  if (out_ >= 0) close(out_);
  if (err_ >= 0) close(err_);
}

bool WatchedChild::ReadSome(int timeout_ms) {
  pollfd fds[2] = {{out_, POLLIN, 0}, {err_, POLLIN, 0}};
  std::string* const sinks[2] = {&outText_, &errText_};
  if (out_ < 0 && err_ < 0) return false;
  // A timeout or a failed poll counts as still open. poll skips a negative descriptor, so one
  // stream can end before the other.
  if (poll(fds, 2, timeout_ms) <= 0) return true;
  ReadReadyStreams(fds, sinks);
  out_ = fds[0].fd;
  err_ = fds[1].fd;
  return out_ >= 0 || err_ >= 0;
}

bool WatchedChild::WaitForOutput(const std::string& text) {
  const auto deadline = Clock::now() + kPatience;
  while (outText_.find(text) == std::string::npos) {
    if (Clock::now() > deadline || !ReadSome(100)) return outText_.find(text) != std::string::npos;
  }
  return true;
}

bool WatchedChild::RunUntilWriteInto(const std::string& name) {
  if (!traced_ || !stopped_) return false;
  int passed = 0;  // a signal for the program, passed on
  const auto deadline = Clock::now() + kPatience;
  while (Clock::now() < deadline) {
    ReadSome(0);  // so that what it prints never fills the pipe
    if (ptrace(PTRACE_SYSCALL, pid_, nullptr, passed) != 0) return false;
    passed = 0;
    int status = 0;
    if (waitpid(pid_, &status, 0) != pid_) return false;
    if (!WIFSTOPPED(status)) {
      stopped_ = false;
      return false;
    }
    if (status >> 16 != 0) continue;  // the exec
    if (WSTOPSIG(status) != (SIGTRAP | 0x80)) {
      // Unless it is handed back at the next PTRACE_SYSCALL, the signal is lost to the program.
      passed = WSTOPSIG(status);
      continue;
    }
    __ptrace_syscall_info call{};
    if (ptrace(PTRACE_GET_SYSCALL_INFO, pid_, sizeof call, &call) <= 0) return false;
    // Only the entry stop counts: none of this write's bytes are in the file yet.
    if (call.op != PTRACE_SYSCALL_INFO_ENTRY || !Writes(call.entry.nr)) continue;
    const std::string path = PathOf(pid_, call.entry.args[0]);
    // Compares endings only, so "b.txt" also accepts "/tmp/ab.txt".
    if (path.size() >= name.size() && path.compare(path.size() - name.size(), name.size(), name) == 0) return true;
  }
  return false;
}

void WatchedChild::Signal(int sig) {
  if (pid_ > 0) kill(pid_, sig);
}

void WatchedChild::Release() {
  if (traced_ && stopped_) ptrace(PTRACE_DETACH, pid_, nullptr, 0);
  stopped_ = false;
}

ChildRun WatchedChild::Finish() {
  Release();
  const auto deadline = Clock::now() + kPatience;
  // Reading goes before waiting, since a child blocked on a full pipe would never exit.
  while (Clock::now() < deadline && ReadSome(100)) {
  }
  ChildRun run;
  run.status = pid_ > 0 ? WaitStatus(pid_) : -1;
  // Keeps the destructor and Signal from reaching a process number that may have been reused.
  pid_ = -1;
  run.out = outText_;
  run.err = errText_;
  std::istringstream lines(run.out);
  for (std::string line; std::getline(lines, line);)
    run.lines.push_back(line);
  return run;
}
