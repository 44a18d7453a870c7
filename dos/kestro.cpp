// The piece loop and the copy of one piece.
#include "dos/kestro.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "dosrt/dosrt.h"
#include "pieces/check_file.h"
#include "pieces/clash.h"
#include "pieces/listed_pieces.h"
#include "pieces/names.h"
#include "pieces/sizes.h"
#include "recovery/field.h"
#include "recovery/set_plan.h"

namespace {

constexpr std::int64_t kDefaultPieceSize = 1200 * 1024;
constexpr std::int64_t kCopyBufferSize = 24576;
constexpr int kScanY = 0x15;
constexpr int kScanN = 0x31;
/// The source name that stands for standard input, as for split; a file
/// of that name is divided as ./-.
constexpr std::string_view kStandardInput = "-";

/// Owns one dosrt handle and closes it at the latest when it goes.
class Handle {
 public:
  explicit Handle(int fd) : fd_(fd) {}
  ~Handle() {
    if (fd_ > 0) dosrt::close(fd_);  // Only on a path that reports a failure already.
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  Handle& operator=(Handle&& other) noexcept {
    std::swap(fd_, other.fd_);
    return *this;
  }

  int get() const { return fd_; }
  bool valid() const { return fd_ > 0; }

  /// Closes the handle now. Returns false when that failed.
  bool Close() { return dosrt::close(std::exchange(fd_, -1)) == 0; }

 private:
  int fd_;
};

struct FarDeleter {
  void operator()(void* block) const { dosrt::farfree(block); }
};
using FarBlock = std::unique_ptr<void, FarDeleter>;

/// Asks the question about the existing piece piece_name, on standard
/// output and, when that is not where the key is typed, on the terminal.
/// Returns true for the Y key; false for the N key and, after saying why,
/// when no terminal is there to answer.
bool MayOverwrite(const std::string& piece_name) {
  dosrt::CloseKeptHandles();  // Nothing of the run stays open while the user thinks.
  const std::string question = "\nFile " + piece_name + " exists, Overwrite it (Y/N) ?...";
  std::printf("%s", question.c_str());
  std::fflush(stdout);  // Shown before the wait, whatever stdout is.
  switch (dosrt::console()) {
    case dosrt::Console::kNone:
      std::printf("\nNo terminal to answer, so N\n");
      return false;
    case dosrt::Console::kApart:
      dosrt::cputs(question.c_str());  // When that fails, standard output has it still.
      break;
    case dosrt::Console::kStdout:
      break;
  }
  for (;;) {
    const int key = dosrt::bioskey(0);
    if (key < 0) return false;
    const int scan = (key >> 8) & 0xFF;
    if (scan == kScanY) return true;
    if (scan == kScanN) return false;
  }
}

/// The identity a look at a file told.
pieces::FileIdentity IdentityOf(const dosrt::FileStat& file) { return {file.st_dev, file.st_ino}; }

/// Looks at what stands at name without changing it, through an open for
/// reading, or for writing when it may not be read: a file or a folder, by
/// its identity, in *file; a FIFO, socket or device, where no piece can be
/// made; or nothing that opens (missing, or not to be opened at all).
pieces::Found Look(const std::string& name, dosrt::FileStat* file) {
  using Kind = pieces::Found::Kind;
  // Most names are free, which the name alone tells without an open.
  if (dosrt::stat(name.c_str(), file) != 0 && errno == ENOENT) return {};
  int found = dosrt::open(name.c_str(), O_RDONLY | dosrt::O_BINARY);
  if (found <= 0 && errno == EACCES) found = dosrt::open(name.c_str(), O_WRONLY | dosrt::O_BINARY);
  if (found <= 0) return {errno == ENXIO ? Kind::kSpecial : Kind::kNothing, {}};
  Handle existing(found);
  // A handle only read from loses nothing when its close fails.
  if (dosrt::fstat(existing.get(), file) != 0) return {};
  return {Kind::kFile, IdentityOf(*file)};
}

/// kestro's look at the names it is to write.
class LookAtNames : public pieces::NameLook {
 public:
  pieces::Found Look(const std::string& name) override {
    dosrt::FileStat file;
    return ::Look(name, &file);
  }
};

/// The piece name of number.
std::string PieceName(const char* dest_file_name, std::int64_t number) {
  return pieces::BuildPieceName(std::string(dest_file_name) + "_", number);
}

/// Tells whether a and b are the same version of one file: not rewritten
/// in place since the first look, whatever its length.
bool SameVersion(const dosrt::FileStat& a, const dosrt::FileStat& b) {
  return a == b && a.modified_ns == b.modified_ns && a.changed_ns == b.changed_ns;
}

/// The check file's name for the pieces of dest_file_name.
std::string CheckFileName(const char* dest_file_name) {
  return pieces::CheckFileName(std::string(dest_file_name) + "_");
}

/// Tells clash, among the names of the pieces of dest_file_name, on
/// standard output.
void Tell(const char* dest_file_name, const pieces::Clash& clash) {
  const std::string piece_base = std::string(dest_file_name) + "_";
  const std::string name = pieces::NameOfNumber(piece_base, clash.number);
  switch (clash.kind) {
    case pieces::Clash::Kind::kSource:
      // Emptying it would destroy what is being divided.
      std::printf("\nFile %s is the file being divided, not overwritten\n", name.c_str());
      break;
    case pieces::Clash::Kind::kOneFile:
      // Both would land in one file: the later would overwrite the earlier.
      std::printf("\nFile %s is the same file as %s, not overwritten\n", name.c_str(),
                  pieces::NameOfNumber(piece_base, clash.earlier).c_str());
      break;
    case pieces::Clash::Kind::kSpecial:
      std::printf("\nError creating file %s...", name.c_str());
      break;
  }
}

/// Tells why the file at the piece name number, found as file, may not be
/// overwritten (pieces::ClashWhileMaking), on standard output. Returns
/// false when it may.
bool Refused(const char* dest_file_name, std::int64_t number, const dosrt::FileStat& file,
             const dosrt::FileStat& source_file, const pieces::KnownFiles& known, const pieces::MadePieces& made) {
  const std::optional<pieces::Clash> clash =
      pieces::ClashWhileMaking(number, IdentityOf(file), IdentityOf(source_file), known, made);
  if (clash) Tell(dest_file_name, *clash);
  return clash.has_value();
}

/// Looks at the names kestro is to write before anything is written
/// (pieces::FindClash): the check file's, those of the recovery set of
/// recovery volumes, and of the piece names 1 to count those that one
/// listing of their folder may hold, or every one when it cannot be
/// listed. Returns the existing files among them; nullopt after a refusal
/// it has reported.
std::optional<pieces::KnownFiles> LookAtPieceNames(const char* dest_file_name, std::int64_t count,
                                                   const dosrt::FileStat& source_file, std::int64_t recovery) {
  const std::string piece_base = std::string(dest_file_name) + "_";
  pieces::ListedPieces listed;
  const bool folder_listed = listed.List(piece_base, count, [](const std::string& folder, const auto& each) {
    return dosrt::listfolder(folder.c_str(), each) == 0;
  });
  LookAtNames look;
  pieces::Looked looked =
      pieces::FindClash(piece_base, count, folder_listed ? &listed : nullptr, look, IdentityOf(source_file), recovery);
  if (looked.clash) {
    Tell(dest_file_name, *looked.clash);
    return std::nullopt;
  }
  return std::move(looked.known);
}

/// Makes the empty piece number: a new file, or after the question the
/// emptied file that is there, which is neither the source nor a piece
/// known before the run nor one of the pieces made already; a break removes
/// it from then on. Returns the file made; nullopt after a refusal or
/// failure it has reported.
std::optional<dosrt::FileStat> MakePiece(const char* dest_file_name, std::int64_t number,
                                         const dosrt::FileStat& source_file, const pieces::KnownFiles& known,
                                         const pieces::MadePieces& made) {
  const std::string name = PieceName(dest_file_name, number);
  // A break that comes between the making of the piece and its naming for
  // removal waits for the naming: no empty piece is left behind.
  std::optional<dosrt::BreakHold> held(std::in_place);
  Handle created(dosrt::creatnew(name.c_str(), S_IREAD | S_IWRITE));
  if (!created.valid()) {
    if (errno != EEXIST) {
      std::printf("\nError creating file %s...", name.c_str());
      return std::nullopt;
    }
    // There is a file there, known before or new since: look at it again.
    dosrt::FileStat file;
    const pieces::Found found = Look(name, &file);
    if (found.kind == pieces::Found::Kind::kSpecial) {
      std::printf("\nError creating file %s...", name.c_str());
      return std::nullopt;
    }
    if (found.kind == pieces::Found::Kind::kFile && Refused(dest_file_name, number, file, source_file, known, made)) {
      return std::nullopt;
    }
    held.reset();  // Breaks end the wait for the answer at once.
    if (!MayOverwrite(name)) return std::nullopt;
    held.emplace();
    // The file there now, which the answer took time for: emptied only
    // when it is not one that may not be overwritten.
    created = Handle(dosrt::open(name.c_str(), O_WRONLY | dosrt::O_BINARY));
    if (!created.valid()) {
      // Gone meanwhile: made anew, but never over what has come since.
      created = Handle(dosrt::creatnew(name.c_str(), S_IREAD | S_IWRITE));
    } else {
      if (dosrt::fstat(created.get(), &file) != 0) {
        std::printf("\nError creating file %s...", name.c_str());
        return std::nullopt;
      }
      if (Refused(dest_file_name, number, file, source_file, known, made)) return std::nullopt;
      if (dosrt::chsize(created.get(), 0) != 0) {
        std::printf("\nError creating file %s...", name.c_str());
        return std::nullopt;
      }
    }
  }
  dosrt::FileStat piece;
  if (!created.valid() || dosrt::fstat(created.get(), &piece) != 0) {
    std::printf("\nError creating file %s...", name.c_str());
    return std::nullopt;
  }
  // Made or emptied by this run: from now on a break removes it.
  dosrt::removeonbreak(name.c_str(), &piece);
  held.reset();
  if (!created.Close()) {
    std::printf("\nError creating file %s...", name.c_str());
    return std::nullopt;
  }
  return piece;
}

/// While alive, a break (SIGINT, SIGTERM, SIGHUP) removes the piece that
/// MakePiece made last, until Finished says that piece is whole.
class UnfinishedPiece {
 public:
  UnfinishedPiece() = default;
  ~UnfinishedPiece() { Finished(); }
  UnfinishedPiece(const UnfinishedPiece&) = delete;
  UnfinishedPiece& operator=(const UnfinishedPiece&) = delete;

