// Fuzzes the rule by which a folder's entries are taken as pieces: no entry
// that a file system folding ASCII case could take for a piece name may be
// passed over, or its collision would go unrefused. The input up to its
// first zero byte is the piece base's last part; what follows that zero,
// up to the next, is a folder entry.
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "fuzz_check.h"
#include "pieces/piece_listing.h"

namespace {

constexpr std::int64_t kLargest = std::numeric_limits<std::int64_t>::max();

std::string Decimal(std::int64_t n) { return std::to_string(n); }

char Fold(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string Folded(std::string text) {
  for (char& c : text)
    c = Fold(c);
  return text;
}

/// text with the case of every ASCII letter turned over.
std::string Flipped(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z')
      c = static_cast<char>(c - 'a' + 'A');
    else if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

/// The number of the piece of base whose name entry is, folding ASCII case
/// as such a file system does: base, then a decimal number without sign or
/// leading zeros (one too large to count is the largest). nullopt when entry
/// is no piece name of base under that folding.
std::optional<std::int64_t> ModelNumber(const std::string& entry, const std::string& base) {
  if (entry.size() <= base.size() || Folded(entry.substr(0, base.size())) != Folded(base)) return std::nullopt;
  const std::string number = entry.substr(base.size());
  if (number.front() == '0') return std::nullopt;
  std::int64_t value = 0;
  for (const char digit : number) {
    if (digit < '0' || digit > '9') return std::nullopt;
    const int d = digit - '0';
    value = value > (kLargest - d) / 10 ? kLargest : value * 10 + d;
  }
  return value;
}

/// entry must be taken as the piece the model names, exact when it is the
/// piece's name byte for byte.
void CheckTaken(const std::string& entry, const std::string& base) {
  const std::optional<std::int64_t> model = ModelNumber(entry, base);
  if (!model) return;
  const std::optional<pieces::ListedPiece> piece = pieces::ListedPieceOf(entry, base);
  FUZZ_CHECK(piece.has_value());
  FUZZ_CHECK(piece->number == *model);
  FUZZ_CHECK(piece->exact == (entry.compare(0, base.size(), base) == 0));
}

constexpr std::int64_t kNumbers[] = {1, 9, 10, 1000000007, kLargest};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string base = TextUpToZero(data, size);
  const std::size_t rest = base.size() < size ? base.size() + 1 : size;
  const std::string entry = TextUpToZero(data + rest, size - rest);

  for (const std::int64_t n : kNumbers) {
    CheckTaken(base + Decimal(n), base);
    CheckTaken(Flipped(base) + Decimal(n), base);
  }
  CheckTaken(entry, base);

  // Whatever is taken as exact is the piece's name itself.
  const std::optional<pieces::ListedPiece> piece = pieces::ListedPieceOf(entry, base);
  if (piece && piece->exact && piece->number < kLargest) FUZZ_CHECK(entry == base + Decimal(piece->number));
  return 0;
}
