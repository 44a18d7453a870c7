// Unite's look at the check file beside a set of pieces, through the file
// layer, a line at a time.
#pragma once

#include <functional>
#include <optional>

#include "pieces/listed_digests.h"
#include "text/cstring.h"
#include "winfile/winfile.h"

/// What Unite found at the check file's name of a piece base.
struct CheckFileIn {
  enum class Status {
    kAbsent,  ///< no check file: the pieces are found by their names
    kListed,  ///< listed holds the digest of each piece 1 … n
    kFailed,  ///< failure tells why it cannot be used, naming it
  };
  Status status = Status::kAbsent;
  CString name;                                 ///< the check file's name
  winfile::FileIdentity identity;               ///< the file read, unless kAbsent
  winfile::FileVersion version;                 ///< its version when it was opened
  std::optional<pieces::ListedDigests> listed;  ///< for kListed
  CString failure;
};

/// Reads the check file of pieceBase a block at a time, never waiting on a
/// FIFO: its lines, in any order, must list each of pieces 1 … n once and
/// nothing else. A file that cannot be opened gives "Error opening file
/// %s", one that cannot be read "Error reading file %s"; one whose lines do
/// not list such a set names the first line or piece that is wrong.
/// goOn (when given) is asked before each block; false ends the reading,
/// with the status kAbsent. Throws std::bad_alloc when no memory is left
/// for the digests, or none would be left for the windows
/// (AfxEnsureMemoryToSpare).
CheckFileIn ReadCheckFile(const CString& pieceBase, const std::function<bool()>& goOn = {});

/// The first of the temporary files that a divide into the pieces of
/// pieceBase makes beside their check file before piece 1 and leaves there
/// when it does not finish; nullopt when none is there. goOn (when given)
/// is asked before each look; false ends them, with nullopt.
std::optional<CString> UnfinishedDivideMark(const CString& pieceBase, const std::function<bool()>& goOn = {});
