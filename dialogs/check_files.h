// The check file beside a set of pieces, through the file layer: Divide
// writes it, Unite reads it.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/copy_range.h"
#include "pieces/check_file.h"
#include "text/cstring.h"
#include "winfile/winfile.h"

/// The name of the check file of the pieces of pieceBase.
CString CheckFileNameOf(const CString& pieceBase);

/// A watch that adds every block copied to hash, then asks then (when
/// given) whether the copy goes on.
CopyWatch HashingWatch(pieces::PieceHash& hash, CopyWatch then = {});

/// The check file while Divide makes the pieces: their lines go to a new
/// file under a temporary name beside it (the first of NAME.tmp, NAME.tmp1,
/// … that does not exist), gathered and written a block at a time, which
/// takes the check file's name only at Commit. Until then, and when
/// anything failed, the temporary file is removed when this goes.
class CheckFileWriter {
 public:
  explicit CheckFileWriter(const CString& pieceBase);
  ~CheckFileWriter();
  CheckFileWriter(const CheckFileWriter&) = delete;
  CheckFileWriter& operator=(const CheckFileWriter&) = delete;

  /// Adds the line of the piece pieceName. Returns the text of the error
  /// that ended the writing ("Error creating output file %s", "Disk may be
  /// full"), or nullopt.
  std::optional<CString> Add(const pieces::Digest& digest, const CString& pieceName);
  /// Writes what is left and gives the file the check file's name. Returns
  /// the text of the error, or nullopt.
  std::optional<CString> Commit();

 private:
  std::optional<CString> Flush();

  CString name_;
  CString temp_;                   ///< once created, until renamed or removed
  winfile::FileIdentity created_;  ///< the temporary file
  std::string pending_;            ///< lines not written yet
};

/// What Unite found at the check file's name of a piece base.
struct CheckFileIn {
  enum class Status {
    kAbsent,  ///< no check file: the pieces are found by their names
    kListed,  ///< digests holds the digest of piece 1, 2, … in order
    kFailed,  ///< failure tells why it cannot be used, naming it
  };
  Status status = Status::kAbsent;
  std::vector<pieces::Digest> digests;
  CString failure;
};

/// Reads the check file of pieceBase, never waiting on a FIFO: line n must
/// name piece n. A file that cannot be opened gives "Error opening file
/// %s"; one that cannot be read or does not parse "Error reading file %s".
CheckFileIn ReadCheckFile(const CString& pieceBase);
