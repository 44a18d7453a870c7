// Questions about open files and paths that both file layers ask the
// system before they keep a descriptor open past its close.
#pragma once

#include <sys/stat.h>

#include <cstdint>

namespace posix {

/// One look at a file, by a path or by a descriptor (statx): its stat, and
/// what the owner's rule for a kept descriptor needs beyond it.
struct Looked {
  struct stat st {};
  std::uint64_t mount = 0;  ///< the mount it was found on, when mount_known
  bool mount_known = false;
  /// An attribute refuses writes through a new open (immutable, append
  /// only), or the system could not tell.
  bool write_locked = true;
  bool append_only = false;  ///< The append-only attribute is set: an open that writes, not appending, is refused.
};

/// Looks path up, following links, as stat does. Returns false (errno) as
/// stat does.
bool LookAtPath(const char* path, Looked* looked);

/// Looks at the file fd is open on, as fstat does. Returns false (errno).
bool LookAtDescriptor(int fd, Looked* looked);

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

/// Tells whether a fresh open of path with access would be allowed now, for
/// a descriptor of this process kept open on the file that now, a look at
/// path, found, on the mount handle_mount (when told). Reading: by the
/// owner's read bit (OwnerMayRead). Writing: by the owner's write (and for
/// O_RDWR read) bit when the file is this process's user's, no attribute
/// refuses writes and the path leads through the descriptor's own mount,
/// which cannot be made read-only while the descriptor may write there.
/// Else by MayOpenNow, with pulse (when given) before it. An append-only
/// file is never opened again for writing.
bool MayOpenAgainNow(const char* path, const Looked& now, const std::uint64_t* handle_mount, int access,
                     void (*pulse)());

}  // namespace posix
