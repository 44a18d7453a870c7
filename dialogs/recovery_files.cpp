#include "dialogs/recovery_files.h"

#include <algorithm>
#include <cerrno>
#include <new>
#include <string>

#include "engine/piece_names.h"
#include "msgbox/msgbox.h"
#include "pieces/names.h"
#include "recovery/byte_source.h"
#include "recovery/packets.h"
#include "recovery/volumes.h"
#include "text/format.h"
#include "text/texts.h"

using namespace winfile;

namespace {

CString CannotCreate(const CString& name) { return wsprintfA(Texts::Tr("Error creating output file %s"), name); }

CString NoTemporaryName(const CString& name) {
  return wsprintfA(Texts::Tr("No temporary name is left for the recovery file %s: %s to %s are there already, left "
                             "by divides that did not finish; remove them"),
                   name, CString(pieces::TemporaryName(name.str(), 0)),
                   CString(pieces::TemporaryName(name.str(), pieces::kTemporaryNames - 1)));
}

/// Reads the head of every piece of size bytes of the file measured from
/// file into facts, while goOn says so. Returns false when it cannot be
/// read whole.
bool ReadHeads(HFILE file, const CString& pieceBase, std::int64_t total, std::int64_t size,
               const std::function<bool()>& goOn, std::vector<recovery::PieceFacts>* facts, bool* stopped) {
  std::vector<char> head(static_cast<std::size_t>(recovery::kHeadSize));
  for (std::int64_t offset = 0, n = 1; offset < total; offset += size, ++n) {
    if (goOn && !goOn()) {
      *stopped = true;
      return true;
    }
    const std::int64_t length = std::min(size, total - offset);
    const std::int64_t want = std::min(length, recovery::kHeadSize);
    if (_llseek(file, offset, FILE_BEGIN) != offset) return false;
    for (std::int64_t got = 0; got < want;) {
      const std::int64_t read = _lread(file, head.data() + got, want - got);
      if (read < 0 && errno == ENOMEM) throw std::bad_alloc();  // The file layer had none to read with.
      if (read <= 0) return false;
      got += read;
    }
    recovery::HeadHash hash;
    hash.Add(head.data(), static_cast<std::size_t>(want));
    facts->push_back({std::string(pieces::FileNameOf(BuildPieceName(pieceBase, n).view())), length, hash.Result()});
  }
  return true;
}

}  // namespace

RecoveryFilesOut::RecoveryFilesOut(const CString& pieceBase, std::int64_t recovery)
    : pieceBase_(pieceBase), recovery_(recovery) {}

RecoveryFilesOut::~RecoveryFilesOut() {
  // The slices' threads first: nothing is added into a volume that goes.
  encoder_.reset();
  if (files_) {
    if (kept_) files_->Keep();
    files_->Remove();
  }
}

std::optional<RunEnd> RecoveryFilesOut::Begin(const CWnd* owner, const CString& source, const FileStatus& measured,
                                              std::int64_t size, const std::function<bool()>& goOn, bool* changed,
                                              bool* stopped) {
  source_ = source;
  size_ = size;
  const CString cannotRead = wsprintfA(Texts::Tr("Error reading file %s"), source);
  // The heads, from the file measured: one that is another now, or was
  // rewritten since, is another source.
  std::vector<recovery::PieceFacts> facts;
  {
    FileStatus opened;
    const HFILE file = OpenRegularFile(source, OF_READ, &opened);
    if (file <= 0) return RunEnd::Failed(wsprintfA(Texts::Tr("Error opening file %s"), source));
    const bool same =
        opened.identity == measured.identity && opened.length == measured.length && opened.version == measured.version;
    const bool read = same && ReadHeads(file, pieceBase_, measured.length, size, goOn, &facts, stopped);
    _lclose(file);  // Only read from: its close loses nothing.
    if (*stopped) return std::nullopt;
    if (!read) return RunEnd::Failed(cannotRead);
  }
  plan_ = std::make_unique<recovery::SetPlan>(recovery::SliceSizeOf(size), std::move(facts));

  // Every file of the set under its temporary name, made now.
  std::vector<std::string> names;
  for (std::int64_t e = 0; e < recovery_; ++e)
    names.push_back(pieces::RecoveryVolumeName(pieceBase_.view(), e));
  const std::string indexName = pieces::RecoveryIndexName(pieceBase_.view());
  files_ = std::make_unique<recovery::SetFiles>(*plan_, names, indexName);
  names.push_back(indexName);
  std::size_t failed = 0;
  switch (files_->Create(pieces::TemporaryName, pieces::kTemporaryNames, &failed)) {
    case recovery::SetFiles::Made::kMade:
      break;
    case recovery::SetFiles::Made::kNoRoom:
      return RunEnd::Failed(Texts::Tr("Disk may be full"));
    case recovery::SetFiles::Made::kNoName:
      return RunEnd::Failed(NoTemporaryName(CString(names[failed])));
    case recovery::SetFiles::Made::kFailed:
      return RunEnd::Failed(CannotCreate(CString(names[failed])));
  }

  // What is at their names is asked about, as a piece is.
  for (const std::string& each : names) {
    const CString name(each);
    FileStatus there;
    if (!LookUpFile(name, &there) || there.kind == FileKind::kFolder || there.kind == FileKind::kOther) {
      return RunEnd::Failed(CannotCreate(name));
    }
    if (there.kind == FileKind::kMissing) continue;
    CloseKeptHandles();  // Nothing of the run stays open while the user thinks.
    if (ShowMessageBox(owner, wsprintfA(Texts::Tr("File %s alread exists, overwrite it ?"), name), Texts::Tr("Warning"),
                       MB_YESNOCANCEL) != IDYES) {
      return RunEnd::Failed();
    }
    if (!RemoveFile(name, there.identity) && errno != ENOENT) return RunEnd::Failed(CannotCreate(name));
    *changed = true;
  }

  readBack_ = size >= kReadBackFrom;
  encoder_ =
      std::make_unique<recovery::Encoder>(*plan_, files_->slices(), recovery::EncoderOptions{.read_back = readBack_});
  return std::nullopt;
}

