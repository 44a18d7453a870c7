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

/// The files that a break removes as well: the paths one after another,
/// each ended by a zero byte, and each one's file. Made whole before the
/// count says how many there are, so that the handler never sees a part.
struct Listed {
  std::uint64_t device;
  std::uint64_t inode;
};
char* g_paths = nullptr;
Listed* g_listed = nullptr;
volatile sig_atomic_t g_listed_count = 0;
struct sigaction g_before[NSIG];
bool g_installed = false;

void OnBreak(int sig);

/// Removes the file named, when the name still is that file itself; only
/// a look and an unlink, safe in a signal handler. Returns 0, or -1 (errno).
int RemoveIfStill(const char* path, std::uint64_t device, std::uint64_t inode) {
  struct stat found {};
  if (::lstat(path, &found) != 0) return -1;
  if (!S_ISREG(found.st_mode) || static_cast<std::uint64_t>(found.st_dev) != device ||
      static_cast<std::uint64_t>(found.st_ino) != inode) {
    errno = ESTALE;
    return -1;
  }
  return ::unlink(path);
}

int RemoveNamed() { return RemoveIfStill(g_path, g_device, g_inode); }

/// Removes each listed file whose name still is that file.
void RemoveListed() {
  const char* path = g_paths;
  for (sig_atomic_t i = 0; i < g_listed_count; ++i) {
    RemoveIfStill(path, g_listed[i].device, g_listed[i].inode);
    path += std::strlen(path) + 1;
  }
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
  RemoveListed();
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

int SetBreakFiles(const std::vector<BreakFile>& files) {
  g_listed_count = 0;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  delete[] g_paths;
  delete[] g_listed;
  g_paths = nullptr;
  g_listed = nullptr;
  if (files.empty()) return 0;
  std::size_t bytes = 0;
  for (const BreakFile& each : files) {
    if (each.path.size() >= PATH_MAX) {
      errno = ENAMETOOLONG;
      return -1;
    }
    bytes += each.path.size() + 1;
  }
  g_paths = new char[bytes];
  g_listed = new Listed[files.size()];
  char* at = g_paths;
  for (std::size_t i = 0; i < files.size(); ++i) {
    std::memcpy(at, files[i].path.c_str(), files[i].path.size() + 1);
    at += files[i].path.size() + 1;
    g_listed[i] = {files[i].file.st_dev, files[i].file.st_ino};
  }
  InstallOnce();
  std::atomic_signal_fence(std::memory_order_seq_cst);
  g_listed_count = static_cast<sig_atomic_t>(files.size());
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
