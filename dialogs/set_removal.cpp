#include "dialogs/set_removal.h"

#include <algorithm>
#include <cerrno>
#include <vector>

using namespace winfile;

namespace {

/// Bytes read back at a time.
constexpr std::int64_t kReadBackBlock = 256 * 1024;

/// Whether status is the regular file and version of seen.
bool IsAsSeen(const FileStatus& status, const SeenFile& seen) {
  return status.kind == FileKind::kRegular && status.identity == seen.identity && status.version == seen.version;
}

/// The open output, closed when this goes; a handle only read loses
/// nothing when its close fails.
class ReadHandle {
 public:
  explicit ReadHandle(HFILE file) : file_(file) {}
  ~ReadHandle() {
    if (file_ > 0) _lclose(file_);
  }
  ReadHandle(const ReadHandle&) = delete;
  ReadHandle& operator=(const ReadHandle&) = delete;
  HFILE get() const { return file_; }

 private:
  HFILE file_;
};

/// Reads the ranges of pieces from file and checks them.
OutputCheck ReadBack(HFILE file, const std::vector<UnitedPiece>& pieces, const CopyWatch* watch) {
  using Result = OutputCheck::Result;
  std::vector<char> block(static_cast<std::size_t>(kReadBackBlock));
  pieces::PieceHash hash;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    hash.Restart();
    for (std::int64_t left = pieces[i].length; left > 0;) {
      const std::int64_t got = _lread(file, block.data(), std::min(left, kReadBackBlock));
      if (got < 0) return {Result::kUnreadable, 0, errno};
      if (got == 0) return {Result::kChanged};  // Cut short since it was opened.
      hash.Add(block.data(), static_cast<std::size_t>(got));
      left -= got;
      if (watch && *watch && !(*watch)(block.data(), got)) return {Result::kStopped};
    }
    if (hash.Result() != pieces[i].digest) return {Result::kDiffers, static_cast<std::int64_t>(i) + 1};
  }
  return {};
}

}  // namespace

OutputCheck CheckUnitedOutput(const SeenFile& output, const std::vector<UnitedPiece>& pieces, const CopyWatch* watch) {
  using Result = OutputCheck::Result;
  if (!MakeFileDurable(output.path, output.identity)) {
    if (errno == ESTALE || errno == ENOENT) return {Result::kChanged};
    return {Result::kNotDurable, 0, errno};
  }
  std::int64_t length = 0;
  for (const UnitedPiece& piece : pieces)
    length += piece.length;
  FileStatus opened;
  const ReadHandle file(OpenRegularFile(output.path, OF_READ, &opened));
  if (file.get() <= 0)
    return errno == ENOENT ? OutputCheck{Result::kChanged} : OutputCheck{Result::kUnreadable, 0, errno};
  // Another file in its place, or one that someone wrote into since the unite.
  if (!IsAsSeen(opened, output) || opened.length != length) return {Result::kChanged};
  const OutputCheck read = ReadBack(file.get(), pieces, watch);
  if (read.result != Result::kWhole) return read;
  // Written into while it was read: what was read may not be what stays.
  FileStatus after;
  if (!GetFileStatus(file.get(), &after) || !IsAsSeen(after, output) || after.length != length) {
    return {Result::kChanged};
  }
  return read;
}

Removal RemoveSeenFiles(const SeenFile& output, const std::vector<SeenFile>& files) {
  Removal removal;
  const auto stays = [&](std::size_t from) {
    for (std::size_t i = from; i < files.size(); ++i)
      removal.left.push_back(files[i].path);
  };
  // The output first: the pieces go only beside the file that was checked.
  std::vector<const SeenFile*> looked{&output};
  for (const SeenFile& file : files)
    looked.push_back(&file);
  for (const SeenFile* seen : looked) {
    FileStatus now;
    if (!LookUpFile(seen->path, &now) || !IsAsSeen(now, *seen)) {
      removal.why = Removal::Why::kChanged;
      removal.culprit = seen->path;
      stays(0);
      return removal;
    }
  }
  CloseKeptHandles();  // Not a descriptor of them stays open behind the names that go.
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (!RemoveFile(files[i].path, files[i].identity)) {
      removal.why = Removal::Why::kFailed;
      removal.culprit = files[i].path;
      removal.error = errno;
      stays(i);
      return removal;
    }
    removal.removed.push_back(files[i].path);
  }
  return removal;
}
