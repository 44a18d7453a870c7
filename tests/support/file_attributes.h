// The file attributes that refuse writes through a new open (immutable,
// append only), set and cleared as chattr does.
#pragma once

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <string>

/// Sets the attributes flags (FS_IMMUTABLE_FL, FS_APPEND_FL, or 0 to clear
/// both) of path. Returns false when the file system or the user may not.
inline bool SetWriteAttributes(const std::string& path, int flags) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  int now = 0;
  bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &now) == 0;
  now = (now & ~(FS_IMMUTABLE_FL | FS_APPEND_FL)) | flags;
  done = done && ::ioctl(fd, FS_IOC_SETFLAGS, &now) == 0;
  ::close(fd);
  return done;
}
