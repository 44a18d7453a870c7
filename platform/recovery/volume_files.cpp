#include "recovery/volume_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "recovery/volumes.h"

namespace recovery {

VolumeFiles::VolumeFiles(const SetPlan& plan, std::vector<std::string> names)
    : plan_(plan),
      names_(std::move(names)),
      temporaries_(names_.size()),
      identities_(names_.size()),
      times_(names_.size()),
      regions_(names_.size()) {}

namespace {

/// What tells a volume once complete from a file given its inode later: its
/// time of the last write, which a rename leaves as it is, and its length.
std::pair<std::int64_t, std::int64_t> TimesOf(const struct stat& file) {
  return {file.st_mtim.tv_sec * 1000000000LL + file.st_mtim.tv_nsec, static_cast<std::int64_t>(file.st_size)};
}

}  // namespace

VolumeFiles::~VolumeFiles() { Remove(); }

VolumeFiles::Made VolumeFiles::Create(const TemporaryName& temporary, int attempts, std::size_t* failed) {
  const std::int64_t length = VolumeLength(plan_);
  for (std::size_t e = 0; e < names_.size(); ++e) {
    *failed = e;
    int attempt = 0;
    for (; attempt < attempts && !regions_[e]; ++attempt) {
      std::string path = temporary(names_[e], attempt);
      regions_[e] = Regions().CreateNew(path, length);
      if (regions_[e]) {
        struct stat made {};
        if (::lstat(path.c_str(), &made) != 0) {
          regions_[e].reset();
          ::unlink(path.c_str());  // Just made, and of no use without its identity.
          return Made::kFailed;
        }
        temporaries_[e] = std::move(path);
        identities_[e] = {static_cast<std::uint64_t>(made.st_dev), static_cast<std::uint64_t>(made.st_ino)};
        break;
      }
      // A file there, or a link, which is never followed: the next name.
      if (errno == EEXIST) continue;
      return errno == ENOSPC || errno == EFBIG ? Made::kNoRoom : Made::kFailed;
    }
    if (!regions_[e]) return Made::kNoName;
  }
  return Made::kMade;
}

std::vector<std::span<std::byte>> VolumeFiles::slices() {
  std::vector<std::span<std::byte>> slices;
  for (const std::unique_ptr<Region>& region : regions_)
    slices.push_back(region ? VolumeSlice(region->bytes(), plan_) : std::span<std::byte>());
  return slices;
}

bool VolumeFiles::Complete(std::string_view critical, std::size_t* failed, unsigned threads) {
  std::vector<std::span<std::byte>> volumes;
  for (const std::unique_ptr<Region>& region : regions_)
    volumes.push_back(region->bytes());
  CompleteVolumes(volumes, plan_, critical, threads);
  for (std::size_t e = 0; e < regions_.size(); ++e) {
    *failed = e;
    const bool closed = regions_[e]->Close();
    regions_[e].reset();
    struct stat there {};
    if (!closed || ::lstat(temporaries_[e].c_str(), &there) != 0) return false;
    times_[e] = TimesOf(there);
  }
  return true;
}

bool VolumeFiles::IsVolume(std::size_t e, const std::string& path) const {
  struct stat there {};
  if (temporaries_[e].empty() || ::lstat(path.c_str(), &there) != 0 || !S_ISREG(there.st_mode) ||
      std::pair<std::uint64_t, std::uint64_t>{static_cast<std::uint64_t>(there.st_dev),
                                              static_cast<std::uint64_t>(there.st_ino)} != identities_[e]) {
    return false;
  }
  // While it is held, no other file can have its inode.
  return regions_[e] != nullptr || TimesOf(there) == times_[e];
}

void VolumeFiles::Remove() {
  for (std::size_t e = 0; e < names_.size(); ++e) {
    if (IsVolume(e, temporaries_[e])) ::unlink(temporaries_[e].c_str());
    if (!kept_ && IsVolume(e, names_[e])) ::unlink(names_[e].c_str());
    regions_[e].reset();
    temporaries_[e].clear();
  }
}

}  // namespace recovery