  /// The piece is whole, or stays as a failure left it: a break leaves it.
  void Finished() { dosrt::removeonbreak(nullptr, nullptr); }
};

/// The run fails inside the piece that MakePiece made or emptied last, by
/// a failed write or for want of memory: with only a part of its bytes it
/// would pass for a whole piece, so it goes now, by the rule of a break
/// (when its name is still that file), which is told on standard output.
void RemoveUnfinished(const std::string& piece_name) {
  dosrt::CloseKeptHandles();  // Not a descriptor of it stays open behind the name that goes.
  if (dosrt::removebreakfile() == 0) {
    std::printf("\nRemoved: %s, unfinished.\n", piece_name.c_str());
  } else if (errno != ENOENT) {
    std::printf("\nNot removed: %s, unfinished; remove it before the pieces are united.\n", piece_name.c_str());
  }
}

/// Copies up to piece_size bytes from source at its position to piece.
/// Returns the count written, or -1 after a reported failure; *write_failed
/// tells whether it was a write that failed, or the watch that ended it.
std::int64_t CopyRange(int source, int piece, char* buffer, std::int64_t piece_size, const char* source_file_name,
                       const char* piece_name, pieces::PieceHash* hash, const BlockWatch* watch, bool* write_failed) {
  std::int64_t copied = 0;
  while (copied < piece_size) {
    const std::int64_t got = dosrt::read(source, buffer, std::min(kCopyBufferSize, piece_size - copied));
    if (got == 0) break;
    if (got < 0) {
      std::printf("Error reading file %s", source_file_name);
      return -1;
    }
    if (dosrt::write(piece, buffer, got) < got) {
      std::printf("Error writing file %s", piece_name);
      *write_failed = true;
      return -1;
    }
    if (hash) hash->Add(buffer, static_cast<std::size_t>(got));
    // The piece is cut short as by a failed write.
    if (watch && !(*watch)(buffer, got)) {
      *write_failed = true;
      return -1;
    }
    copied += got;
  }
  return copied;
}

/// Before piece 1, once the check file is made under its temporary name:
/// an existing check file, looked at with the piece names, is asked about
/// as a piece is, and after Y removed, so that an older one never vouches
/// for a mix of old and new pieces; known forgets it then, and the run has
/// changed what was there. Returns false after a failure it has reported,
/// or N.
template <typename CheckFile>
bool ClearCheckFile(const char* dest_file_name, pieces::KnownFiles* known, CheckFile* check_file) {
  const std::string name = CheckFileName(dest_file_name);
  dosrt::FileStat file;
  // Nothing there, or a name that cannot be: its creation tells.
  if (dosrt::stat(name.c_str(), &file) != 0) return true;
  if (!MayOverwrite(name)) return false;
  if (dosrt::unlink(name.c_str()) != 0 && errno != ENOENT) {
    std::printf("\nError creating file %s...", name.c_str());
    return false;
  }
  // The pieces lost what vouched for them: from now on the mark stays, a break too.
  dosrt::removeonbreak(nullptr, nullptr);
  check_file->KeepUnlessCommitted();
  // Its file is gone, and its number may come back as a piece's.
  known->Forget(pieces::kCheckFile);
  return true;
}

/// kestro's calls for a staged file: the file is closed as soon as it is
/// made, so that nothing of the run is open while the user is asked
/// anything; each append opens it again, finds it as it was left, grown by
/// nothing but the bytes appended (else kCreate), and closes it.
class StagingThroughRunTime : public pieces::StagingSink {
 public:
  Created CreateNew(const std::string& path) override {
    Handle made(dosrt::creatnew(path.c_str(), S_IREAD | S_IWRITE));
    if (!made.valid()) return errno == EEXIST ? Created::kNameTaken : Created::kFailed;
    if (dosrt::fstat(made.get(), &file_) != 0 || !made.Close()) {
      dosrt::unlink(path.c_str());  // Just made, and of no use without its identity.
      return Created::kFailed;
    }
    path_ = path;
    return Created::kMade;
  }

