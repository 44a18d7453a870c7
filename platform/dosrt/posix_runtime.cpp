// The real DosRuntime: POSIX files, the C heap and the controlling terminal.
#include <cerrno>
#include <cstdlib>

#include "dosrt/dosrt.h"
#include "dosrt/keyboard.h"
#include "dosrt/retry.h"

namespace dosrt {
namespace {

static_assert(sizeof(off_t) == 8, "files past 2 GiB need a 64-bit off_t");

class PosixRuntime : public DosRuntime {
 public:
  int Open(const char* path, int access) override {
    return RetryOnEintr([&] { return ::open(path, access | O_CLOEXEC | O_NOCTTY); });
  }

  int Creat(const char* path, mode_t permissions) override {
    return RetryOnEintr([&] { return ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, permissions); });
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
    // The system may take a write in parts; a failure after a part gives
    // the count of that part, a failure before any gives -1.
    const char* bytes = static_cast<const char*>(buffer);
    std::int64_t done = 0;
    while (done < count) {
      ssize_t put = ::write(handle, bytes + done, static_cast<size_t>(count - done));
      if (put < 0 && errno == EINTR) continue;
      if (put <= 0) return done > 0 ? done : -1;
      done += put;
    }
    return done;
  }

  std::int64_t Lseek(int handle, std::int64_t offset, int whence) override { return ::lseek(handle, offset, whence); }

  int Fstat(int handle, FileStat* status) override {
    struct stat st {};
    if (::fstat(handle, &st) != 0) return -1;
    status->st_dev = static_cast<std::uint64_t>(st.st_dev);
    status->st_ino = static_cast<std::uint64_t>(st.st_ino);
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
};

}  // namespace

DosRuntime& RealDosRuntime() {
  static PosixRuntime runtime;
  return runtime;
}

}  // namespace dosrt
