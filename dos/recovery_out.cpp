#include "dos/recovery_out.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <utility>

#include "pieces/names.h"
#include "pieces/staged_file.h"
#include "recovery/byte_source.h"
#include "recovery/packets.h"
#include "recovery/volumes.h"

namespace {

/// Pieces of this size and more have their MD5s taken from the pieces read
/// back, several at once, while the copy goes on.
constexpr std::int64_t kReadBackFrom = 16 * 1024 * 1024;
/// Bytes of a piece read at a time when it is read back whole.
constexpr std::int64_t kReadBlock = 1024 * 1024;

/// Reads up to count bytes at offset of the file open as handle into
/// bytes. Returns the count read (fewer only at its end), or -1.
std::int64_t ReadAt(int handle, std::int64_t offset, char* bytes, std::int64_t count) {
  if (dosrt::lseek(handle, offset, SEEK_SET) != offset) return -1;
  std::int64_t got = 0;
  while (got < count) {
    const std::int64_t read = dosrt::read(handle, bytes + got, count - got);
    if (read < 0) return -1;
    if (read == 0) break;
    got += read;
  }
  return got;
}

/// Closes a handle only read from: its close loses nothing.
void CloseRead(int handle) {
  if (handle > 0) dosrt::close(handle);
}

bool SameVersion(const dosrt::FileStat& a, const dosrt::FileStat& b) {
  return a == b && a.st_size == b.st_size && a.modified_ns == b.modified_ns && a.changed_ns == b.changed_ns;
}

}  // namespace

RecoveryOut::RecoveryOut(const char* dest_file_name, std::int64_t recovery, MayReplace may_replace)
    : dest_file_name_(dest_file_name), recovery_(recovery), may_replace_(std::move(may_replace)) {
  watch_ = [this](const char* bytes, std::int64_t count) {
    if (encoder_->Add(bytes, static_cast<std::size_t>(count))) return true;
    TellEncoder();
    return false;
  };
}

RecoveryOut::~RecoveryOut() {
  // The slices' threads first: nothing is added into a file that goes.
  encoder_.reset();
  if (files_) {
    if (kept_) files_->Keep();
    files_->Remove();
  }
  dosrt::removeallonbreak({});
}

std::string RecoveryOut::PieceName(std::int64_t number) const {
  return pieces::BuildPieceName(dest_file_name_ + "_", number);
}

bool RecoveryOut::Begin(const char* source_file_name, const dosrt::FileStat& source_file, std::int64_t piece_size,
                        bool* changed) {
  source_file_name_ = source_file_name;
  // The heads, from the file measured: one that is another now, or was
  // rewritten since, is another source.
  const std::int64_t length = source_file.st_size;
  const std::int64_t count = length / piece_size + 1;  // kestro's own: an empty last piece after whole ones
  std::vector<recovery::PieceFacts> facts;
  const int source = dosrt::open(source_file_name, O_RDONLY | dosrt::O_BINARY);
  dosrt::FileStat opened;
  bool read = source > 0 && dosrt::fstat(source, &opened) == 0 && SameVersion(opened, source_file);
  std::vector<char> head(static_cast<std::size_t>(recovery::kHeadSize));
  for (std::int64_t n = 1; read && n <= count; ++n) {
    const std::int64_t offset = (n - 1) * piece_size;
    const std::int64_t bytes = std::clamp<std::int64_t>(length - offset, 0, piece_size);
    const std::int64_t want = std::min(bytes, recovery::kHeadSize);
    read = want == 0 || ReadAt(source, offset, head.data(), want) == want;
    recovery::HeadHash hash;
    hash.Add(head.data(), static_cast<std::size_t>(want));
    facts.push_back({std::string(pieces::FileNameOf(PieceName(n))), bytes, hash.Result()});
  }
  CloseRead(source);
  if (!read) {
    std::printf("Error reading file %s", source_file_name);
    return false;
  }
  read_back_ = piece_size >= kReadBackFrom;
  return MakeFiles(std::move(facts), piece_size, changed);
}

