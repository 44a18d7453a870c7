#include "dialogs/piece_repair.h"

#include <algorithm>
#include <cerrno>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

#include "dialogs/file_source.h"
#include "engine/piece_names.h"
#include "msgbox/msgbox.h"
#include "pieces/names.h"
#include "recovery/digest.h"
#include "recovery/packets.h"
#include "recovery/regions.h"
#include "recovery/repair.h"
#include "recovery/set_plan.h"
#include "recovery/set_reader.h"
#include "text/format.h"
#include "text/texts.h"

using namespace winfile;

namespace {

/// Bytes of a piece read at a time while it is looked at.
constexpr std::size_t kBlock = 1 << 20;
/// Names a question lists before it cuts the list short.
constexpr std::size_t kNamesListed = 10;

/// What a look at a piece found, when it is as its line.
struct Found {
  std::int64_t length = 0;
  recovery::Md5Digest head{};
};

/// How looking at a piece ended.
enum class Look { kFound, kLost, kStopped };

/// Looks at piece name: when whole is set, every byte, which must be those
/// of digest; else its head only. Fills *found.
Look LookAtPiece(const CString& name, const pieces::Digest& digest, bool whole, const std::function<bool()>& goOn,
                 Found* found) {
  FileStatus status;
  const HFILE file = OpenRegularFile(name, OF_READ, &status);
  if (file <= 0) return Look::kLost;
  found->length = status.length;
  std::vector<char> block(kBlock);
  pieces::PieceHash hash;
  recovery::HeadHash head;
  Look look = Look::kFound;
  std::int64_t read = 0;
  for (;;) {
    if (goOn && !goOn()) {
      look = Look::kStopped;
      break;
    }
    const std::int64_t want = whole ? static_cast<std::int64_t>(kBlock) : recovery::kHeadSize - read;
    if (want <= 0) break;
    const std::int64_t got = _lread(file, block.data(), want);
    if (got < 0) look = Look::kLost;
    if (got <= 0) break;
    hash.Add(block.data(), static_cast<std::size_t>(got));
    head.Add(block.data(), static_cast<std::size_t>(got));
    read += got;
  }
  // Only read from: its close loses nothing.
  _lclose(file);
  if (look != Look::kFound) return look;
  if (whole && (read != status.length || hash.Result() != digest)) return Look::kLost;
  found->head = head.Result();
  return Look::kFound;
}

/// The file names of the pieces numbers, for a question: "p_3, p_7", the
/// first ten of many followed by "…".
CString NamesOf(const CString& pieceBase, const std::vector<std::int64_t>& numbers) {
  std::string names;
  for (std::size_t i = 0; i < numbers.size() && i < kNamesListed; ++i) {
    if (i > 0) names += ", ";
    names += pieces::FileNameOf(BuildPieceName(pieceBase, numbers[i]).view());
  }
  if (numbers.size() > kNamesListed) names += ", …";
  return CString(std::move(names));
}

CString Count(std::size_t count) { return CString(std::to_string(count)); }

/// The path of fileName in the folder of pieceBase.
CString Beside(const CString& pieceBase, std::string_view fileName) {
  const std::string_view base = pieceBase.view();
  return CString(std::string(base.substr(0, base.size() - pieces::FileNameOf(base).size())) + std::string(fileName));
}

/// The set that describes the pieces, the piece of each of its slices and
/// the slice of each piece.
struct Match {
  const recovery::FoundSet* set = nullptr;
  std::vector<std::int64_t> pieceOfSlice;  ///< by input slice: the piece's number
  std::vector<std::int64_t> sliceOfPiece;  ///< by piece number (from 1): its slice, -1 for none
};

/// The set among sets that describes exactly the pieces of pieceBase that
/// the check file lists (count of them): each one found is of the length
/// and head the set tells, and each one with bytes is the set's; an empty
/// piece has no slice. No set when none does. The set's own names are
/// compared, never used as paths.
Match SetOfThePieces(const std::vector<recovery::FoundSet>& sets, const CString& pieceBase, std::int64_t count,
                     const std::map<std::int64_t, Found>& found,
                     const std::function<pieces::Digest(std::int64_t)>& digest) {
  pieces::PieceHash empty;
  for (const recovery::FoundSet& set : sets) {
    if (!set.complete()) continue;
    const std::size_t slices = set.main->ids.size();
    std::unordered_map<std::string_view, std::int64_t> sliceNamed;
    for (std::size_t i = 0; i < slices; ++i)
      sliceNamed.emplace(set.described(static_cast<std::int64_t>(i))->name, static_cast<std::int64_t>(i));
    Match match{&set, std::vector<std::int64_t>(slices, 0),
                std::vector<std::int64_t>(static_cast<std::size_t>(count) + 1, -1)};
    std::size_t inSet = 0;
    bool fits = true;
    for (std::int64_t n = 1; n <= count && fits; ++n) {
      const CString name = BuildPieceName(pieceBase, n);
      const auto named = sliceNamed.find(pieces::FileNameOf(name.view()));
      const auto look = found.find(n);
      if (named == sliceNamed.end()) {
        // Not in the set: an empty piece, found so or listed so.
        fits = look != found.end() ? look->second.length == 0 : digest(n) == empty.Result();
        continue;
      }
      const std::int64_t slice = named->second;
      // Two pieces of one name cannot be: each slice is one piece's.
      fits = match.pieceOfSlice[static_cast<std::size_t>(slice)] == 0;
      ++inSet;
      match.pieceOfSlice[static_cast<std::size_t>(slice)] = n;
      match.sliceOfPiece[static_cast<std::size_t>(n)] = slice;
      const recovery::FileDescFacts* description = set.described(slice);
      if (fits && look != found.end()) {
        fits = description->length == look->second.length && description->head == look->second.head;
      }
    }
    if (fits && inSet == slices) return match;
  }
  return {};
}

/// A file of the set that tells when a read of it fails.
class WatchedFile : public recovery::ByteSource {
 public:
  WatchedFile(std::unique_ptr<recovery::ByteSource> file, CString path, const CString** failed)
      : file_(std::move(file)), path_(std::move(path)), failed_(failed) {}

