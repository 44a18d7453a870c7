// A file that a divide writes beside its pieces under a temporary name, so
// that its own name only ever names it whole: written through a sink of
// four calls, each program's own file layer.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace pieces {

/// What ended the writing of a staged file.
enum class WriteFailure {
  kNone,
  kCreate,           ///< the temporary file could not be made, or the file made there is another now
  kNoTemporaryName,  ///< every temporary name is taken (TemporaryName 0 … kTemporaryNames - 1)
  kWrite,            ///< not all the bytes reached the file
  kRename,           ///< the file could not take its own name
  kNameTaken,        ///< something came to the file's own name meanwhile, which was not replaced
};

/// A program's calls for one staged file, through its own file layer. It
/// keeps what it needs of the file it made (a handle, an identity) between
/// the calls.
class StagingSink {
 public:
  virtual ~StagingSink() = default;

  enum class Created {
    kMade,       ///< a new, empty file
    kNameTaken,  ///< something is there: nothing was made, nor changed
    kFailed,     ///< nothing was made
  };
  /// Makes path a new, empty file, never one that is there.
  virtual Created CreateNew(const std::string& path) = 0;
  /// Appends bytes (maybe none) to the file made. Returns kNone, kWrite, or
  /// kCreate when the file at its path is no longer the one made as it was
  /// left.
  virtual WriteFailure Append(std::string_view bytes) = 0;
  /// Ends the writes to the file made, at from, then gives it the name to,
  /// never replacing anything there. Returns kNone, kWrite when the writes
  /// did not all reach the file, kNameTaken when something is at to (the
  /// file made stays at from, and may be renamed again), or kRename.
  virtual WriteFailure RenameIntoPlace(const std::string& from, const std::string& to) = 0;
  /// Lets go of the file made, and removes it from path when it is still
  /// the one made.
  virtual void Discard(const std::string& path) = 0;
};

/// The temporary names that a staged file named name is written under,
/// beside it, before it takes its name: for attempt 0 … kTemporaryNames - 1
/// in turn, NAME.tmp, NAME.tmp1, … NAME.tmp99.
inline constexpr int kTemporaryNames = 100;
std::string TemporaryName(std::string_view name, int attempt);

/// A file named name, written under a temporary name beside it: the first
/// of NAME.tmp, NAME.tmp1, … NAME.tmp99 that is free, made by Create or by
/// the first write. Bytes are gathered and appended a block at a time;
/// Commit gives the file its own name, never over another file. Until
/// then, and after any failure, the temporary file is removed when this
/// goes, unless it is to stay (KeepUnlessCommitted).
class StagedFile {
 public:
  /// Bytes gathered before they are appended.
  static constexpr std::size_t kBlockSize = 64 * 1024;

  StagedFile(std::string name, StagingSink& sink);
  ~StagedFile();
  StagedFile(const StagedFile&) = delete;
  StagedFile& operator=(const StagedFile&) = delete;

  /// Makes the temporary file, unless it is made: kNoTemporaryName when
  /// every temporary name is taken.
  WriteFailure Create();
  /// Adds bytes, appending the block when it is full.
  WriteFailure Add(std::string_view bytes);
  /// Appends what is left and gives the file its name. After kNameTaken the
  /// temporary file stays, and Commit may be called again.
  WriteFailure Commit();
  /// From now on the temporary file stays where it is when this goes
  /// without a Commit that went through: a run that does not finish leaves
  /// it as its mark.
  void KeepUnlessCommitted() { keep_ = true; }

  const std::string& name() const { return name_; }
  /// The temporary name, once the file is made there; else empty.
  const std::string& temporary() const { return temp_; }

 private:
  WriteFailure Flush();

  std::string name_;
  StagingSink& sink_;
  std::string temp_;     ///< the temporary name, once made, until renamed or removed
  std::string pending_;  ///< bytes not appended yet
  bool keep_ = false;    ///< the temporary file stays when this goes
};

}  // namespace pieces