  pieces::WriteFailure Append(std::string_view bytes) override {
    Handle file(dosrt::open(path_.c_str(), O_WRONLY | dosrt::O_BINARY));
    dosrt::FileStat there;
    if (!file.valid() || dosrt::fstat(file.get(), &there) != 0 || there != file_ ||
        dosrt::lseek(file.get(), 0, SEEK_END) != length_) {
      return pieces::WriteFailure::kCreate;
    }
    const auto size = static_cast<std::int64_t>(bytes.size());
    const bool written = dosrt::write(file.get(), bytes.data(), size) == size;
    if (!file.Close() || !written) return pieces::WriteFailure::kWrite;
    length_ += size;
    return pieces::WriteFailure::kNone;
  }

  pieces::WriteFailure RenameIntoPlace(const std::string& from, const std::string& to) override {
    if (dosrt::rename(from.c_str(), to.c_str()) == 0) return pieces::WriteFailure::kNone;
    return errno == EEXIST ? pieces::WriteFailure::kNameTaken : pieces::WriteFailure::kRename;
  }

  void Discard(const std::string& path) override {
    // Only the file made, not one put in its place.
    dosrt::FileStat there;
    if (dosrt::stat(path.c_str(), &there) == 0 && there == file_) dosrt::unlink(path.c_str());
  }

