#include "posix/folders.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace posix {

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
  DIR* entries = ::fdopendir(fd);
  if (!entries) {
    const int error = errno;
    ::close(fd);
    errno = error;
    return false;
  }
  bool told = true;
  for (;;) {
    before();
    errno = 0;
    const dirent* entry = ::readdir(entries);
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
  const int error = errno;
  ::closedir(entries);
  errno = error;
  return told;
}

}  // namespace posix
