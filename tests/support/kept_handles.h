// What the tests of kept handles ask of the system, whichever file layer
// they test.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <string>

#include "posix/file_checks.h"

/// Tells whether fd is an open descriptor of this process.
inline bool IsOpen(int fd) { return ::fcntl(fd, F_GETFD) != -1; }

/// Tells whether folder is on a local file system whose close reports
/// nothing, where closed handles may be kept.
inline bool QuietCloseIn(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  const bool quiet = fd >= 0 && posix::IsQuietLocalFileSystem(fd);
  if (fd >= 0) ::close(fd);
  return quiet;
}
