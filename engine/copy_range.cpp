#include "engine/copy_range.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <limits>

#include "msgbox/msgbox.h"
#include "text/format.h"
#include "text/texts.h"

using namespace winfile;

namespace {

/// The two files of one copy, closed in the order source, target.
class CopyFiles {
 public:
  CopyFiles() = default;
  ~CopyFiles() { Close(); }
  CopyFiles(const CopyFiles&) = delete;
  CopyFiles& operator=(const CopyFiles&) = delete;

  /// How closing both went.
  enum class Closed {
    kBoth,          ///< both closed cleanly
    kSourceFailed,  ///< the source's close reported a failure
    kTargetFailed,  ///< the target's close met a failed write
  };

  HFILE source = HFILE_ERROR;
  HFILE target = HFILE_ERROR;

  /// Closes both, source first. A failed write of the target outweighs a
  /// failure of the source's close.
  Closed Close() {
    const bool sourceOk = source <= 0 || _lclose(source) != HFILE_ERROR;
    const bool targetOk = target <= 0 || _lclose(target) != HFILE_ERROR;
    source = HFILE_ERROR;
    target = HFILE_ERROR;
    if (!targetOk) return Closed::kTargetFailed;
    return sourceOk ? Closed::kBoth : Closed::kSourceFailed;
  }
};

/// Every box of a copy: the handles kept for later copies are closed first,
/// so that nothing of the run stays open while the user reads or answers.
int ShowBox(const CWnd* owner, const CString& text, const char* caption, UINT type) {
  CloseKeptHandles();
  return ShowMessageBox(owner, text, caption, type);
}

void ShowError(const CWnd* owner, const CString& text) { ShowBox(owner, text, Texts::Tr("Error"), MB_OK); }

/// What went wrong in one step of a copy; each has its box.
enum class Failure {
  kNone,
  kDeclined,       ///< the user did not answer Yes: no box
  kStopped,        ///< the watch ended the copy: no box
  kOpenSource,     ///< "Error opening file %s"
  kReadSource,     ///< "Error reading file %s"
  kCreateTarget,   ///< "Error creating output file %s"
  kChangedTarget,  ///< "Error writing file %s"
  kWriteTarget,    ///< "Disk may be full"
  kNoMemory,       ///< "Error allocating memory...": the file layer had none to read or write with
  kClash,          ///< the target is one of madePieces: no box, the caller tells
};

/// Opens the source for reading at sourceOffset and checks it against what
/// the caller measured. Fills *status from the open.
Failure OpenSource(const CString& path, std::int64_t sourceOffset, const CopyChecks& checks, HFILE* source,
                   FileStatus* status) {
  *source = OpenRegularFile(path, OF_READ, status);
  if (*source <= 0) return Failure::kOpenSource;
  // Not the file the caller measured: renamed over, cut, grown or rewritten.
  if (checks.source &&
      (status->identity != *checks.source || (checks.sourceLength >= 0 && status->length != checks.sourceLength) ||
       (checks.sourceVersion && status->version != *checks.sourceVersion))) {
    return Failure::kReadSource;
  }
  return _llseek(*source, sourceOffset, FILE_BEGIN) == sourceOffset ? Failure::kNone : Failure::kReadSource;
}

/// The target of one copy, as its rule opens it.
struct Target {
  const CWnd* owner;
  const CString& path;
  std::int64_t offset;
  const FileIdentity& source;            ///< never to be written
  const pieces::MadePieces* madePieces;  ///< never to be written either, when given
  bool wantStatus;                       ///< fill written even for a new file
  HFILE* handle;
  FileStatus written;
  std::int64_t madePiece = 0;  ///< the number of the made piece found, after kClash

