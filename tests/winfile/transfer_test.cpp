// Reading, writing and seeking through the buffers of the real layer.
#include <unistd.h>

#include <algorithm>
#include <utility>

#include <gtest/gtest.h>

#include "support/fault_winfile.h"
#include "support/lcreat.h"
#include "support/pulse_counter.h"
#include "support/temp_folder.h"
#include "winfile/posix_file.h"

namespace winfile {
namespace {

// 64 bits wide before the shift, so that products such as 5 * kGiB do not overflow an int.
constexpr std::int64_t kGiB = std::int64_t{1} << 30;

/// Writes bytes through the layer in blocks of block; returns false on a short write.
bool WriteInBlocks(HFILE file, const std::string& bytes, std::size_t block) {
  // Empty bytes need no write and give true. The last block is cut to what remains, so 2049 bytes
  // in blocks of 2048 go as 2048 and 1.
  for (std::size_t done = 0; done < bytes.size(); done += block) {
    const auto count = static_cast<std::int64_t>(std::min(block, bytes.size() - done));
    if (_lwrite(file, bytes.data() + done, count) != count) return false;
  }
  return true;
}

TEST(TransferTest, BlocksMatchTheFileAcrossBufferBoundaries) {
  TempFolder dir;
  // The sizes lie on and just beside the 2048 block and the 12288 buffer. A block of 70000 exceeds
  // even the largest buffer, so a single call has to deal with more than a buffer can hold.
  const std::size_t buffers[] = {4096, 12288, 65536};
  const std::size_t sizes[] = {0, 1, 2047, 2048, 2049, 12288, 3 * 12288 + 1000, 200000};
  const std::size_t blocks[] = {2048, 3000, 70000};
  for (const std::size_t buffer : buffers) {
    PosixFileInterface files(buffer);
    ScopedFileInterface use(&files);
    for (const std::size_t size : sizes) {
      for (const std::size_t block : blocks) {
        SCOPED_TRACE(::testing::Message() << "buffer " << buffer << ", file " << size << ", block " << block);
        const std::string path = dir.Path("file");
        // The path is used again in each round. The seed changes from one round to the next, so
        // bytes left from the round before do not pass for the new ones.
        const std::string bytes = Pattern(size, static_cast<unsigned>(size + block));

        const HFILE out = _lcreat(path.c_str(), 0);
        ASSERT_GT(out, 0);
        EXPECT_TRUE(WriteInBlocks(out, bytes, block));
        ASSERT_EQ(_lclose(out), 0);
        ASSERT_EQ(ReadFile(path), bytes);

        const HFILE in = _lopen(path.c_str(), OF_READ);
        ASSERT_GT(in, 0);
        // The last read starts at size and still asks for a whole block, so there must be a block
        // of room behind the file's bytes.
        std::string back(size + block, '\0');
        std::size_t done = 0;
        for (;;) {
          const std::int64_t got = _lread(in, back.data() + done, static_cast<std::int64_t>(block));
          // A read may fall short only at the end of the file: 3000 bytes asked of a 12288-byte
          // file give 3000 four times, then 288, then 0. The check also keeps done from passing
          // size.
          ASSERT_EQ(got, static_cast<std::int64_t>(std::min(block, size - done))) << "short of the end at " << done;
          if (got == 0) break;
          done += static_cast<std::size_t>(got);
        }
        back.resize(done);
        EXPECT_EQ(back, bytes);
        EXPECT_EQ(_lclose(in), 0);
      }
    }
  }
}

/// A file of 100000 bytes read through buffers of 16 KiB.
class SeekTest : public ::testing::Test {
 protected:
  void SetUp() override { WriteFile(path_, contents_); }

  std::string Expected(std::size_t from, std::size_t count) const {
    return std::string(contents_.begin() + static_cast<std::ptrdiff_t>(from),
                       contents_.begin() + static_cast<std::ptrdiff_t>(from + count));
  }
  /// Reads count bytes; a shorter result is kept as it came.
  std::string Read(HFILE file, std::size_t count) {
    // An error comes back as an empty string, just like the end of the file; tests that must tell
    // them apart check the position as well.
    std::string bytes(count, '\0');
    const std::int64_t got = _lread(file, bytes.data(), static_cast<std::int64_t>(count));
    bytes.resize(got < 0 ? 0 : static_cast<std::size_t>(got));
    return bytes;
  }

