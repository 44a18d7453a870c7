/*
 * Finds names of a set of pieces that lead to the source, to a special file or to one and the same
 * file, so that writing one would overwrite another. Names are handled as numbers, and files are
 * compared by identity. FindClash looks at the names beforehand and returns the files it found,
 * sorted; ClashWhileMaking then checks a single file against those and the pieces already made.
 */
#include "pieces/clash.h"

#include <algorithm>
#include <limits>

#include "pieces/names.h"

namespace pieces {

std::string NameOfNumber(std::string_view pieceBase, std::int64_t number) {
  if (number == kCheckFile) return CheckFileName(pieceBase);
  if (number == kRecoveryIndex) return RecoveryIndexName(pieceBase);
  // Volumes count downwards from just below kRecoveryIndex: kRecoveryIndex - 1 is volume 0,
  // kRecoveryIndex - 3 is volume 2.
  if (IsRecoveryNumber(number)) return RecoveryVolumeName(pieceBase, kRecoveryIndex - 1 - number);
  return BuildPieceName(pieceBase, number);
}

void KnownFiles::Add(const FileIdentity& file, std::int64_t number) { known_.push_back({file, number}); }

// Must run after the last Add: OtherName searches by halves and FirstPair compares neighbours.
void KnownFiles::Sort() { std::sort(known_.begin(), known_.end()); }

void KnownFiles::Forget(std::int64_t number) {
  std::erase_if(known_, [number](const Known& each) { return each.number == number; });
}

std::optional<std::int64_t> KnownFiles::OtherName(const FileIdentity& file, std::int64_t number) const {
  // The smallest possible number starts the search at the file's first entry, whatever its number.
  for (auto it = std::lower_bound(known_.begin(), known_.end(), Known{file, std::numeric_limits<std::int64_t>::min()});
       it != known_.end() && it->file == file; ++it) {
    if (it->number != number) return it->number;
  }
  return std::nullopt;
}

std::optional<std::int64_t> MadePieces::NumberOf(const FileIdentity& file) const {
  const auto found = std::find(made_.begin(), made_.end(), file);
  if (found == made_.end()) return std::nullopt;
  // Position gives the number, so pieces must be recorded in order from piece 1.
  return found - made_.begin() + 1;
}

namespace {

/// Of the files found at two names or more, the two lowest names of the
/// one whose second name comes first: writing it would overwrite the other.
std::optional<Clash> FirstPair(const KnownFiles& known) {
  const std::vector<KnownFiles::Known>& all = known.all();
  std::optional<Clash> pair;
  for (std::size_t i = 1; i < all.size(); ++i) {
    // Only the second entry of a file's run counts: with names 2, 5 and 9, 5 pairs with 2 and 9 is
    // passed over.
    const bool secondOfItsFile = all[i].file == all[i - 1].file && (i < 2 || all[i - 2].file != all[i].file);
    // With files at 2 and 9 and at 4 and 6, the pair told is 6 with 4.
    if (secondOfItsFile && (!pair || all[i].number < pair->number)) {
      pair = Clash{Clash::Kind::kOneFile, all[i].number, all[i - 1].number};
    }
  }
  return pair;
}

}  // namespace

Looked FindClash(std::string_view pieceBase, std::int64_t count, const ListedPieces* listed, NameLook& look,
                 const FileIdentity& source, std::int64_t recoveryCount) {
  Looked looked;
  if (count <= 0) return looked;
  // Looks at the name numbered n; true when it is one to tell at once.
  const auto lookAt = [&](std::int64_t n) {
    const Found found = look.Look(NameOfNumber(pieceBase, n));
    if (found.kind == Found::Kind::kSpecial) looked.clash = Clash{Clash::Kind::kSpecial, n};
    // A name without a plain file is not recorded, and ends the search only if it was special.
    if (found.kind != Found::Kind::kFile) return looked.clash.has_value();
    if (found.file == source) {
      looked.clash = Clash{Clash::Kind::kSource, n};
      return true;
    }
    looked.known.Add(found.file, n);
    return false;
  };
  bool told = lookAt(kCheckFile);
  if (recoveryCount > 0 && !told) told = lookAt(kRecoveryIndex);
  for (std::int64_t e = 0; e < recoveryCount && !told; ++e)
    told = lookAt(RecoveryVolumeNumber(e));
  if (listed) {
    listed->ForEach([&](std::int64_t n) {
      // ForEach can't be stopped from here, so once a clash is told the remaining numbers are just
      // skipped.
      if (!told && n <= count) told = lookAt(n);
    });
  } else {
    for (std::int64_t n = 1; n <= count && !told; ++n)
      told = lookAt(n);
  }
  looked.known.Sort();
  // A clash told early leaves the list incomplete, and it takes precedence over pairs.
  if (!told) looked.clash = FirstPair(looked.known);
  return looked;
}

std::optional<Clash> ClashWhileMaking(std::int64_t number, const FileIdentity& file, const FileIdentity& source,
                                      const KnownFiles& known, const MadePieces& made) {
  if (file == source) return Clash{Clash::Kind::kSource, number};
  if (const std::optional<std::int64_t> other = known.OtherName(file, number)) {
    return Clash{Clash::Kind::kOneFile, std::max(number, *other), std::min(number, *other)};
  }
  const std::optional<std::int64_t> piece = made.NumberOf(file);
  // Finding the file under its own number is no clash.
  if (piece && *piece != number)
    return Clash{Clash::Kind::kOneFile, std::max(number, *piece), std::min(number, *piece)};
  return std::nullopt;
}

}  // namespace pieces
