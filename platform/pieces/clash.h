// Which of the names a divide is to write may not be written: one that is
// the file being divided, two names of one file (a hard or a symbolic
// link), so that writing the later would overwrite the earlier, and a name
// where no piece can be made. Both programs refuse by these rules, before
// anything is written and as each piece is made, each in its own words.
#pragma once

#include <compare>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pieces/listed_pieces.h"

namespace pieces {

/// The number that stands for the check file's name among the piece
/// numbers: it is looked at first, and written with the pieces.
inline constexpr std::int64_t kCheckFile = 0;

/// The numbers that stand for the names of the recovery set's files, below
/// the check file's: its index file, then the volume of each exponent.
inline constexpr std::int64_t kRecoveryIndex = -1;
constexpr std::int64_t RecoveryVolumeNumber(std::int64_t exponent) { return kRecoveryIndex - 1 - exponent; }
/// Whether number stands for a file of the recovery set.
constexpr bool IsRecoveryNumber(std::int64_t number) { return number <= kRecoveryIndex; }

/// The name numbered number among those of pieceBase: the check file's
/// name for kCheckFile, the recovery set's index and volumes for theirs,
/// else the piece name.
std::string NameOfNumber(std::string_view pieceBase, std::int64_t number);

/// A file, by what a look at it tells apart from any other.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  auto operator<=>(const FileIdentity&) const = default;
};

/// What a look at a name found.
struct Found {
  enum class Kind {
    kNothing,  ///< no file a piece would be written into: the creation tells the rest
    kFile,     ///< a file, file its identity
    kSpecial,  ///< a FIFO, a socket or a device: no piece can be made there
  };
  Kind kind = Kind::kNothing;
  FileIdentity file;
};

/// A program's one look at a name it is to write, which changes nothing.
class NameLook {
 public:
  virtual ~NameLook() = default;
  virtual Found Look(const std::string& name) = 0;
};

/// Why a name may not be written.
struct Clash {
  enum class Kind {
    kSource,   ///< name number is the file being divided
    kOneFile,  ///< names earlier and number are one file: writing number would overwrite earlier
    kSpecial,  ///< name number is a FIFO, a socket or a device
  };
  Kind kind = Kind::kSource;
  std::int64_t number = 0;   ///< a piece number, kCheckFile, or a recovery file's
  std::int64_t earlier = 0;  ///< for kOneFile, below number: a piece number, kCheckFile, or a recovery file's
  bool operator==(const Clash&) const = default;
};

/// The files that stood at the names before the run, each with the number
/// of its name.
class KnownFiles {
 public:
  struct Known {
    FileIdentity file;
    std::int64_t number;
    auto operator<=>(const Known&) const = default;
  };

  /// Adds file, found at the name numbered number.
  void Add(const FileIdentity& file, std::int64_t number);
  /// Orders them by file; Add no more after it.
  void Sort();
  /// Forgets the file at the name numbered number: it is gone.
  void Forget(std::int64_t number);
  /// The lowest number other than number whose name led to file, if any.
  std::optional<std::int64_t> OtherName(const FileIdentity& file, std::int64_t number) const;
  /// By file, then by number, once sorted.
  const std::vector<Known>& all() const { return known_; }

 private:
  std::vector<Known> known_;
};

/// The files of the pieces a run has made, in order: a deque, so that
/// millions of pieces take 16 bytes each and are never copied to grow.
class MadePieces {
 public:
  /// Piece number size() + 1 is file.
  void Add(const FileIdentity& file) { made_.push_back(file); }
  std::int64_t size() const { return static_cast<std::int64_t>(made_.size()); }
  /// The number of the made piece that file is, if any.
  std::optional<std::int64_t> NumberOf(const FileIdentity& file) const;

 private:
  std::deque<FileIdentity> made_;
};

/// What FindClash found.
struct Looked {
  std::optional<Clash> clash;  ///< the one to tell, if any
  KnownFiles known;            ///< the files found at the names, sorted
};

/// Looks, with look, at the names a divide into count pieces of pieceBase
/// is to write, before any is written: the check file's first, then those
/// of the recovery set when it has recoveryCount volumes (its index, then
/// each volume), then the piece names 1 to count that listed holds (every
/// one when listed is nullptr: the folder could not be listed). With no
/// pieces there is no name to write and nothing is looked at. The clash
/// told is the first name found that is the source or where no piece can
/// be made, in that order; else, of the files found at two names or more,
/// the two lowest names of the one whose second name would be written
/// first, the recovery set's numbering below the check file's.
Looked FindClash(std::string_view pieceBase, std::int64_t count, const ListedPieces* listed, NameLook& look,
                 const FileIdentity& source, std::int64_t recoveryCount = 0);

/// Why file, found at the name numbered number while the run makes it, may
/// not be written: it is the source, the file known at another name, or a
/// piece the run made before. nullopt when it may.
std::optional<Clash> ClashWhileMaking(std::int64_t number, const FileIdentity& file, const FileIdentity& source,
                                      const KnownFiles& known, const MadePieces& made);

}  // namespace pieces