  // path_ needs the folder, and use_ points to files_, so both depend on this order of
  // declaration.
  TempFolder dir_;
  const std::string path_ = dir_.Path("file");
  const std::string contents_ = Pattern(100000);
  PosixFileInterface files_{16384};
  ScopedFileInterface use_{&files_};
};

TEST_F(SeekTest, SeekInsideTheReadWindowKeepsIt) {
  const HFILE file = _lopen(path_.c_str(), OF_READ);
  ASSERT_GT(file, 0);
  EXPECT_EQ(Read(file, 2048), Expected(0, 2048));
  // Created after the first read, so the call that filled the window is not counted and the seeks
  // start from 0.
  PulseCounter pulses;
  EXPECT_EQ(_llseek(file, 100, FILE_BEGIN), 100);
  EXPECT_EQ(Read(file, 100), Expected(100, 100));
  EXPECT_EQ(_llseek(file, -50, FILE_CURRENT), 150);
  // Runs to byte 2198, 150 past what was read before, so it also depends on the bytes the first
  // fill read ahead.
  EXPECT_EQ(Read(file, 2048), Expected(150, 2048));
  EXPECT_EQ(_llseek(file, 0, FILE_CURRENT), 2198);
  EXPECT_EQ(pulses.Take(), 0) << "a seek inside the window went to the system";
  EXPECT_EQ(_lclose(file), 0);
}

TEST_F(SeekTest, SeeksOutsideTheWindowReadTheRightBytes) {
  const HFILE file = _lopen(path_.c_str(), OF_READ);
  ASSERT_GT(file, 0);
  // The steps build on each other: the seek by -60000 starts from 100000, where the read at the
  // end gave nothing, and so lands on 40000. 16383 is the last byte of the first 16 KiB, so that
  // read crosses a multiple of the buffer size. Seeking to 200000, past the end, is allowed and
  // gives no bytes.
  const struct {
    std::int64_t offset;
    int origin;
    std::int64_t position;
    std::size_t count;  // bytes the read of 2048 must give
  } steps[] = {
      {50000, FILE_BEGIN, 50000, 2048},    {0, FILE_BEGIN, 0, 2048},
      {-100, FILE_END, 99900, 100},        {0, FILE_END, 100000, 0},
      {-60000, FILE_CURRENT, 40000, 2048}, {16383, FILE_BEGIN, 16383, 2048},
      {200000, FILE_BEGIN, 200000, 0},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.position);
    ASSERT_EQ(_llseek(file, step.offset, step.origin), step.position);
    const std::string got = Read(file, 2048);
    // Kept apart because Expected must not be asked for a position past the end, such as 200000.
    if (step.count == 0) {
      EXPECT_TRUE(got.empty());
    } else {
      EXPECT_EQ(got, Expected(static_cast<std::size_t>(step.position), step.count));
    }
  }
  EXPECT_EQ(_lclose(file), 0);
}

TEST_F(SeekTest, BadSeeksFailAndKeepThePosition) {
  const HFILE file = _lopen(path_.c_str(), OF_READ);
  ASSERT_GT(file, 0);
  ASSERT_EQ(_llseek(file, 3000, FILE_BEGIN), 3000);
  // Each of these is refused for a different reason: the first three all come to -1, from the
  // start, from 3000 and from the end at 100000; the fourth would overflow when 3000 is added; the
  // last has an unknown origin.
  EXPECT_EQ(_llseek(file, -1, FILE_BEGIN), HFILE_ERROR);
  EXPECT_EQ(_llseek(file, -3001, FILE_CURRENT), HFILE_ERROR);
  EXPECT_EQ(_llseek(file, -100001, FILE_END), HFILE_ERROR);
  EXPECT_EQ(_llseek(file, INT64_MAX, FILE_CURRENT), HFILE_ERROR);
  EXPECT_EQ(_llseek(file, 0, 3), HFILE_ERROR);
  EXPECT_EQ(_llseek(file, 0, FILE_CURRENT), 3000);
  EXPECT_EQ(Read(file, 10), Expected(3000, 10));
  EXPECT_EQ(_lclose(file), 0);
}

TEST_F(SeekTest, ASeekOutOfTheWindowForgetsItsBytes) {
  // Bytes read before such a seek may have changed since: seeking back
  // reads them again.
  const HFILE file = _lopen(path_.c_str(), OF_READ);
  ASSERT_GT(file, 0);
  EXPECT_EQ(Read(file, 2048), Expected(0, 2048));
  // Far outside the window, which with this buffer spans at most 16384 bytes, so the bytes held
  // from the start have to be dropped.
  ASSERT_EQ(_llseek(file, 90000, FILE_BEGIN), 90000);
  const std::string patch = Pattern(10, 11);
  const HFILE writer = _lopen(path_.c_str(), OF_WRITE);
  ASSERT_GT(writer, 0);
  ASSERT_EQ(_lwrite(writer, patch.data(), 10), 10);
  // Closing puts the patch into the file. Until then it may wait in the writer's buffer, where the
  // reader cannot see it.
  ASSERT_EQ(_lclose(writer), 0);
  ASSERT_EQ(_llseek(file, 0, FILE_BEGIN), 0);
  EXPECT_EQ(Read(file, 2048), patch + Expected(10, 2038));
  EXPECT_EQ(_lclose(file), 0);
}

TEST_F(SeekTest, SeeksBetweenWritesPlaceTheBytes) {
  const HFILE file = _lopen(path_.c_str(), OF_WRITE);
  ASSERT_GT(file, 0);
  const std::string a = Pattern(5000, 2), b = Pattern(2048, 3), c = Pattern(10, 4);
  ASSERT_EQ(_lwrite(file, a.data(), 5000), 5000);
  // The position counts the 5000 bytes just written, whether or not they have reached the file.
  EXPECT_EQ(_llseek(file, 0, FILE_CURRENT), 5000);
  // Back among those bytes: b replaces 1000 to 3047, so it has to land after a, or a would cover
  // it.
  ASSERT_EQ(_llseek(file, 1000, FILE_BEGIN), 1000);
  ASSERT_EQ(_lwrite(file, b.data(), 2048), 2048);
  // 10 past the end of 100000. The gap is never written and has to read as zeros, which the resize
  // below adds to the expected bytes.
  ASSERT_EQ(_llseek(file, 10, FILE_END), 100010);
  ASSERT_EQ(_lwrite(file, c.data(), 10), 10);
  EXPECT_EQ(_lclose(file), 0);

  std::string expected = contents_;
  std::copy(a.begin(), a.end(), expected.begin());
  std::copy(b.begin(), b.end(), expected.begin() + 1000);
  expected.resize(100010, 0);
  expected.insert(expected.end(), c.begin(), c.end());
  EXPECT_EQ(ReadFile(path_), expected);
}

TEST_F(SeekTest, FileEndCountsPendingWrites) {
  const HFILE file = _lcreat(dir_.Path("new").c_str(), 0);
  ASSERT_GT(file, 0);
  const std::string bytes = Pattern(5000, 5);
  ASSERT_EQ(_lwrite(file, bytes.data(), 5000), 5000);
  // The new file may still be empty on disk, so the end has to be the larger of its size and the
  // end of the pending bytes.
  EXPECT_EQ(_llseek(file, 0, FILE_END), 5000);
  EXPECT_EQ(_llseek(file, -904, FILE_END), 4096);
  // From 4096 the 2048 bytes overlap the first write by 904 and end at 6144, so the end moves by
  // 1144 and not by 2048.
  ASSERT_EQ(_lwrite(file, bytes.data(), 2048), 2048);
  EXPECT_EQ(_llseek(file, 0, FILE_END), 6144);
  EXPECT_EQ(_lclose(file), 0);
  EXPECT_EQ(FileSize(dir_.Path("new")), 6144);
}

TEST_F(SeekTest, ReadAndWriteOnOneHandle) {
  const HFILE file = _lopen(path_.c_str(), OF_READWRITE);
  ASSERT_GT(file, 0);
  const std::string patch = Pattern(50, 6);
  EXPECT_EQ(Read(file, 100), Expected(0, 100));
  // The window reaches beyond byte 100, but the write must go where the reader stopped and not
  // where the read-ahead did. The next read then has to go on at 150.
  ASSERT_EQ(_lwrite(file, patch.data(), 50), 50);
  EXPECT_EQ(Read(file, 50), Expected(150, 50));
  ASSERT_EQ(_llseek(file, 0, FILE_BEGIN), 0);
  // Reads across the patch: old bytes up to 100, the 50 patched ones, then old bytes again. A
  // window kept from the first read would show the old bytes in the middle.
  std::string expected = Expected(0, 300);
  std::copy(patch.begin(), patch.end(), expected.begin() + 100);
  EXPECT_EQ(Read(file, 300), expected);
  EXPECT_EQ(_lclose(file), 0);
  EXPECT_EQ(FileSize(path_), 100000);
}

TEST_F(SeekTest, ARegularFileIsReadAndWrittenWhereItsSeeksWentWithNoCallOfTheirOwn) {
  const HFILE file = _lopen(path_.c_str(), OF_READWRITE);
  ASSERT_GT(file, 0);
  PulseCounter pulses;
  // No call for the seek and one for the read after it leave no room for a separate seek, so the
  // read itself has to carry the offset.
  ASSERT_EQ(_llseek(file, 70000, FILE_BEGIN), 70000);
  EXPECT_EQ(pulses.Take(), 0);
  EXPECT_EQ(Read(file, 100), Expected(70000, 100));
  EXPECT_EQ(pulses.Take(), 1) << "one read, no seek";
  ASSERT_EQ(_llseek(file, 30000, FILE_BEGIN), 30000);
  const std::string patch = Pattern(100, 7);
  ASSERT_EQ(_lwrite(file, patch.data(), 100), 100);
  // The write at 30000 is still pending here. Moving to 99990 has to put it into the file first,
  // and that is the one pulse counted since the read.
  ASSERT_EQ(_llseek(file, 99990, FILE_BEGIN), 99990);
  EXPECT_EQ(pulses.Take(), 1) << "the seek out of the written bytes writes them, and seeks no more";
  // Only 10 bytes remain, so the position is 100000 afterwards; the next write starts there and
  // makes the file 100100 bytes long.
  EXPECT_EQ(Read(file, 100), Expected(99990, 10));
  ASSERT_EQ(_lwrite(file, patch.data(), 100), 100) << "written where the read ended";
  EXPECT_EQ(_lclose(file), 0);

  std::string expected = contents_;
  std::copy(patch.begin(), patch.end(), expected.begin() + 30000);
  expected += patch;
  EXPECT_EQ(ReadFile(path_), expected);
}

TEST(ReadEndTest, AReadThatMeetsTheEndGoesNoFurther) {
  TempFolder dir;
  PosixFileInterface files(65536);
  ScopedFileInterface use(&files);
  const std::string contents = Pattern(1000, 9);
  WriteFile(dir.Path("piece"), contents);
  PulseCounter pulses;
  const HFILE file = _lopen(dir.Path("piece").c_str(), OF_READ);
  ASSERT_GT(file, 0);
  EXPECT_EQ(pulses.Take(), 2) << "open and fstat, no hint for a handle that may read once";
  std::string block(2048, '\0');
  ASSERT_EQ(_lread(file, block.data(), 2048), 1000);
  EXPECT_EQ(block.substr(0, 1000), contents);
  // One read gives the bytes and, short at the length the file had when
  // opened, the end: another would be waste.
  EXPECT_EQ(pulses.Take(), 1) << "the read asked again after the end";
  // The end is met without any change to the file, so the result is 0 and not an error.
  EXPECT_EQ(_lread(file, block.data(), 2048), 0);
  EXPECT_EQ(_lclose(file), 0);

  // A file grown since its open is read to its new end.
  const HFILE grown = _lopen(dir.Path("piece").c_str(), OF_READ);
  ASSERT_GT(grown, 0);
  const std::string more = Pattern(500, 10);
  // Added after the open, so the length noted then is too small. 1500 bytes below show that a read
  // which brings more than that length is not cut back to it.
  WriteAt(dir.Path("piece"), 1000, more);
  ASSERT_EQ(_lread(grown, block.data(), 2048), 1500);
  EXPECT_EQ(block.substr(0, 1500), contents + more);
  EXPECT_EQ(_lclose(grown), 0);
}

TEST(LargeFileTest, OffsetsPastFourGiBOnASparseFile) {
  TempFolder dir;
  PosixFileInterface files(65536);
  ScopedFileInterface use(&files);
  const std::string path = dir.Path("sparse");
  // Past 4 GiB, so an offset kept in 32 bits would wrap to 1 GiB + 123 and the block would land in
  // the wrong place.
  const std::int64_t far = 5 * kGiB + 123;
  const std::string block = Pattern(2048, 8);

  const HFILE out = _lcreat(path.c_str(), 0);
  ASSERT_GT(out, 0);
  // The file is still empty. The write after this seek leaves a hole in front of the block, so
  // little disk space is needed where sparse files are supported.
  ASSERT_EQ(_llseek(out, far, FILE_BEGIN), far);
  ASSERT_EQ(_lwrite(out, block.data(), 2048), 2048);
  EXPECT_EQ(_llseek(out, 0, FILE_END), far + 2048);
  ASSERT_EQ(_lclose(out), 0);
  EXPECT_EQ(FileSize(path), far + 2048);

  const HFILE in = _lopen(path.c_str(), OF_READ);
  ASSERT_GT(in, 0);
  EXPECT_EQ(_llseek(in, 0, FILE_END), far + 2048);
  ASSERT_EQ(_llseek(in, far, FILE_BEGIN), far);
  std::string back(4096, '\0');
  // Asks for twice what is left, so the read has to stop at the end of the file.
  EXPECT_EQ(_lread(in, back.data(), 4096), 2048);
  back.resize(2048);
  EXPECT_EQ(back, block);
  // Past the largest signed 32-bit number, and inside the hole.
  ASSERT_EQ(_llseek(in, 2 * kGiB + 7, FILE_BEGIN), 2 * kGiB + 7);
  // Filled with 0xff beforehand, so zeros can only have come from the read.
  std::string hole(16, '\xff');
  EXPECT_EQ(_lread(in, hole.data(), 16), 16);
  EXPECT_EQ(hole, std::string(16, '\0'));
  EXPECT_EQ(_llseek(in, 0, FILE_CURRENT), 2 * kGiB + 23);
  EXPECT_EQ(_lclose(in), 0);
}

/// A 1 MiB file and a layer with 64 KiB buffers.
class BufferingTest : public ::testing::Test {
 protected:
  void SetUp() override { WriteFile(path_, contents_); }

