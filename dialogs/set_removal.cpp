#include "dialogs/set_removal.h"

#include <algorithm>
#include <cerrno>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "engine/piece_names.h"
#include "pieces/check_file.h"
#include "pieces/set_files.h"
#include "winfile/read_handle.h"

using namespace winfile;

namespace {

/// Bytes read back at a time.
constexpr std::int64_t kReadBackBlock = 256 * 1024;

/// Whether status is the regular file and version of seen.
bool IsAsSeen(const FileStatus& status, const SeenFile& seen) {
  return status.kind == FileKind::kRegular && status.identity == seen.identity && status.version == seen.version;
}

/// Whether status is the regular file of seen, not written since: its
/// links may have changed, as the removal of another name of it changes them.
bool HoldsTheBytesSeen(const FileStatus& status, const SeenFile& seen) {
  return status.kind == FileKind::kRegular && status.identity == seen.identity &&
         status.version.modified == seen.version.modified;
}

/// Mixes value into hash (the finaliser of splitmix64).
std::uint64_t Mix(std::uint64_t hash, std::uint64_t value) {
  std::uint64_t z = hash ^ (value + 0x9e3779b97f4a7c15ULL + (hash << 6) + (hash >> 2));
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

std::uint64_t Fingerprint(const FileIdentity& identity, const FileVersion& version) {
  std::uint64_t print = Mix(0, identity.device);
  print = Mix(print, identity.inode);
  print = Mix(print, static_cast<std::uint64_t>(version.modified));
  return Mix(print, static_cast<std::uint64_t>(version.changed));
}

}  // namespace

void SeenPieces::Add(const FileIdentity& identity, const FileVersion& version) {
  prints_.push_back(Fingerprint(identity, version));
  bytePrints_.push_back(Fingerprint(identity, {version.modified, 0}));
}

bool SeenPieces::SameBytes(std::int64_t number, const FileStatus& status) const {
  return number >= 1 && number <= count() && status.kind == FileKind::kRegular &&
         bytePrints_[static_cast<std::size_t>(number - 1)] ==
             Fingerprint(status.identity, {status.version.modified, 0});
}

bool SeenPieces::Same(std::int64_t number, const FileStatus& status) const {
  return number >= 1 && number <= count() && status.kind == FileKind::kRegular &&
         prints_[static_cast<std::size_t>(number - 1)] == Fingerprint(status.identity, status.version);
}

OutputCheck CheckUnitedOutput(const SeenFile& output, const CString& pieceBase, const SeenPieces& pieces,
                              const pieces::ListedDigests& digests, const CopyWatch* watch) {
  using Result = OutputCheck::Result;
  if (!MakeFileDurable(output.path, output.identity)) {
    if (errno == ESTALE || errno == ENOENT) return {Result::kChanged};
    return {Result::kNotDurable, 0, errno};
  }
  FileStatus opened;
  const ReadHandle file(OpenRegularFile(output.path, OF_READ, &opened));
  if (file.get() <= 0 && errno == ENOMEM) throw std::bad_alloc();
  if (file.get() <= 0)
    return errno == ENOENT ? OutputCheck{Result::kChanged} : OutputCheck{Result::kUnreadable, 0, errno};
  // Another file in its place, or one that someone wrote into since the unite.
  if (!IsAsSeen(opened, output)) return {Result::kChanged};
  std::vector<char> block(static_cast<std::size_t>(kReadBackBlock));
  pieces::PieceHash hash;
  std::int64_t length = 0;
  for (std::int64_t n = 1; n <= pieces.count(); ++n) {
    // A piece as it was read has the length it had then: its range.
    FileStatus piece;
    if (!LookUpFile(BuildPieceName(pieceBase, n), &piece) || !pieces.Same(n, piece)) return {Result::kPieceChanged, n};
    hash.Restart();
    for (std::int64_t left = piece.length; left > 0;) {
      const std::int64_t got = _lread(file.get(), block.data(), std::min(left, kReadBackBlock));
      if (got < 0 && errno == ENOMEM) throw std::bad_alloc();
      if (got < 0) return {Result::kUnreadable, 0, errno};
      if (got == 0) return {Result::kChanged};  // Cut short since it was opened.
      hash.Add(block.data(), static_cast<std::size_t>(got));
      left -= got;
      if (watch && *watch && !(*watch)(block.data(), got)) return {Result::kStopped};
    }
    if (hash.Result() != digests[n]) return {Result::kDiffers, n};
    length += piece.length;
  }
  // Longer than the pieces, or written into while it was read: what was
  // read may not be what stays.
  FileStatus after;
  if (!GetFileStatus(file.get(), &after) || !IsAsSeen(after, output) || after.length != length) {
    return {Result::kChanged};
  }
  return {};
}

Removal RemoveSeenSet(const SeenFile& output, const CString& pieceBase, const SeenPieces& pieces,
                      const SeenFile& checkFile, const std::vector<SeenFile>& recoveryFiles) {
  Removal removal;
  std::vector<std::string> recoveryNames;
  for (const SeenFile& file : recoveryFiles)
    recoveryNames.push_back(file.path.str());
  const pieces::SetFiles files(pieceBase.view(), pieces.count(), std::move(recoveryNames));
  // The output first: the pieces go only beside the file that was checked.
  FileStatus now;
  if (!LookUpFile(output.path, &now) || !IsAsSeen(now, output)) {
    removal.why = Removal::Why::kChanged;
    removal.culprit = output.path;
    return removal;
  }
  // Whether the file of the set is as the unite saw it, with what is there
  // now; or, once others went, whether it holds the bytes the unite read.
  const auto seen = [&](const pieces::SetFile& file, FileStatus* there, bool strict) {
    if (!LookUpFile(file.name.c_str(), there)) return false;
    switch (file.kind) {
      case pieces::SetFile::Kind::kPiece:
        return strict ? pieces.Same(file.number, *there) : pieces.SameBytes(file.number, *there);
      case pieces::SetFile::Kind::kCheck:
        return strict ? IsAsSeen(*there, checkFile) : HoldsTheBytesSeen(*there, checkFile);
      case pieces::SetFile::Kind::kRecovery: {
        const SeenFile& recovery = recoveryFiles[static_cast<std::size_t>(file.number)];
        return strict ? IsAsSeen(*there, recovery) : HoldsTheBytesSeen(*there, recovery);
      }
    }
    return false;
  };
  for (std::int64_t i = 0; i < files.size(); ++i) {
    const pieces::SetFile file = files[i];
    if (!seen(file, &now, true)) {
      removal.why = Removal::Why::kChanged;
      removal.culprit = CString(file.name);
      return removal;
    }
  }
  CloseKeptHandles();  // Not a descriptor of them stays open behind the names that go.
  for (std::int64_t i = 0; i < files.size(); ++i) {
    const pieces::SetFile file = files[i];
    // Looked at again just before it goes: its identity for the removal,
    // which takes that file only.
    if (!seen(file, &now, false)) {
      removal.why = Removal::Why::kChanged;
      removal.culprit = CString(file.name);
      return removal;
    }
    if (!RemoveFile(file.name.c_str(), now.identity)) {
      removal.why = Removal::Why::kFailed;
      removal.culprit = CString(file.name);
      removal.error = errno;
      return removal;
    }
    ++removal.removed;
  }
  return removal;
}
