#include "recovery/regions.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>

namespace recovery {

namespace {

/// A new file mapped for writing.
class MappedFile : public Region {
 public:
  MappedFile(int fd, std::byte* bytes, std::int64_t size) : fd_(fd), bytes_(bytes), size_(size) {}
  ~MappedFile() override {
    Unmap();
    if (fd_ >= 0) ::close(fd_);
  }

  std::span<std::byte> bytes() override { return {bytes_, static_cast<std::size_t>(size_)}; }

  bool Close() override {
    const bool unmapped = Unmap();
    int saved = errno;
    const bool closed = ::close(fd_) == 0;
    fd_ = -1;
    if (!closed) saved = errno;
    errno = saved;
    return unmapped && closed;
  }

 private:
  bool Unmap() {
    if (bytes_ == nullptr) return true;
    const bool done = ::munmap(bytes_, static_cast<std::size_t>(size_)) == 0;
    bytes_ = nullptr;
    return done;
  }

  int fd_;
  std::byte* bytes_;
  std::int64_t size_;
};

/// Whether a file of size bytes passes the file-size limit: above it, the
/// system would raise SIGXFSZ, which ends a program that does not ignore it.
bool WithinFileSizeLimit(std::int64_t size) {
  rlimit limit{};
  if (::getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return true;
  return static_cast<std::uint64_t>(size) <= static_cast<std::uint64_t>(limit.rlim_cur);
}

class MappedFiles : public RegionMaker {
 public:
  std::unique_ptr<Region> CreateNew(const std::string& path, std::int64_t size) override {
    if (size < 0) {
      errno = EINVAL;
      return nullptr;
    }
    if (!WithinFileSizeLimit(size)) {
      errno = EFBIG;
      return nullptr;
    }
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0) return nullptr;
    const auto fail = [&](int error) -> std::unique_ptr<Region> {
      ::close(fd);
      ::unlink(path.c_str());
      errno = error;
      return nullptr;
    };
    if (size == 0) return std::make_unique<MappedFile>(fd, nullptr, 0);
    int error;
    do {
      error = ::posix_fallocate(fd, 0, size);
    } while (error == EINTR);
    if (error != 0) return fail(error);
    void* bytes = ::mmap(nullptr, static_cast<std::size_t>(size), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (bytes == MAP_FAILED) return fail(errno);
    return std::make_unique<MappedFile>(fd, static_cast<std::byte*>(bytes), size);
  }
};

MappedFiles g_mapped;
RegionMaker* g_maker = &g_mapped;

}  // namespace

RegionMaker& Regions() { return *g_maker; }

RegionMaker* SetRegionMaker(RegionMaker* maker) {
  RegionMaker* const previous = g_maker;
  g_maker = maker != nullptr ? maker : &g_mapped;
  return previous;
}

}  // namespace recovery
