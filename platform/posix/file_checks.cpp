#include "posix/file_checks.h"

#include <fcntl.h>
#include <unistd.h>
#ifdef __linux__
#include <linux/magic.h>
#include <sys/vfs.h>
#endif

#include <cerrno>

namespace posix {

bool IsQuietLocalFileSystem(int fd) {
#ifdef __linux__
  struct statfs found {};
  if (::fstatfs(fd, &found) != 0) return false;
  constexpr decltype(found.f_type) kXfs = 0x58465342;
  return found.f_type == TMPFS_MAGIC || found.f_type == EXT4_SUPER_MAGIC || found.f_type == kXfs;
#else
  static_cast<void>(fd);
  return false;
#endif
}

bool OwnerMayRead(const struct stat& st) {
  static const uid_t euid = ::geteuid();  // Neither program ever changes its user.
  return (st.st_mode & S_IRUSR) != 0 && st.st_uid == euid;
}

bool MayOpenNow(const char* path, int access) {
  int wanted = 0;
  switch (access & O_ACCMODE) {
    case O_RDONLY:
      wanted = R_OK;
      break;
    case O_WRONLY:
      wanted = W_OK;
      break;
    case O_RDWR:
      wanted = R_OK | W_OK;
      break;
    default:
      return false;
  }
  for (;;) {
    if (::faccessat(AT_FDCWD, path, wanted, AT_EACCESS) == 0) return true;
    if (errno != EINTR) return false;
  }
}

}  // namespace posix
