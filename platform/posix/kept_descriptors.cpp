#include "posix/kept_descriptors.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

namespace posix {

void KeptDescriptors::SetKeeping(bool keep) {
  keeping_ = keep;
  if (keep) return;
  quiet_devices_.clear();
  CloseAll();
}

bool KeptDescriptors::Offer(int fd, Opened opened) {
  if (!keeping_ || !OnQuietDevice(fd, opened.device)) return false;
  if (kept_.size() == kMost) {
    Close(kept_.front().fd);  // Only read, or written where a close reports nothing.
    kept_.pop_front();
  }
  kept_.push_back({fd, std::move(opened)});
  return true;
}

int KeptDescriptors::Take(const char* path, int access, int asked, Looked* now, Opened* opened) {
  const auto it = std::find_if(kept_.begin(), kept_.end(), [&](const Kept& each) {
    return each.opened.access == access && each.opened.path == path;
  });
  if (it == kept_.end()) return -1;
  Kept kept = std::move(*it);
  kept_.erase(it);
  if (pulse_) pulse_();
  const bool there = LookAtPath(path, now);
  // The look itself mostly tells whether a fresh open would be allowed.
  const auto allowed = [&] {
    return MayOpenAgainNow(path, *now, kept.opened.mount ? &*kept.opened.mount : nullptr, asked, pulse_);
  };
  if (!there || !S_ISREG(now->st.st_mode) || static_cast<std::uint64_t>(now->st.st_dev) != kept.opened.device ||
      static_cast<std::uint64_t>(now->st.st_ino) != kept.opened.inode || !allowed()) {
    Close(kept.fd);  // The path names another file now, or none, or one that may not be opened so.
    return -1;
  }
  *opened = std::move(kept.opened);
  return kept.fd;
}

bool KeptDescriptors::Holds(int fd) const {
  return std::any_of(kept_.begin(), kept_.end(), [fd](const Kept& each) { return each.fd == fd; });
}

void KeptDescriptors::CloseAll() {
  for (const Kept& each : kept_)
    Close(each.fd);  // Only read, or written where a close reports nothing.
  kept_.clear();
}

bool KeptDescriptors::OnQuietDevice(int fd, std::uint64_t device) {
  const auto known = std::find_if(quiet_devices_.begin(), quiet_devices_.end(),
                                  [device](const auto& each) { return each.first == device; });
  if (known != quiet_devices_.end()) return known->second;
  if (pulse_) pulse_();
  const bool quiet = IsQuietLocalFileSystem(fd);
  quiet_devices_.emplace_back(device, quiet);
  return quiet;
}

void KeptDescriptors::Close(int fd) const {
  if (pulse_) pulse_();
  ::close(fd);
}

}  // namespace posix
