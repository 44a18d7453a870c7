// A closed handle's buffer goes to the next handle: nothing of the first
// handle's file may reach the second handle's reads or writes.

#include <gtest/gtest.h>

#include "support/fault_winfile.h"
#include "support/file_size_limit.h"
#include "support/lcreat.h"
#include "support/temp_folder.h"
#include "winfile/posix_file.h"

namespace winfile {
namespace {

// Eight blocks of 2048. The uses below range from part of one buffer to several buffers.
constexpr std::size_t kBuffer = 16384;

/// What one handle does: reads or writes count bytes in blocks of 2048, at
/// offset, on a file opened with mode (or created).
struct Use {
  enum Kind { kRead, kWrite, kCreate } kind;
  std::int64_t offset;
  std::int64_t count;
};

/// Runs use on path, checking what it reads against contents (the file's
/// bytes before) or what the file holds after the writes of pattern.
void RunUse(const Use& use, const std::string& path, std::string* contents, unsigned seed) {
  // contents is the expected image of the file: reads are checked against it and writes are
  // mirrored into it, so the caller can compare the file again later. A failed ASSERT leaves only
  // this function; the calling test goes on.
  HFILE file = HFILE_ERROR;
  if (use.kind == Use::kCreate) {
    file = _lcreat(path.c_str(), 0);
    // Creating empties the file, so its image starts empty too and grows again with the writes.
    contents->clear();
  } else {
    file = _lopen(path.c_str(), use.kind == Use::kRead ? OF_READ : OF_WRITE);
  }
  ASSERT_GT(file, 0);
  ASSERT_EQ(_llseek(file, use.offset, FILE_BEGIN), use.offset);
  const std::string bytes = Pattern(static_cast<std::size_t>(use.count), seed);
  for (std::int64_t done = 0; done < use.count; done += 2048) {
    // The last block takes what is left: a count of 6000 goes as 2048, 2048 and 1904.
    const std::int64_t block = std::min<std::int64_t>(2048, use.count - done);
    if (use.kind == Use::kRead) {
      std::string got(static_cast<std::size_t>(block), '\0');
      const auto at = static_cast<std::size_t>(use.offset + done);
      // What is left of the file from here, held between 0 and the block. With 50000 bytes in the
      // file, the read at 49152 must give 848, and the one at 51200 would have -1200 left and must
      // give 0.
      const std::int64_t expected =
          std::clamp<std::int64_t>(static_cast<std::int64_t>(contents->size()) - use.offset - done, 0, block);
      ASSERT_EQ(_lread(file, got.data(), block), expected) << "at " << at;
      got.resize(static_cast<std::size_t>(expected));
      ASSERT_TRUE(std::equal(got.begin(), got.end(), contents->begin() + static_cast<std::ptrdiff_t>(at)))
          << "bytes not of this file at " << at;
    } else {
      ASSERT_EQ(_lwrite(file, bytes.data() + done, block), block);
    }
  }
  // Writes may wait in the buffer until the close, so its result counts as theirs, and the file is
  // compared only after it.
  ASSERT_EQ(_lclose(file), 0);
  if (use.kind != Use::kRead) {
    const auto end = static_cast<std::size_t>(use.offset + use.count);
    // Grows the image when the writes ended past it, as after a create; a write inside the file
    // leaves the longer tail alone.
    if (contents->size() < end) contents->resize(end, 0);
    std::copy(bytes.begin(), bytes.end(), contents->begin() + static_cast<std::ptrdiff_t>(use.offset));
  }
  EXPECT_EQ(ReadFile(path), *contents);
}

TEST(BufferReuseTest, NothingPassesFromOneHandleToTheNext) {
  // The second use starts where leftovers would show. In the second row it seeks to 4096 before it
  // has read anything: if the first handle's window were still taken as valid, and reached that
  // far, bytes of "one" would come back.
  const struct {
    const char* name;
    Use first, second;
  } cases[] = {
      {"read part, then read another file", {Use::kRead, 0, 6000}, {Use::kRead, 0, 40000}},
      {"read part, then read another file from inside the old window", {Use::kRead, 0, 2048}, {Use::kRead, 4096, 8192}},
      {"read to the end, then read a shorter file", {Use::kRead, 0, 100000}, {Use::kRead, 0, 100000}},
      {"write part, then read another file", {Use::kWrite, 0, 5000}, {Use::kRead, 0, 30000}},
      {"write part, then write another file", {Use::kWrite, 100, 5000}, {Use::kWrite, 0, 3000}},
      {"read part, then write another file", {Use::kRead, 0, 9000}, {Use::kWrite, 2048, 4000}},
      {"create, then create another file", {Use::kCreate, 0, 10000}, {Use::kCreate, 0, 1000}},
      {"create, then read another file", {Use::kCreate, 0, 20000}, {Use::kRead, 1000, 20000}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new layer for each row, so the only used buffer the second handle can get is the one the
    // first handle of the same row gave back.
    TempFolder dir;
    PosixFileInterface files(kBuffer);
    ScopedFileInterface use(&files);
    // Four seeds are in play, 1 and 2 for the files and 3 and 4 for the writes, so bytes from the
    // wrong place do not match by chance.
    std::string one = Pattern(100000, 1);
    std::string two = Pattern(50000, 2);
    WriteFile(dir.Path("one"), one);
    WriteFile(dir.Path("two"), two);
    RunUse(c.first, dir.Path("one"), &one, 3);
    RunUse(c.second, dir.Path("two"), &two, 4);
    // RunUse has already put the first handle's own writes into one, so a difference here comes
    // from the second handle, such as bytes still pending and written to the wrong file.
    EXPECT_EQ(ReadFile(dir.Path("one")), one) << "the second handle touched the first file";
  }
}

TEST(BufferReuseTest, AFailedWriteStaysWithItsHandle) {
  TempFolder dir;
  {
    // Three buffers, or 49152 bytes, fit under the limit, while big holds five. Declared first, it
    // outlives the layer.
    ScopedFileSizeLimit limit(3 * kBuffer);
    PosixFileInterface files(kBuffer);
    ScopedFileInterface use(&files);
    const std::string big = Pattern(5 * kBuffer, 5);
    const HFILE full = _lcreat(dir.Path("full").c_str(), 0);
    ASSERT_GT(full, 0);
    for (std::size_t done = 0; done < big.size(); done += 2048) {
      // Writes wait in the buffer, so the failure shows only at a later write. Which block that is
      // does not matter here; the loop just stops there.
      if (_lwrite(full, big.data() + done, 2048) != 2048) break;
    }
    // The close has to report that bytes accepted earlier did not reach the file.
    EXPECT_EQ(_lclose(full), HFILE_ERROR);

    // The next handle takes that buffer and works as if it were new.
    const std::string small = Pattern(kBuffer + 100, 6);
    const HFILE next = _lcreat(dir.Path("next").c_str(), 0);
    ASSERT_GT(next, 0);
    for (std::size_t done = 0; done < small.size(); done += 2048) {
      const auto block = static_cast<std::int64_t>(std::min<std::size_t>(2048, small.size() - done));
      ASSERT_EQ(_lwrite(next, small.data() + done, block), block);
    }
    EXPECT_EQ(_lclose(next), 0);
    EXPECT_EQ(ReadFile(dir.Path("next")), small);
    // Exactly the three buffers that fitted: the bytes that failed were not added to "full" later,
    // and the comparison above shows that they did not get into "next".
    EXPECT_EQ(FileSize(dir.Path("full")), static_cast<std::int64_t>(3 * kBuffer));
  }
}

}  // namespace
}  // namespace winfile