  std::int64_t ReadAt(std::int64_t offset, std::span<std::byte> into) override {
    const std::int64_t got = file_->ReadAt(offset, into);
    if (got < static_cast<std::int64_t>(into.size()) && offset + got < file_->Size()) *failed_ = &path_;
    return got;
  }
  std::int64_t Size() override { return file_->Size(); }

 private:
  std::unique_ptr<recovery::ByteSource> file_;
  CString path_;
  const CString** failed_;
};

/// A file of the set read until goOn says to stop, which tells when a read
/// of it fails or was stopped.
class StoppableFile : public recovery::ByteSource {
 public:
  StoppableFile(std::unique_ptr<recovery::ByteSource> file, const std::function<bool()>& goOn, bool* stopped)
      : file_(std::move(file)), goOn_(goOn), stopped_(stopped) {}

  bool failed() const { return failed_; }

  std::int64_t ReadAt(std::int64_t offset, std::span<std::byte> into) override {
    if (*stopped_ || (goOn_ && !goOn_())) {
      *stopped_ = true;
      return 0;
    }
    const std::int64_t got = file_->ReadAt(offset, into);
    if (got < static_cast<std::int64_t>(into.size()) && offset + got < file_->Size()) failed_ = true;
    return got;
  }
  std::int64_t Size() override { return file_->Size(); }

