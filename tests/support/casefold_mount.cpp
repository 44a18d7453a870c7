/*
 * Runs the casefold-fs program to mount a folder, then checks that a FUSE file system really lies
 * there. The constructor notes what went wrong in why_not_, and an empty why_not_ is what
 * mounted() means, so the destructor unmounts nothing after a failure.
 */
#include "support/casefold_mount.h"

#include <sys/mount.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "support/child_run.h"

namespace {

constexpr long kFuseMagic = 0x65735546;

}  // namespace

CaseFoldingMount::CaseFoldingMount(const std::string& program, const std::string& backing,
                                   const std::string& mount_point)
    : mount_point_(mount_point) {
  if (program.empty()) {
    why_not_ = "casefold-fs was not built: libfuse3-dev was missing (scripts/install-deps installs it)";
    return;
  }
  if (::geteuid() != 0) {
    why_not_ = "mounting casefold-fs needs the powers of root";
    return;
  }
  if (::access("/dev/fuse", R_OK | W_OK) != 0) {
    why_not_ = std::string("no /dev/fuse: ") + std::strerror(errno);
    return;
  }
  // Set before the run: a failure from here on leaves possible() true and why_not() filled.
  possible_ = true;
  const ChildRun run = RunChild(program, {backing, mount_point});
  struct statfs found {};
  if (run.status != 0) {
    why_not_ = "casefold-fs ended with status " + std::to_string(run.status) + ": " + run.err;
  } else if (::statfs(mount_point.c_str(), &found) != 0 || found.f_type != kFuseMagic) {
    why_not_ = "casefold-fs left no FUSE mount on " + mount_point;
  }
}

CaseFoldingMount::~CaseFoldingMount() {
  // A busy mount refuses the plain unmount; MNT_DETACH takes it out of the tree at once and ends
  // it when its last user leaves.
  if (mounted() && ::umount2(mount_point_.c_str(), 0) != 0) ::umount2(mount_point_.c_str(), MNT_DETACH);
}
