// The names of a recovery set's files, and what may have one.
#include "recovery/set_plan.h"

#include <gtest/gtest.h>

#include "pieces/names.h"

namespace {

// Checks the arithmetic and naming of a set without writing a file: names come from a base and an
// exponent, slice sizes and counts from lengths, and a refusal from the two counts. The names are
// asked of the recovery and the pieces functions alike, which must agree, or a program would look
// for other files than the ones written. The last test feeds InputSliceCount into CheckRecovery,
// so that a length and a piece size lead to the verdict.
TEST(SetPlan, NamesTheFilesAfterThePieceBaseWithoutItsLastUnderscore) {
  const struct {
    const char* base;
    // Padded to three digits at least and never cut: 7 gives 007, while 1000 and 32767 keep all
    // their digits.
    std::uint32_t exponent;
    const char* index;
    const char* volume;
  } cases[] = {
      {"/data/result_", 0, "/data/result.par2", "/data/result.vol000+001.par2"},
      {"result_", 7, "result.par2", "result.vol007+001.par2"},
      {"/a_b/c__", 999, "/a_b/c_.par2", "/a_b/c_.vol999+001.par2"},
      {"/data/plain", 1000, "/data/plain.par2", "/data/plain.vol1000+001.par2"},
      {"x_", 32767, "x.par2", "x.vol32767+001.par2"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(recovery::IndexName(c.base), c.index);
    EXPECT_EQ(recovery::VolumeName(c.base, c.exponent), c.volume);
    // The names the programs look at, refuse and write are these.
    EXPECT_EQ(pieces::RecoveryIndexName(c.base), c.index);
    EXPECT_EQ(pieces::RecoveryVolumeName(c.base, c.exponent), c.volume);
  }
}

TEST(SetPlan, TakesOneSliceOfThePieceSizeRoundedUpToFourPerPieceWithBytes) {
  const struct {
    // Sizes already a multiple of 4 stay, as 1228800 does; 5 goes up to 8 and 1001 to 1004.
    std::int64_t piece_size, slice_size;
  } sizes[] = {{1, 4}, {4, 4}, {5, 8}, {1228800, 1228800}, {1001, 1004}};
  for (const auto& s : sizes)
    EXPECT_EQ(recovery::SliceSizeOf(s.piece_size), s.slice_size) << s.piece_size;
  const struct {
    // The length divided by the piece size, rounded up: 31 in 10 gives 4, but 30 gives 3, because
    // an empty last piece adds no slice.
    std::int64_t length, piece_size, slices;
  } counts[] = {{0, 10, 0}, {1, 10, 1}, {10, 10, 1}, {11, 10, 2}, {30, 10, 3}, {31, 10, 4}};
  for (const auto& c : counts)
    EXPECT_EQ(recovery::InputSliceCount(c.length, c.piece_size), c.slices) << c.length << " in " << c.piece_size;
}

TEST(SetPlan, RefusesMoreSlicesThanTheFormatNumbersAndMoreRecoveryThanInput) {
  using recovery::Refusal;
  const struct {
    std::int64_t slices, recovery;
    Refusal refusal;
  } cases[] = {
      {1, 1, Refusal::kNone},
      {12, 12, Refusal::kNone},
      {12, 13, Refusal::kTooManyRecoverySlices},
      {32768, 1, Refusal::kNone},
      {32768, 32768, Refusal::kNone},
      {32769, 1, Refusal::kTooManySlices},
      {1749, 175, Refusal::kNone},
      {1 << 20, 1, Refusal::kTooManySlices},
      {0, 1, Refusal::kNoSlices},
  };
  // With no input slice the answer is kNoSlices, although one recovery slice is also more than the
  // input has.
  for (const auto& c : cases)
    EXPECT_EQ(recovery::CheckRecovery(c.slices, c.recovery), c.refusal) << c.slices << ", " << c.recovery;
  // 2 GiB in pieces of 64 KiB: one slice too many.
  EXPECT_EQ(recovery::CheckRecovery(recovery::InputSliceCount(std::int64_t{2} << 30, 65536), 1), Refusal::kNone);
  // 2 GiB is 32768 times 64 KiB, which just passes; the one byte more starts slice 32769.
  EXPECT_EQ(recovery::CheckRecovery(recovery::InputSliceCount((std::int64_t{2} << 30) + 1, 65536), 1),
            Refusal::kTooManySlices);
}

}  // namespace