  TempFolder dir_;
  const std::string path_ = dir_.Path("file");
  const std::string contents_ = Pattern(1 << 20);
  PosixFileInterface files_{65536};
  ScopedFileInterface use_{&files_};
};

TEST_F(BufferingTest, BlockReadsAreMemoryCopies) {
  PulseCounter pulses;
  const HFILE file = _lopen(path_.c_str(), OF_READ);
  ASSERT_GT(file, 0);
  EXPECT_GE(pulses.Take(), 1) << "no pulse before the open";
  std::string back(contents_.size(), '\0');
  // The window grows from one page to the whole buffer over the first
  // 128 KiB (windows of 4, 4, 8, 16, 32 and 64 KiB, with the read-once hint
  // before the second); then one call a buffer.
  constexpr std::size_t kGrown = 128 * 1024;
  for (std::size_t done = 0; done < back.size(); done += 2048) {
    // Reached after 64 reads, before the first read past the growth. Up to here six fills and one
    // hint make the 7 calls allowed; Take starts the count again for the steady part.
    if (done == kGrown) {
      EXPECT_LE(pulses.Take(), 7) << "the window grew too slowly";
    }
    ASSERT_EQ(_lread(file, back.data() + done, 2048), 2048);
  }
  // 917504 bytes remain, which is 14 buffers of 64 KiB and so at most 14 calls.
  EXPECT_LE(pulses.Take(), ((1 << 20) - kGrown) / 65536);
  EXPECT_EQ(back, contents_);
  EXPECT_EQ(_lclose(file), 0);
  // Nothing is pending after reads, so the close takes a single call.
  EXPECT_EQ(pulses.Take(), 1);
}

TEST_F(BufferingTest, TheReadWindowGrowsWithWhatTheHandleRead) {
  const std::int64_t page = ::sysconf(_SC_PAGESIZE);
  const struct {
    const char* name;
    std::int64_t offset;  ///< where the run of reads starts
    std::int64_t first;   ///< bytes of its first read, then 2048 a read
  } cases[] = {
      {"from the start", 0, 2048},
      {"a 1 KiB piece inside the file", 5000, 1024},
      {"a small first read", 70000, 10},
      {"a first read of more than a page", 300000, 9000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const HFILE file = _lopen(path_.c_str(), OF_READ);
    ASSERT_GT(file, 0);
    // Read a run elsewhere first: a seek out of the window starts anew.
    std::string block(9000, '\0');
    ASSERT_EQ(_llseek(file, 600000, FILE_BEGIN), 600000);
    // 50 reads cover 102400 bytes, enough to widen the window. The run below has to start small
    // all the same, since the seek to c.offset leaves that window.
    for (int i = 0; i < 50; ++i)
      ASSERT_EQ(_lread(file, block.data(), 2048), 2048);
    ASSERT_EQ(_llseek(file, c.offset, FILE_BEGIN), c.offset);

    // Where each read that went to the system began. A fill there reached
    // at most to the read before the next such read ends, so the gap
    // between two of them is the window plus at most one read.
    std::vector<std::int64_t> fills;
    std::int64_t position = c.offset;
    std::int64_t count = c.first;
    // Created after the seek, so pulses of the run before cannot be taken for a fill.
    PulseCounter pulses;
    while (position < c.offset + 400000) {
      ASSERT_EQ(_lread(file, block.data(), count), count);
      ASSERT_EQ(block.compare(0, static_cast<std::size_t>(count), contents_, static_cast<std::size_t>(position),
                              static_cast<std::size_t>(count)),
                0)
          << "at " << position;
      // Take restarts the count after each read, so a pulse belongs to the read just made. Reads
      // served from the window add no entry.
      if (pulses.Take() > 0) fills.push_back(position);
      position += count;
      count = 2048;
    }
    ASSERT_GE(fills.size(), 2u);
    EXPECT_EQ(fills.front(), c.offset);
    // Rounds up to whole pages, with one page as the least. With pages of 4096, 10 bytes give 4096
    // and 9000 give 12288.
    const auto whole_pages = [page](std::int64_t bytes) { return std::max(page, (bytes + page - 1) / page * page); };
    std::int64_t widest = 0;
    for (std::size_t i = 0; i + 1 < fills.size(); ++i) {
      // From the start with 4096-byte pages, the first fill may be followed by the next at most
      // 4096 + 2048 = 6144 bytes on; the second, at 4096, allows 8192 + 2048 = 10240. The limit
      // thus rises with what the handle has read.
      const std::int64_t gap = fills[i + 1] - fills[i];
      const std::int64_t asked = i == 0 ? c.first : 2048;
      // The window holds no more than what the handle had read by then (in
      // whole pages, one at least) or what the read asked for.
      const std::int64_t most = whole_pages(fills[i] - c.offset + asked) + asked;
      EXPECT_LE(gap, most) << "the fill at " << fills[i] << " read far ahead of what the handle had read";
      widest = std::max(widest, gap);
    }
    // The limits above would also pass a window that stayed at one page, so this asks that it did
    // grow to the full 64 KiB.
    EXPECT_GE(widest, 65536) << "the window never reached the buffer";
    EXPECT_EQ(_lclose(file), 0);
  }
}

TEST_F(BufferingTest, BlockWritesAreMemoryCopies) {
  const HFILE file = _lcreat(path_.c_str(), 0);
  ASSERT_GT(file, 0);
  // Created after the open, so only the writes count: 1 MiB in buffers of 64 KiB allows 16 calls
  // for 512 blocks. A last buffer may also wait for the close, which is not counted.
  PulseCounter pulses;
  for (std::size_t done = 0; done < contents_.size(); done += 2048) {
    ASSERT_EQ(_lwrite(file, contents_.data() + done, 2048), 2048);
  }
  EXPECT_LE(pulses.Take(), (1 << 20) / 65536);
  EXPECT_EQ(_lclose(file), 0);
  EXPECT_EQ(ReadFile(path_), contents_);
}

TEST_F(BufferingTest, ReadsComeFromTheBufferAndWritesWait) {
  const HFILE in = _lopen(path_.c_str(), OF_READ);
  ASSERT_GT(in, 0);
  std::string block(2048, '\0');
  ASSERT_EQ(_lread(in, block.data(), 2048), 2048);
  // Empties the file behind the handle's back. The second block can then come only from memory, so
  // the next read proves that the first one had read ahead.
  ASSERT_EQ(::truncate(path_.c_str(), 0), 0);
  ASSERT_EQ(_lread(in, block.data(), 2048), 2048) << "the second block was not read ahead";
  EXPECT_EQ(block, std::string(contents_.begin() + 2048, contents_.begin() + 4096));
  EXPECT_EQ(_lclose(in), 0);

  const HFILE out = _lopen(path_.c_str(), OF_WRITE);
  ASSERT_GT(out, 0);
  ASSERT_EQ(_lwrite(out, block.data(), 2048), 2048);
  // The file was cut to 0 above, so any size other than 0 would mean the write had gone out at
  // once; the close then has to deliver it.
  EXPECT_EQ(FileSize(path_), 0) << "the write was not held back";
  EXPECT_EQ(_lclose(out), 0);
  EXPECT_EQ(ReadFile(path_), block);
}

}  // namespace
}  // namespace winfile
