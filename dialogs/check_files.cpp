#include "dialogs/check_files.h"

#include <array>
#include <cerrno>
#include <string_view>
#include <utility>

#include "engine/piece_names.h"
#include "pieces/names.h"
#include "text/format.h"
#include "text/texts.h"

using namespace winfile;

namespace {

/// Bytes of a check file read at a time.
constexpr std::int64_t kReadSize = 64 * 1024;
/// The longest line a check file may have: the hash, two spaces and a
/// name as long as a path may be. Beyond it, a file is no check file.
constexpr std::size_t kLongestLine = 32 + 2 + 4096;

}  // namespace

CString CheckFileNameOf(const CString& pieceBase) { return CString(pieces::CheckFileName(pieceBase.view())); }

CopyWatch HashingWatch(pieces::PieceHash& hash, CopyWatch then) {
  return [&hash, then = std::move(then)](const char* bytes, std::int64_t count) {
    hash.Add(bytes, static_cast<std::size_t>(count));
    return !then || then(bytes, count);
  };
}

StagingThroughFileLayer::~StagingThroughFileLayer() {
  if (made_ > 0) _lclose(made_);  // Only when a failure was told: it is removed.
}

StagingThroughFileLayer::Created StagingThroughFileLayer::CreateNew(const std::string& path) {
  FileStatus made;
  made_ = CreateNewFile(path.c_str(), &made);
  if (made_ <= 0) return errno == EEXIST ? Created::kNameTaken : Created::kFailed;
  path_ = path;
  created_ = made.identity;
  return Created::kMade;
}

pieces::WriteFailure StagingThroughFileLayer::Append(std::string_view bytes) {
  // The handle of the creation, else only the file made before, grown by
  // nothing but what was appended.
  HFILE file = std::exchange(made_, HFILE_ERROR);
  if (file <= 0) {
    FileStatus there;
    file = OpenRegularFile(path_.c_str(), OF_WRITE, &there);
    if (file <= 0) return pieces::WriteFailure::kCreate;
    if (there.identity != created_ || _llseek(file, 0, FILE_END) != there.length) {
      _lclose(file);
      return pieces::WriteFailure::kCreate;
    }
  }
  const auto size = static_cast<std::int64_t>(bytes.size());
  const bool written = _lwrite(file, bytes.data(), size) == size;
  if (_lclose(file) == HFILE_ERROR || !written) return pieces::WriteFailure::kWrite;
  return pieces::WriteFailure::kNone;
}

pieces::WriteFailure StagingThroughFileLayer::RenameIntoPlace(const std::string& from, const std::string& to) {
  return RenameFile(from.c_str(), to.c_str()) ? pieces::WriteFailure::kNone : pieces::WriteFailure::kRename;
}

void StagingThroughFileLayer::Discard(const std::string& path) {
  if (made_ > 0) _lclose(std::exchange(made_, HFILE_ERROR));
  RemoveFile(path.c_str(), created_);
}

CheckFileWriter::CheckFileWriter(const CString& pieceBase) : writer_(pieceBase.view(), sink_) {}

std::optional<CString> CheckFileWriter::Add(const pieces::Digest& digest, const CString& pieceName) {
  return Words(writer_.Add(digest, pieceName.view()));
}

std::optional<CString> CheckFileWriter::Commit() { return Words(writer_.Commit()); }

std::optional<CString> CheckFileWriter::Words(pieces::WriteFailure failure) const {
  switch (failure) {
    case pieces::WriteFailure::kNone:
      return std::nullopt;
    case pieces::WriteFailure::kWrite:
      return CString(Texts::Tr("Disk may be full"));
    case pieces::WriteFailure::kCreate:
    case pieces::WriteFailure::kRename:
      break;
  }
  return wsprintfA(Texts::Tr("Error creating output file %s"), CString(writer_.name()));
}

namespace {

/// Reads the lines of the open check file into digests, line n naming piece
/// n of pieceBase, while goOn says so. Returns false when it cannot be read
/// or does not parse.
bool ReadLines(HFILE file, const CString& pieceBase, std::vector<pieces::Digest>* digests,
               const std::function<bool()>& goOn) {
  std::string text;
  std::array<char, kReadSize> block;
  for (;;) {
    if (goOn && !goOn()) return true;
    const std::int64_t got = _lread(file, block.data(), kReadSize);
    if (got < 0) return false;
    if (got == 0) break;
    text.append(block.data(), static_cast<std::size_t>(got));
    std::size_t start = 0;
    for (std::size_t end = text.find('\n'); end != std::string::npos; end = text.find('\n', start)) {
      std::string_view text_line = std::string_view(text).substr(start, end - start);
      // A line that went through a system ending its lines with CR LF.
      if (!text_line.empty() && text_line.back() == '\r') text_line.remove_suffix(1);
      const std::optional<pieces::Listed> line = pieces::ParseLine(text_line);
      const CString piece = BuildPieceName(pieceBase, static_cast<std::int64_t>(digests->size()) + 1);
      if (!line || line->fileName != pieces::FileNameOf(piece.view())) return false;
      digests->push_back(line->digest);
      start = end + 1;
    }
    text.erase(0, start);
    if (text.size() > kLongestLine) return false;
  }
  // A last line without its newline: the file was cut short.
  return text.empty() && !digests->empty();
}

}  // namespace

CheckFileIn ReadCheckFile(const CString& pieceBase, const std::function<bool()>& goOn) {
  const CString name = CheckFileNameOf(pieceBase);
  CheckFileIn in;
  FileStatus there;
  if (LookUpFile(name, &there) && there.kind == FileKind::kMissing) return in;
  in.status = CheckFileIn::Status::kFailed;
  const HFILE file = OpenRegularFile(name, OF_READ);
  if (file <= 0) {
    in.failure = wsprintfA(Texts::Tr("Error opening file %s"), name);
    return in;
  }
  const bool read = ReadLines(file, pieceBase, &in.digests, goOn);
  // A handle only read loses nothing when its close fails.
  _lclose(file);
  if (goOn && !goOn()) return CheckFileIn{};
  if (!read) {
    in.digests.clear();
    in.failure = wsprintfA(Texts::Tr("Error reading file %s"), name);
    return in;
  }
  in.status = CheckFileIn::Status::kListed;
  return in;
}
