#include "dialogs/check_files.h"

#include <cerrno>
#include <string_view>
#include <utility>

#include "engine/piece_names.h"
#include "pieces/names.h"
#include "text/format.h"
#include "text/texts.h"

using namespace winfile;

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
