// Rebuilding the pieces of a check file that are missing or damaged from
// the recovery set beside them (PAR 2.0, as par2 repair reads it): the set
// that describes exactly these pieces is found among the files beside
// them, every piece is looked at, the user is asked, and each piece lost is
// rebuilt under a temporary name beside the output and checked against its
// line in the check file. The user's pieces are only ever read.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "dialogs/dialog_files.h"
#include "dialogs/set_removal.h"
#include "framework/cwnd.h"
#include "pieces/check_file.h"
#include "text/cstring.h"
#include "winfile/winfile.h"

/// The pieces rebuilt, each in a file of its own beside the output, which
/// goes when this goes (when it is still the file made).
class RebuiltPieces {
 public:
  RebuiltPieces() = default;
  ~RebuiltPieces();
  RebuiltPieces(RebuiltPieces&& other) noexcept : made_(std::move(other.made_)) { other.made_.clear(); }
  RebuiltPieces& operator=(RebuiltPieces&&) = delete;
  RebuiltPieces(const RebuiltPieces&) = delete;
  RebuiltPieces& operator=(const RebuiltPieces&) = delete;

  /// The file that holds piece number rebuilt; nullptr when it was not lost.
  const CString* FileOf(std::int64_t number) const;
  /// The pieces rebuilt, by number, from the lowest.
  std::vector<std::int64_t> numbers() const;

  /// Takes path, made by this run as file, as the rebuilt piece number.
  void Add(std::int64_t number, const CString& path, const winfile::FileIdentity& file);
  /// Removes every file now, when it is still the one made, and forgets it.
  void Clear();

 private:
  struct Made {
    std::int64_t number;
    CString path;
    winfile::FileIdentity file;
  };
  std::vector<Made> made_;
};

/// What Unite knows when it turns to the recovery pieces.
struct RebuildRequest {
  const CWnd* owner = nullptr;                              ///< of the question
  CString pieceBase = {};                                   ///< of the pieces
  CString output = {};                                      ///< the rebuilt pieces go beside it
  std::int64_t count = 0;                                   ///< the pieces the check file lists, 1 … count
  std::function<pieces::Digest(std::int64_t)> digest = {};  ///< of piece n, as the check file lists it
  std::vector<std::int64_t> lost = {};  ///< pieces found lost already: missing, or not as their lines
  std::int64_t checkedUpTo = 0;         ///< pieces 1 … this one were found as their lines already
  std::function<bool()> goOn = {};      ///< asked at each block read (when given): false stops
};

/// What came of it.
struct Rebuild {
  enum class Outcome {
    kNoSet,     ///< no recovery set beside the pieces describes them: nothing was asked
    kDeclined,  ///< the user did not answer Yes to the question
    kStopped,   ///< goOn said to stop
    kFailed,    ///< end tells why: too many lost, no combination left, or a rebuilding that failed
    kRebuilt,   ///< rebuilt holds every piece lost, each as its line in the check file
  };
  /// Any other outcome leaves no rebuilt file.
  Outcome outcome = Outcome::kNoSet;
  std::vector<std::int64_t> lost = {};  ///< every piece found lost, from the lowest
  std::optional<RunEnd> end;            ///< for kFailed
  RebuiltPieces rebuilt;
};

/// The index file and the volumes of any recovery set of pieceBase that
/// one listing of the pieces' folder holds (pieces::IsRecoveryVolumeOf),
/// the index first; none when the folder cannot be listed. goOn (when
/// given) is asked at each entry: false ends the listing, with none.
std::vector<CString> RecoverySetFiles(const CString& pieceBase, const std::function<bool()>& goOn = {});

/// Looks at every piece the check file lists, finds those lost, and the
/// set among setFiles that describes exactly these pieces; then asks "2
/// pieces are missing or damaged: p_3, p_7. Rebuild them from the recovery
/// pieces?" and, after Yes, rebuilds them. With none lost it asks nothing
/// and rebuilds nothing (kRebuilt). No file is open while it asks.
Rebuild RebuildLostPieces(const RebuildRequest& request, const std::vector<CString>& setFiles);

/// What a look at the recovery files beside a united set found.
struct RecoveryFilesSeen {
  enum class Result {
    kSeen,     ///< ofThePieces and others tell every file
    kChanged,  ///< culprit is no longer the file and version the unite found
    kStopped,  ///< goOn said to stop
  };
  Result result = Result::kSeen;
  CString culprit = {};
  /// The files of the recovery set that describes exactly the pieces, each
  /// whole (every byte of it in packets of that set alone), as read.
  std::vector<SeenFile> ofThePieces = {};
  /// The others: of another set, damaged, or not read to their end.
  std::vector<CString> others = {};
};

/// Sorts setFiles, the recovery files beside the count pieces of pieceBase
/// as the unite found them, into those of the set of these pieces (their
/// lines: digest) and the others: reads the head of every piece and every
/// file whole, one open at a time; goOn (when given) is asked at each read.
/// A file that is not as found, before or after it is read, is kChanged.
RecoveryFilesSeen SeeRecoveryFiles(const CString& pieceBase, std::int64_t count,
                                   const std::function<pieces::Digest(std::int64_t)>& digest,
                                   const std::vector<SeenFile>& setFiles, const std::function<bool()>& goOn = {});

/// The pieces rebuilt, for the final box: "Rebuilt from the recovery
/// pieces: p_3, p_7."
CString RebuiltWords(const CString& pieceBase, const std::vector<std::int64_t>& numbers);