  /// The file made.
  const dosrt::FileStat& file() const { return file_; }

 private:
  std::string path_;  ///< of the file made
  dosrt::FileStat file_;
  std::int64_t length_ = 0;  ///< the bytes appended so far
};

/// The check file while the pieces are made (pieces::CheckFileWriter), in
/// kestro's words on standard output.
class CheckFileOut {
 public:
  explicit CheckFileOut(const char* dest_file_name) : writer_(std::string(dest_file_name) + "_", sink_) {}

  /// Makes the check file under its temporary name, before piece 1, where
  /// it marks the divide as unfinished until Commit; until the run changes
  /// anything, a break removes it. Returns false after reporting a failure.
  bool Create() {
    if (!Told(writer_.Create())) return false;
    dosrt::removeonbreak(writer_.temporary().c_str(), &sink_.file());
    return true;
  }

  /// The run has changed what was there: the temporary file stays, as the
  /// mark of a divide that did not finish, unless Commit goes through. (A
  /// break leaves it once another file or none is named for removal.)
  void KeepUnlessCommitted() { writer_.KeepUnlessCommitted(); }

  /// Adds the line of one piece. Returns false after reporting a failure.
  bool Add(const pieces::Digest& digest, const std::string& piece_name) {
    return Told(writer_.Add(digest, piece_name));
  }