  /// Tells whether identity may not be written: kCreateTarget for the
  /// source, kClash for one of madePieces, else kNone.
  Failure Forbidden(const FileIdentity& identity) {
    if (identity == source) return Failure::kCreateTarget;
    if (!madePieces) return Failure::kNone;
    const std::optional<std::int64_t> number = madePieces->NumberOf({identity.device, identity.inode});
    if (!number) return Failure::kNone;
    madePiece = *number;
    return Failure::kClash;
  }
};

/// Opens an existing target for writing, without waiting on a FIFO.
HFILE OpenExisting(const CString& path, FileStatus* status) { return OpenRegularFile(path, OF_WRITE, status); }

/// Positions an opened target at the target offset.
Failure PlaceAt(const Target& t, Failure otherwise) {
  return _llseek(*t.handle, t.offset, FILE_BEGIN) == t.offset ? Failure::kNone : otherwise;
}

/// kNew: a file that does not exist yet, made so that one that appeared
/// since anyone looked is never emptied.
Failure OpenNewTarget(Target& t) {
  *t.handle = CreateNewFile(t.path, t.wantStatus ? &t.written : nullptr);
  return *t.handle > 0 ? Failure::kNone : Failure::kCreateTarget;
}

/// kAskToReplace: a new file, or after Yes to the question the regular
/// file that is there, emptied once it is known not to be the source.
Failure OpenAskingTarget(Target& t) {
  if (OpenNewTarget(t) == Failure::kNone) return Failure::kNone;
  if (errno != EEXIST) return Failure::kCreateTarget;
  FileStatus there;
  if (!LookUpFile(t.path, &there) || there.kind != FileKind::kRegular) return Failure::kCreateTarget;
  // A name linked to a piece made before is not even asked about.
  if (const Failure forbidden = t.Forbidden(there.identity); forbidden == Failure::kClash) return forbidden;
  const int answer = ShowBox(t.owner, wsprintfA(Texts::Tr("File %s alread exists, overwrite it ?"), t.path),
                             Texts::Tr("Warning"), MB_YESNOCANCEL);
  if (answer != IDYES) return Failure::kDeclined;
  // Emptied only once it is known to be none of the files that may not be
  // written: the answer may have taken long.
  *t.handle = OpenExisting(t.path, &t.written);
  if (*t.handle <= 0) return Failure::kCreateTarget;
  if (const Failure forbidden = t.Forbidden(t.written.identity); forbidden != Failure::kNone) return forbidden;
  if (!SetFileLength(*t.handle, 0)) return Failure::kCreateTarget;
  t.written.length = 0;
  return Failure::kNone;
}

/// kWriteInto: the existing file, written into at the target offset, else a
/// new one written from its start.
Failure OpenAnyTarget(Target& t) {
  // Twice, for a file that appears or goes between the two attempts.
  for (int attempt = 0; attempt < 2; ++attempt) {
    *t.handle = OpenExisting(t.path, &t.written);
    if (*t.handle > 0) {
      return t.written.identity == t.source ? Failure::kCreateTarget : PlaceAt(t, Failure::kCreateTarget);
    }
    if (errno != ENOENT) return Failure::kCreateTarget;
    if (OpenNewTarget(t) == Failure::kNone) return Failure::kNone;
    if (errno != EEXIST) return Failure::kCreateTarget;
  }
  return Failure::kCreateTarget;
}

/// kSame: the very file the caller wrote before, still holding exactly the
/// target offset's bytes, written into right behind them.
Failure OpenSameTarget(Target& t, const FileIdentity& expected, const std::optional<FileVersion>& version) {
  *t.handle = OpenExisting(t.path, &t.written);
  if (*t.handle <= 0 || t.written.identity != expected || t.written.length != t.offset ||
      (version && t.written.version != *version)) {
    return Failure::kChangedTarget;
  }
  // A target that has become the source would grow into itself.
  if (t.written.identity == t.source) return Failure::kCreateTarget;
  return PlaceAt(t, Failure::kChangedTarget);
}

/// The block loop: byteCount bytes (-1: up to the end) from source to
/// target, each block that was written shown to watch. Adds to *total what
/// was written. Each block is read as _lread would, lent by the file layer
/// where it can, so that its bytes go from the source's buffer straight to
/// the target's.
Failure CopyBlocks(HFILE source, HFILE target, std::int64_t byteCount, const CopyWatch* watch, std::int64_t* total) {
  std::array<char, kCopyBlockSize> block;
  const char* bytes = block.data();  // The block just read.
  const auto read = [&](std::int64_t count) { return ReadLent(source, block.data(), count, &bytes); };
  // A read that failed: the file layer may have had no memory to read with.
  const auto readFailed = [] { return errno == ENOMEM ? Failure::kNoMemory : Failure::kReadSource; };
  // Writes the count bytes just read.
  const auto put = [&](std::int64_t count) {
    if (count == 0) return Failure::kNone;
    if (_lwrite(target, bytes, count) != count) return errno == ENOMEM ? Failure::kNoMemory : Failure::kWriteTarget;
    *total += count;
    return watch && *watch && !(*watch)(bytes, count) ? Failure::kStopped : Failure::kNone;
  };

  if (byteCount == -1) {
    for (;;) {
      const std::int64_t got = read(kCopyBlockSize);
      if (got < 0) return readFailed();
      if (const Failure failed = put(got); failed != Failure::kNone) return failed;
      if (got < kCopyBlockSize) return Failure::kNone;
    }
  }
  std::int64_t remaining = byteCount;
  std::int64_t got = 1;
  while (remaining > kCopyBlockSize && got > 0) {
    got = read(kCopyBlockSize);
    if (got < 0) return readFailed();
    remaining -= got;
    if (const Failure failed = put(got); failed != Failure::kNone) return failed;
  }
  if (remaining < 1 || remaining > kCopyBlockSize) return Failure::kNone;
  got = read(remaining);
  if (got < 0) return readFailed();
  return put(got);
}

/// What the box of failure tells; empty when it has none.
CString FailureText(Failure failure, const CString& sourcePath, const CString& targetPath) {
  switch (failure) {
    case Failure::kNone:
    case Failure::kDeclined:
    case Failure::kStopped:
    case Failure::kClash:
      break;
    case Failure::kOpenSource:
      return wsprintfA(Texts::Tr("Error opening file %s"), sourcePath);
    case Failure::kReadSource:
      return wsprintfA(Texts::Tr("Error reading file %s"), sourcePath);
    case Failure::kCreateTarget:
      return wsprintfA(Texts::Tr("Error creating output file %s"), targetPath);
    case Failure::kChangedTarget:
      return wsprintfA(Texts::Tr("Error writing file %s"), targetPath);
    case Failure::kWriteTarget:
      return Texts::Tr("Disk may be full");
    case Failure::kNoMemory:
      return Texts::Tr("Error allocating memory...");
  }
  return CString();
}

/// Shows the box of failure, if it has one. Returns -1.
std::int64_t Report(Failure failure, const CWnd* owner, const CString& sourcePath, const CString& targetPath) {
  if (const CString text = FailureText(failure, sourcePath, targetPath); !text.IsEmpty()) ShowError(owner, text);
  return -1;
}

}  // namespace

