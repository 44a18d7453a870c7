#include "pieces/piece_listing.h"

#include <algorithm>

#include "pieces/names.h"

namespace pieces {

namespace {

/// Where the digits at the end of text begin (text.size() when it ends in none).
std::size_t DigitsAtTheEnd(std::string_view text) {
  std::size_t start = text.size();
  while (start > 0 && text[start - 1] >= '0' && text[start - 1] <= '9')
    --start;
  return start;
}

bool BeyondAscii(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

char FoldAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

/// Whether a file system that folds case may take the names a and b as one.
bool MayBeOneName(std::string_view a, std::string_view b) {
  if (BeyondAscii(a) || BeyondAscii(b)) return true;
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](char x, char y) { return FoldAscii(x) == FoldAscii(y); });
}

}  // namespace

std::optional<ListedPiece> ListedPieceOf(std::string_view entry, std::string_view baseName) {
  // Digits stay as they are under any folding, and what comes before them
  // ends in none: the digits at the end of the base name begin those of
  // the entry, and the number is what follows them.
  const std::size_t baseDigits = DigitsAtTheEnd(baseName);
  const std::size_t entryDigits = DigitsAtTheEnd(entry);
  const std::string_view baseTail = baseName.substr(baseDigits);
  const std::string_view digits = entry.substr(entryDigits);
  if (digits.size() <= baseTail.size() || digits.substr(0, baseTail.size()) != baseTail) return std::nullopt;
  const std::optional<std::int64_t> number = PieceNumberFromDigits(digits.substr(baseTail.size()));
  if (!number) return std::nullopt;
  const std::string_view basePrefix = baseName.substr(0, baseDigits);
  const std::string_view entryPrefix = entry.substr(0, entryDigits);
  const bool exact = entryPrefix == basePrefix;
  if (!exact && !MayBeOneName(entryPrefix, basePrefix)) return std::nullopt;
  return ListedPiece{*number, exact};
}

}  // namespace pieces
