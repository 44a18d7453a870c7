#include "engine/copy_range.h"

#include <array>
#include <cerrno>

#include "framework/msgbox.h"
#include "text/format.h"

using namespace winfile;

namespace {

/// The two files of one copy, closed in the order source, target.
class CopyFiles {
 public:
  explicit CopyFiles(HFILE source) : source_(source) {}
  ~CopyFiles() { Close(); }
  CopyFiles(const CopyFiles&) = delete;
  CopyFiles& operator=(const CopyFiles&) = delete;

  void set_target(HFILE target) { target_ = target; }

  /// Closes both; returns false when closing the target reported a failed write.
  bool Close() {
    if (source_ > 0) _lclose(source_);
    source_ = HFILE_ERROR;
    bool targetOk = true;
    if (target_ > 0) targetOk = _lclose(target_) != HFILE_ERROR;
    target_ = HFILE_ERROR;
    return targetOk;
  }

 private:
  HFILE source_;
  HFILE target_ = HFILE_ERROR;
};

void ShowError(const CWnd* owner, const CString& text) { ShowMessageBox(owner, text, "Error", MB_OK); }

/// How opening the target ended.
enum class TargetOpen {
  kOpened,    ///< open, positioned where the copy writes
  kDeclined,  ///< the user did not answer Yes
  kFailed,    ///< "Error creating output file %s"
  kChanged,   ///< kSame found another file or length: "Error writing file %s"
};

/// Opens an existing target for writing, without waiting on a FIFO.
HFILE OpenExisting(const CString& path, FileStatus* status) { return OpenRegularFile(path, OF_WRITE, status); }

}  // namespace

std::int64_t CopyFileRange(const CWnd* owner, const CString& sourcePath, const CString& targetPath,
                           std::int64_t sourceOffset, std::int64_t targetOffset, std::int64_t byteCount, bool ask,
                           const CopyChecks& checks, CopyFound* found) {
  std::array<char, kCopyBlockSize> block;
  std::int64_t total = 0;

  FileStatus source;
  const HFILE sourceFile = OpenRegularFile(sourcePath, OF_READ, &source);
  if (sourceFile <= 0) {
    ShowError(owner, wsprintfA("Error opening file %s", sourcePath));
    return -1;
  }
  CopyFiles files(sourceFile);
  const auto readFailed = [&] {
    files.Close();
    ShowError(owner, wsprintfA("Error reading file %s", sourcePath));
    return -1;
  };
  const auto writeFailed = [&] {
    files.Close();
    ShowError(owner, "Disk may be full");
    return -1;
  };

  if (checks.source &&
      (source.identity != *checks.source || (checks.sourceLength >= 0 && source.length != checks.sourceLength))) {
    return readFailed();  // Not the file the caller measured: renamed over, cut or grown.
  }
  if (_llseek(sourceFile, sourceOffset, FILE_BEGIN) != sourceOffset) return readFailed();

  // Opens the target as its rule says.
  HFILE target = HFILE_ERROR;
  FileStatus written;
  const auto openTarget = [&]() -> TargetOpen {
    if (checks.targetRule == CopyChecks::Target::kSame) {
      target = OpenExisting(targetPath, &written);
      files.set_target(target);
      if (target <= 0 || written.identity != checks.target || written.length != targetOffset) {
        return TargetOpen::kChanged;
      }
      // A target that has become the source would grow into itself.
      if (written.identity == source.identity) return TargetOpen::kFailed;
      return _llseek(target, targetOffset, FILE_BEGIN) == targetOffset ? TargetOpen::kOpened : TargetOpen::kChanged;
    }
    if (checks.targetRule == CopyChecks::Target::kNew || ask) {
      // A new file, made so that one that appeared since anyone looked is
      // never emptied: it takes the path of an existing file instead.
      target = CreateNewFile(targetPath, found ? &written : nullptr);
      files.set_target(target);
      if (target > 0) return TargetOpen::kOpened;
      if (errno != EEXIST || checks.targetRule == CopyChecks::Target::kNew) return TargetOpen::kFailed;
      FileStatus there;
      if (!LookUpFile(targetPath, &there) || there.kind != FileKind::kRegular) return TargetOpen::kFailed;
      const int answer = ShowMessageBox(owner, wsprintfA("File %s alread exists, overwrite it ?", targetPath),
                                        "Warning", MB_YESNOCANCEL);
      if (answer != IDYES) return TargetOpen::kDeclined;
      target = OpenExisting(targetPath, &written);
      files.set_target(target);
      // Emptied only once it is known not to be the source.
      if (target <= 0 || written.identity == source.identity || !SetFileLength(target, 0)) return TargetOpen::kFailed;
      written.length = 0;
      return TargetOpen::kOpened;
    }
    // Ask off, any target: write into the existing one, else create it.
    for (int attempt = 0; attempt < 2; ++attempt) {
      target = OpenExisting(targetPath, &written);
      if (target > 0) {
        files.set_target(target);
        if (written.identity == source.identity) return TargetOpen::kFailed;
        return _llseek(target, targetOffset, FILE_BEGIN) == targetOffset ? TargetOpen::kOpened : TargetOpen::kFailed;
      }
      if (errno != ENOENT) return TargetOpen::kFailed;
      target = CreateNewFile(targetPath, found ? &written : nullptr);
      files.set_target(target);
      if (target > 0) return TargetOpen::kOpened;
      if (errno != EEXIST) return TargetOpen::kFailed;
    }
    return TargetOpen::kFailed;
  };

  switch (openTarget()) {
    case TargetOpen::kOpened:
      break;
    case TargetOpen::kDeclined:
      files.Close();
      return -1;
    case TargetOpen::kFailed:
      files.Close();
      ShowError(owner, wsprintfA("Error creating output file %s", targetPath));
      return -1;
    case TargetOpen::kChanged:
      files.Close();
      ShowError(owner, wsprintfA("Error writing file %s", targetPath));
      return -1;
  }

  // Writes the count bytes just read; false when the write fell short.
  const auto put = [&](std::int64_t count) {
    if (count == 0) return true;
    if (_lwrite(target, block.data(), count) != count) return false;
    total += count;
    return true;
  };

  if (byteCount == -1) {
    std::int64_t got = _lread(sourceFile, block.data(), kCopyBlockSize);
    while (got == kCopyBlockSize) {
      if (!put(got)) return writeFailed();
      got = _lread(sourceFile, block.data(), kCopyBlockSize);
    }
    if (got < 0) return readFailed();
    if (got > 0 && !put(got)) return writeFailed();
  } else {
    std::int64_t remaining = byteCount;
    std::int64_t got = 1;
    while (remaining > kCopyBlockSize && got > 0) {
      got = _lread(sourceFile, block.data(), kCopyBlockSize);
      if (got < 0) return readFailed();
      remaining -= got;
      if (!put(got)) return writeFailed();
    }
    if (remaining >= 1 && remaining <= kCopyBlockSize) {
      got = _lread(sourceFile, block.data(), remaining);
      if (got < 0) return readFailed();
      if (!put(got)) return writeFailed();
    }
  }

  if (checks.sourceLengthAfter) {
    FileStatus now;
    if (!GetFileStatus(sourceFile, &now) || now.length != checks.sourceLength) return readFailed();
  }
  if (!files.Close()) return writeFailed();  // The target's close met a failed write.
  if (found) {
    found->target = written.identity;
    found->sourceLength = source.length;
  }
  return total;
}