  /// Writes what is left and gives the file the check file's name, never
  /// over another file: one that came there meanwhile is kept, and the run
  /// fails, its temporary file left as its mark. Returns false after
  /// reporting a failure.
  bool Commit() {
    const pieces::WriteFailure failure = writer_.Commit();
    if (failure == pieces::WriteFailure::kNameTaken) {
      // Another divide into these pieces, or a hand, put it there during
      // this run: its pieces and these may be mixed.
      std::printf(
          "\nThe check file %s appeared during this divide: another divide into these pieces may be running. It "
          "is kept, and %s is left as the mark of this divide, which did not finish.\n",
          writer_.name().c_str(), writer_.temporary().c_str());
      return false;
    }
    return Told(failure);
  }

 private:
  /// Tells failure, if any. Returns true for none.
  bool Told(pieces::WriteFailure failure) const {
    switch (failure) {
      case pieces::WriteFailure::kNone:
        return true;
      case pieces::WriteFailure::kWrite:
        std::printf("Error writing file %s", writer_.name().c_str());
        return false;
      case pieces::WriteFailure::kNoTemporaryName:
        std::printf(
            "\nNo temporary name is left for the check file %s: %s to %s are there already, left by divides that "
            "did not finish; remove them\n",
            writer_.name().c_str(), pieces::TemporaryName(writer_.name(), 0).c_str(),
            pieces::TemporaryName(writer_.name(), pieces::kTemporaryNames - 1).c_str());
        return false;
      case pieces::WriteFailure::kCreate:
      case pieces::WriteFailure::kRename:
      case pieces::WriteFailure::kNameTaken:
        break;
    }
    std::printf("\nError creating file %s...", writer_.name().c_str());
    return false;
  }

