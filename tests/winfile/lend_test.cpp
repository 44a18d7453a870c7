// Reads that lend the bytes from the handle's own buffer: the same bytes,
// counts and failures as _lread, in the same number of system calls.
#include <cerrno>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/fault_winfile.h"
#include "support/pulse_counter.h"
#include "support/temp_folder.h"
#include "winfile/posix_file.h"

namespace winfile {
namespace {

/// A file of 10000 bytes and a layer whose read window is one page.
class LendTest : public ::testing::Test {
 protected:
  void SetUp() override { WriteFile(path_, contents_); }

  TempFolder dir_;
  const std::string path_ = dir_.Path("file");
  const std::string contents_ = Pattern(10000);
  // With this window the 10000 bytes take three fills: 4096, 4096 and 1808.
  PosixFileInterface files_{4096};
  ScopedFileInterface use_{&files_};
};

/// One step on a handle: a read of count at offset (-1: where the handle
/// is), lent or plain.
struct Step {
  std::int64_t at;
  std::int64_t count;
  bool lent;
};

struct LendCase {
  const char* name;
  std::vector<Step> steps;
};

// Two handles on the same file go through the same steps, and the plain one serves as the model
// for the bytes, the count and the position of the lending one.
TEST_F(LendTest, LentReadsGiveWhatPlainReadsGive) {
  // The steps aim at the edges of the 4096-byte window. After a plain read of 3000, a block of
  // 2048 runs to 5048 while the first window ends at 4096. From 9000 a read gives 1000 bytes, then
  // 0 twice. A count of 4096 is the largest that fits the window.
  const LendCase cases[] = {
      {"blocks inside windows", {{0, 2048, true}, {-1, 2048, true}, {-1, 2048, true}, {-1, 2048, true}}},
      {"a block across a window's end", {{0, 3000, false}, {-1, 2048, true}, {-1, 2048, true}}},
      {"a plain read after a lent one", {{0, 1000, true}, {-1, 4000, false}, {-1, 100, true}}},
      {"up to the end and past it", {{9000, 2048, true}, {-1, 2048, true}, {-1, 2048, true}}},
      {"at the end at once", {{10000, 2048, true}}},
      {"nothing", {{100, 0, true}, {-1, 10, true}}},
      {"the whole window", {{10, 4096, true}, {-1, 4096, true}}},
  };
  for (const LendCase& c : cases) {
    SCOPED_TRACE(c.name);
    const HFILE lending = OpenRegularFile(path_.c_str(), OF_READ);
    const HFILE plain = OpenRegularFile(path_.c_str(), OF_READ);
    ASSERT_GT(lending, 0);
    ASSERT_GT(plain, 0);
    for (const Step& step : c.steps) {
      if (step.at >= 0) {
        ASSERT_EQ(_llseek(lending, step.at, FILE_BEGIN), step.at);
        ASSERT_EQ(_llseek(plain, step.at, FILE_BEGIN), step.at);
      }
      std::string expected(static_cast<std::size_t>(step.count), '\0');
      const std::int64_t want = _lread(plain, expected.data(), step.count);
      ASSERT_GE(want, 0);
      // A read near the end is short, so the model is cut to what came back before the comparison.
      expected.resize(static_cast<std::size_t>(want));
      std::string block(static_cast<std::size_t>(step.count) + 1, '\0');
      const char* bytes = nullptr;
      const std::int64_t got =
          step.lent ? ReadLent(lending, block.data(), step.count, &bytes) : _lread(lending, block.data(), step.count);
      // ReadLent sets bytes itself, to the handle's buffer or to block; a plain read fills block
      // and leaves the pointer to the test.
      if (!step.lent) bytes = block.data();
      ASSERT_EQ(got, want);
      // Lent bytes lie in the handle's buffer, which a later read may refill, so they are compared
      // before the handle is used again.
      EXPECT_EQ(std::string(bytes, static_cast<std::size_t>(got)), expected);
      if (step.lent && got > 0) {
        EXPECT_NE(bytes, block.data()) << "lent, not copied";
      }
      // A seek of 0 from the current position reports it without moving it.
      EXPECT_EQ(_llseek(lending, 0, FILE_CURRENT), _llseek(plain, 0, FILE_CURRENT)) << "the position";
    }
    EXPECT_EQ(_lclose(lending), 0);
    EXPECT_EQ(_lclose(plain), 0);
  }
}

TEST_F(LendTest, ALendingReadCostsTheCallsOfAPlainOne) {
  for (const bool lent : {false, true}) {
    SCOPED_TRACE(lent);
    const HFILE file = OpenRegularFile(path_.c_str(), OF_READ);
    ASSERT_GT(file, 0);
    // The counter starts after the open, so the calls of the open stay out of the count.
    PulseCounter pulses;
    std::string back;
    char block[2048];
    for (;;) {
      // The pointer is set afresh in each pass, because ReadLent may have moved it into the
      // handle's buffer.
      const char* bytes = block;
      const std::int64_t got = lent ? ReadLent(file, block, 2048, &bytes) : _lread(file, block, 2048);
      ASSERT_GE(got, 0);
      back.append(bytes, static_cast<std::size_t>(got));
      // The first short read ends the loop: four reads of 2048 give 8192 bytes and the fifth gives
      // 1808, so no further read is made to find the end.
      if (got < 2048) break;
    }
    EXPECT_EQ(back, contents_);
    EXPECT_EQ(pulses.Take(), 4) << "three windows of a page, the last short at the end, and the read-once hint";
    EXPECT_EQ(_lclose(file), 0);
  }
}

TEST_F(LendTest, WhatIsNotLentIsRefusedOrReadPlainly) {
  const HFILE reader = OpenRegularFile(path_.c_str(), OF_READ);
  ASSERT_GT(reader, 0);
  const char* bytes = nullptr;
  // One byte more than the window is not lent. The position must stay at 0, so that a caller can
  // turn to a plain read and lose nothing.
  EXPECT_EQ(files_.Lend(reader, 4097, &bytes), kNotLent) << "more than the read window";
  EXPECT_EQ(_llseek(reader, 0, FILE_CURRENT), 0) << "nothing read";
  EXPECT_EQ(_lclose(reader), 0);

  const HFILE writer = OpenRegularFile(path_.c_str(), OF_WRITE);
  ASSERT_GT(writer, 0);
  // Clearing errno first shows that EBADF comes from this call.
  errno = 0;
  EXPECT_EQ(files_.Lend(writer, 10, &bytes), -1) << "open for writing only";
  EXPECT_EQ(errno, EBADF);
  EXPECT_EQ(_lclose(writer), 0);

  // Bytes still held back by a handle that writes reach the file first.
  const HFILE both = OpenRegularFile(path_.c_str(), OF_READWRITE);
  ASSERT_GT(both, 0);
  // The write moves the position to 3, so the lent read of 4 gives bytes 3..7 of the old contents.
  ASSERT_EQ(_lwrite(both, "xyz", 3), 3);
  char block[8];
  ASSERT_EQ(ReadLent(both, block, 4, &bytes), 4);
  EXPECT_EQ(std::string(bytes, 4), contents_.substr(3, 4));
  EXPECT_EQ(_lclose(both), 0);
  EXPECT_EQ(ReadFile(path_), "xyz" + contents_.substr(3));

  // A fake lends nothing: its reads, and the faults it injects, stay.
  FaultWinFile fake(files_);
  ScopedFileInterface useFake(&fake);
  // The first read below takes bytes 0..4 and passes; the second takes 4..8, meets byte 5 and
  // fails. This also shows that the refused Lend of 10 bytes moved nothing.
  fake.FailReadAt(path_, 5);
  const HFILE faulty = OpenRegularFile(path_.c_str(), OF_READ);
  ASSERT_GT(faulty, 0);
  EXPECT_EQ(fake.Lend(faulty, 10, &bytes), kNotLent);
  EXPECT_EQ(ReadLent(faulty, block, 4, &bytes), 4);
  // When nothing is lent, ReadLent copies into the caller's block and points there.
  EXPECT_EQ(bytes, block);
  EXPECT_EQ(ReadLent(faulty, block, 4, &bytes), -1) << "the bad spot";
  EXPECT_EQ(_lclose(faulty), 0);
}

}  // namespace
}  // namespace winfile
