/*
 * Reads a regular file by offset through one descriptor, which OpenFileSource opens and checks and
 * the returned source then owns and closes.
 */
#include "recovery/byte_source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace recovery {

namespace {

class FileSource : public ByteSource {
 public:
  explicit FileSource(int fd) : fd_(fd) {}
  ~FileSource() override { ::close(fd_); }
  std::int64_t ReadAt(std::int64_t offset, std::span<std::byte> into) override {
    std::size_t done = 0;
    // One pread may give less than asked, so reading goes on until into is full or 0 marks the
    // end.
    while (done < into.size()) {
      const ssize_t got = ::pread(fd_, into.data() + done, into.size() - done, offset + static_cast<off_t>(done));
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) return -1;
      if (got == 0) break;
      done += static_cast<std::size_t>(got);
    }
    return static_cast<std::int64_t>(done);
  }
  std::int64_t Size() override {
    struct stat st {};
    return ::fstat(fd_, &st) == 0 ? st.st_size : -1;
  }

 private:
  int fd_;
};

}  // namespace

std::unique_ptr<ByteSource> OpenFileSource(const std::string& path) {
  // O_NONBLOCK keeps the open of a FIFO from waiting for a writer before the check below refuses
  // it.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    const int error = S_ISREG(st.st_mode) ? errno : EINVAL;
    ::close(fd);
    // close may change errno.
    errno = error;
    return nullptr;
  }
  return std::make_unique<FileSource>(fd);
}

}  // namespace recovery
