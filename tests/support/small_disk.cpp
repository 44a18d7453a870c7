/*
 * Ties a mount to an object's life; the derived types only supply type and options, so a size of
 * 65536 becomes "size=65536".
 */
#include "support/small_disk.h"

#include <sys/mount.h>

#include <cerrno>

ScopedMount::ScopedMount(const std::string& dir, const char* type, const std::string& options) : dir_(dir) {
  mounted_ = ::mount("quarnel-test", dir.c_str(), type, MS_NOSUID | MS_NODEV, options.c_str()) == 0;
  // errno has a meaning only after a failed mount, and is read before another call changes it.
  error_ = mounted_ ? 0 : errno;
}

ScopedMount::~ScopedMount() {
  if (mounted_) ::umount2(dir_.c_str(), MNT_DETACH);
}

bool ScopedMount::Unmount() {
  if (!mounted_) return false;
  mounted_ = false;
  return ::umount(dir_.c_str()) == 0;
}

TmpfsMount::TmpfsMount(const std::string& dir, std::size_t size)
    : ScopedMount(dir, "tmpfs", "size=" + std::to_string(size)) {}

RamfsMount::RamfsMount(const std::string& dir) : ScopedMount(dir, "ramfs", "") {}
