// Which entries of a folder's listing may be pieces, on file systems that
// fold case and on those that keep it.
#include "pieces/piece_listing.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>

namespace {

constexpr std::int64_t kLargest = std::numeric_limits<std::int64_t>::max();

TEST(PieceListing, TakesTheEntriesThatMayBePiecesOfTheBase) {
  struct Case {
    std::string entry;
    std::string base;
    std::optional<std::int64_t> number;  ///< nullopt: no piece on any file system
    bool exact;
  } cases[] = {
      // The name itself, as built.
      {"result_1", "result_", 1, true},
      {"result_10", "result_", 10, true},
      {"result_16777216", "result_", 16777216, true},
      {"result_99999999999999999999999", "result_", kLargest, true},
      {"7", "", 7, true},
      // No number, or not one as built.
      {"result_", "result_", std::nullopt, false},
      {"result_0", "result_", std::nullopt, false},
      {"result_01", "result_", std::nullopt, false},
      {"result_-1", "result_", std::nullopt, false},
      {"result_+1", "result_", std::nullopt, false},
      {"result_1x", "result_", std::nullopt, false},
      {"result_ 1", "result_", std::nullopt, false},
      {"result.xxh128", "result_", std::nullopt, false},
      {".", "result_", std::nullopt, false},
      {"..", "result_", std::nullopt, false},
      // Other names.
      {"other_1", "result_", std::nullopt, false},
      {"result1", "result_", std::nullopt, false},
      {"xresult_1", "result_", std::nullopt, false},
      {"esult_1", "result_", std::nullopt, false},
      {"result__1", "result_", std::nullopt, false},
      // ASCII letters in the other case: one name where case is folded.
      {"RESULT_3", "result_", 3, false},
      {"Result_3", "result_", 3, false},
      {"result_3", "RESULT_", 3, false},
      {"rEsUlT_12", "ReSuLt_", 12, false},
      // Both ends of both ranges fold.
      {"A_1", "a_", 1, false},
      {"a_1", "A_", 1, false},
      {"Z_1", "z_", 1, false},
      {"z_1", "Z_", 1, false},
      {"AZ_1", "az_", 1, false},
      {"az_1", "AZ_", 1, false},
      // Only letters fold: "[" and "{" are no case of each other, nor "@" and "`".
      {"{_1", "[_", std::nullopt, false},
      {"[_1", "{_", std::nullopt, false},
      {"@_1", "`_", std::nullopt, false},
      {"`_1", "@_", std::nullopt, false},
      // Nor do they fold into the letters beside them.
      {"@_1", "a_", std::nullopt, false},
      {"[_1", "z_", std::nullopt, false},
      {"`_1", "A_", std::nullopt, false},
      {"{_1", "Z_", std::nullopt, false},
      // A base that ends in digits: they begin the entry's digits.
      {"data31", "data3", 1, true},
      {"DATA312", "data3", 12, false},
      {"data4", "data3", std::nullopt, false},
      {"data30", "data3", std::nullopt, false},
      {"data3", "data3", std::nullopt, false},
      {"123", "12", 3, true},
      {"1234", "12", 34, true},
      {"13", "12", std::nullopt, false},
      // Bytes past ASCII may fold or normalize to another length: any part
      // before the number is taken, of the entry or of the base.
      {"R\xC3\x89SULT_4", "r\xC3\xA9sult_", 4, false},
      {"re\xCC\x81sult_4", "r\xC3\xA9sult_", 4, false},
      {"x_4", "r\xC3\xA9sult_", 4, false},
      {"\xC3\xA9_4", "result_", 4, false},
      {"\xFF\xFE_5", "result_", 5, false},
      {"r\xC3\xA9sult_5", "r\xC3\xA9sult_", 5, true},
      {"r\xC3\xA9sult_05", "r\xC3\xA9sult_", std::nullopt, false},
      {"\xC3\xA9", "\xC3\xA9_", std::nullopt, false},
  };
  for (const Case& c : cases) {
    const std::optional<pieces::ListedPiece> piece = pieces::ListedPieceOf(c.entry, c.base);
    ASSERT_EQ(piece.has_value(), c.number.has_value()) << c.entry << " for " << c.base;
    if (!piece) continue;
    EXPECT_EQ(piece->number, *c.number) << c.entry << " for " << c.base;
    EXPECT_EQ(piece->exact, c.exact) << c.entry << " for " << c.base;
  }
}

}  // namespace