 private:
  std::unique_ptr<recovery::ByteSource> file_;
  const std::function<bool()>& goOn_;
  bool* stopped_;
  bool failed_ = false;
};

/// A file that would not open: nothing to read.
class NoBytes : public recovery::ByteSource {
 public:
  std::int64_t ReadAt(std::int64_t, std::span<std::byte>) override { return 0; }
  std::int64_t Size() override { return 0; }
};

/// Makes the file that piece name is rebuilt into, of length bytes, beside
/// output: the first free of OUTPUT_FOLDER/NAME.tmp, .tmp1, … .tmp99.
/// nullptr after filling *why.
std::unique_ptr<recovery::Region> MakeRebuiltFile(const CString& output, const CString& name, std::int64_t length,
                                                  CString* path, CString* why) {
  const std::string base = pieces::FolderOf(output.view()) + std::string(pieces::FileNameOf(name.view())) + ".tmp";
  for (int attempt = 0; attempt < 100; ++attempt) {
    *path = CString(attempt == 0 ? base : base + std::to_string(attempt));
    // An empty piece has no bytes to hold in memory.
    if (length == 0) {
      const HFILE file = CreateNewFile(*path);
      if (file <= 0 && errno == EEXIST) continue;
      if (file > 0 && _lclose(file) != HFILE_ERROR) return nullptr;
      break;
    }
    std::unique_ptr<recovery::Region> region = recovery::Regions().CreateNew(path->str(), length);
    if (region) return region;
    if (errno == EEXIST || errno == ELOOP) continue;
    if (errno == ENOSPC || errno == EFBIG) {
      *why = Texts::Tr("Disk may be full");
      return nullptr;
    }
    break;
  }
  *why = wsprintfA(Texts::Tr("Error creating output file %s"), *path);
  return nullptr;
}

}  // namespace

RebuiltPieces::~RebuiltPieces() { Clear(); }

void RebuiltPieces::Clear() {
  for (const Made& made : made_)
    RemoveFile(made.path, made.file);
  made_.clear();
}

const CString* RebuiltPieces::FileOf(std::int64_t number) const {
  for (const Made& made : made_) {
    if (made.number == number) return &made.path;
  }
  return nullptr;
}

std::vector<std::int64_t> RebuiltPieces::numbers() const {
  std::vector<std::int64_t> numbers;
  for (const Made& made : made_)
    numbers.push_back(made.number);
  std::sort(numbers.begin(), numbers.end());
  return numbers;
}

void RebuiltPieces::Add(std::int64_t number, const CString& path, const FileIdentity& file) {
  made_.push_back({number, path, file});
}

std::vector<CString> RecoverySetFiles(const CString& pieceBase, const std::function<bool()>& goOn) {
  const std::string index = pieces::RecoveryIndexName(pieceBase.view());
  std::vector<CString> volumes;
  bool hasIndex = false;
  bool stopped = false;
  ListFolder(pieces::FolderOf(pieceBase.view()).c_str(), [&](const char* entry) {
    if (goOn && !goOn()) {
      stopped = true;
      return false;
    }
    if (pieces::FileNameOf(index) == entry) hasIndex = true;
    if (pieces::IsRecoveryVolumeOf(entry, pieceBase.view())) volumes.push_back(Beside(pieceBase, entry));
    return true;
  });
  if (stopped) return {};
  std::sort(volumes.begin(), volumes.end(), [](const CString& a, const CString& b) { return a.view() < b.view(); });
  if (hasIndex) volumes.insert(volumes.begin(), CString(index));
  return volumes;
}

