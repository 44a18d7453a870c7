// Fuzzes the piece-naming rules that both programs share. The input up to
// its first zero byte is a name or a chosen path; up to 8 bytes after that
// zero give one more piece number, little-endian.
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>

#include "fuzz_check.h"
#include "pieces/names.h"

namespace {

/// n in decimal, with no sign and no leading zeros.
std::string Decimal(std::uint64_t n) {
  std::string digits;
  do {
    digits.insert(digits.begin(), static_cast<char>('0' + n % 10));
    n /= 10;
  } while (n != 0);
  return digits;
}

/// The piece base by the rule in words: the name up to and including its
/// last "_" that has at least one character after it, else the whole name.
std::string ModelPieceBase(const std::string& name) {
  if (name.size() < 2) return name;
  const std::size_t at = name.rfind('_', name.size() - 2);
  return at == std::string::npos ? name : name.substr(0, at + 1);
}

/// The proposal after Browse: the path up to and including its last "/",
/// then "result".
std::string ModelTargetName(const std::string& path) {
  const std::size_t at = path.rfind('/');
  return (at == std::string::npos ? std::string() : path.substr(0, at + 1)) + "result";
}

/// Checks piece n of the piece base base, for any n: the base comes first,
/// unchanged. For a real piece number (1 up) also the number text and the
/// way back to it, the way back to the base (or, for a base that does not
/// end with "_", the cut by the rule), and the proposal of the unite dialog
/// when this piece is chosen.
void CheckPiece(const std::string& base, std::int64_t n) {
  const std::string name = pieces::BuildPieceName(base, n);
  FUZZ_CHECK(name.compare(0, base.size(), base) == 0);
  if (n < 1) return;
  FUZZ_CHECK(name == base + Decimal(static_cast<std::uint64_t>(n)));
  FUZZ_CHECK(pieces::PieceNumberOf(name, base) == n);
  if (!base.empty() && base.back() == '_') {
    FUZZ_CHECK(pieces::PieceBaseFromName(name) == base);
  } else {
    FUZZ_CHECK(pieces::PieceBaseFromName(name) == ModelPieceBase(name));
  }
  FUZZ_CHECK(pieces::DefaultTargetName(name) == ModelTargetName(base));
}

/// Piece numbers tried on every input: the first, the first of two digits,
/// and the largest; the input may add one more.
constexpr std::int64_t kNumbers[] = {1, 10, std::numeric_limits<std::int64_t>::max()};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text = TextUpToZero(data, size);

  FUZZ_CHECK(pieces::PieceBaseFromName(text) == ModelPieceBase(text));
  const std::string proposal = pieces::DefaultTargetName(text);
  FUZZ_CHECK(proposal == ModelTargetName(text));

  // The text as the divide dialog's piece base field, and the proposal of
  // Browse as that field: the field followed by "_" is the piece base.
  const std::string typedBase = text + "_";
  const std::string proposedBase = proposal + "_";
  for (const std::int64_t n : kNumbers) {
    CheckPiece(typedBase, n);
    CheckPiece(proposedBase, n);
    // Uniting from any piece of a division proposes the divide proposal.
    FUZZ_CHECK(pieces::DefaultTargetName(pieces::BuildPieceName(proposedBase, n)) == proposal);
  }

  if (text.size() < size) {
    std::uint64_t raw = 0;
    const std::size_t tail = size - text.size() - 1;
    for (std::size_t i = 0; i < tail && i < 8; ++i)
      raw |= static_cast<std::uint64_t>(data[text.size() + 1 + i]) << (8 * i);
    const auto n = static_cast<std::int64_t>(raw);
    CheckPiece(typedBase, n);
    CheckPiece(proposedBase, n);
    CheckPiece(text, n);
  }
  return 0;
}
