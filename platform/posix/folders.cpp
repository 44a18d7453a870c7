#include "posix/folders.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

namespace posix {

namespace {

/// Runs call after before_call, again while it fails with EINTR.
template <typename Call>
int Retried(Call call, void (*before_call)()) {
  for (;;) {
    if (before_call) before_call();
    const int result = call();
    if (result == 0 || errno != EINTR) return result;
  }
}

/// A folder's descriptor, closed when it goes, errno kept.
class OpenFolder {
 public:
  explicit OpenFolder(int fd) : fd_(fd) {}
  ~OpenFolder() {
    const int error = errno;
    ::close(fd_);
    errno = error;
  }
  OpenFolder(const OpenFolder&) = delete;
  OpenFolder& operator=(const OpenFolder&) = delete;

 private:
  int fd_;
};

/// Bytes of folder entries one listing call reads.
constexpr std::size_t kListingBuffer = 64 * 1024;

/// Whether error tells that the file system has no such call, or not with these flags.
bool NotOffered(int error) { return error == EINVAL || error == ENOSYS || error == EPERM || error == EOPNOTSUPP; }

}  // namespace

bool RenameWithoutReplacing(const char* from, const char* to, void (*before_call)()) {
  if (Retried([&] { return ::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE); }, before_call) == 0) {
    return true;
  }
  if (errno != EINVAL && errno != ENOSYS) return false;
  if (Retried([&] { return ::link(from, to); }, before_call) == 0) {
    Retried([&] { return ::unlink(from); }, before_call);
    return true;
  }
  if (!NotOffered(errno)) return false;
  struct stat there {};
  if (Retried([&] { return ::lstat(to, &there); }, before_call) == 0) {
    errno = EEXIST;
    return false;
  }
  if (errno != ENOENT) return false;
  return Retried([&] { return ::rename(from, to); }, before_call) == 0;
}

bool ListFolder(const char* folder, const std::function<bool(const char* name)>& each, void (*before_call)()) {
  const auto before = [before_call] {
    if (before_call) before_call();
  };
  int fd = -1;
  do {
    before();
    fd = ::open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return false;
  // Closed however the listing ends, an exception of each (no memory) too.
  const OpenFolder opened(fd);
  // The entries a call gives at most, read straight from the system, so
  // that the pulse comes before each call and not before each of the
  // million entries a folder of pieces may hold.
  const std::unique_ptr<char[]> entries(new char[kListingBuffer]);
  for (;;) {
    before();
    const ssize_t got = ::getdents64(fd, entries.get(), kListingBuffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    if (got == 0) return true;
    for (ssize_t at = 0; at < got;) {
      const auto* entry = reinterpret_cast<const dirent64*>(entries.get() + at);
      at += entry->d_reclen;
      if (!each(entry->d_name)) {
        errno = ECANCELED;
        return false;
      }
    }
  }
}

}  // namespace posix
