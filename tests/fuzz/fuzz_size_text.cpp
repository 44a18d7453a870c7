// Fuzzes the divide dialog's reading of its size field and the count beside
// it: the whole input is the field's text, zero bytes and all.
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "dialogs/size_text.h"
#include "fuzz_check.h"
#include "size_model.h"

namespace {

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
  const std::int64_t count = PieceCount(length, size);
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
  const std::optional<std::int64_t> pieceSize = PieceSizeFromText(whole);
  FUZZ_CHECK(pieceSize == size_model::PieceBytes(whole));
  if (pieceSize) {
    FUZZ_CHECK(*pieceSize >= 1 && *pieceSize <= kLargestPieceSize);
  }

  // Units and digits read the same in any case.
  FUZZ_CHECK(PieceSizeFromText(WithCase(whole, true)) == pieceSize);
  FUZZ_CHECK(PieceSizeFromText(WithCase(whole, false)) == pieceSize);

  // A K after a size in KB changes nothing; one after a unit is refused.
  const std::optional<std::int64_t> withK = PieceSizeFromText(std::string(whole) + "K");
  FUZZ_CHECK(!withK || withK == pieceSize);
  if (pieceSize) {
    // Junk after a size is refused.
    FUZZ_CHECK(PieceSizeFromText(std::string(whole) + "x") == std::nullopt);
    CheckCount(0, *pieceSize);
    CheckCount(*pieceSize - 1, *pieceSize);
    CheckCount(*pieceSize, *pieceSize);
    CheckCount(std::numeric_limits<std::int64_t>::max(), *pieceSize);
    CheckCount(static_cast<std::int64_t>(size) * 1000003, *pieceSize);
  }
  return 0;
}
