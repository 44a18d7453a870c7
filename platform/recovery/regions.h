// The files that the recovery slices accumulate in, written in place
// through memory: a new file's blocks are reserved first (posix_fallocate),
// so that a full disk or the file-size limit fails there with an error, and
// never later, at a write into the mapping, as a signal.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace recovery {

/// A new file held in memory while it is written.
class Region {
 public:
  virtual ~Region() = default;  ///< unmaps and closes; the file stays
  /// The file's bytes, to be written in place.
  virtual std::span<std::byte> bytes() = 0;
  /// Ends the writes and closes the file. False (errno) when the system
  /// reports a failure, or (EIO) when another program cut the file short
  /// while it was held: the bytes past its new end went nowhere, and no
  /// signal ended the run for them.
  virtual bool Close() = 0;
};

/// Makes the regions: one narrow interface, real or fake.
class RegionMaker {
 public:
  virtual ~RegionMaker() = default;
  /// Creates path as a new file of size bytes, all zero, never over an
  /// existing one, with every block of it reserved, and holds it in memory.
  /// nullptr with errno when it cannot, having removed what it made: EEXIST
  /// (a file is there), ENOSPC (the disk is full), EFBIG (past the
  /// file-size limit; SIGXFSZ is never raised), ENOMEM (no room to map it).
  virtual std::unique_ptr<Region> CreateNew(const std::string& path, std::int64_t size) = 0;
};

/// The maker that the recovery files are made by: the real one (files
/// mapped into memory) unless another is set.
RegionMaker& Regions();
/// Sets the maker (nullptr: the real one) and returns the one before.
RegionMaker* SetRegionMaker(RegionMaker* maker);

/// Sets a maker for its scope.
class ScopedRegionMaker {
 public:
  explicit ScopedRegionMaker(RegionMaker* maker) : previous_(SetRegionMaker(maker)) {}
  ~ScopedRegionMaker() { SetRegionMaker(previous_); }
  ScopedRegionMaker(const ScopedRegionMaker&) = delete;
  ScopedRegionMaker& operator=(const ScopedRegionMaker&) = delete;

 private:
  RegionMaker* previous_;
};

}  // namespace recovery
