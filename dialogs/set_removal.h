// Removing a set of pieces once the file they make is united: only after
// the output is on the disk and read back whole from it, and only the files
// that are still those the unite read.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/copy_range.h"
#include "pieces/listed_digests.h"
#include "text/cstring.h"
#include "winfile/winfile.h"

/// A file as a run found it: its name, and which file and which version
/// of it that name led to.
struct SeenFile {
  CString path;
  winfile::FileIdentity identity;
  winfile::FileVersion version;
};

/// The pieces 1, 2, … as the unite read them: two fingerprints of the file
/// and version of each, sixteen bytes a piece however many there are.
class SeenPieces {
 public:
  /// Piece count() + 1 was read as the file identity, of version version.
  void Add(const winfile::FileIdentity& identity, const winfile::FileVersion& version);
  std::int64_t count() const { return static_cast<std::int64_t>(prints_.size()); }
  /// Whether status, a look at piece number (1 … count()), finds the
  /// regular file and version that was read.
  bool Same(std::int64_t number, const winfile::FileStatus& status) const;
  /// Whether it finds that file with the bytes that were read: written
  /// into since when its time of change differs, not when only its links
  /// or its mode changed (as the removal of another name of it changes them).
  bool SameBytes(std::int64_t number, const winfile::FileStatus& status) const;

 private:
  std::vector<std::uint64_t> prints_;
  std::vector<std::uint64_t> bytePrints_;  ///< of the identity and the time of the last write alone
};

/// What the check of a united output found.
struct OutputCheck {
  enum class Result {
    kWhole,         ///< every piece's range, read back, matches its digest
    kNotDurable,    ///< the output could not be written to the disk for sure (error)
    kChanged,       ///< the output is not the file and version written, or changed while it was read
    kUnreadable,    ///< a read of it failed (error)
    kDiffers,       ///< the range of piece number `piece` does not match its line
    kPieceChanged,  ///< piece number `piece` is no longer the file and version read
    kStopped,       ///< the watch ended the reading
  };
  Result result = Result::kWhole;
  std::int64_t piece = 0;
  int error = 0;  ///< errno, for kNotDurable and kUnreadable
};

/// Makes output durable (MakeFileDurable), output being the file that the
/// unite of the pieces of pieceBase wrote, as its last write left it; then
/// reads it back, from the disk where the file system allows it, and checks
/// the range of each piece, as long as the piece is as it was read, against
/// the piece's digest. Each block read is shown to watch (when given),
/// which may end the reading. Nothing is open when it returns. Throws
/// std::bad_alloc when no memory is left to read with.
OutputCheck CheckUnitedOutput(const SeenFile& output, const CString& pieceBase, const SeenPieces& pieces,
                              const pieces::ListedDigests& digests, const CopyWatch* watch = nullptr);

/// What a removal did.
struct Removal {
  enum class Why {
    kNone,     ///< every file went
    kChanged,  ///< culprit (a file of the set, or the output) is not the one seen
    kFailed,   ///< the removal of culprit failed (error)
  };
  Why why = Why::kNone;
  CString culprit;
  int error = 0;
  /// The first files of the set (pieces::SetFiles) that went before
  /// culprit stopped it: none when the look before any removal found it.
  std::int64_t removed = 0;
};

/// Removes the files of the set of the pieces of pieceBase (pieces::SetFiles,
/// in its order: the pieces, the check file, then recoveryFiles, the files
/// of its recovery set) when the output and each of them is still the
/// regular file and version seen: when any is not (renamed over, changed,
/// linked to another name, gone), none goes. Each is looked at again just
/// before it goes, then only for its bytes (SameBytes), so that two pieces
/// that are one file both go. The first removal that fails ends it there.
/// Throws std::bad_alloc when no memory is left to name a file.
Removal RemoveSeenSet(const SeenFile& output, const CString& pieceBase, const SeenPieces& pieces,
                      const SeenFile& checkFile, const std::vector<SeenFile>& recoveryFiles = {});
