// Handles kept after their close for the next open of the same path: an
// open that takes one must give what a new open would give.
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include <gtest/gtest.h>

#include "support/file_size_limit.h"
#include "support/pulse_counter.h"
#include "support/temp_folder.h"
#include "winfile/posix_file.h"

namespace winfile {
namespace {

/// Tells whether the temporary folder is on a local file system whose
/// close reports nothing, where closed handles may be kept.
bool QuietCloseHere() {
  TempFolder probe;
  struct statfs found {};
  if (::statfs(probe.Path("").c_str(), &found) != 0) return false;
  return found.f_type == TMPFS_MAGIC || found.f_type == EXT4_SUPER_MAGIC || found.f_type == 0x58465342;
}

/// Tells whether fd is an open descriptor of this process.
bool IsOpen(int fd) { return ::fcntl(fd, F_GETFD) != -1; }

class KeepTest : public ::testing::Test {
 protected:
  TempFolder dir_;
  PosixFileInterface files_{4096};
  ScopedFileInterface use_{&files_};
};

/// What happens to the name between the close of a handle and the next open.
struct Between {
  const char* name;
  void (*change)(const std::string& path);
  const char* reads;  ///< What the open then reads, or nullptr when it fails.
};

TEST_F(KeepTest, AnOpenAfterACloseGivesWhatTheNameNamesNow) {
  const Between cases[] = {
      {"nothing", [](const std::string&) {}, "abcdef"},
      {"appended", [](const std::string& p) { WriteAt(p, 6, "gh"); }, "abcdefgh"},
      {"cut", [](const std::string& p) { ASSERT_EQ(::truncate(p.c_str(), 2), 0); }, "ab"},
      {"renamed over",
       [](const std::string& p) {
         WriteFile(p + ".new", "xyz");
         ASSERT_EQ(::rename((p + ".new").c_str(), p.c_str()), 0);
       },
       "xyz"},
      {"removed", [](const std::string& p) { ASSERT_EQ(::unlink(p.c_str()), 0); }, nullptr},
      {"a FIFO now",
       [](const std::string& p) {
         ASSERT_EQ(::unlink(p.c_str()), 0);
         ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0);
       },
       nullptr},
  };
  for (const Between& c : cases) {
    const std::string path = dir_.Path(c.name);
    WriteFile(path, "abcdef");
    ScopedHandleKeeping keeping;
    FileStatus first;
    const HFILE opened = OpenRegularFile(path.c_str(), OF_READ, &first);
    ASSERT_GT(opened, 0) << c.name;
    char bytes[16] = {};
    ASSERT_EQ(_llseek(opened, 3, FILE_BEGIN), 3);
    ASSERT_EQ(_lread(opened, bytes, 2), 2) << c.name;
    ASSERT_EQ(_lclose(opened), 0) << c.name;
    EXPECT_EQ(_lread(opened, bytes, 1), -1) << c.name << ": read after the close";
    EXPECT_EQ(errno, EBADF) << c.name;
    EXPECT_EQ(_lclose(opened), HFILE_ERROR) << c.name << ": closed twice";
    c.change(path);

    FileStatus again;
    const HFILE reopened = OpenRegularFile(path.c_str(), OF_READ, &again);
    if (!c.reads) {
      EXPECT_EQ(reopened, HFILE_ERROR) << c.name;
      continue;
    }
    ASSERT_GT(reopened, 0) << c.name;
    struct stat named {};
    ASSERT_EQ(::stat(path.c_str(), &named), 0);
    EXPECT_EQ(again.identity.inode, static_cast<std::uint64_t>(named.st_ino)) << c.name;
    EXPECT_EQ(again.length, named.st_size) << c.name;
    const std::int64_t got = _lread(reopened, bytes, sizeof bytes);
    ASSERT_GE(got, 0) << c.name;
    EXPECT_EQ(std::string(bytes, static_cast<std::size_t>(got)), c.reads) << c.name << ": from the start";
    EXPECT_EQ(_lclose(reopened), 0) << c.name;
  }
}

TEST_F(KeepTest, AKeptHandleCostsOneLookAndServesOnlyItsOwnMode) {
  if (!QuietCloseHere()) GTEST_SKIP() << "the temporary folder is on a file system where no handle is kept";
  const std::string path = dir_.Path("out");
  WriteFile(path, "abc");
  PulseCounter pulses;
  ScopedHandleKeeping keeping;
  const HFILE first = OpenRegularFile(path.c_str(), OF_WRITE);
  ASSERT_GT(first, 0);
  EXPECT_EQ(pulses.Take(), 2) << "open and fstat";
  ASSERT_EQ(_llseek(first, 3, FILE_BEGIN), 3);
  ASSERT_EQ(_lwrite(first, "def", 3), 3);
  ASSERT_EQ(_lclose(first), 0);
  EXPECT_EQ(ReadFile(path), "abcdef") << "written at the close";
  pulses.Take();

  FileStatus status;
  const HFILE second = OpenRegularFile(path.c_str(), OF_WRITE, &status);
  ASSERT_GT(second, 0);
  EXPECT_EQ(pulses.Take(), 1) << "one stat of the path";
  EXPECT_EQ(status.length, 6);
  ASSERT_EQ(_llseek(second, 6, FILE_BEGIN), 6);
  ASSERT_EQ(_lwrite(second, "g", 1), 1);
  char byte = 0;
  EXPECT_EQ(_lread(second, &byte, 1), -1) << "still open for writing only";
  ASSERT_EQ(_lclose(second), 0);
  pulses.Take();

  const HFILE reader = OpenRegularFile(path.c_str(), OF_READ);
  ASSERT_GT(reader, 0);
  EXPECT_EQ(pulses.Take(), 2) << "a new open and fstat: no handle of its mode is kept";
  char bytes[8] = {};
  EXPECT_EQ(_lread(reader, bytes, sizeof bytes), 7);
  EXPECT_EQ(std::string(bytes, 7), "abcdefg");
  EXPECT_EQ(_lwrite(reader, "x", 1), -1) << "open for reading only";
  ASSERT_EQ(_lclose(reader), 0);
}

TEST_F(KeepTest, NothingStaysOpenOnceKeepingEnds) {
  if (!QuietCloseHere()) GTEST_SKIP() << "the temporary folder is on a file system where no handle is kept";
  const std::string names[] = {"a", "b", "c"};
  int fds[3] = {};
  {
    ScopedHandleKeeping keeping;
    for (int i = 0; i < 3; ++i) {
      const std::string path = dir_.Path(names[i]);
      WriteFile(path, "x");
      fds[i] = OpenRegularFile(path.c_str(), OF_READ);
      ASSERT_GT(fds[i], 0);
      ASSERT_EQ(_lclose(fds[i]), 0);
    }
    EXPECT_FALSE(IsOpen(fds[0])) << "the oldest of three closed for good";
    EXPECT_TRUE(IsOpen(fds[1]));
    EXPECT_TRUE(IsOpen(fds[2]));
  }
  EXPECT_FALSE(IsOpen(fds[1]));
  EXPECT_FALSE(IsOpen(fds[2]));

  const HFILE plain = OpenRegularFile(dir_.Path("a").c_str(), OF_READ);
  ASSERT_GT(plain, 0);
  ASSERT_EQ(_lclose(plain), 0);
  EXPECT_FALSE(IsOpen(plain)) << "kept only while keeping is on";
}

TEST_F(KeepTest, AHandleWhoseWriteFailedIsClosedAndSaysSo) {
  const std::string path = dir_.Path("limited");
  WriteFile(path, "");
  ScopedHandleKeeping keeping;
  const HFILE file = OpenRegularFile(path.c_str(), OF_WRITE);
  ASSERT_GT(file, 0);
  const std::string bytes = Pattern(3000);
  {
    ScopedFileSizeLimit limit(1000);
    ASSERT_EQ(_lwrite(file, bytes.data(), 3000), 3000) << "held back";
    EXPECT_EQ(_lclose(file), HFILE_ERROR) << "the held bytes met the limit";
  }
  EXPECT_FALSE(IsOpen(file));
  EXPECT_EQ(ReadFile(path), bytes.substr(0, 1000));
}

}  // namespace
}  // namespace winfile
