#include "recovery/regions.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>

namespace recovery {

namespace {

/// The mapped files held now, for the handler of SIGBUS: a file cut short
/// by another program while it is mapped makes each access past its new
/// end raise SIGBUS, which would end the run. There, a page of memory of
/// its own takes the place of the page lost, so that the access goes on,
/// and the file is marked cut: its Close fails.
struct Held {
  std::atomic<std::uintptr_t> begin{0};  ///< 0: a free slot
  std::atomic<std::uintptr_t> end{0};
  std::atomic<bool> cut{false};
};
constexpr std::size_t kMostHeld = 40000;  ///< above the most volumes a set has
Held g_held[kMostHeld];
std::atomic<bool> g_handling{false};

void OnBus(int sig, siginfo_t* info, void*) {
  const auto at = reinterpret_cast<std::uintptr_t>(info->si_addr);
  for (Held& held : g_held) {
    const std::uintptr_t begin = held.begin.load(std::memory_order_acquire);
    if (begin == 0 || at < begin || at >= held.end.load(std::memory_order_acquire)) continue;
    const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    if (::mmap(reinterpret_cast<void*>(at / page * page), page, PROT_READ | PROT_WRITE,
               MAP_FIXED | MAP_PRIVATE | MAP_ANONYMOUS, -1, 0) == MAP_FAILED) {
      break;
    }
    held.cut.store(true, std::memory_order_release);
    return;
  }
  // Not a file of ours: as the system would.
  ::signal(sig, SIG_DFL);
  ::raise(sig);
}

/// Holds bytes (size of them) for the handler; nullptr when no slot is free.
Held* Hold(std::byte* bytes, std::int64_t size) {
  if (!g_handling.exchange(true)) {
    struct sigaction action {};
    action.sa_sigaction = OnBus;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGBUS, &action, nullptr);
  }
  for (Held& held : g_held) {
    std::uintptr_t free = 0;
    if (held.begin.load() != 0) continue;
    held.cut.store(false);
    held.end.store(reinterpret_cast<std::uintptr_t>(bytes) + static_cast<std::uintptr_t>(size));
    if (held.begin.compare_exchange_strong(free, reinterpret_cast<std::uintptr_t>(bytes))) return &held;
  }
  return nullptr;
}

/// A new file mapped for writing.
class MappedFile : public Region {
 public:
  MappedFile(int fd, std::byte* bytes, std::int64_t size)
      : fd_(fd), bytes_(bytes), size_(size), held_(bytes ? Hold(bytes, size) : nullptr) {}
  ~MappedFile() override {
    Unmap();
    if (fd_ >= 0) ::close(fd_);
  }

  std::span<std::byte> bytes() override { return {bytes_, static_cast<std::size_t>(size_)}; }

  bool Close() override {
    const bool cut = held_ && held_->cut.load(std::memory_order_acquire);
    const bool unmapped = Unmap() && !cut;
    int saved = cut ? EIO : errno;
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
    if (held_) held_->begin.store(0, std::memory_order_release);
    held_ = nullptr;
    return done;
  }

  int fd_;
  std::byte* bytes_;
  std::int64_t size_;
  Held* held_;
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
