// Questions about open files and paths that both file layers ask the
// system before they keep a descriptor open past its close.
#pragma once

#include <sys/stat.h>

namespace posix {

/// Tells whether fd's file is on a local file system whose close reports
/// nothing (Linux: tmpfs, ext2/3/4, XFS): there a closed handle loses no
/// report, and a descriptor kept open sees the file as a new open would,
/// where a network or FUSE file system may check the file again at each
/// open and report a failed write only at the close. False when it cannot
/// be told, and on other systems.
bool IsQuietLocalFileSystem(int fd);

/// Tells whether st, what a stat of a file found, lets this process read
/// the file by its owner's read bit alone: the file is this process's
/// user's, and reading is refused by neither a read-only mount nor an
/// immutable file. False says nothing: ask MayOpenNow.
bool OwnerMayRead(const struct stat& st);

/// Tells whether an open of path with access (O_RDONLY, O_WRONLY or
/// O_RDWR) would be allowed now to this process, by its effective ids, as
/// far as the permissions of the file, a read-only mount and an immutable
/// file tell (faccessat with AT_EACCESS). Retries EINTR; false on any error.
bool MayOpenNow(const char* path, int access);

}  // namespace posix