bool RecoveryOut::BeginAfter(std::int64_t piece_size, std::int64_t count, bool* changed) {
  std::vector<recovery::PieceFacts> facts;
  std::vector<char> block(static_cast<std::size_t>(kReadBlock));
  for (std::int64_t n = 1; n <= count; ++n) {
    const std::string name = PieceName(n);
    const int piece = dosrt::open(name.c_str(), O_RDONLY | dosrt::O_BINARY);
    dosrt::FileStat file;
    const bool opened = piece > 0 && dosrt::fstat(piece, &file) == 0;
    const std::int64_t want = opened ? std::min(file.st_size, recovery::kHeadSize) : 0;
    const bool read = opened && (want == 0 || ReadAt(piece, 0, block.data(), want) == want);
    CloseRead(piece);
    if (!read) {
      std::printf("Error reading file %s", name.c_str());
      return false;
    }
    recovery::HeadHash hash;
    hash.Add(block.data(), static_cast<std::size_t>(want));
    facts.push_back({std::string(pieces::FileNameOf(name)), file.st_size, hash.Result()});
  }
  if (!MakeFiles(std::move(facts), piece_size, changed)) return false;
  // Each piece's bytes, read back from it as it was written.
  for (std::int64_t n = 1; n <= count; ++n) {
    const std::string name = PieceName(n);
    BeginPiece(n);
    const int piece = dosrt::open(name.c_str(), O_RDONLY | dosrt::O_BINARY);
    bool read = piece > 0;
    for (std::int64_t offset = 0; read;) {
      const std::int64_t got = ReadAt(piece, offset, block.data(), kReadBlock);
      read = got >= 0;
      if (got <= 0) break;
      if (!watch_(block.data(), got)) {
        CloseRead(piece);
        return false;
      }
      offset += got;
    }
    CloseRead(piece);
    if (!read) {
      std::printf("Error reading file %s", name.c_str());
      return false;
    }
    if (!EndPiece(n)) return false;
  }
  return true;
}

bool RecoveryOut::MakeFiles(std::vector<recovery::PieceFacts> facts, std::int64_t piece_size, bool* changed) {
  plan_ = std::make_unique<recovery::SetPlan>(recovery::SliceSizeOf(piece_size), std::move(facts));
  const std::string piece_base = dest_file_name_ + "_";
  std::vector<std::string> names;
  for (std::int64_t e = 0; e < recovery_; ++e)
    names.push_back(pieces::RecoveryVolumeName(piece_base, e));
  const std::string index = pieces::RecoveryIndexName(piece_base);
  files_ = std::make_unique<recovery::SetFiles>(*plan_, names, index);
  names.push_back(index);
  {
    // A break that comes while they are made waits until a break removes
    // them; the slices' threads, started now, leave every break to this one.
    const dosrt::BreakHold held;
    std::size_t failed = 0;
    const recovery::SetFiles::Made made = files_->Create(pieces::TemporaryName, pieces::kTemporaryNames, &failed);
    std::vector<dosrt::BreakFile> made_files;
    for (std::size_t f = 0; f < files_->count() && !files_->temporary(f).empty(); ++f) {
      dosrt::FileStat file;
      file.st_dev = files_->identity(f).first;
      file.st_ino = files_->identity(f).second;
      // Under either of its names, until the run goes through.
      made_files.push_back({files_->temporary(f), file});
      made_files.push_back({files_->name(f), file});
    }
    dosrt::removeallonbreak(made_files);
    switch (made) {
      case recovery::SetFiles::Made::kMade:
        break;
      case recovery::SetFiles::Made::kNoRoom:
        std::printf("Error writing file %s", names[failed].c_str());
        return false;
      case recovery::SetFiles::Made::kNoName:
        std::printf(
            "\nNo temporary name is left for the recovery file %s: %s to %s are there already, left by divides "
            "that did not finish; remove them\n",
            names[failed].c_str(), pieces::TemporaryName(names[failed], 0).c_str(),
            pieces::TemporaryName(names[failed], pieces::kTemporaryNames - 1).c_str());
        return false;
      case recovery::SetFiles::Made::kFailed:
        std::printf("\nError creating file %s...", names[failed].c_str());
        return false;
    }
    encoder_ = std::make_unique<recovery::Encoder>(*plan_, files_->slices(),
                                                   recovery::EncoderOptions{.read_back = read_back_});
  }
  // What is at their names is asked about, as a piece is.
  for (const std::string& name : names) {
    dosrt::FileStat there;
    if (dosrt::stat(name.c_str(), &there) != 0) continue;  // Nothing there, or a name its creation tells of.
    if (!S_ISREG(there.st_mode)) {
      std::printf("\nError creating file %s...", name.c_str());
      return false;
    }
    if (!may_replace_(name)) return false;
    dosrt::FileStat now;
    if (dosrt::stat(name.c_str(), &now) == 0 && (now != there || dosrt::unlink(name.c_str()) != 0)) {
      std::printf("\nError creating file %s...", name.c_str());
      return false;
    }
    *changed = true;
  }
  return true;
}

