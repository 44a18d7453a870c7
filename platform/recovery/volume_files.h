// The volumes of a recovery set while a divide makes them: each a new file
// under a temporary name beside its own, with every block reserved first
// and held in memory (Regions()), into which the encoder adds the pieces;
// completed with the critical packets once every piece is in, then given
// its own name by the program.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "recovery/regions.h"
#include "recovery/set_plan.h"

namespace recovery {

class VolumeFiles {
 public:
  /// The temporary name of the file named name at attempt (from 0).
  using TemporaryName = std::function<std::string(const std::string& name, int attempt)>;

  /// The volumes of plan's set named names (by exponent), none made yet.
  VolumeFiles(const SetPlan& plan, std::vector<std::string> names);
  /// Removes each temporary file that is still there, and each volume that
  /// took its own name unless the set is kept (Remove).
  ~VolumeFiles();
  VolumeFiles(const VolumeFiles&) = delete;
  VolumeFiles& operator=(const VolumeFiles&) = delete;

  /// How the making of the volumes went.
  enum class Made {
    kMade,
    kNoRoom,  ///< the disk is full, or the file-size limit is below a volume (ENOSPC, EFBIG)
    kNoName,  ///< every temporary name of a volume is taken
    kFailed,  ///< errno tells why
  };
  /// Makes each volume VolumeLength(plan) bytes long, all zero, under the
  /// first free of temporary(name, 0 … attempts - 1); never over a file or
  /// a link that is there. Otherwise *failed is the volume that could not
  /// be made, and those made before stay until Remove.
  Made Create(const TemporaryName& temporary, int attempts, std::size_t* failed);

  /// The recovery slice inside each volume made, by exponent, for the encoder.
  std::vector<std::span<std::byte>> slices();
  /// Once the encoder finished: each volume completed with critical (the
  /// critical packets), up to threads at a time, and let go. False (errno)
  /// when the system reports a failure for *failed.
  bool Complete(std::string_view critical, std::size_t* failed, unsigned threads = 0);

  std::size_t count() const { return names_.size(); }
  const std::string& name(std::size_t e) const { return names_[e]; }
  /// Volume e's temporary name, once it is made.
  const std::string& temporary(std::size_t e) const { return temporaries_[e]; }
  /// Whether path, as lstat finds it now, is volume e's file: the same
  /// file, and once it is complete, not changed since.
  bool IsVolume(std::size_t e, const std::string& path) const;
  /// Volume e's file, as a look at it tells it apart: device and inode.
  std::pair<std::uint64_t, std::uint64_t> identity(std::size_t e) const { return identities_[e]; }

  /// Lets go of every volume and removes each temporary file that its name
  /// still leads to, and unless Keep was called, each volume that took its
  /// own name.
  void Remove();
  /// The set is whole, its check file too: the volumes that took their
  /// names stay.
  void Keep() { kept_ = true; }

 private:
  const SetPlan& plan_;
  std::vector<std::string> names_;
  std::vector<std::string> temporaries_;
  std::vector<std::pair<std::uint64_t, std::uint64_t>> identities_;
  /// Once complete, and let go: its time of the last write and its length,
  /// which tell it from a file given its inode later.
  std::vector<std::pair<std::int64_t, std::int64_t>> times_;
  std::vector<std::unique_ptr<Region>> regions_;
  bool kept_ = false;
};

}  // namespace recovery