Rebuild RebuildLostPieces(const RebuildRequest& request, const std::vector<CString>& setFiles) {
  Rebuild rebuild;
  const std::function<pieces::Digest(std::int64_t)>& digest = request.digest;
  const std::int64_t count = request.count;
  std::vector<std::int64_t>& lost = rebuild.lost;
  lost = request.lost;
  std::sort(lost.begin(), lost.end());
  // No set to turn to: the pieces are not looked at.
  if (setFiles.empty()) return rebuild;

  // Every piece: those lost, and the length and head of the others.
  std::map<std::int64_t, Found> found;
  for (std::int64_t n = 1; n <= count; ++n) {
    if (std::find(lost.begin(), lost.end(), n) != lost.end()) continue;
    Found piece;
    switch (
        LookAtPiece(BuildPieceName(request.pieceBase, n), digest(n), n > request.checkedUpTo, request.goOn, &piece)) {
      case Look::kFound:
        found[n] = piece;
        break;
      case Look::kLost:
        lost.push_back(n);
        break;
      case Look::kStopped:
        rebuild.outcome = Rebuild::Outcome::kStopped;
        return rebuild;
    }
  }
  std::sort(lost.begin(), lost.end());
  lost.erase(std::unique(lost.begin(), lost.end()), lost.end());

  // The set: its files read through the file layer, one open at a time.
  const CString* failed = nullptr;
  std::vector<std::unique_ptr<recovery::ByteSource>> owned;
  std::vector<recovery::ByteSource*> files;
  for (const CString& path : setFiles) {
    if (std::unique_ptr<recovery::ByteSource> file = OpenThroughFileLayer(path)) {
      owned.push_back(std::make_unique<WatchedFile>(std::move(file), path, &failed));
      files.push_back(owned.back().get());
    }
  }
  const std::vector<recovery::FoundSet> sets = recovery::ScanFiles(files);
  const Match match = SetOfThePieces(sets, request.pieceBase, count, found, digest);
  const recovery::FoundSet* set = match.set;
  if (!set) return rebuild;
  if (lost.empty()) {
    rebuild.outcome = Rebuild::Outcome::kRebuilt;
    return rebuild;
  }

  // The pieces lost in the order of their slices, and those slices; an
  // empty piece lost has none to rebuild, and comes last.
  const auto sliceOf = [&match](std::int64_t n) { return match.sliceOfPiece[static_cast<std::size_t>(n)]; };
  std::vector<std::int64_t> inOrder = lost;
  std::sort(inOrder.begin(), inOrder.end(), [&](std::int64_t a, std::int64_t b) {
    return static_cast<std::uint64_t>(sliceOf(a)) < static_cast<std::uint64_t>(sliceOf(b));
  });
  std::vector<std::int64_t> slices;
  for (const std::int64_t n : inOrder) {
    if (sliceOf(n) >= 0) slices.push_back(sliceOf(n));
  }
  const recovery::RepairChoice choice = recovery::ChooseRepair(*set, slices);
  const CString names = NamesOf(request.pieceBase, lost);
  const auto fail = [&](const CString& why) {
    rebuild.rebuilt.Clear();
    rebuild.outcome = Rebuild::Outcome::kFailed;
    rebuild.end = RunEnd::Failed(why);
    return std::move(rebuild);
  };
  switch (choice.outcome) {
    case recovery::RepairOutcome::kRepaired:
      break;
    case recovery::RepairOutcome::kTooFew:
      if (choice.available > 0) {
        return fail(wsprintfA(Texts::Tr("%s pieces are missing or damaged: %s, and the recovery pieces left can "
                                        "rebuild %s of them at most"),
                              Count(lost.size()), names, Count(static_cast<std::size_t>(choice.available))));
      }
      if (lost.size() == 1) {
        return fail(wsprintfA(
            Texts::Tr("1 piece is missing or damaged: %s, and no recovery piece is left to rebuild it"), names));
      }
      return fail(
          wsprintfA(Texts::Tr("%s pieces are missing or damaged: %s, and no recovery piece is left to rebuild them"),
                    Count(lost.size()), names));
    case recovery::RepairOutcome::kSingular:
      return fail(wsprintfA(Texts::Tr("%s pieces are missing or damaged: %s, and no choice of the recovery pieces "
                                      "left can rebuild them"),
                            Count(lost.size()), names));
    case recovery::RepairOutcome::kIncomplete:
    case recovery::RepairOutcome::kReadFailed:
    case recovery::RepairOutcome::kWrong:
      return rebuild;
  }

  CloseKeptHandles();  // No file of the run is open while the user thinks.
  const CString question =
      lost.size() == 1
          ? wsprintfA(Texts::Tr("1 piece is missing or damaged: %s. Rebuild it from the recovery pieces?"), names)
          : wsprintfA(Texts::Tr("%s pieces are missing or damaged: %s. Rebuild them from the recovery pieces?"),
                      Count(lost.size()), names);
  if (ShowMessageBox(request.owner, question, Texts::Tr("Warning"), MB_YESNOCANCEL) != IDYES) {
    rebuild.outcome = Rebuild::Outcome::kDeclined;
    return rebuild;
  }

  // Each piece lost in a file of its own, held in memory while it is rebuilt.
  std::vector<std::unique_ptr<recovery::Region>> regions;
  std::vector<std::span<std::byte>> outputs;
  std::vector<std::int64_t> regionOf;  // the piece number of each region
  for (const std::int64_t n : inOrder) {
    const CString name = BuildPieceName(request.pieceBase, n);
    const std::int64_t length = sliceOf(n) >= 0 ? set->described(sliceOf(n))->length : 0;
    CString path;
    CString why;
    std::unique_ptr<recovery::Region> region = MakeRebuiltFile(request.output, name, length, &path, &why);
    if (!region && !why.IsEmpty()) return fail(why);
    FileStatus made;
    if (!LookUpFile(path, &made) || made.kind != FileKind::kRegular) {
      return fail(wsprintfA(Texts::Tr("Error creating output file %s"), path));
    }
    rebuild.rebuilt.Add(n, path, made.identity);
    if (region) {
      outputs.push_back(region->bytes());
      regions.push_back(std::move(region));
      regionOf.push_back(n);
    }
  }

  // The known pieces, one open at a time, each the length the set tells.
  bool stopped = false;
  const recovery::KnownSlice known = [&](std::int64_t slice) -> std::unique_ptr<recovery::ByteSource> {
    if (request.goOn && !request.goOn()) {
      stopped = true;
      return nullptr;
    }
    const recovery::FileDescFacts* description = set->described(slice);
    std::unique_ptr<recovery::ByteSource> piece =
        OpenThroughFileLayer(BuildPieceName(request.pieceBase, match.pieceOfSlice[static_cast<std::size_t>(slice)]));
    if (piece && piece->Size() != description->length) return nullptr;
    return piece;
  };
  // Only empty pieces lost: nothing to read.
  const recovery::RepairResult result = slices.empty()
                                            ? recovery::RepairResult{recovery::RepairOutcome::kRepaired, -1, {}}
                                            : recovery::Repair(*set, choice, slices, files, known, outputs);
  if (stopped) {
    rebuild.rebuilt.Clear();
    rebuild.outcome = Rebuild::Outcome::kStopped;
    return rebuild;
  }
  switch (result.outcome) {
    case recovery::RepairOutcome::kRepaired:
      break;
    case recovery::RepairOutcome::kReadFailed:
      if (result.slice >= 0) {
        return fail(
            wsprintfA(Texts::Tr("Error reading file %s"),
                      BuildPieceName(request.pieceBase, match.pieceOfSlice[static_cast<std::size_t>(result.slice)])));
      }
      return fail(wsprintfA(Texts::Tr("Error reading file %s"), failed ? *failed : setFiles.front()));
    default:
      return fail(
          Texts::Tr("The pieces rebuilt from the recovery pieces are not those that were lost: a piece or a "
                    "recovery piece changed while it was read"));
  }
  // Each one as its line in the check file, before it is let go.
  for (std::size_t r = 0; r < regions.size(); ++r) {
    pieces::PieceHash hash;
    hash.Add(outputs[r].data(), outputs[r].size());
    const std::int64_t n = regionOf[r];
    if (hash.Result() != digest(n)) {
      return fail(
          wsprintfA(Texts::Tr("Piece %s, rebuilt from the recovery pieces, does not match its line in the check file"),
                    BuildPieceName(request.pieceBase, n)));
    }
    if (!regions[r]->Close()) return fail(Texts::Tr("Disk may be full"));
  }
  pieces::PieceHash empty;
  for (const std::int64_t n : lost) {
    if (std::find(regionOf.begin(), regionOf.end(), n) == regionOf.end() && digest(n) != empty.Result()) {
      return fail(
          wsprintfA(Texts::Tr("Piece %s, rebuilt from the recovery pieces, does not match its line in the check file"),
                    BuildPieceName(request.pieceBase, n)));
    }
  }
  rebuild.outcome = Rebuild::Outcome::kRebuilt;
  return rebuild;
}

