// Which entries of a folder's listing may be the pieces of a piece base,
// on a file system that folds case as on one that keeps it: the one rule
// by which both programs look only at the names that are there.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace pieces {

/// A piece that a folder entry may be.
struct ListedPiece {
  std::int64_t number;  ///< 1 up; the largest std::int64_t for one too large to count
  bool exact;           ///< the entry is that piece's name byte for byte
};

/// The piece of the piece base whose last part is baseName (FileNameOf of
/// the piece base) that the folder entry named entry may be: baseName
/// followed by the number in decimal, without sign or leading zeros. The
/// part before the number may differ from baseName in the case of the
/// ASCII letters A-Z and a-z, which a case-folding file system (FAT,
/// exFAT, ext4 casefold, SMB) takes as one; and when either holds a byte
/// past ASCII, which such a file system may fold or normalize to another
/// length, any part before the number is taken. Digits are never folded.
/// nullopt when entry can be no piece of it, on any file system.
std::optional<ListedPiece> ListedPieceOf(std::string_view entry, std::string_view baseName);

}  // namespace pieces