void RecoveryOut::BeginPiece(std::int64_t number) { encoder_->BeginPiece(static_cast<std::size_t>(number - 1)); }

bool RecoveryOut::EndPiece(std::int64_t number) {
  const std::string name = PieceName(number);
  if (encoder_->EndPiece(read_back_ && plan_->piece(static_cast<std::size_t>(number - 1)).length > 0
                             ? recovery::OpenFileSource(name)
                             : nullptr)) {
    return true;
  }
  if (encoder_->error() == recovery::EncodeError::kChanged) {
    std::printf("Error writing file %s", name.c_str());
    return false;
  }
  TellEncoder();
  return false;
}

void RecoveryOut::TellEncoder() const {
  switch (encoder_->error()) {
    case recovery::EncodeError::kOrder:  // more pieces than planned
    case recovery::EncodeError::kLength:
    case recovery::EncodeError::kHead:
      // The bytes copied are not those planned: the source changed.
      std::printf("Error reading file %s", source_file_name_.c_str());
      return;
    default:
      break;
  }
  std::printf("Error writing file %s", files_->name(0).c_str());
}

bool RecoveryOut::Place(const std::string& from, const std::string& to) {
  if (dosrt::rename(from.c_str(), to.c_str()) == 0) return true;
  if (errno != EEXIST) {
    std::printf("\nError creating file %s...", to.c_str());
    return false;
  }
  // Another divide into these pieces, or a hand, put it there during this
  // run: it is not this set's, and stays.
  std::printf(
      "\nThe recovery file %s appeared during this divide: another divide into these pieces may be running. It is "
      "kept, and this divide leaves no recovery file.\n",
      to.c_str());
  return false;
}

bool RecoveryOut::Commit() {
  if (!encoder_->Finish()) {
    TellEncoder();
    return false;
  }
  const std::string critical = recovery::CriticalPackets(*plan_, encoder_->all_digests());
  std::size_t failed = 0;
  if (!files_->Complete(critical, encoder_->packet_digests(), &failed)) {
    std::printf("Error writing file %s", files_->temporary(failed).c_str());
    return false;
  }
  // The volumes, then the index, which tells par2 where the set is.
  for (std::size_t f = 0; f < files_->count(); ++f) {
    // Renamed over during the run: no file of this set.
    if (!files_->IsFile(f, files_->temporary(f))) {
      std::printf("Error writing file %s", files_->temporary(f).c_str());
      return false;
    }
    if (!Place(files_->temporary(f), files_->name(f))) return false;
  }
  return true;
}

void RecoveryOut::Keep() {
  kept_ = true;
  dosrt::removeallonbreak({});
}
