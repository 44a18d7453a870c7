// Fuzzes the reading of a size text, the one that both the divide dialog's
// size field and kestro's size argument go through, and the count beside
// the field: the whole input is the text, zero bytes and all, against an
// independent reading of its own.
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "dialogs/size_text.h"
#include "fuzz_check.h"
#include "pieces/sizes.h"

namespace {

// The independent reading: the number read into 128 bits and made bytes by
// exact division, with the units' names from their table.
namespace size_model {

__extension__ typedef __int128 Wide;

inline bool Blank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
inline bool Digit(char c) { return c >= '0' && c <= '9'; }
inline char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c; }

/// The power of two of the unit that word names, by any of the names that
/// the table of units gives it, in any case; 10 for none; -1 for any other
/// word. Only the names come from the table: the reading is the model's own.
inline int UnitBits(std::string_view word) {
  if (word.empty()) return 10;
  for (const pieces::SizeUnit& unit : pieces::kSizeUnits) {
    for (const std::string_view name : unit.names) {
      if (word.size() != name.size()) continue;
      bool same = true;
      for (std::size_t k = 0; k < word.size(); ++k)
        same = same && Lower(word[k]) == name[k];
      if (same) return unit.shift;
    }
  }
  return -1;
}

/// The bytes that text stands for: [blanks] [+] digits [. digits] [blanks]
/// [unit] [blanks], whole bytes from 1 up to the largest signed 64-bit
/// number; nullopt for anything else.
inline std::optional<std::int64_t> PieceBytes(std::string_view text) {
  // The blanks round it go first; the number runs up to the first byte
  // that cannot be in one, the unit is the rest after blanks.
  while (!text.empty() && Blank(text.front()))
    text.remove_prefix(1);
  while (!text.empty() && Blank(text.back()))
    text.remove_suffix(1);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  std::size_t numberEnd = 0;
  while (numberEnd < text.size() && (Digit(text[numberEnd]) || text[numberEnd] == '.'))
    ++numberEnd;
  const std::string_view number = text.substr(0, numberEnd);
  std::string_view word = text.substr(numberEnd);
  while (!word.empty() && Blank(word.front()))
    word.remove_prefix(1);
  const int bits = UnitBits(word);
  if (bits < 0) return std::nullopt;
  const std::size_t point = number.find('.');
  const std::string_view whole = number.substr(0, point);
  std::string_view fraction = point == std::string_view::npos ? std::string_view() : number.substr(point + 1);
  if (whole.empty() || (point != std::string_view::npos && fraction.empty()) ||
      fraction.find('.') != std::string_view::npos) {
    return std::nullopt;
  }

  // Whole units, saturated far above any size.
  constexpr Wide kFar = static_cast<Wide>(1) << 100;
  Wide units = 0;
  for (const char c : whole)
    units = units >= kFar ? kFar : units * 10 + (c - '0');
  // The fraction n / 10^f in lowest terms has 5^f below unless 5^f divides
  // n, and 2^f unless 2^f divides n: so its bytes n * 2^bits / 10^f are
  // whole exactly when n = q * 5^f and q * 2^bits is a multiple of 2^f.
  while (!fraction.empty() && fraction.back() == '0')
    fraction.remove_suffix(1);
  Wide fractionBytes = 0;
  if (!fraction.empty()) {
    // n is odd then: q is odd, and 2^f divides q * 2^bits only for f <= bits.
    if (fraction.back() != '5' || fraction.size() > static_cast<std::size_t>(bits)) return std::nullopt;
    Wide n = 0;
    Wide fivePower = 1;
    for (const char c : fraction) {
      n = n * 10 + (c - '0');
      fivePower *= 5;
    }
    if (n % fivePower != 0) return std::nullopt;
    const Wide q = n / fivePower;
    const Wide scaled = q << bits;
    const Wide twoPower = static_cast<Wide>(1) << fraction.size();
    if (scaled % twoPower != 0) return std::nullopt;
    fractionBytes = scaled / twoPower;
  }
  if (units >= kFar) return std::nullopt;
  const Wide bytes = (units << bits) + fractionBytes;
  if (bytes < 1 || bytes > std::numeric_limits<std::int64_t>::max()) return std::nullopt;
  return static_cast<std::int64_t>(bytes);
}

}  // namespace size_model

std::string WithCase(std::string_view text, bool upper) {
  std::string out(text);
  for (char& c : out) {
    if (upper && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (!upper && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

/// The count is the least number of pieces of size that hold length bytes,
/// and its text says it with grouped digits.
void CheckCount(std::int64_t length, std::int64_t size) {
  const std::int64_t count = pieces::PieceCount(length, size);
  const size_model::Wide wide = count;
  FUZZ_CHECK(count >= 0);
  FUZZ_CHECK(wide * size >= length);
  FUZZ_CHECK(count == 0 || (wide - 1) * size < length);
  const std::string text = PieceCountText(count);
  std::string digits;
  for (std::size_t i = 2; i < text.size() && text[i] != ' '; ++i) {
    // A comma stands before every third digit from the end, and nowhere else.
    if (text[i] == ',') continue;
    digits += text[i];
  }
  FUZZ_CHECK(text.rfind("= ", 0) == 0);
  FUZZ_CHECK(digits == std::to_string(count));
  const std::string tail = count == 1 ? " piece" : " pieces";
  FUZZ_CHECK(text.size() == 2 + digits.size() + (digits.size() - 1) / 3 + tail.size());
  FUZZ_CHECK(text.compare(text.size() - tail.size(), tail.size(), tail) == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view whole(reinterpret_cast<const char*>(data), size);

  // The model's bytes, or its refusal.
  const std::optional<std::int64_t> pieceSize = pieces::PieceSizeFromText(whole);
  FUZZ_CHECK(pieceSize == size_model::PieceBytes(whole));
  if (pieceSize) {
    FUZZ_CHECK(*pieceSize >= 1 && *pieceSize <= pieces::kLargestPieceSize);
  }

  // Units and digits read the same in any case.
  FUZZ_CHECK(pieces::PieceSizeFromText(WithCase(whole, true)) == pieceSize);
  FUZZ_CHECK(pieces::PieceSizeFromText(WithCase(whole, false)) == pieceSize);

  // A K after a size in KB changes nothing; one after a unit is refused.
  const std::optional<std::int64_t> withK = pieces::PieceSizeFromText(std::string(whole) + "K");
  FUZZ_CHECK(!withK || withK == pieceSize);
  if (pieceSize) {
    // Junk after a size is refused.
    FUZZ_CHECK(pieces::PieceSizeFromText(std::string(whole) + "x") == std::nullopt);
    CheckCount(0, *pieceSize);
    CheckCount(*pieceSize - 1, *pieceSize);
    CheckCount(*pieceSize, *pieceSize);
    CheckCount(std::numeric_limits<std::int64_t>::max(), *pieceSize);
    CheckCount(static_cast<std::int64_t>(size) * 1000003, *pieceSize);
  }
  return 0;
}
