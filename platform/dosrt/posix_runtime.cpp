// The real DosRuntime: POSIX files, the C heap and the controlling terminal.
#include <signal.h>
#include <termios.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "dosrt/dosrt.h"
#include "dosrt/keyboard.h"
#include "dosrt/retry.h"

namespace dosrt {
namespace {

static_assert(sizeof(off_t) == 8, "files past 2 GiB need a 64-bit off_t");

/// Every open of a file: never a new controlling terminal, never a wait.
constexpr int kOpenFlags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK;

/// Writes count bytes, in as many parts as the system takes them. Returns
/// the count written: after a failure part way the count of that part, -1
/// when none was written.
std::int64_t WriteAll(int handle, const char* bytes, std::int64_t count) {
  std::int64_t done = 0;
  while (done < count) {
    const ssize_t put = ::write(handle, bytes + done, static_cast<size_t>(count - done));
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return done > 0 ? done : -1;
    done += put;
  }
  return done;
}

/// Keeps handle only when it is open on a file or a folder: a FIFO, socket
/// or device is closed again. Returns handle, or -1 with errno ENXIO.
int FileOnly(int handle) {
  if (handle < 0) return handle;
  struct stat st {};
  const bool known = ::fstat(handle, &st) == 0;
  if (known && (S_ISREG(st.st_mode) || S_ISDIR(st.st_mode))) return handle;
  const int error = known ? ENXIO : errno;
  ::close(handle);
  errno = error;
  return -1;
}

/// SIGTTOU blocked for the life of the object, so that a process in the
/// background writes to its terminal, or fails, instead of being stopped.
class NoTerminalStop {
 public:
  NoTerminalStop() {
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, SIGTTOU);
    sigprocmask(SIG_BLOCK, &only, &saved_);
  }
  ~NoTerminalStop() { sigprocmask(SIG_SETMASK, &saved_, nullptr); }
  NoTerminalStop(const NoTerminalStop&) = delete;
  NoTerminalStop& operator=(const NoTerminalStop&) = delete;

 private:
  sigset_t saved_;
};

class PosixRuntime : public DosRuntime {
 public:
  int Open(const char* path, int access) override {
    return FileOnly(RetryOnEintr([&] { return ::open(path, access | kOpenFlags); }));
  }

  int Creat(const char* path, mode_t permissions) override {
    return FileOnly(RetryOnEintr([&] { return ::open(path, O_WRONLY | O_CREAT | O_TRUNC | kOpenFlags, permissions); }));
  }

  int CreatNew(const char* path, mode_t permissions) override {
    return FileOnly(RetryOnEintr([&] { return ::open(path, O_WRONLY | O_CREAT | O_EXCL | kOpenFlags, permissions); }));
  }

  std::int64_t Read(int handle, void* buffer, std::int64_t count) override {
    if (count < 0) {
      errno = EINVAL;
      return -1;
    }
    return RetryOnEintr([&] { return ::read(handle, buffer, static_cast<size_t>(count)); });
  }

  std::int64_t Write(int handle, const void* buffer, std::int64_t count) override {
    if (count < 0) {
      errno = EINVAL;
      return -1;
    }
    return WriteAll(handle, static_cast<const char*>(buffer), count);
  }

  std::int64_t Lseek(int handle, std::int64_t offset, int whence) override { return ::lseek(handle, offset, whence); }

  int Fstat(int handle, FileStat* status) override {
    struct stat st {};
    if (::fstat(handle, &st) != 0) return -1;
    status->st_dev = static_cast<std::uint64_t>(st.st_dev);
    status->st_ino = static_cast<std::uint64_t>(st.st_ino);
    status->st_mode = st.st_mode;
    status->st_size = st.st_size;
    return 0;
  }

  int Close(int handle) override {
    // Linux releases the handle even when close reports EINTR.
    if (::close(handle) == 0 || errno == EINTR) return 0;
    return -1;
  }

  void* FarMalloc(std::size_t size) override { return std::malloc(size == 0 ? 1 : size); }

  void FarFree(void* block) override { std::free(block); }

  int ReadKey() override { return ReadTerminalKey(); }

  Console FindConsole() override {
    const int tty = RetryOnEintr([] { return ::open("/dev/tty", O_RDWR | kOpenFlags); });
    if (tty < 0) return Console::kNone;
    ::close(tty);
    // Only the controlling terminal tells the session of this process.
    return tcgetsid(STDOUT_FILENO) == getsid(0) ? Console::kStdout : Console::kApart;
  }

  int ShowOnConsole(const char* text) override {
    const int tty = RetryOnEintr([] { return ::open("/dev/tty", O_WRONLY | O_CLOEXEC | O_NOCTTY); });
    if (tty < 0) return -1;
    const std::int64_t length = static_cast<std::int64_t>(std::strlen(text));
    std::int64_t put;
    {
      NoTerminalStop no_stop;
      put = WriteAll(tty, text, length);
    }
    ::close(tty);
    return put == length ? 0 : -1;
  }
};

}  // namespace

DosRuntime& RealDosRuntime() {
  static PosixRuntime runtime;
  return runtime;
}

}  // namespace dosrt
