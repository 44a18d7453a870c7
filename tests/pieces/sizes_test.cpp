// The size of the pieces as both programs read it, and the count of pieces
// it makes of a file.
#include "pieces/sizes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>

#include "support/size_cases.h"

namespace {

// Puts texts and lengths through the parsers and the piece count and compares what comes back with
// the value beside each; a refused text shows as nullopt, not as an error or a zero.
TEST(PieceSize, ReadsEveryUnitAndRefusesEverythingElse) {
  for (const size_cases::SizeCase& c : size_cases::kSizeCases) {
    EXPECT_EQ(pieces::PieceSizeFromText(c.text), c.bytes) << '"' << c.text << '"';
  }
}

TEST(PieceCount, IsTheLengthInPiecesRoundedUp) {
  // The largest length is here because adding size - 1 before dividing would overflow on it. It is
  // odd, so two pieces of kMost / 2 leave one byte over and the count is 3.
  constexpr std::int64_t kMost = std::numeric_limits<std::int64_t>::max();
  const struct {
    std::int64_t length;
    std::int64_t size;
    std::int64_t count;
  } cases[] = {
      {0, 1, 0},
      {0, 1024, 0},
      {1, 1024, 1},
      {1023, 1024, 1},
      {1024, 1024, 1},
      {1025, 1024, 2},
      {2048, 1024, 2},
      {2049, 1024, 3},
      {5000, 1, 5000},
      {kMost, kMost, 1},
      {kMost, 1, kMost},
      {kMost - 1, kMost, 1},
      {kMost, kMost / 2, 3},
      {kMost, 1024, kMost / 1024 + 1},
  };
  for (const auto& c : cases)
    EXPECT_EQ(pieces::PieceCount(c.length, c.size), c.count) << c.length << " bytes in pieces of " << c.size;
}

TEST(RecoveryCount, ReadsAWholeNumberAndNothingElse) {
  // A number too large for 64 bits is held at this value, not refused.
  constexpr std::int64_t kMost = std::numeric_limits<std::int64_t>::max();
  const struct {
    const char* text;
    // 0 is a count in its own right, so a caller must test for nullopt and not for zero.
    std::optional<std::int64_t> count;
  } cases[] = {
      {"0", 0},
      {"1", 1},
      {"12", 12},
      {" 2 ", 2},
      {"\t3\n", 3},
      {"007", 7},
      {"32768", 32768},
      {"99999999999999999999999", kMost},
      {"", std::nullopt},
      {"  ", std::nullopt},
      {"+2", std::nullopt},
      {"-1", std::nullopt},
      {"2.5", std::nullopt},
      {"2 3", std::nullopt},
      {"10%", std::nullopt},
      {"2K", std::nullopt},
      {"x", std::nullopt},
  };
  for (const auto& c : cases)
    EXPECT_EQ(pieces::RecoveryCountFromText(c.text), c.count) << '"' << c.text << '"';
}

}  // namespace
