#include "engine/copy_range.h"

#include <array>

#include "framework/msgbox.h"
#include "text/format.h"
#include "winfile/winfile.h"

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

}  // namespace

std::int64_t CopyFileRange(const CWnd* owner, const CString& sourcePath, const CString& targetPath,
                           std::int64_t sourceOffset, std::int64_t targetOffset, std::int64_t byteCount, bool ask) {
  std::array<char, kCopyBlockSize> block;
  std::int64_t total = 0;

  const HFILE source = _lopen(sourcePath, OF_READ);
  if (source <= 0) {
    ShowError(owner, wsprintfA("Error opening file %s", sourcePath));
    return -1;
  }
  CopyFiles files(source);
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

  if (_llseek(source, sourceOffset, FILE_BEGIN) != sourceOffset) return readFailed();

  HFILE target = _lopen(targetPath, OF_WRITE);
  files.set_target(target);
  if (target <= 0) {
    target = _lcreat(targetPath, 0);
  } else if (ask) {
    const int answer = ShowMessageBox(owner, wsprintfA("File %s alread exists, overwrite it ?", targetPath), "Warning",
                                      MB_YESNOCANCEL);
    if (answer != IDYES) {
      files.Close();
      return -1;
    }
    _lclose(target);
    target = _lcreat(targetPath, 0);
  } else if (_llseek(target, targetOffset, FILE_BEGIN) != targetOffset) {
    return writeFailed();
  }
  files.set_target(target);
  if (target <= 0) {
    files.Close();
    ShowError(owner, wsprintfA("Error creating output file %s", targetPath));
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
    std::int64_t got = _lread(source, block.data(), kCopyBlockSize);
    while (got == kCopyBlockSize) {
      if (!put(got)) return writeFailed();
      got = _lread(source, block.data(), kCopyBlockSize);
    }
    if (got < 0) return readFailed();
    if (got > 0 && !put(got)) return writeFailed();
  } else {
    std::int64_t remaining = byteCount;
    std::int64_t got = 1;
    while (remaining > kCopyBlockSize && got > 0) {
      got = _lread(source, block.data(), kCopyBlockSize);
      if (got < 0) return readFailed();
      remaining -= got;
      if (!put(got)) return writeFailed();
    }
    if (remaining >= 1 && remaining <= kCopyBlockSize) {
      got = _lread(source, block.data(), remaining);
      if (got < 0) return readFailed();
      if (!put(got)) return writeFailed();
    }
  }

  if (!files.Close()) return writeFailed();  // The target's close met a failed write.
  return total;
}
