/*
 * Answers from file metadata whether a file may be opened again, and asks the kernel's access
 * check only when the metadata does not settle it. LookAtPath and LookAtDescriptor fill a Looked
 * through statx, and MayOpenAgainNow weighs it: the owner's bits first, then MayOpenNow. A false
 * from the owner's tests means undecided, not denied.
 */
#include "posix/file_checks.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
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
  // ext2 and ext3 report the same magic number as ext4, so one test covers all three.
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

namespace {

/// Fills *looked from what statx found; the stat gets every field a stat fills.
void FromStatx(const struct statx& found, Looked* looked) {
  struct stat& st = looked->st;
  st = {};
  st.st_dev = makedev(found.stx_dev_major, found.stx_dev_minor);
  st.st_ino = found.stx_ino;
  st.st_mode = found.stx_mode;
  st.st_nlink = found.stx_nlink;
  st.st_uid = found.stx_uid;
  st.st_gid = found.stx_gid;
  st.st_rdev = makedev(found.stx_rdev_major, found.stx_rdev_minor);
  st.st_size = static_cast<off_t>(found.stx_size);
  st.st_blksize = static_cast<blksize_t>(found.stx_blksize);
  st.st_blocks = static_cast<blkcnt_t>(found.stx_blocks);
  st.st_atim = {found.stx_atime.tv_sec, found.stx_atime.tv_nsec};
  st.st_mtim = {found.stx_mtime.tv_sec, found.stx_mtime.tv_nsec};
  st.st_ctim = {found.stx_ctime.tv_sec, found.stx_ctime.tv_nsec};
  // A clear bit means the kernel gave no mount id; OwnerMayWrite then declines, since the 0 stored
  // below would prove nothing.
  looked->mount_known = (found.stx_mask & STATX_MNT_ID) != 0;
  looked->mount = looked->mount_known ? found.stx_mnt_id : 0;
  constexpr std::uint64_t kLocks = STATX_ATTR_IMMUTABLE | STATX_ATTR_APPEND;
  // An attribute the file system cannot report may be set all the same.
  looked->write_locked = (found.stx_attributes_mask & kLocks) != kLocks || (found.stx_attributes & kLocks) != 0;
  looked->append_only = (found.stx_attributes & STATX_ATTR_APPEND) != 0;
}

bool Statx(int dirfd, const char* path, int flags, Looked* looked) {
  struct statx found {};
  for (;;) {
    if (::statx(dirfd, path, flags, STATX_BASIC_STATS | STATX_MNT_ID, &found) == 0) break;
    if (errno != EINTR) return false;
  }
  FromStatx(found, looked);
  return true;
}

}  // namespace

bool LookAtPath(const char* path, Looked* looked) { return Statx(AT_FDCWD, path, 0, looked); }

// With AT_EMPTY_PATH the empty path makes statx look at fd itself.
bool LookAtDescriptor(int fd, Looked* looked) { return Statx(fd, "", AT_EMPTY_PATH, looked); }

namespace {

/// Tells whether now lets this process open its file again with access
/// (O_WRONLY or O_RDWR) by the owner's bits alone (see MayOpenAgainNow).
bool OwnerMayWrite(const Looked& now, std::uint64_t handle_mount, int access) {
  static const uid_t euid = ::geteuid();  // Neither program ever changes its user.
  // O_RDWR needs both bits: mode 0200 is enough for O_WRONLY, while O_RDWR asks for 0600.
  const mode_t bits = (access & O_ACCMODE) == O_RDWR ? S_IRUSR | S_IWUSR : S_IWUSR;
  // O_RDONLY is ruled out because bits would then hold just the write bit. The mounts must match
  // since the same file can also be reached through another mount that is read-only.
  return (access & O_ACCMODE) != O_RDONLY && (now.st.st_mode & bits) == bits && now.st.st_uid == euid &&
         !now.write_locked && now.mount_known && now.mount == handle_mount;
}

}  // namespace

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
    // AT_EACCESS checks with the effective ids, as open does; by default faccessat uses the real
    // ones.
    if (::faccessat(AT_FDCWD, path, wanted, AT_EACCESS) == 0) return true;
    if (errno != EINTR) return false;
  }
}

bool MayOpenAgainNow(const char* path, const Looked& now, const std::uint64_t* handle_mount, int access,
                     void (*pulse)()) {
  const bool reading = (access & O_ACCMODE) == O_RDONLY;
  if (reading && OwnerMayRead(now.st)) return true;
  // Has to come before MayOpenNow, whose permission check does not reveal the append-only
  // attribute.
  if (!reading && now.append_only) return false;
  // Without a handle_mount there is nothing to compare, so writing is left to MayOpenNow.
  if (!reading && handle_mount && OwnerMayWrite(now, *handle_mount, access)) return true;
  // Runs just before the access check, and not at all when an answer was reached above.
  if (pulse) pulse();
  return MayOpenNow(path, access);
}

}  // namespace posix
