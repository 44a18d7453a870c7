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
  DIR* opened = ::fdopendir(fd);
  if (!opened) {
    const int error = errno;
    ::close(fd);
    errno = error;
    return false;
  }
  // Closed however the listing ends, an exception of each (no memory) too.
  const auto close_keeping_errno = [](DIR* folder_entries) {
    const int error = errno;
    ::closedir(folder_entries);
    errno = error;
  };
  const std::unique_ptr<DIR, decltype(close_keeping_errno)> entries(opened, close_keeping_errno);
  bool told = true;
  for (;;) {
    before();
    errno = 0;
    const dirent* entry = ::readdir(entries.get());
    if (!entry) {
      told = errno == 0;
      break;
    }
    if (!each(entry->d_name)) {
      told = false;
      errno = ECANCELED;
      break;
    }
  }
  return told;
}

}  // namespace posix