  StagingThroughRunTime sink_;  ///< before writer_, which it outlives
  pieces::CheckFileWriter writer_;
};

/// The options before the words: -r K, -rK, --recovery=K or --recovery K,
/// the last one counting; "--" ends them.
struct Options {
  std::optional<std::int64_t> recovery = 0;  ///< nullopt: a K that is no number, or none given
  int words = 1;                             ///< the index of the first word
};

Options ReadOptions(int argc, char** argv) {
  Options options;
  int& at = options.words;
  while (at < argc) {
    const std::string_view word = argv[at];
    if (word == "--") {
      ++at;
      break;
    }
    std::optional<std::string_view> k;
    if (word == "-r" || word == "--recovery") {
      if (at + 1 < argc) k = argv[at + 1];
      at += 2;
    } else if (word.starts_with("--recovery=")) {
      k = word.substr(std::string_view("--recovery=").size());
      ++at;
    } else if (word.starts_with("-r")) {
      k = word.substr(2);
      ++at;
    } else {
      break;
    }
    options.recovery = k ? pieces::RecoveryCountFromText(*k) : std::nullopt;
  }
  return options;
}

/// Tells, on standard output, why a set of pieces of piece_size bytes of
/// length bytes cannot have recovery recovery pieces. Returns false when it
/// can, or when none are asked for, or no piece holds a byte to lose.
bool RefusedRecovery(std::int64_t recovery, std::int64_t length, std::int64_t piece_size) {
  if (recovery == 0) return false;
  const std::int64_t slices = recovery::InputSliceCount(length, piece_size);
  switch (recovery::CheckRecovery(slices, recovery)) {
    case recovery::Refusal::kNone:
    case recovery::Refusal::kNoSlices:
      return false;
    case recovery::Refusal::kTooManySlices:
      std::printf(
          "\nError defining recovery pieces: the size makes %lld pieces, and recovery pieces cover %lld at "
          "most\n",
          static_cast<long long>(slices), static_cast<long long>(recovery::kMaxInputSlices));
      return true;
    case recovery::Refusal::kTooManyRecoverySlices:
      break;
  }
  std::printf("\nError defining recovery pieces: %lld recovery pieces are more than the %lld pieces\n",
              static_cast<long long>(recovery), static_cast<long long>(slices));
  return true;
}

}  // namespace

std::int64_t copy_piece(const char* source_file_name, const char* piece_name, std::int64_t source_offset,
                        std::int64_t piece_size, const dosrt::FileStat* source_file, const dosrt::FileStat* piece_file,
                        pieces::PieceHash* hash, const BlockWatch* watch) {
  FarBlock buffer(dosrt::farmalloc(kCopyBufferSize));
  if (!buffer) {
    std::printf("\nError allocating memory...");
    RemoveUnfinished(piece_name);
    return -1;
  }
  // Standard input is read on from where the piece before left it, never
  // opened, placed or closed: its bytes come once.
  const bool from_input = source_file_name == kStandardInput;
  // A source that tells its length tells its version too: one rewritten in
  // place since it was measured is another source.
  const bool versioned = !from_input && source_file && source_file->st_size > 0;
  Handle source(from_input ? -1 : dosrt::open(source_file_name, O_RDONLY | dosrt::O_BINARY));
  dosrt::FileStat opened;  // Another file put in the source's place is no source.
  if (!from_input &&
      (!source.valid() || (source_file && (dosrt::fstat(source.get(), &opened) != 0 || opened != *source_file)) ||
       (versioned && !SameVersion(opened, *source_file)) ||
       dosrt::lseek(source.get(), source_offset, SEEK_SET) != source_offset)) {
    std::printf("Error reading file %s", source_file_name);
    return -1;
  }
  const int source_handle = from_input ? STDIN_FILENO : source.get();
  Handle piece(dosrt::open(piece_name, O_RDWR | dosrt::O_BINARY));
  dosrt::FileStat reopened;  // Another file put in the piece's place is not to be overwritten.
  if (!piece.valid() || (piece_file && (dosrt::fstat(piece.get(), &reopened) != 0 || reopened != *piece_file))) {
    std::printf("Error writing file %s", piece_name);
    return -1;
  }
  bool write_failed = false;
  const std::int64_t copied = CopyRange(source_handle, piece.get(), static_cast<char*>(buffer.get()), piece_size,
                                        source_file_name, piece_name, hash, watch, &write_failed);
  if (copied < 0 && write_failed) {
    piece.Close();  // Failed already, and told.
    RemoveUnfinished(piece_name);
  }
  if (copied < 0) return -1;
  if (copied < piece_size && !from_input) {
    // An end before the bytes already copied: the source was shortened
    // meanwhile, and the pieces would hold bytes it no longer has.
    // A source whose length reads below what it gave from the start does
    // not tell its length, and is read to its end.
    const std::int64_t end = dosrt::lseek(source.get(), 0, SEEK_END);
    const bool told = !source_file || source_file->st_size >= source_offset + copied;
    if (told && end >= 0 && end < source_offset + copied) {
      std::printf("Error reading file %s", source_file_name);
      return -1;
    }
    // The last piece: the source must still be the version measured.
    dosrt::FileStat now;
    if (versioned && (dosrt::fstat(source.get(), &now) != 0 || !SameVersion(now, *source_file))) {
      std::printf("Error reading file %s", source_file_name);
      return -1;
    }
  }
  if (!piece.Close()) {
    std::printf("Error writing file %s", piece_name);
    RemoveUnfinished(piece_name);
    return -1;
  }
  if (!from_input && !source.Close()) {
    std::printf("Error reading file %s", source_file_name);
    return -1;
  }
  return copied;
}

namespace {

/// The run of kestro_main, which may find no memory left for what it keeps.
int Run(int argc, char** argv) {
  dosrt::_fmode = dosrt::O_BINARY;
  std::int64_t piece_size = kDefaultPieceSize;
  const Options options = ReadOptions(argc, argv);
  if (!options.recovery) {
    std::printf(
        "\nError defining recovery pieces, use : KESTRO -r K source_file_name dest_file_name [size]\nK is a number "
        "of pieces, 0 for none\n");
    return 1;
  }
  const std::int64_t recovery = *options.recovery;
  // The words after the options, as if they were the only ones.
  argc -= options.words - 1;
  argv += options.words - 1;
  if (argc < 3) {
    std::printf("\nUsage : KESTRO source_file_name dest_file_name [size]\n");
    return 1;
  }
  if (argc > 3) piece_size = pieces::PieceSizeFromText(argv[3]).value_or(0);
  if (piece_size <= 0) {
    std::printf(
        "\nError defining size, use : KESTRO source_file_name dest_file_name "
        "[size]\nSize is in Kb\n");
    return 1;
  }
  const char* source_file_name = argv[1];
  const char* dest_file_name = argv[2];
  dosrt::FileStat source_file;
  const bool from_input = source_file_name == kStandardInput;
  if (from_input) {
    // Whatever it is (a pipe, a FIFO, a file, a socket): read to its end.
    if (dosrt::fstat(STDIN_FILENO, &source_file) != 0) {
      std::printf("Error opening file %s", source_file_name);
      return 1;
    }
  } else {
    Handle source(dosrt::open(source_file_name, O_RDONLY | dosrt::O_BINARY));
    if (!source.valid() || dosrt::fstat(source.get(), &source_file) != 0 || !S_ISREG(source_file.st_mode) ||
        !source.Close()) {
      std::printf("Error opening file %s", source_file_name);
      return 1;
    }
  }
  // Every name the measured length asks for; a source that reads past it
  // makes more, each looked at when it comes. What is not a file tells no
  // length: its pieces are looked at as they come.
  const std::int64_t length = S_ISREG(source_file.st_mode) ? std::max<std::int64_t>(source_file.st_size, 0) : 0;
  const std::int64_t count = length / piece_size + 1;
  // A line has no room for a newline in a name, and no check file can be
  // made over a folder.
  dosrt::FileStat at_check_file;
  if (!pieces::FitsLine(pieces::FileNameOf(dest_file_name)) ||
      (dosrt::stat(CheckFileName(dest_file_name).c_str(), &at_check_file) == 0 && S_ISDIR(at_check_file.st_mode))) {
    std::printf("\nError creating file %s...", CheckFileName(dest_file_name).c_str());
    return 1;
  }
  if (RefusedRecovery(recovery, std::max<std::int64_t>(source_file.st_size, 0), piece_size)) return 1;
  std::optional<pieces::KnownFiles> known = LookAtPieceNames(dest_file_name, count, source_file, recovery);
  if (!known) return 1;
  // Before piece 1, what the run needs at its end: a name that cannot be
  // made fails now.
  CheckFileOut check_file(dest_file_name);
  if (!check_file.Create() || !ClearCheckFile(dest_file_name, &*known, &check_file)) return 1;
  // The same for the recovery set, when one is asked for and the source
  // tells its length; of one that does not, the set is made of the pieces
  // once they are all there.
  std::optional<RecoveryOut> set;
  const auto made_set = [&] {
    set.emplace(dest_file_name, recovery, [](const std::string& name) { return MayOverwrite(name); });
  };
  if (recovery > 0 && source_file.st_size > 0) {
    made_set();
    bool changed = false;
    const bool begun = set->Begin(source_file_name, source_file, piece_size, &changed);
    if (changed) {
      // Old recovery files gone: from now on the mark stays, a break too.
      dosrt::removeonbreak(nullptr, nullptr);
      check_file.KeepUnlessCommitted();
    }
    if (!begun) return 1;
  }
  pieces::PieceHash hash;
  // The source and each new piece are opened again for every piece.
  const dosrt::ScopedHandleKeeping keeping;
  std::int64_t piece_number = 1;
  std::int64_t source_offset = 0;
  std::int64_t last_count = piece_size;
  pieces::MadePieces made;
  UnfinishedPiece unfinished;
  std::string piece_name;
  try {
    while (last_count >= piece_size) {
      piece_name = PieceName(dest_file_name, piece_number);
      const std::optional<dosrt::FileStat> piece_file =
          MakePiece(dest_file_name, piece_number, source_file, *known, made);
      if (!piece_file) return 1;
      check_file.KeepUnlessCommitted();
      made.Add(IdentityOf(*piece_file));
      hash.Restart();
      if (set) set->BeginPiece(piece_number);
      last_count = copy_piece(source_file_name, piece_name.c_str(), source_offset, piece_size, &source_file,
                              &*piece_file, &hash, set ? &set->watch() : nullptr);
      if (last_count < 0) return 1;
      unfinished.Finished();
      if (set && !set->EndPiece(piece_number)) return 1;
      if (!check_file.Add(hash.Result(), piece_name)) return 1;
      source_offset += last_count;  // Never past the source's own length.
      ++piece_number;
    }
  } catch (const std::bad_alloc&) {
    std::printf("\nError allocating memory...");
    RemoveUnfinished(piece_name);
    return 1;
  }
  // A source that told no length: its set, of the pieces it made.
  if (recovery > 0 && !set && source_offset > 0) {
    if (RefusedRecovery(recovery, source_offset, piece_size)) return 1;
    made_set();
    bool changed = false;
    if (!set->BeginAfter(piece_size, piece_number - 1, &changed)) return 1;
  }
  // The recovery set takes its names before the check file, which vouches
  // for a whole set: when either cannot, neither stays.
  if (set && !set->Commit()) return 1;
  if (!check_file.Commit()) return 1;
  if (set) set->Keep();
  return 0;
}

}  // namespace

int kestro_main(int argc, char** argv) {
  try {
    return Run(argc, argv);
  } catch (const std::bad_alloc&) {
    // Before the pieces, or once the last one is whole: nothing unfinished.
    std::printf("\nError allocating memory...");
    return 1;
  }
}
