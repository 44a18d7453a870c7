// CopyFileRange: the one routine that moves bytes between files.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>

#include "text/cstring.h"
#include "winfile/winfile.h"

class CWnd;

/// Size of the block that each read and each write moves.
inline constexpr std::int64_t kCopyBlockSize = 2048;

/// What a caller already knows of the files of one copy. CopyFileRange
/// checks it on the handles it opens, so that a file renamed over, cut,
/// grown or removed since the caller looked is told, not copied.
struct CopyChecks {
  /// What the target must be.
  enum class Target {
    kAny,   ///< any: an existing one is written into, a missing one created
    kNew,   ///< one that does not exist yet (with ask off)
    kSame,  ///< the file `target`, holding targetOffset bytes (with ask off only)
  };

  /// When set, the source must be this file when it is opened ...
  std::optional<winfile::FileIdentity> source = std::nullopt;
  /// ... of this length (-1: any) ...
  std::int64_t sourceLength = -1;
  /// ... and of this version (none: any): not rewritten since it was measured.
  std::optional<winfile::FileVersion> sourceVersion = std::nullopt;
  /// When the copy is done, the source must still have the length and the
  /// version that its open found.
  bool sourceUnchangedAfter = false;
  Target targetRule = Target::kAny;
  winfile::FileIdentity target = {};  ///< for kSame
  /// For kSame, when set: the target's version after the caller's own last
  /// writes, so that a change by anyone else, of any length, is told.
  std::optional<winfile::FileVersion> targetVersion = std::nullopt;
  /// With found given: tell the target's version once every write of the
  /// copy is in it (found->targetVersion), the reference for a later kSame.
  bool targetVersionAfter = false;
  /// Files that may never be the target, such as the pieces written before
  /// by the same run: an existing target that is one of them is neither
  /// asked about nor written.
  const std::deque<winfile::FileIdentity>* notTargets = nullptr;
};

/// What a copy found.
struct CopyFound {
  winfile::FileIdentity target;    ///< the file written
  std::int64_t sourceLength = -1;  ///< the source's length when it was opened
  /// With targetVersionAfter: the target's version after this copy's
  /// writes, as its handle found it once they were all in the file.
  winfile::FileVersion targetVersion;
  /// After a failure: the index in notTargets of the file that the target
  /// turned out to be, or -1.
  std::int64_t clash = -1;
};

/// Watches a copy: called with each block just written to the target, in
/// order. Returning false ends the copy there: both files are closed and
/// the copy returns -1 without a message, the target keeping what was
/// written; found->target, when found is given, names the file written.
using CopyWatch = std::function<bool(const char* bytes, std::int64_t count)>;

/// Copies byteCount bytes (-1: up to the end) of sourcePath from
/// sourceOffset into targetPath. Only regular files are opened, and no open
/// waits: a FIFO, a device or a socket is refused at once.
///
/// A missing target is created and written from its start; a target that
/// appears meanwhile is never emptied or written without its rule. An
/// existing target is, with ask on, replaced only after the user answers Yes
/// to "File %s alread exists, overwrite it ?" (a target that is not a
/// regular file is refused without the question); with ask off, it is
/// written from targetOffset on, neither emptied nor shortened. The source
/// itself is never a target. Ask with the rule kSame is refused as a
/// target that cannot be created.
///
/// Failures are shown in message boxes owned by owner (or by none), each
/// after both files were closed and no handle is kept open for a later
/// copy: "Error opening file %s" (the source cannot be opened), "Error
/// reading file %s" (a read or the source's close fails, or the source is
/// not what checks say), "Error creating output file %s" (the target cannot be
/// created or opened, or is the source, or kNew finds it there), "Error
/// writing file %s" (kSame finds another file, another length or another
/// version) and "Disk may be full". Nothing written is undone.
///
/// Returns the number of bytes written (with *found filled when given), or
/// -1 when the copy failed (the user has been told why), the user declined
/// to overwrite the target, or the target is one of notTargets (no box:
/// found->clash tells which, for the caller to tell).
std::int64_t CopyFileRange(const CWnd* owner, const CString& sourcePath, const CString& targetPath,
                           std::int64_t sourceOffset, std::int64_t targetOffset, std::int64_t byteCount, bool ask,
                           const CopyChecks& checks = {}, CopyFound* found = nullptr, const CopyWatch& watch = {});
