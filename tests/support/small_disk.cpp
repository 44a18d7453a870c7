#include "support/small_disk.h"

#include <sys/mount.h>

#include <cerrno>

TmpfsMount::TmpfsMount(const std::string& dir, std::size_t size) : dir_(dir) {
  const std::string options = "size=" + std::to_string(size);
  mounted_ = ::mount("quarnel-test", dir.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0;
  error_ = mounted_ ? 0 : errno;
}

TmpfsMount::~TmpfsMount() {
  if (mounted_) ::umount2(dir_.c_str(), MNT_DETACH);
}

bool TmpfsMount::Unmount() {
  if (!mounted_) return false;
  mounted_ = false;
  return ::umount(dir_.c_str()) == 0;
}
