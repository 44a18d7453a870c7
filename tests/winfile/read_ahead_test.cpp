// A handle told where its reads end reads no byte past that end: a file
// copied range by range, each range on a handle of its own, is read once.
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/bytes_read.h"
#include "support/temp_folder.h"
#include "winfile/posix_file.h"

namespace winfile {
namespace {

constexpr std::int64_t kBlock = 2048;

/// A file of 300000 bytes and a layer whose read window is 64 KiB.
class ReadAheadTest : public ::testing::Test {
 protected:
  void SetUp() override { WriteFile(path_, contents_); }

  /// Reads count bytes from offset on a handle of its own, told that its
  /// reads end there, in blocks as the range copy reads them (lent or
  /// plain). Returns the bytes given.
  std::string ReadRange(std::int64_t offset, std::int64_t count, bool lent) {
    const HFILE file = OpenRegularFile(path_.c_str(), OF_READ);
    EXPECT_GT(file, 0);
    EXPECT_EQ(_llseek(file, offset, FILE_BEGIN), offset);
    LimitReadAhead(file, offset + count);
    std::string got;
    char block[kBlock];
    for (std::int64_t left = count; left > 0;) {
      const std::int64_t asked = std::min(left, kBlock);
      const char* bytes = block;
      const std::int64_t n = lent ? ReadLent(file, block, asked, &bytes) : _lread(file, block, asked);
      EXPECT_GE(n, 0);
      if (n <= 0) break;
      got.append(bytes, static_cast<std::size_t>(n));
      left -= n;
    }
    EXPECT_EQ(_lclose(file), 0);
    return got;
  }

  TempFolder dir_;
  const std::string path_ = dir_.Path("file");
  const std::string contents_ = Pattern(300000);
  PosixFileInterface files_{65536};
  ScopedFileInterface use_{&files_};
};

TEST_F(ReadAheadTest, EachByteOfAFileCopiedRangeByRangeIsReadOnce) {
  const struct {
    const char* name;
    std::int64_t range;  ///< bytes of each range; the last holds the rest
  } cases[] = {
      {"1 KiB ranges, smaller than a page", 1024},
      {"ranges of a block and a bit", kBlock + 5},
      {"ranges of several windows that end inside one", 100000},
      {"ranges of whole windows", 65536},
      {"one range past the end of the file", 400000},
  };
  const std::int64_t size = static_cast<std::int64_t>(contents_.size());
  BytesRead counted;
  ASSERT_GE(counted.Take(), 0) << "the system tells no count of bytes read";
  for (const auto& c : cases) {
    for (const bool lent : {false, true}) {
      SCOPED_TRACE(::testing::Message() << c.name << (lent ? ", lent" : ", plain"));
      std::string back;
      counted.Take();
      for (std::int64_t offset = 0; offset < size; offset += c.range)
        back += ReadRange(offset, c.range, lent);
      EXPECT_EQ(counted.Take(), size) << "bytes read from the file";
      EXPECT_EQ(back, contents_);
    }
  }
}

TEST_F(ReadAheadTest, AReadPastTheEndItWasToldStillGetsItsBytes) {
  const HFILE file = OpenRegularFile(path_.c_str(), OF_READ);
  ASSERT_GT(file, 0);
  ASSERT_EQ(_llseek(file, 1000, FILE_BEGIN), 1000);
  LimitReadAhead(file, 1100);
  std::string block(kBlock, '\0');
  BytesRead counted;
  ASSERT_EQ(_lread(file, block.data(), kBlock), kBlock) << "more than the end told";
  EXPECT_EQ(block, contents_.substr(1000, kBlock));
  EXPECT_EQ(counted.Take(), kBlock) << "the read asked for more: it reads that, and no page more";
  // Past the end told, the window reads ahead as before.
  ASSERT_EQ(_lread(file, block.data(), 100), 100);
  EXPECT_EQ(block.substr(0, 100), contents_.substr(1000 + kBlock, 100));
  EXPECT_GT(counted.Take(), 100);
  EXPECT_EQ(_lclose(file), 0);

  // A handle told nothing reads a whole page ahead.
  const HFILE untold = OpenRegularFile(path_.c_str(), OF_READ);
  ASSERT_GT(untold, 0);
  ASSERT_EQ(_lread(untold, block.data(), 1024), 1024);
  EXPECT_EQ(block.substr(0, 1024), contents_.substr(0, 1024));
  EXPECT_EQ(counted.Take(), std::min<std::int64_t>(::sysconf(_SC_PAGESIZE), 300000));
  EXPECT_EQ(_lclose(untold), 0);
}

}  // namespace
}  // namespace winfile
