// The fault-injecting file interface that tests of the engine use.
#include <gtest/gtest.h>

#include "support/fault_winfile.h"
#include "support/lcreat.h"
#include "support/temp_folder.h"
#include "winfile/posix_file.h"

namespace winfile {
namespace {
using Op = FileCall::Op;

/// A fake over a real layer, installed, and a folder with "source" (10000 bytes).
class FaultWinFileTest : public ::testing::Test {
 protected:
  void SetUp() override { WriteFile(source_, contents_); }

  // The order of these members matters: source_ needs dir_, fake_ wraps real_, and use_ installs
  // fake_. Destruction runs backwards, so the fake is uninstalled before it and the layer under it
  // go.
  TempFolder dir_;
  const std::string source_ = dir_.Path("source");
  const std::string contents_ = Pattern(10000);
  PosixFileInterface real_{4096};
  FaultWinFile fake_{real_};
  ScopedFileInterface use_{&fake_};
};

TEST_F(FaultWinFileTest, FullDiskCutsTheWriteThatMeetsItAndSticks) {
  const std::string target = dir_.Path("target");
  fake_.FailWritesAfter(target, 5000);
  const HFILE file = _lcreat(target.c_str(), 0);
  ASSERT_GT(file, 0);
  EXPECT_EQ(_lwrite(file, contents_.data(), 2048), 2048);
  EXPECT_EQ(_lwrite(file, contents_.data() + 2048, 2048), 2048);
  // 4096 of the 5000 bytes are used up, so 5000 - 4096 = 904 of these 2048 fit.
  EXPECT_EQ(_lwrite(file, contents_.data() + 4096, 2048), 904);
  EXPECT_EQ(_lwrite(file, contents_.data() + 5000, 2048), 0);
  // The close reports the earlier failure again, so a caller that ignored the short counts still
  // learns of it.
  EXPECT_EQ(_lclose(file), HFILE_ERROR);
  EXPECT_EQ(ReadFile(target), std::string(contents_.begin(), contents_.begin() + 5000));
}

TEST_F(FaultWinFileTest, FullDiskHitsOnlyTheFilesItNames) {
  const std::string a = dir_.Path("a"), b = dir_.Path("b");
  // With kAnyFile the room is one sum for all files: a takes 2048 of the 3000 bytes and leaves 952
  // for b.
  const struct {
    const char* name;
    std::string pattern;
    std::int64_t room, a_result, b_result;
  } cases[] = {
      {"only the named file", b, 1000, 2048, 1000},
      {"any file shares the room", FaultWinFile::kAnyFile, 3000, 2048, 952},
      {"no room at all", FaultWinFile::kAnyFile, 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fake_.FailWritesAfter(c.pattern, c.room);
    const HFILE fa = _lcreat(a.c_str(), 0), fb = _lcreat(b.c_str(), 0);
    EXPECT_EQ(_lwrite(fa, contents_.data(), 2048), c.a_result);
    EXPECT_EQ(_lwrite(fb, contents_.data(), 2048), c.b_result);
    EXPECT_EQ(_lclose(fa), c.a_result == 2048 ? 0 : HFILE_ERROR);
    EXPECT_EQ(_lclose(fb), HFILE_ERROR);
  }
}

TEST_F(FaultWinFileTest, BadSpotFailsEveryReadThatNeedsIt) {
  fake_.FailReadAt(source_, 5000);
  const HFILE file = _lopen(source_.c_str(), OF_READ);
  ASSERT_GT(file, 0);
  // A read needs the bad byte when offset <= 5000 < offset + count. From 2952, 2048 bytes end at
  // 4999 and pass; from 2953 they take in 5000 and fail whole. The read from 9000 is short only
  // because the file ends at 10000.
  const struct {
    std::int64_t offset, count, result;
  } cases[] = {
      {0, 2048, 2048},  {2952, 2048, 2048}, {2953, 2048, -1},   {4999, 1, 1},
      {5000, 2048, -1}, {5001, 2048, 2048}, {9000, 2048, 1000},
  };
  std::string block(2048, '\0');
  for (const auto& c : cases) {
    SCOPED_TRACE(c.offset);
    ASSERT_EQ(_llseek(file, c.offset, FILE_BEGIN), c.offset);
    EXPECT_EQ(_lread(file, block.data(), c.count), c.result);
  }
  // The handle stays open across Heal, and the read of 4000 to 6048 covers the spot that failed
  // before.
  fake_.Heal();
  ASSERT_EQ(_llseek(file, 4000, FILE_BEGIN), 4000);
  EXPECT_EQ(_lread(file, block.data(), 2048), 2048);
  EXPECT_EQ(_lclose(file), 0);

  fake_.FailReadAt(FaultWinFile::kAnyFile, 0);
  const HFILE again = _lopen(source_.c_str(), OF_READ);
  EXPECT_EQ(_lread(again, block.data(), 2048), -1);
  // Unlike a failed write, a failed read does not make the close fail.
  EXPECT_EQ(_lclose(again), 0);
}

TEST_F(FaultWinFileTest, AChangedSpotGivesEveryReadThatHoldsItAnotherByte) {
  fake_.ChangeReadAt(source_, 5000);
  const HFILE file = _lopen(source_.c_str(), OF_READ);
  ASSERT_GT(file, 0);
  const struct {
    std::int64_t offset, count;
  } cases[] = {{0, 2048}, {2953, 2048}, {4999, 1}, {5000, 1}, {4000, 2048}, {5001, 2048}, {4000, 1000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.offset);
    // One byte more than the read asks for, which it leaves alone.
    std::string block(static_cast<std::size_t>(c.count) + 1, 'z');
    ASSERT_EQ(_llseek(file, c.offset, FILE_BEGIN), c.offset);
    ASSERT_EQ(_lread(file, block.data(), c.count), c.count);
    std::string expected = contents_.substr(static_cast<std::size_t>(c.offset), static_cast<std::size_t>(c.count));
    if (c.offset <= 5000 && 5000 < c.offset + c.count) {
      // XOR with 0xFF flips every bit, so the byte differs from the original whatever it was. For
      // 2048 bytes from 4000 it sits at index 5000 - 4000 = 1000; 1000 bytes from 4000 end just
      // before it.
      expected[static_cast<std::size_t>(5000 - c.offset)] ^= static_cast<char>(0xFF);
    }
    EXPECT_EQ(block, expected + "z");
  }
  EXPECT_EQ(_lclose(file), 0);
  EXPECT_EQ(ReadFile(source_), contents_) << "the file itself is as it was";
}

TEST_F(FaultWinFileTest, AFileMadeDurableOrNotAsTheFaultSays) {
  FileStatus status;
  ASSERT_TRUE(LookUpFile(source_.c_str(), &status));
  const std::string other = dir_.Path("other");
  WriteFile(other, "x");
  fake_.FailMakingDurable(source_, ENOSPC);
  errno = 0;
  EXPECT_FALSE(MakeFileDurable(source_.c_str(), status.identity));
  EXPECT_EQ(errno, ENOSPC);
  FileStatus otherStatus;
  ASSERT_TRUE(LookUpFile(other.c_str(), &otherStatus));
  EXPECT_TRUE(MakeFileDurable(other.c_str(), otherStatus.identity)) << "only the file named fails";
  fake_.Heal();
  EXPECT_TRUE(MakeFileDurable(source_.c_str(), status.identity));
  // The failed call, the one on other and the one after Heal are all counted, so a refused call is
  // logged too.
  EXPECT_EQ(fake_.CountOf(Op::kDurable), 3);
  EXPECT_EQ(fake_.calls().back().result, 1);
}

TEST_F(FaultWinFileTest, PositionFollowsReadsWritesAndSeeks) {
  // The bad byte checks the position that the fake goes by: 2048 + 2048 + 1904 = 6000, so the
  // second read must still pass and the next byte must fail. Had the write not moved the position,
  // that one-byte read would fall on 3952 and succeed.
  fake_.FailReadAt(source_, 6000);
  const HFILE file = _lopen(source_.c_str(), OF_READWRITE);
  ASSERT_GT(file, 0);
  std::string block(2048, '\0');
  EXPECT_EQ(_lread(file, block.data(), 2048), 2048);   // 0..2048
  EXPECT_EQ(_lwrite(file, block.data(), 2048), 2048);  // 2048..4096
  EXPECT_EQ(_lread(file, block.data(), 1904), 1904);   // 4096..6000
  EXPECT_EQ(_lread(file, block.data(), 1), -1);        // 6000
  EXPECT_EQ(_llseek(file, -1, FILE_END), 9999);
  EXPECT_EQ(_lread(file, block.data(), 2048), 1);
  EXPECT_EQ(_lclose(file), 0);
}

TEST_F(FaultWinFileTest, LogsEveryCallInOrder) {
  const HFILE file = _lopen(source_.c_str(), OF_READ);
  std::string block(2048, '\0');
  _llseek(file, 9000, FILE_BEGIN);
  _lread(file, block.data(), 2048);
  _lclose(file);
  _lopen(dir_.Path("missing").c_str(), OF_WRITE);

  const std::vector<FileCall>& calls = fake_.calls();
  ASSERT_EQ(calls.size(), 5u);
  // count means something else for each call: the mode for an open, the offset for a seek, the
  // bytes asked for in a read. result holds what the call returned, and a failed open is logged as
  // well.
  const struct {
    Op op;
    std::string path;
    std::int64_t count, result;
  } expected[] = {
      {Op::kOpen, source_, OF_READ, file},
      {Op::kSeek, source_, 9000, 9000},
      {Op::kRead, source_, 2048, 1000},
      {Op::kClose, source_, 0, 0},
      {Op::kOpen, dir_.Path("missing"), OF_WRITE, HFILE_ERROR},
  };
  for (std::size_t i = 0; i < calls.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(calls[i].op, expected[i].op);
    EXPECT_EQ(calls[i].path, expected[i].path);
    EXPECT_EQ(calls[i].count, expected[i].count);
    EXPECT_EQ(calls[i].result, expected[i].result);
  }
  EXPECT_EQ(fake_.CountOf(Op::kOpen), 2);
  EXPECT_EQ(fake_.CountOf(Op::kWrite), 0);
}

TEST_F(FaultWinFileTest, StillTimesGiveTheFirstVersionOfTheirFileAlone) {
  const std::string other = dir_.Path("other");
  WriteFile(other, "x");
  fake_.StillTimes(source_);
  FileStatus first, otherFirst;
  ASSERT_TRUE(LookUpFile(source_.c_str(), &first));
  ASSERT_TRUE(LookUpFile(other.c_str(), &otherFirst));
  for (const std::string& path : {source_, other})
    WriteAt(path, 20000, "grown");  // a new length and new times

  FileStatus looked, opened, held, otherNow;
  ASSERT_TRUE(LookUpFile(source_.c_str(), &looked));
  const HFILE file = OpenRegularFile(source_.c_str(), OF_READ, &opened);
  ASSERT_GT(file, 0);
  ASSERT_TRUE(GetFileStatus(file, &held));
  _lclose(file);
  // By path, on opening and by handle, the version stays the first one while the length is the
  // true one, 20000 + 5 = 20005.
  for (const FileStatus* status : {&looked, &opened, &held}) {
    EXPECT_EQ(status->version, first.version);
    EXPECT_EQ(status->length, 20005);
  }
  ASSERT_TRUE(LookUpFile(other.c_str(), &otherNow));
  EXPECT_NE(otherNow.version, otherFirst.version);

  // Heal uncovers the real version, which shows that the change had only been hidden.
  fake_.Heal();
  ASSERT_TRUE(LookUpFile(source_.c_str(), &looked));
  EXPECT_NE(looked.version, first.version);
}

// Scopes nest like a stack: each puts back what was current when it began. The last check also
// needs the real interface to be current when the test starts.
TEST(ScopedFileInterfaceTest, RestoresThePreviousInterface) {
  FaultWinFile outer, inner;
  {
    ScopedFileInterface a(&outer);
    {
      ScopedFileInterface b(&inner);
      EXPECT_EQ(&CurrentFileInterface(), &inner);
    }
    EXPECT_EQ(&CurrentFileInterface(), &outer);
  }
  EXPECT_EQ(&CurrentFileInterface(), &RealFileInterface());
}

}  // namespace
}  // namespace winfile
