// kestro's copy over the watching runtime: the size of every read and write,
// and what stays open while it waits for the user.
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "fake_runtime.h"
#include "support/bytes_read.h"
#include "test_support.h"

namespace kestro_test {
namespace {

/// The descriptors this process has open now.
int OpenDescriptors() {
  int count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
    ++count;
  return count - 1;  // the iterator's own
}

// An old PART_4 makes the run stop and ask once pieces 1 to 3 are done; before_key counts the
// descriptors at that moment.
TEST(KestroCopy, NothingOfTheRunIsOpenWhileTheQuestionWaits) {
  TempFolder dir;
  const std::string source = Pattern(5000, 3);
  WriteFile(dir.Path("source"), source);
  WriteFile(dir.Path("PART_4"), "old");
  FakeRuntime fake(dir.Path("source"));
  fake.keys = {0x1579};  // y
  // No count can be -1, so the comparison below also fails if the question never comes.
  int atQuestion = -1;
  fake.before_key = [&] { atQuestion = OpenDescriptors(); };
  InstalledFake installed(&fake);
  StdoutCapture capture(dir.Path("out"));
  // Counted after the fake and the capture are set up, so whatever they hold open is in both
  // counts.
  const int before = OpenDescriptors();
  EXPECT_EQ(RunMain({dir.Path("source"), dir.Path("PART"), "1"}), 0);
  capture.Finish();
  EXPECT_EQ(atQuestion, before) << "pieces 1 to 3 were made, and the question about piece 4 waits";
  EXPECT_EQ(ReadFile(dir.Path("PART_4")), source.substr(3072, 1024));
}

TEST(KestroCopy, MovesAtMost24576BytesPerCall) {
  TempFolder dir;
  // At 102400 bytes a piece this gives two full pieces and one of 51200; a full piece takes four
  // moves of 24576 and one of 4096.
  const std::string source = Pattern(256000, 13);
  WriteFile(dir.Path("source"), source);
  FakeRuntime fake(dir.Path("source"));
  InstalledFake installed(&fake);

  EXPECT_EQ(RunMain({dir.Path("source"), dir.Path("PART"), "100"}), 0);

  EXPECT_EQ(fake.block_size, 24576u);
  EXPECT_EQ(fake.largest_read, 24576);
  EXPECT_EQ(fake.largest_write, 24576);
  EXPECT_EQ(fake.open_handles, 0);
  EXPECT_EQ(fake.live_blocks, 0);
  EXPECT_EQ(ReadFile(dir.Path("PART_3")), source.substr(204800));
}

TEST(KestroCopy, ReadsEachByteOfTheSourceOnce) {
  TempFolder dir;
  // No size below divides this evenly: 1 KB pieces come to 3072 full ones and a last one of 1000
  // bytes.
  const std::string source = Pattern(3 * 1024 * 1024 + 1000, 17);
  WriteFile(dir.Path("source"), source);
  BytesRead counted;
  ASSERT_GE(counted.Take(), 0) << "the system tells no count of bytes read";
  for (const char* size : {"1", "7", "24", "100", "1200"}) {
    SCOPED_TRACE(::testing::Message() << size << " KB pieces");
    StdoutCapture capture(dir.Path("out"));
    // Drops what was read before the run, such as the piece the previous round read back.
    counted.Take();
    // A base name for each size keeps a round from meeting earlier pieces and asking about them.
    EXPECT_EQ(RunMain({dir.Path("source"), dir.Path(std::string("p") + size), size}), 0);
    // Must come before ReadFile below, whose reads would be counted too.
    EXPECT_EQ(counted.Take(), static_cast<std::int64_t>(source.size())) << "bytes read by the run";
    EXPECT_EQ(capture.Finish(), "");
    EXPECT_EQ(ReadFile(dir.Path(std::string("p") + size + "_1")).size(), std::stoul(size) * 1024);
  }
}

}  // namespace
}  // namespace kestro_test