RecoveryFilesSeen SeeRecoveryFiles(const CString& pieceBase, std::int64_t count,
                                   const std::function<pieces::Digest(std::int64_t)>& digest,
                                   const std::vector<SeenFile>& setFiles, const std::function<bool()>& goOn) {
  RecoveryFilesSeen seen;
  const auto changed = [&seen]() {
    for (const SeenFile& file : seen.ofThePieces) {
      FileStatus now;
      if (!LookUpFile(file.path, &now) || now.kind != FileKind::kRegular || now.identity != file.identity ||
          now.version != file.version) {
        seen.result = RecoveryFilesSeen::Result::kChanged;
        seen.culprit = file.path;
        return true;
      }
    }
    return false;
  };
  // Each as the unite found it, or none is taken.
  seen.ofThePieces = setFiles;
  if (changed()) return seen;
  seen.ofThePieces.clear();

  // The length and head of every piece, which the set must describe.
  std::map<std::int64_t, Found> found;
  for (std::int64_t n = 1; n <= count; ++n) {
    Found piece;
    switch (LookAtPiece(BuildPieceName(pieceBase, n), digest(n), false, goOn, &piece)) {
      case Look::kFound:
        found[n] = piece;
        break;
      case Look::kLost:  // The removal finds it changed.
        break;
      case Look::kStopped:
        seen.result = RecoveryFilesSeen::Result::kStopped;
        return seen;
    }
  }

  // Every file read whole, one open at a time.
  bool stopped = false;
  std::vector<std::unique_ptr<recovery::ByteSource>> owned;
  std::vector<const StoppableFile*> opened;  // nullptr for one that would not open
  std::vector<recovery::ByteSource*> files;
  for (const SeenFile& each : setFiles) {
    if (std::unique_ptr<recovery::ByteSource> file = OpenThroughFileLayer(each.path)) {
      auto stoppable = std::make_unique<StoppableFile>(std::move(file), goOn, &stopped);
      opened.push_back(stoppable.get());
      owned.push_back(std::move(stoppable));
    } else {
      opened.push_back(nullptr);
      owned.push_back(std::make_unique<NoBytes>());
    }
    files.push_back(owned.back().get());
  }
  std::vector<recovery::ScannedFile> scanned;
  const std::vector<recovery::FoundSet> sets = recovery::ScanFiles(files, &scanned);
  if (stopped) {
    seen.result = RecoveryFilesSeen::Result::kStopped;
    return seen;
  }
  const Match match = SetOfThePieces(sets, pieceBase, count, found, digest);
  for (std::size_t f = 0; f < setFiles.size(); ++f) {
    const bool ours = match.set && opened[f] && !opened[f]->failed() && scanned[f].whole &&
                      scanned[f].sets.size() == 1 && scanned[f].sets.front() == match.set->set_id;
    if (ours) {
      seen.ofThePieces.push_back(setFiles[f]);
    } else {
      seen.others.push_back(setFiles[f].path);
    }
  }
  // Not changed while it was read: what was read is what goes.
  changed();
  return seen;
}

CString RebuiltWords(const CString& pieceBase, const std::vector<std::int64_t>& numbers) {
  return wsprintfA(Texts::Tr("Rebuilt from the recovery pieces: %s."), NamesOf(pieceBase, numbers));
}