CopyWatch RecoveryFilesOut::Watch(CopyWatch then) {
  return [this, then = std::move(then)](const char* bytes, std::int64_t count) {
    if (!encoder_->Add(bytes, static_cast<std::size_t>(count))) {
      failed_ = true;
      return false;
    }
    return !then || then(bytes, count);
  };
}

void RecoveryFilesOut::BeginPiece(std::int64_t number) { encoder_->BeginPiece(static_cast<std::size_t>(number - 1)); }

std::optional<CString> RecoveryFilesOut::EndPiece(const CString& name) {
  if (encoder_->EndPiece(readBack_ ? recovery::OpenFileSource(name.str()) : nullptr)) return std::nullopt;
  if (encoder_->error() == recovery::EncodeError::kChanged) {
    return wsprintfA(Texts::Tr("Error writing file %s"), name);
  }
  return EncoderWords();
}

std::optional<CString> RecoveryFilesOut::Failure() const {
  if (!failed_) return std::nullopt;
  return EncoderWords();
}

std::optional<CString> RecoveryFilesOut::EncoderWords() const {
  switch (encoder_->error()) {
    case recovery::EncodeError::kOrder:  // more pieces than planned
    case recovery::EncodeError::kLength:
    case recovery::EncodeError::kHead:
      // The bytes copied are not those planned: the source changed.
      return wsprintfA(Texts::Tr("Error reading file %s"), source_);
    default:
      break;
  }
  return wsprintfA(Texts::Tr("Error writing file %s"), CString(files_->name(0)));
}

std::optional<RunEnd> RecoveryFilesOut::Place(const CString& from, const CString& to) {
  if (RenameFile(from, to)) return std::nullopt;
  if (errno != EEXIST) return RunEnd::Failed(CannotCreate(to));
  // Another divide into these pieces, or a hand, put it there during this
  // run: it is not this set's, and stays.
  return RunEnd::Failed(wsprintfA(Texts::Tr("The recovery file %s appeared during this divide: another divide into "
                                            "these pieces may be running. It is kept, and this divide leaves no "
                                            "recovery file."),
                                  to));
}

std::optional<RunEnd> RecoveryFilesOut::Commit() {
  if (!encoder_->Finish()) return RunEnd::Failed(*EncoderWords());
  const std::string critical = recovery::CriticalPackets(*plan_, encoder_->all_digests());
  std::size_t failed = 0;
  if (!files_->Complete(critical, encoder_->packet_digests(), &failed)) {
    return RunEnd::Failed(errno == ENOSPC || errno == EFBIG
                              ? CString(Texts::Tr("Disk may be full"))
                              : wsprintfA(Texts::Tr("Error writing file %s"), CString(files_->temporary(failed))));
  }
  // The volumes, then the index, which tells par2 where the set is.
  for (std::size_t f = 0; f < files_->count(); ++f) {
    const CString temporary(files_->temporary(f));
    // Renamed over during the run: no file of this set.
    if (!files_->IsFile(f, temporary.str())) {
      return RunEnd::Failed(wsprintfA(Texts::Tr("Error writing file %s"), temporary));
    }
    if (std::optional<RunEnd> failedPlace = Place(temporary, CString(files_->name(f)))) return failedPlace;
  }
  return std::nullopt;
}

void RecoveryFilesOut::Keep() { kept_ = true; }