std::int64_t CopyFileRange(const CopyRequest& request, CopyFound* found) {
  const CWnd* const owner = request.owner;
  const CString& sourcePath = request.sourcePath;
  const CString& targetPath = request.targetPath;
  const CopyChecks& checks = request.checks;
  CopyFiles files;
  // Every failure is told once both files are closed.
  const auto fail = [&](Failure failure) {
    files.Close();
    return Report(failure, owner, sourcePath, targetPath);
  };

  FileStatus source;
  if (const Failure failed = OpenSource(sourcePath, request.sourceOffset, checks, &files.source, &source);
      failed != Failure::kNone) {
    return fail(failed);
  }

  // The copy needs no byte past its range: none is read ahead, so the next
  // range's copy reads none of them again.
  if (request.byteCount > 0 && request.sourceOffset <= std::numeric_limits<std::int64_t>::max() - request.byteCount) {
    LimitReadAhead(files.source, request.sourceOffset + request.byteCount);
  }

  Target target{owner,         targetPath, request.targetOffset, source.identity, checks.madePieces, found != nullptr,
                &files.target, {}};
  Failure opened = Failure::kNone;
  switch (request.targetRule) {
    case TargetRule::kAskToReplace:
      opened = OpenAskingTarget(target);
      break;
    case TargetRule::kWriteInto:
      opened = OpenAnyTarget(target);
      break;
    case TargetRule::kNew:
      opened = OpenNewTarget(target);
      break;
    case TargetRule::kSame:
      opened = OpenSameTarget(target, checks.target, checks.targetVersion);
      break;
  }
  if (opened != Failure::kNone) {
    if (found) found->madePiece = target.madePiece;
    return fail(opened);
  }
  // From here on this copy writes into the file, which the caller may undo.
  if (found) {
    found->targetOpened = true;
    found->target = target.written.identity;
  }
  const auto failWriting = [&](Failure failure) {
    if (found) found->writeFailed = failure == Failure::kWriteTarget || failure == Failure::kNoMemory;
    return fail(failure);
  };

  std::int64_t total = 0;
  if (const Failure failed = CopyBlocks(files.source, files.target, request.byteCount, request.watch, &total);
      failed != Failure::kNone) {
    return failWriting(failed);
  }
  if (checks.sourceUnchangedAfter) {
    FileStatus now;
    if (!GetFileStatus(files.source, &now) || now.length != source.length || now.version != source.version) {
      return fail(Failure::kReadSource);
    }
  }
  FileStatus after;  // The target once every write of this copy is in it.
  if (found && checks.targetVersionAfter) {
    if (!FlushFile(files.target)) return failWriting(Failure::kWriteTarget);
    if (!GetFileStatus(files.target, &after)) return fail(Failure::kChangedTarget);
  }
  switch (files.Close()) {
    case CopyFiles::Closed::kBoth:
      break;
    case CopyFiles::Closed::kSourceFailed:
      return Report(Failure::kReadSource, owner, sourcePath, targetPath);
    case CopyFiles::Closed::kTargetFailed:
      if (found) found->writeFailed = true;
      return Report(Failure::kWriteTarget, owner, sourcePath, targetPath);
  }
  if (found) {
    found->target = target.written.identity;
    found->sourceLength = source.length;
    found->source = source.identity;
    found->sourceVersion = source.version;
  }
  // The version that the writes left, which a later change by anyone else
  // changes; the handle tells it, with no look at the path.
  if (found && checks.targetVersionAfter) found->targetVersion = after.version;
  return total;
}
