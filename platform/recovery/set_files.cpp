#include "recovery/set_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "recovery/volumes.h"

namespace recovery {

namespace {

/// What tells a file once complete from a file given its inode later: its
/// time of the last write, which a rename leaves as it is, and its length.
std::pair<std::int64_t, std::int64_t> WrittenOf(const struct stat& file) {
  return {file.st_mtim.tv_sec * 1000000000LL + file.st_mtim.tv_nsec, static_cast<std::int64_t>(file.st_size)};
}

}  // namespace

SetFiles::SetFiles(const SetPlan& plan, std::vector<std::string> volumes, std::string index)
    : plan_(plan), names_(std::move(volumes)) {
  names_.push_back(std::move(index));
  temporaries_.resize(names_.size());
  identities_.resize(names_.size());
  written_.resize(names_.size());
  regions_.resize(names_.size());
}

SetFiles::~SetFiles() { Remove(); }

SetFiles::Made SetFiles::Create(const TemporaryName& temporary, int attempts, std::size_t* failed) {
  for (std::size_t f = 0; f < names_.size(); ++f) {
    *failed = f;
    const std::int64_t length = f + 1 < names_.size() ? VolumeLength(plan_) : CriticalLength(plan_);
    for (int attempt = 0; attempt < attempts && !regions_[f]; ++attempt) {
      std::string path = temporary(names_[f], attempt);
      regions_[f] = Regions().CreateNew(path, length);
      if (regions_[f]) {
        struct stat made {};
        if (::lstat(path.c_str(), &made) != 0) {
          regions_[f].reset();
          ::unlink(path.c_str());  // Just made, and of no use without its identity.
          return Made::kFailed;
        }
        temporaries_[f] = std::move(path);
        identities_[f] = {static_cast<std::uint64_t>(made.st_dev), static_cast<std::uint64_t>(made.st_ino)};
        break;
      }
      // A file there, or a link, which is never followed: the next name.
      if (errno == EEXIST) continue;
      return errno == ENOSPC || errno == EFBIG ? Made::kNoRoom : Made::kFailed;
    }
    if (!regions_[f]) return Made::kNoName;
  }
  return Made::kMade;
}

std::vector<std::span<std::byte>> SetFiles::slices() {
  std::vector<std::span<std::byte>> slices;
  for (std::size_t e = 0; e + 1 < regions_.size(); ++e)
    slices.push_back(regions_[e] ? VolumeSlice(regions_[e]->bytes(), plan_) : std::span<std::byte>());
  return slices;
}

bool SetFiles::Complete(std::string_view critical, std::size_t* failed, unsigned threads) {
  return CompleteAll(critical, nullptr, failed, threads);
}

bool SetFiles::Complete(std::string_view critical, const std::vector<Md5Digest>& packet_digests, std::size_t* failed,
                        unsigned threads) {
  return CompleteAll(critical, &packet_digests, failed, threads);
}

bool SetFiles::CompleteAll(std::string_view critical, const std::vector<Md5Digest>* packet_digests, std::size_t* failed,
                           unsigned threads) {
  std::vector<std::span<std::byte>> volumes;
  for (std::size_t e = 0; e + 1 < regions_.size(); ++e)
    volumes.push_back(regions_[e]->bytes());
  if (packet_digests) {
    CompleteVolumes(volumes, plan_, critical, *packet_digests, threads);
  } else {
    CompleteVolumes(volumes, plan_, critical, threads);
  }
  const std::span<std::byte> index = regions_.back()->bytes();
  if (index.size() != critical.size()) {
    *failed = regions_.size() - 1;
    errno = EINVAL;
    return false;
  }
  if (!critical.empty()) std::memcpy(index.data(), critical.data(), critical.size());
  for (std::size_t f = 0; f < regions_.size(); ++f) {
    *failed = f;
    const bool closed = regions_[f]->Close();
    const int error = errno;
    regions_[f].reset();
    // Let go, it is told from a file given its inode later by how it is now,
    // also when its close failed, so that it goes as the run's own.
    struct stat there {};
    const bool looked = ::lstat(temporaries_[f].c_str(), &there) == 0;
    if (looked) written_[f] = WrittenOf(there);
    if (!closed || !looked) {
      errno = closed ? errno : error;
      return false;
    }
    // Cut short by another program within its last page, where no signal
    // tells: the bytes past the cut went nowhere.
    if (there.st_size != (f + 1 < regions_.size() ? VolumeLength(plan_) : CriticalLength(plan_))) {
      errno = EIO;
      return false;
    }
  }
  return true;
}

bool SetFiles::IsFile(std::size_t f, const std::string& path) const {
  struct stat there {};
  if (temporaries_[f].empty() || ::lstat(path.c_str(), &there) != 0 || !S_ISREG(there.st_mode) ||
      std::pair<std::uint64_t, std::uint64_t>{static_cast<std::uint64_t>(there.st_dev),
                                              static_cast<std::uint64_t>(there.st_ino)} != identities_[f]) {
    return false;
  }
  // While it is held, no other file can have its inode.
  return regions_[f] != nullptr || WrittenOf(there) == written_[f];
}

void SetFiles::Remove() {
  for (std::size_t f = 0; f < names_.size(); ++f) {
    if (IsFile(f, temporaries_[f])) ::unlink(temporaries_[f].c_str());
    if (!kept_ && IsFile(f, names_[f])) ::unlink(names_[f].c_str());
    regions_[f].reset();
    temporaries_[f].clear();
  }
}

}  // namespace recovery
