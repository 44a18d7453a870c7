// The handler removes a name that was copied in before: it only looks it
// up and unlinks it, both safe in a signal handler.
#include "dosrt/break_removal.h"

#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>

namespace dosrt {
namespace {

constexpr int kBreaks[] = {SIGINT, SIGTERM, SIGHUP};

char g_path[PATH_MAX];
std::uint64_t g_device = 0;
std::uint64_t g_inode = 0;
volatile sig_atomic_t g_armed = 0;  ///< g_path, g_device and g_inode hold the file to remove.
struct sigaction g_before[NSIG];
bool g_installed = false;

void OnBreak(int sig);

/// Removes the file named, when the name still is that file itself; only
/// a look and an unlink, safe in a signal handler. Returns 0, or -1 (errno).
int RemoveNamed() {
  struct stat found {};
  if (::lstat(g_path, &found) != 0) return -1;
  if (!S_ISREG(found.st_mode) || static_cast<std::uint64_t>(found.st_dev) != g_device ||
      static_cast<std::uint64_t>(found.st_ino) != g_inode) {
    errno = ESTALE;
    return -1;
  }
  return ::unlink(g_path);
}

void Install(int sig) {
  struct sigaction action {};
  action.sa_handler = OnBreak;
  sigemptyset(&action.sa_mask);
  sigaction(sig, &action, nullptr);
}

/// Removes the file named, if the name still is that file, then lets sig
/// do what it did before; when that returns, the run goes on as it was.
void OnBreak(int sig) {
  const int saved_errno = errno;
  if (g_armed) {
    g_armed = 0;
    RemoveNamed();
  }
  sigaction(sig, &g_before[sig], nullptr);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, sig);
  sigprocmask(SIG_UNBLOCK, &only, nullptr);
  raise(sig);
  Install(sig);
  errno = saved_errno;
}

void InstallOnce() {
  if (g_installed) return;
  g_installed = true;
  for (int sig : kBreaks) {
    if (sigaction(sig, nullptr, &g_before[sig]) != 0) continue;
    if (!(g_before[sig].sa_flags & SA_SIGINFO) && g_before[sig].sa_handler == SIG_IGN) continue;
    Install(sig);
  }
}

}  // namespace

int SetBreakRemoval(const char* path, const FileStat* file) {
  g_armed = 0;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  if (!path || !file) return 0;
  const std::size_t length = std::strlen(path);
  if (length >= sizeof g_path) {
    errno = ENAMETOOLONG;
    return -1;
  }
  std::memcpy(g_path, path, length + 1);
  g_device = file->st_dev;
  g_inode = file->st_ino;
  InstallOnce();
  std::atomic_signal_fence(std::memory_order_seq_cst);
  g_armed = 1;
  return 0;
}

int RemoveBreakFile() {
  if (!g_armed) {
    errno = ENOENT;
    return -1;
  }
  g_armed = 0;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  return RemoveNamed();
}

BreakHold::BreakHold() {
  sigset_t breaks;
  sigemptyset(&breaks);
  for (int sig : kBreaks)
    sigaddset(&breaks, sig);
  sigprocmask(SIG_BLOCK, &breaks, &before_);
}

BreakHold::~BreakHold() { sigprocmask(SIG_SETMASK, &before_, nullptr); }

}  // namespace dosrt
