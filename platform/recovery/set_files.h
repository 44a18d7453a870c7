// The files of a recovery set while a divide makes them: each volume and
// the index a new file under a temporary name beside its own, with every
// block reserved first and held in memory (Regions()), the encoder adding
// the pieces into the volumes' slices; completed with the critical packets
// once every piece is in, then given its own name by the program, the
// volumes first and the index last.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "recovery/digest.h"
#include "recovery/regions.h"
#include "recovery/set_plan.h"

namespace recovery {

class SetFiles {
 public:
  /// The temporary name of the file named name at attempt (from 0).
  using TemporaryName = std::function<std::string(const std::string& name, int attempt)>;

  /// The files of plan's set: its volumes named volumes (by exponent), then
  /// its index named index; none made yet.
  SetFiles(const SetPlan& plan, std::vector<std::string> volumes, std::string index);
  /// Removes each temporary file that is still there, and each file that
  /// took its own name unless the set is kept (Remove).
  ~SetFiles();
  SetFiles(const SetFiles&) = delete;
  SetFiles& operator=(const SetFiles&) = delete;

  /// How the making of the files went.
  enum class Made {
    kMade,
    kNoRoom,  ///< the disk is full, or the file-size limit is below a file (ENOSPC, EFBIG)
    kNoName,  ///< every temporary name of a file is taken
    kFailed,  ///< errno tells why
  };
  /// Makes each file as long as it will be (VolumeLength, CriticalLength),
  /// all zero, under the first free of temporary(name, 0 … attempts - 1);
  /// never over a file or a link that is there. Otherwise *failed is the
  /// file that could not be made, and those made before stay until Remove.
  Made Create(const TemporaryName& temporary, int attempts, std::size_t* failed);

  /// The recovery slice inside each volume made, by exponent, for the encoder.
  std::vector<std::span<std::byte>> slices();
  /// Once the encoder finished: each volume completed with critical (the
  /// critical packets), up to threads at a time, the index made of them,
  /// and every file let go. False (errno) when the system reports a
  /// failure for *failed, or (EIO) when another program cut it short.
  bool Complete(std::string_view critical, std::size_t* failed, unsigned threads = 0);
  /// The same with the MD5 of each volume's packet known (by exponent, from
  /// Encoder::packet_digests): the slices are not read again.
  bool Complete(std::string_view critical, const std::vector<Md5Digest>& packet_digests, std::size_t* failed,
                unsigned threads = 0);

  /// The files: the volumes by exponent, then the index (count() - 1).
  std::size_t count() const { return names_.size(); }
  const std::string& name(std::size_t f) const { return names_[f]; }
  /// File f's temporary name, once it is made.
  const std::string& temporary(std::size_t f) const { return temporaries_[f]; }
  /// Whether path, as lstat finds it now, is file f: the same file, and
  /// once it is complete, not written since.
  bool IsFile(std::size_t f, const std::string& path) const;
  /// File f, as a look at it tells it apart: device and inode.
  std::pair<std::uint64_t, std::uint64_t> identity(std::size_t f) const { return identities_[f]; }

  /// Lets go of every file and removes each temporary file that its name
  /// still leads to, and unless Keep was called, each file that took its
  /// own name.
  void Remove();
  /// The set is whole, its check file too: the files that took their names
  /// stay.
  void Keep() { kept_ = true; }

 private:
  bool CompleteAll(std::string_view critical, const std::vector<Md5Digest>* packet_digests, std::size_t* failed,
                   unsigned threads);

  const SetPlan& plan_;
  std::vector<std::string> names_;
  std::vector<std::string> temporaries_;
  std::vector<std::pair<std::uint64_t, std::uint64_t>> identities_;
  /// Once complete, and let go: its time of the last write and its length,
  /// which tell it from a file given its inode later.
  std::vector<std::pair<std::int64_t, std::int64_t>> written_;
  std::vector<std::unique_ptr<Region>> regions_;
  bool kept_ = false;
};

}  // namespace recovery
