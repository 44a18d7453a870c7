// CopyFileRange: the one routine that moves bytes between files.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "pieces/clash.h"
#include "text/cstring.h"
#include "winfile/winfile.h"

class CWnd;

/// Size of the block that each read and each write moves.
inline constexpr std::int64_t kCopyBlockSize = 2048;

/// What the target of a copy must be, and how it is opened.
enum class TargetRule {
  /// A new file; an existing regular file is replaced only after the user
  /// answers Yes to "File %s alread exists, overwrite it ?", then emptied.
  kAskToReplace,
  /// Any: an existing file is written into from the target offset on,
  /// neither emptied nor shortened; a missing one is created and written
  /// from its start.
  kWriteInto,
  /// A file that does not exist yet.
  kNew,
  /// The file checks.target, holding exactly targetOffset bytes, written
  /// right behind them.
  kSame,
};

/// What a caller already knows of the files of one copy. CopyFileRange
/// checks it on the handles it opens, so that a file renamed over, cut,
/// grown or removed since the caller looked is told, not copied.
struct CopyChecks {
  /// When set, the source must be this file when it is opened ...
  std::optional<winfile::FileIdentity> source = std::nullopt;
  /// ... of this length (-1: any) ...
  std::int64_t sourceLength = -1;
  /// ... and of this version (none: any): not rewritten since it was measured.
  std::optional<winfile::FileVersion> sourceVersion = std::nullopt;
  /// When the copy is done, the source must still have the length and the
  /// version that its open found.
  bool sourceUnchangedAfter = false;
  winfile::FileIdentity target = {};  ///< for TargetRule::kSame
  /// For TargetRule::kSame, when set: the target's version after the caller's own last
  /// writes, so that a change by anyone else, of any length, is told.
  std::optional<winfile::FileVersion> targetVersion = std::nullopt;
  /// With found given: tell the target's version once every write of the
  /// copy is in it (found->targetVersion), the reference for a later
  /// TargetRule::kSame.
  bool targetVersionAfter = false;
  /// The pieces written before by the same run, which may never be the
  /// target: an existing target that is one of them is neither asked about
  /// nor written.
  const pieces::MadePieces* madePieces = nullptr;
};

/// What a copy found.
struct CopyFound {
  winfile::FileIdentity target;        ///< the file written (opened to be written, after a failure)
  std::int64_t sourceLength = -1;      ///< the source's length when it was opened
  winfile::FileIdentity source;        ///< the file read, when the copy went through
  winfile::FileVersion sourceVersion;  ///< its version when it was opened
  /// With targetVersionAfter: the target's version after this copy's
  /// writes, as its handle found it once they were all in the file.
  winfile::FileVersion targetVersion;
  /// After a failure: the number of the made piece that the target turned
  /// out to be, or 0.
  std::int64_t madePiece = 0;
  /// The target was opened by its rule (made, emptied after Yes, or opened
  /// to be written into): target names it, also after a later failure.
  bool targetOpened = false;
  /// After a failure: the target took fewer bytes than it was given, as on
  /// a full disk or at the file-size limit ("Disk may be full"), or was cut
  /// short for want of memory to read or write its bytes with.
  bool writeFailed = false;
};

/// Watches a copy: called with each block just written to the target, in
/// order. Returning false ends the copy there: both files are closed and
/// the copy returns -1 without a message, the target keeping what was
/// written; found->target, when found is given, names the file written.
using CopyWatch = std::function<bool(const char* bytes, std::int64_t count)>;

/// One copy: byteCount bytes (-1: up to the end) of sourcePath from
/// sourceOffset on, into targetPath at targetOffset, the target opened by
/// targetRule, each block written shown to watch; boxes owned by owner (or
/// by none). It names the paths, which outlive the call.
struct CopyRequest {
  const CWnd* owner = nullptr;
  const CString& sourcePath;
  const CString& targetPath;
  std::int64_t sourceOffset = 0;
  std::int64_t targetOffset = 0;
  std::int64_t byteCount = -1;
  TargetRule targetRule = TargetRule::kNew;
  CopyChecks checks = {};
  const CopyWatch* watch = nullptr;  ///< when given
};

/// Copies what request asks. Only regular files are opened, and no open
/// waits: a FIFO, a device or a socket is refused at once.
///
/// The target is opened by its rule, and one that appears meanwhile is
/// never emptied or written without it: with kAskToReplace a target that is
/// not a regular file is refused without the question. The source itself
/// is never a target.
///
/// Failures are shown in message boxes owned by owner (or by none), each
/// after both files were closed and no handle is kept open for a later
/// copy: "Error opening file %s" (the source cannot be opened), "Error
/// reading file %s" (a read or the source's close fails, or the source is
/// not what checks say), "Error creating output file %s" (the target cannot be
/// created or opened, or is the source, or kNew finds it there), "Error
/// writing file %s" (kSame finds another file, another length or another
/// version), "Disk may be full", and "Error allocating memory..." (the file
/// layer had no memory to read or write with). Nothing written is undone here: found
/// tells the caller what it may undo.
///
/// Returns the number of bytes written (with *found filled when given), or
/// -1 when the copy failed (the user has been told why), the user declined
/// to overwrite the target, or the target is one of madePieces (no box:
/// found->madePiece tells which, for the caller to tell).
std::int64_t CopyFileRange(const CopyRequest& request, CopyFound* found = nullptr);
