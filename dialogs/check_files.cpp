/*
 * Writes a divide's check file through the file layer and turns each outcome into words for the
 * user. CheckFileWriter hands Create, Add and Commit to writer_, which works on the disk through
 * StagingThroughFileLayer. CreateNew has to succeed first, because the path and identity it
 * records are what Append checks and Discard uses. HashingWatch stands apart and feeds a hash
 * while a piece is being copied.
 */
#include "dialogs/check_files.h"

#include <cerrno>
#include <string_view>
#include <utility>

#include "engine/piece_names.h"
#include "pieces/names.h"
#include "pieces/staged_file.h"
#include "text/format.h"
#include "text/texts.h"

using namespace winfile;

CString CheckFileNameOf(const CString& pieceBase) { return CString(pieces::CheckFileName(pieceBase.view())); }

// The watch holds hash by reference, so hash must outlive it, while then is moved in and owned by
// it.
CopyWatch HashingWatch(pieces::PieceHash& hash, CopyWatch then) {
  return [&hash, then = std::move(then)](const char* bytes, std::int64_t count) {
    // The block is hashed before then is asked, so a block at which then stops the copy is already
    // in the hash.
    hash.Add(bytes, static_cast<std::size_t>(count));
    return !then || then(bytes, count);
  };
}

StagingThroughFileLayer::Created StagingThroughFileLayer::CreateNew(const std::string& path) {
  FileStatus made;
  const HFILE file = CreateNewFile(path.c_str(), &made);
  if (file <= 0) return errno == EEXIST ? Created::kNameTaken : Created::kFailed;
  _lclose(file);  // Nothing written, nothing to tell.
  // Recorded only on success: a failed attempt leaves the former path and identity as they were.
  path_ = path;
  created_ = made.identity;
  return Created::kMade;
}

pieces::WriteFailure StagingThroughFileLayer::Append(std::string_view bytes) {
  // Only the file made before, grown by nothing but what was appended.
  FileStatus there;
  const HFILE file = OpenRegularFile(path_.c_str(), OF_WRITE, &there);
  if (file <= 0) return pieces::WriteFailure::kCreate;
  // A different file that has come to path_ since CreateNew has another identity and gets no
  // bytes. The seek also leaves the position at the end, so the write below does not overwrite the
  // start.
  if (there.identity != created_ || _llseek(file, 0, FILE_END) != there.length) {
    _lclose(file);
    return pieces::WriteFailure::kCreate;
  }
  const auto size = static_cast<std::int64_t>(bytes.size());
  const bool written = _lwrite(file, bytes.data(), size) == size;
  // The close stands first in the condition so that it runs after a short write too. A failed
  // close counts as a write failure, since some errors show only then.
  if (_lclose(file) == HFILE_ERROR || !written) return pieces::WriteFailure::kWrite;
  return pieces::WriteFailure::kNone;
}

pieces::WriteFailure StagingThroughFileLayer::RenameIntoPlace(const std::string& from, const std::string& to) {
  if (RenameFile(from.c_str(), to.c_str())) return pieces::WriteFailure::kNone;
  return errno == EEXIST ? pieces::WriteFailure::kNameTaken : pieces::WriteFailure::kRename;
}

void StagingThroughFileLayer::Discard(const std::string& path) { RemoveFile(path.c_str(), created_); }

CheckFileWriter::CheckFileWriter(const CString& pieceBase) : writer_(pieceBase.view(), sink_) {}

std::optional<CString> CheckFileWriter::Create() { return Words(writer_.Create()); }

std::optional<CString> CheckFileWriter::Add(const pieces::Digest& digest, const CString& pieceName) {
  return Words(writer_.Add(digest, pieceName.view()));
}

std::optional<RunEnd> CheckFileWriter::Commit() {
  const pieces::WriteFailure failure = writer_.Commit();
  if (failure == pieces::WriteFailure::kNameTaken) {
    // Another divide into these pieces, or a hand, put it there during this
    // run: its pieces and these may be mixed, so neither vouches for them.
    return RunEnd::Failed(wsprintfA(Texts::Tr("The check file %s appeared during this divide: another divide into "
                                              "these pieces may be running. It is kept, and %s is left as the mark "
                                              "of this divide, which did not finish."),
                                    CString(writer_.name()), CString(writer_.temporary())));
  }
  // Words gives nullopt for kNone alone, so every other failure ends the run here.
  if (const std::optional<CString> failed = Words(failure)) return RunEnd::Failed(*failed);
  return std::nullopt;
}

std::optional<CString> CheckFileWriter::Words(pieces::WriteFailure failure) const {
  switch (failure) {
    case pieces::WriteFailure::kNone:
      return std::nullopt;
    case pieces::WriteFailure::kWrite:
      return CString(Texts::Tr("Disk may be full"));
    case pieces::WriteFailure::kNoTemporaryName:
      return wsprintfA(Texts::Tr("No temporary name is left for the check file %s: %s to %s are there already, left "
                                 "by divides that did not finish; remove them"),
                       CString(writer_.name()), CString(pieces::TemporaryName(writer_.name(), 0)),
                       CString(pieces::TemporaryName(writer_.name(), pieces::kTemporaryNames - 1)));
    case pieces::WriteFailure::kCreate:
    case pieces::WriteFailure::kRename:
    // Commit answers kNameTaken itself before calling Words, so this general text serves only the
    // other callers for it.
    case pieces::WriteFailure::kNameTaken:
      break;
  }
  return wsprintfA(Texts::Tr("Error creating output file %s"), CString(writer_.name()));
}
