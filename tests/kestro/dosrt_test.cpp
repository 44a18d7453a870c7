// The DOS run-time layer: file calls, ltoa and key decoding.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dosrt/dosrt.h"
#include "dosrt/keymap.h"
#include "support/child_run.h"
#include "support/file_attributes.h"
#include "support/file_size_limit.h"
#include "support/kept_handles.h"
#include "support/small_disk.h"
#include "test_support.h"

namespace kestro_test {
namespace {

struct LtoaCase {
  std::int64_t value;
  int radix;
  const char* text;
};

TEST(DosrtLtoa, WritesEveryValue) {
  // 9 and 10 stand on either side of the step to two digits. The smallest value has a magnitude
  // one above the largest, so it cannot simply be negated in 64 bits. A radix of 1 cannot write a
  // number and gives an empty text.
  const LtoaCase cases[] = {
      {0, 10, "0"},
      {9, 10, "9"},
      {10, 10, "10"},
      {-1, 10, "-1"},
      {std::numeric_limits<std::int64_t>::max(), 10, "9223372036854775807"},
      {std::numeric_limits<std::int64_t>::min(), 10, "-9223372036854775808"},
      {255, 16, "ff"},
      {5, 1, ""},
  };
  for (const LtoaCase& c : cases) {
    // Left unset on purpose of no value: even for the empty result ltoa has to write the
    // terminating zero itself, or the comparison reads whatever was there.
    char text[dosrt::kLtoaBufferSize];
    EXPECT_STREQ(dosrt::ltoa(c.value, text, c.radix), c.text) << c.value;
  }
}

/// Binary mode on, as kestro sets it, for the length of a test.
class DosrtFileTest : public testing::Test {
 protected:
  // The mode is global to the process. creat has no flag argument to ask for binary mode, so it
  // depends on this setting; TearDown puts back 0 so that later tests do not inherit it.
  void SetUp() override { dosrt::_fmode = dosrt::O_BINARY; }
  void TearDown() override { dosrt::_fmode = 0; }
  TempFolder dir_;
};

struct CreatCase {
  int amode;
  mode_t umask;
  mode_t permissions;
};

TEST_F(DosrtFileTest, CreatMakesAnOrdinaryEmptyFile) {
  // The owner's bits asked for are widened to group and others, then cut by the umask: read and
  // write give 0666, and 0666 without 022 is 0644. Read alone gives 0444.
  const CreatCase cases[] = {
      {S_IREAD | S_IWRITE, 022, 0644},
      {S_IREAD | S_IWRITE, 0, 0666},
      {S_IREAD, 0, 0444},
  };
  for (const CreatCase& c : cases) {
    const std::string path = dir_.Path("file");
    // The file of the case before has to go, since creating over an existing file keeps its old
    // permissions. In the first round there is nothing to remove, and the failure does not matter.
    unlink(path.c_str());
    const mode_t saved = umask(c.umask);
    const int handle = dosrt::creat(path.c_str(), c.amode);
    // The umask belongs to the whole process, so it is put back before the assertion that could
    // leave the test.
    umask(saved);
    ASSERT_GT(handle, 0);
    EXPECT_EQ(dosrt::close(handle), 0);
    struct stat info;
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, c.permissions) << std::oct << c.amode;
  }
  const std::string path = dir_.Path("full");
  WriteFile(path, "content");
  const int handle = dosrt::creat(path.c_str(), S_IREAD | S_IWRITE);
  ASSERT_GT(handle, 0);
  EXPECT_EQ(dosrt::close(handle), 0);
  EXPECT_EQ(ReadFile(path), "") << "creat empties an existing file";
}

TEST_F(DosrtFileTest, OpenReadWriteKeepsTheContent) {
  const std::string path = dir_.Path("file");
  WriteFile(path, "abcdef");
  const int handle = dosrt::open(path.c_str(), O_RDWR | dosrt::O_BINARY);
  ASSERT_GT(handle, 0);
  // Opening does not cut the file, and writing starts at offset 0, so only "ab" is replaced.
  EXPECT_EQ(dosrt::write(handle, "XY", 2), 2);
  EXPECT_EQ(dosrt::close(handle), 0);
  EXPECT_EQ(ReadFile(path), "XYcdef");
}

TEST_F(DosrtFileTest, FstatTellsTheLengthThatWritesThroughAnyHandleLeft) {
  const std::string path = dir_.Path("file");
  WriteFile(path, "abcdef");
  const int reader = dosrt::open(path.c_str(), O_RDONLY | dosrt::O_BINARY);
  ASSERT_GT(reader, 0);
  dosrt::FileStat opened;
  // Asked before the other handle writes, so that a length remembered from here, 6, would show up
  // as a wrong answer later.
  ASSERT_EQ(dosrt::fstat(reader, &opened), 0);
  EXPECT_EQ(opened.st_size, 6);

  const int writer = dosrt::open(path.c_str(), O_RDWR | dosrt::O_BINARY);
  ASSERT_GT(writer, 0);
  ASSERT_EQ(dosrt::lseek(writer, 0, SEEK_END), 6);
  ASSERT_EQ(dosrt::write(writer, "gh", 2), 2);
  // Closed before the next fstat because a writer may hold bytes back, and the reader can only see
  // those that are in the file.
  EXPECT_EQ(dosrt::close(writer), 0);
  dosrt::FileStat now;
  ASSERT_EQ(dosrt::fstat(reader, &now), 0);
  EXPECT_EQ(now.st_size, 8) << "the other handle's write was not seen";
  // The two hold the lengths 8 and 6 and still have to compare equal: equality is about which file
  // it is, not about its length.
  EXPECT_EQ(now, opened) << "the same file";

  const int cutter = dosrt::open(path.c_str(), O_RDWR | dosrt::O_BINARY);
  ASSERT_GT(cutter, 0);
  // Unlike the write above, the cut has to be visible while its handle is still open.
  ASSERT_EQ(dosrt::chsize(cutter, 3), 0);
  ASSERT_EQ(dosrt::fstat(reader, &now), 0);
  EXPECT_EQ(now.st_size, 3) << "the other handle's chsize was not seen";
  EXPECT_EQ(dosrt::close(cutter), 0);
  EXPECT_EQ(dosrt::close(reader), 0);

  // A reader whose open told the length, and a writer that stays open
  // with more written than it holds back.
  const int fresh = dosrt::open(path.c_str(), O_RDONLY | dosrt::O_BINARY);
  ASSERT_GT(fresh, 0);
  ASSERT_EQ(dosrt::fstat(fresh, &opened), 0);
  EXPECT_EQ(opened.st_size, 3);
  const int grower = dosrt::open(path.c_str(), O_RDWR | dosrt::O_BINARY);
  ASSERT_GT(grower, 0);
  const std::string bytes = Pattern(300000, 3);
  ASSERT_EQ(dosrt::write(grower, bytes.data(), 300000), 300000);
  // The writer may still hold the end of the 300,000 bytes, so the expected length is what the
  // system reports for the name at this moment, not the full count.
  struct stat named {};
  ASSERT_EQ(::stat(path.c_str(), &named), 0);
  ASSERT_GT(named.st_size, 3) << "more than the writer holds back is in the file";
  ASSERT_EQ(dosrt::fstat(fresh, &now), 0);
  EXPECT_EQ(now.st_size, named.st_size) << "the open writer's bytes in the file were not seen";
  EXPECT_EQ(dosrt::close(grower), 0);
  EXPECT_EQ(dosrt::close(fresh), 0);
}

/// What happens to a name between the close of a handle on it and the
/// next open of that name, or of another.
struct ReopenCase {
  const char* name;
  // An ASSERT inside one of these functions leaves only that function; the loop over the cases
  // goes on.
  void (*change)(const std::string& dir);
  const char* opened;  ///< The name opened again.
  const char* reads;   ///< What a read of 16 bytes gives, or nullptr when the open fails.
  int error;           ///< errno of the open that fails.
};

TEST_F(DosrtFileTest, AnOpenAfterACloseOpensWhatTheNameNamesNowFromItsStart) {
  // A plain blocking open of a FIFO for reading would wait for a writer, so ENXIO also shows that
  // the call does not hang. "renamed over" has the old path with a new inode, "a second name" a
  // new path with the old inode, and "appended" the same file with a length that is no longer 6.
  const ReopenCase cases[] = {
      {"nothing", [](const std::string&) {}, "file", "abcdef", 0},
      {"appended", [](const std::string& d) { WriteAt(d + "/file", 6, "gh"); }, "file", "abcdefgh", 0},
      {"renamed over",
       [](const std::string& d) {
         WriteFile(d + "/other", "xyz");
         ASSERT_EQ(rename((d + "/other").c_str(), (d + "/file").c_str()), 0);
       },
       "file", "xyz", 0},
      {"removed", [](const std::string& d) { ASSERT_EQ(unlink((d + "/file").c_str()), 0); }, "file", nullptr, ENOENT},
      {"a FIFO now",
       [](const std::string& d) {
         ASSERT_EQ(unlink((d + "/file").c_str()), 0);
         ASSERT_EQ(mkfifo((d + "/file").c_str(), 0600), 0);
       },
       "file", nullptr, ENXIO},
      {"a second name", [](const std::string& d) { ASSERT_EQ(link((d + "/file").c_str(), (d + "/link").c_str()), 0); },
       "link", "abcdef", 0},
      {"a link to another file",
       [](const std::string& d) {
         WriteFile(d + "/other", "xyz");
         ASSERT_EQ(symlink("other", (d + "/link").c_str()), 0);
       },
       "link", "xyz", 0},
  };
  for (const ReopenCase& c : cases) {
    // A folder for each case, since a "link" left by one would make the next link or symlink fail.
    // It is declared before the keeping, so the kept handles are closed before the folder is
    // removed.
    TempFolder dir;
    const dosrt::ScopedHandleKeeping keeping;  // So that the close may keep the first handle.
    const std::string path = dir.Path("file");
    WriteFile(path, "abcdef");
    const int first = dosrt::open(path.c_str(), O_RDONLY | dosrt::O_BINARY);
    ASSERT_GT(first, 0) << c.name;
    char bytes[16] = {};
    // The seek to 2 and the read of 3 leave the offset at 5. A kept handle given back without
    // going to the start would then read "f" instead of "abcdef".
    ASSERT_EQ(dosrt::lseek(first, 2, SEEK_SET), 2) << c.name;
    ASSERT_EQ(dosrt::read(first, bytes, 3), 3) << c.name;
    EXPECT_EQ(std::string(bytes, 3), "cde") << c.name;
    ASSERT_EQ(dosrt::close(first), 0) << c.name;
    errno = 0;
    // The descriptor may well be open still, held by the keeping. For the program the handle is
    // closed all the same, so reading and a second close have to fail.
    EXPECT_EQ(dosrt::read(first, bytes, 1), -1) << c.name << ": a closed handle";
    EXPECT_EQ(errno, EBADF) << c.name;
    EXPECT_EQ(dosrt::close(first), -1) << c.name << ": closed twice";
    c.change(dir.Path(""));

    const int again = dosrt::open(dir.Path(c.opened).c_str(), O_RDONLY | dosrt::O_BINARY);
    if (!c.reads) {
      EXPECT_EQ(again, -1) << c.name;
      EXPECT_EQ(errno, c.error) << c.name;
      continue;
    }
    ASSERT_GT(again, 0) << c.name;
    const std::int64_t got = dosrt::read(again, bytes, sizeof bytes);
    // A failed read gives -1, which as an unsigned length would be huge; it is taken as 0 so that
    // the comparison fails in an orderly way.
    EXPECT_EQ(std::string(bytes, static_cast<std::size_t>(std::max<std::int64_t>(got, 0))), c.reads) << c.name;
    dosrt::FileStat opened;
    struct stat named {};
    ASSERT_EQ(dosrt::fstat(again, &opened), 0);
    // stat follows symbolic links, so for "a link to another file" the inode expected is that of
    // "other".
    ASSERT_EQ(::stat(dir.Path(c.opened).c_str(), &named), 0);
    EXPECT_EQ(opened.st_ino, named.st_ino) << c.name << ": the file the name names";
    EXPECT_EQ(opened.st_size, named.st_size) << c.name;
    EXPECT_EQ(dosrt::close(again), 0) << c.name;
  }
}

/// What an open for reading and writing does before its close.
struct UseCase {
  const char* name;
  void (*use)(int handle);
  const char* first;  ///< The first 3 bytes then.
};

TEST_F(DosrtFileTest, AReadWriteOpenAfterAUsedOneStartsAtTheStart) {
  const UseCase cases[] = {
      {"a seek", [](int h) { ASSERT_EQ(dosrt::lseek(h, 3, SEEK_SET), 3); }, "abc"},
      {"a read",
       [](int h) {
         char bytes[3];
         ASSERT_EQ(dosrt::read(h, bytes, 3), 3);
       },
       "abc"},
      {"a write", [](int h) { ASSERT_EQ(dosrt::write(h, "XY", 2), 2); }, "XYc"},
  };
  for (const UseCase& c : cases) {
    TempFolder dir;
    const dosrt::ScopedHandleKeeping keeping;  // So that the close may keep the first handle.
    const std::string path = dir.Path("file");
    WriteFile(path, "abcdef");
    const int first = dosrt::open(path.c_str(), O_RDWR | dosrt::O_BINARY);
    ASSERT_GT(first, 0) << c.name;
    // Each use leaves the offset away from the start, at 3, 3 and 2. Without a return to 0 the
    // next read would begin there: after the seek, for instance, with "def".
    c.use(first);
    ASSERT_EQ(dosrt::close(first), 0) << c.name;
    const int again = dosrt::open(path.c_str(), O_RDWR | dosrt::O_BINARY);
    ASSERT_GT(again, 0) << c.name;
    char bytes[3] = {};
    EXPECT_EQ(dosrt::read(again, bytes, 3), 3) << c.name;
    EXPECT_EQ(std::string(bytes, 3), c.first) << c.name;
    EXPECT_EQ(dosrt::close(again), 0) << c.name;
  }
}

TEST_F(DosrtFileTest, ANewFileIsOnlyWrittenThroughItsCreatAndAsItIsOpenedAgain) {
  const dosrt::ScopedHandleKeeping keeping;  // So that the creat's handle may be kept.
  const std::string path = dir_.Path("piece");
  const int created = dosrt::creatnew(path.c_str(), S_IREAD | S_IWRITE);
  ASSERT_GT(created, 0);
  char byte = 0;
  errno = 0;
  // The descriptor may be kept and serve a later open for reading and writing, so the refusal has
  // to follow from how this handle was opened, not from what the descriptor could do.
  EXPECT_EQ(dosrt::read(created, &byte, 1), -1) << "a creat's handle is for writing only";
  EXPECT_EQ(errno, EBADF);
  ASSERT_EQ(dosrt::close(created), 0);

  const int writer = dosrt::open(path.c_str(), O_WRONLY | dosrt::O_BINARY);
  ASSERT_GT(writer, 0);
  // The same rule after a reopen: what an earlier or later open of this file may do does not widen
  // this one.
  EXPECT_EQ(dosrt::read(writer, &byte, 1), -1) << "opened for writing only";
  ASSERT_EQ(dosrt::close(writer), 0);

  const int both = dosrt::open(path.c_str(), O_RDWR | dosrt::O_BINARY);
  ASSERT_GT(both, 0);
  EXPECT_EQ(dosrt::write(both, "xy", 2), 2);
  EXPECT_EQ(dosrt::lseek(both, 0, SEEK_SET), 0);
  char bytes[4] = {};
  // Four bytes are asked for and two come, because the file ends there. The seek before it is
  // needed, as the write left the offset at 2.
  EXPECT_EQ(dosrt::read(both, bytes, 4), 2);
  EXPECT_EQ(std::string(bytes, 2), "xy");
  ASSERT_EQ(dosrt::close(both), 0);

  const int reader = dosrt::open(path.c_str(), O_RDONLY | dosrt::O_BINARY);
  ASSERT_GT(reader, 0);
  errno = 0;
  EXPECT_EQ(dosrt::write(reader, "z", 1), -1) << "opened for reading only";
  EXPECT_EQ(dosrt::close(reader), 0);
  EXPECT_EQ(ReadFile(path), "xy");
}

TEST_F(DosrtFileTest, HandlesAreKeptOnlyWhileKeepingLastsAndNotAtTheUsersQuestion) {
  WriteFile(dir_.Path("a"), "x");
  WriteFile(dir_.Path("b"), "y");
  const int outside = dosrt::open(dir_.Path("a").c_str(), O_RDONLY | dosrt::O_BINARY);
  ASSERT_GT(outside, 0);
  ASSERT_EQ(dosrt::close(outside), 0);
  // IsOpen goes by the number alone, and a new open may take a freed number. So nothing is opened
  // between a close and the question about it.
  EXPECT_FALSE(IsOpen(outside)) << "closed for good without keeping";
  // Declared outside the block, so that b can still be asked about after the keeping has ended.
  int a = -1;
  int b = -1;
  {
    const dosrt::ScopedHandleKeeping keeping;
    a = dosrt::open(dir_.Path("a").c_str(), O_RDONLY | dosrt::O_BINARY);
    b = dosrt::open(dir_.Path("b").c_str(), O_RDONLY | dosrt::O_BINARY);
    ASSERT_GT(a, 0);
    ASSERT_GT(b, 0);
    ASSERT_EQ(dosrt::close(a), 0);
    if (!IsOpen(a)) GTEST_SKIP() << "the temporary folder is on a file system where no handle is kept";
    // At this point a is closed and kept while b is still in use. Only a may go: the close of b
    // just below has to succeed.
    dosrt::CloseKeptHandles();
    EXPECT_FALSE(IsOpen(a)) << "closed before the user is asked";
    ASSERT_EQ(dosrt::close(b), 0);
    EXPECT_TRUE(IsOpen(b)) << "keeping goes on after that";
  }
  EXPECT_FALSE(IsOpen(b)) << "nothing stays open once keeping ends";
}

/// What a kept handle of access meets when its file's permissions are taken
/// away before the next open. Returns 0 when that open is refused as a new
/// one would be, 78 when no handle is kept here, else the step that went
/// wrong.
int OpenAfterThePermissionGoes(const std::string& folder, int access) {
  dosrt::_fmode = dosrt::O_BINARY;
  // One name per access, so that the second run does not meet the file that the first left without
  // permissions.
  const std::string path = folder + "/file" + std::to_string(access);
  const dosrt::ScopedHandleKeeping keeping;
  // A new file, untouched, is kept for an open with both; one only read, for reading.
  int first = -1;
  if (access == O_RDWR) {
    first = dosrt::creatnew(path.c_str(), S_IREAD | S_IWRITE);
  } else {
    // Made with the system's own calls, so that the only handle the layer can keep is the one
    // opened for reading below.
    const int made = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (made < 0 || ::write(made, "abc", 3) != 3 || ::close(made) != 0) return 1;
    first = dosrt::open(path.c_str(), access | dosrt::O_BINARY);
  }
  if (first <= 0 || dosrt::close(first) != 0) return 2;
  if (!IsOpen(first)) return 78;
  // Permissions are checked when a file is opened, so the kept descriptor goes on working with
  // mode 0. The refusal has to come from a check made at the next open.
  if (::chmod(path.c_str(), 0) != 0) return 3;
  errno = 0;
  if (dosrt::open(path.c_str(), access | dosrt::O_BINARY) != -1) return 4;
  if (errno != EACCES) return 5;
  // Refusing is not enough: the kept descriptor must be closed as well, or step 6 is reported.
  return IsOpen(first) ? 6 : 0;
}

// The files are made by the user the run takes, so the folder has to belong to that user: kNobody
// when the test runs as root, otherwise the user it already has. The group stays as it is.
TEST_F(DosrtFileTest, AKeptHandleIsNotGivenBackOnceAFreshOpenWouldBeRefused) {
  // Root opens whatever the permissions say, so the run takes another user.
  ASSERT_EQ(::chown(dir_.path().c_str(), ::geteuid() == 0 ? kNobody : ::geteuid(), static_cast<gid_t>(-1)), 0);
  for (const int access : {O_RDONLY, O_RDWR}) {
    SCOPED_TRACE(access);
    const int status = RunUnprivileged([&] { return OpenAfterThePermissionGoes(dir_.path(), access); });
    if (status == kNoUnprivilegedRun) GTEST_SKIP() << "cannot run as the user " << kNobody << " here";
    if (status == 78) GTEST_SKIP() << "the temporary folder is on a file system where no handle is kept";
    EXPECT_EQ(status, 0) << "the step of OpenAfterThePermissionGoes that went wrong";
  }
}

TEST_F(DosrtFileTest, AKeptNewFileIsNotGivenBackOnceAnAttributeRefusesWrites) {
  // An immutable file refuses every open for writing, an append-only one those without O_APPEND.
  // Neither shows in the permission bits, so a check of the mode alone would give the kept handle
  // back.
  for (const int flag : {FS_IMMUTABLE_FL, FS_APPEND_FL}) {
    SCOPED_TRACE(flag);
    const std::string path = dir_.Path("locked" + std::to_string(flag));
    const dosrt::ScopedHandleKeeping keeping;
    const int first = dosrt::creatnew(path.c_str(), S_IREAD | S_IWRITE);
    ASSERT_GT(first, 0);
    ASSERT_EQ(dosrt::close(first), 0);
    if (!IsOpen(first)) GTEST_SKIP() << "the temporary folder is on a file system where no handle is kept";
    if (!SetWriteAttributes(path, flag)) GTEST_SKIP() << "cannot set the file's attributes here";
    errno = 0;
    const int second = dosrt::open(path.c_str(), O_RDWR | dosrt::O_BINARY);
    // Saved at once, since the call that clears the attributes may change errno.
    const int error = errno;
    // Cleared before anything is judged, because a file with either attribute cannot be removed
    // and the folder could not be cleaned up.
    ASSERT_TRUE(SetWriteAttributes(path, 0));
    EXPECT_EQ(second, -1) << "a fresh open is refused";
    EXPECT_EQ(error, EPERM);
    EXPECT_FALSE(IsOpen(first)) << "the kept handle is closed for good";
    if (second > 0) dosrt::close(second);
  }
}

struct SeekCase {
  std::int64_t offset;
  int whence;
  std::int64_t at;    ///< What lseek gives: the new position, or -1.
  const char* reads;  ///< What a read of 16 bytes then gives.
};

TEST_F(DosrtFileTest, ASeekOfAHandleOpenForReading) {
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  // Every case starts at offset 2. One from there is 3, leaving "def"; two before the end is 6 - 2
  // = 4, leaving "ef". Going past the end to 10 is allowed and reads nothing. A negative target, a
  // sum beyond 64 bits (6 + kMax) and the unknown whence 7 fail, and the offset stays at 2, so
  // "cdef" follows.
  const SeekCase cases[] = {
      {4, SEEK_SET, 4, "ef"},     {1, SEEK_CUR, 3, "def"},      {-2, SEEK_END, 4, "ef"},
      {0, SEEK_END, 6, ""},       {10, SEEK_SET, 10, ""},       {-1, SEEK_SET, -1, "cdef"},
      {-3, SEEK_CUR, -1, "cdef"}, {kMax, SEEK_END, -1, "cdef"}, {0, 7, -1, "cdef"},
  };
  const std::string path = dir_.Path("file");
  WriteFile(path, "abcdef");
  for (const SeekCase& c : cases) {
    const int handle = dosrt::open(path.c_str(), O_RDONLY | dosrt::O_BINARY);
    ASSERT_GT(handle, 0);
    char bytes[16] = {};
    // Moves off the start, so that a seek from the current position differs from one from the
    // start and a failed seek has a place to keep.
    ASSERT_EQ(dosrt::read(handle, bytes, 2), 2);
    EXPECT_EQ(dosrt::lseek(handle, c.offset, c.whence), c.at) << c.offset << " from " << c.whence;
    const std::int64_t got = dosrt::read(handle, bytes, sizeof bytes);
    EXPECT_EQ(std::string(bytes, static_cast<std::size_t>(std::max<std::int64_t>(got, 0))), c.reads)
        << c.offset << " from " << c.whence;
    EXPECT_EQ(dosrt::close(handle), 0);
  }
}

/// Creates the file path and writes bytes into it from their start, one
/// dosrt::write per size of writes, then closes it. Returns what each write
/// gave; *closed is what the close gave.
std::vector<std::int64_t> WriteInTurn(const std::string& path, const std::string& bytes,
                                      const std::vector<std::int64_t>& writes, int* closed) {
  std::vector<std::int64_t> counts;
  const int handle = dosrt::creat(path.c_str(), S_IREAD | S_IWRITE);
  if (handle <= 0) {
    ADD_FAILURE() << "creat " << path;
    // *closed is not set on this path, so callers give it a value first.
    return counts;
  }
  std::int64_t at = 0;
  for (std::int64_t size : writes) {
    counts.push_back(dosrt::write(handle, bytes.data() + at, size));
    // Moves on by the size asked for, not by the count taken. After a short write the next one
    // therefore starts beyond the bytes that were dropped; the file is still a plain prefix as
    // long as that next write takes nothing, as in the cases here.
    at += size;
  }
  *closed = dosrt::close(handle);
  return counts;
}

/// Writes one after another into a new file under a file-size limit.
struct LimitCase {
  rlim_t limit;
  std::vector<std::int64_t> writes;
  std::vector<std::int64_t> counts;  ///< What each write returns.
};

TEST_F(DosrtFileTest, WriteGivesTheCountTheFileTook) {
  // With a limit of 1000, the second case takes 600, then the 400 that are left of 600, then
  // nothing. The third shows that reaching the limit exactly is a full write, and only the byte
  // after it fails.
  const LimitCase cases[] = {
      {1000, {3000, 10}, {1000, -1}},
      {1000, {600, 600, 1}, {600, 400, -1}},
      {1000, {1000, 1}, {1000, -1}},
  };
  const std::string bytes = Pattern(4096, 5);
  for (const LimitCase& c : cases) {
    const std::string path = dir_.Path("limited");
    std::vector<std::int64_t> counts;
    int closed = -1;
    {
      // The limit applies to the whole process, so it ends with this block, before the test reads
      // the file back and reports.
      ScopedFileSizeLimit limit(c.limit);
      counts = WriteInTurn(path, bytes, c.writes, &closed);
    }
    EXPECT_EQ(counts, c.counts) << testing::PrintToString(c.writes);
    EXPECT_EQ(closed, 0) << "every byte the writes counted is in the file";
    EXPECT_EQ(ReadFile(path), bytes.substr(0, c.limit));
  }
}

TEST_F(DosrtFileTest, WriteAcrossAShellFileSizeLimitIsNotRepeated) {
  // SIGXFSZ at its default, as after a shell's `ulimit -f`: a second write
  // at the limit, after the one that came up short, would end the process.
  const LimitCase cases[] = {
      {1000, {3000}, {1000}},
      {1000, {600, 600}, {600, 400}},
  };
  const std::string bytes = Pattern(4096, 5);
  for (const LimitCase& c : cases) {
    const std::string path = dir_.Path("limited");
    // Run in a child, because the signal would end the test program itself. The cases stop at the
    // short write: a layer that tried the other 2000 of the 3000 bytes again would be killed, and
    // the status would not be 0.
    const ChildRun run = RunForked(
        [&] {
          int closed = -1;
          // WriteInTurn has returned before the first count is printed, so closed is already set
          // when it is printed after the loop.
          for (const std::int64_t count : WriteInTurn(path, bytes, c.writes, &closed))
            std::printf("%lld ", static_cast<long long>(count));
          std::printf("closed %d", closed);
          return 0;
        },
        {.file_size_limit = static_cast<std::int64_t>(c.limit), .file_size_signal = true});
    std::string expected;
    for (const std::int64_t count : c.counts)
      expected += std::to_string(count) + " ";
    EXPECT_EQ(run.status, 0) << testing::PrintToString(c.writes);
    EXPECT_EQ(run.out, expected + "closed 0") << testing::PrintToString(c.writes);
    EXPECT_EQ(ReadFile(path), bytes.substr(0, c.limit));
  }
}

TEST_F(DosrtFileTest, HeldBytesReachTheFileBeforeAReadOrSeek) {
  const std::string path = dir_.Path("file");
  WriteFile(path, "abcdef");
  const int handle = dosrt::open(path.c_str(), O_RDWR | dosrt::O_BINARY);
  ASSERT_GT(handle, 0);
  // The whole path runs on one offset: "XY" replaces "ab" and leaves it at 2, the read gives "cd",
  // and "Z" replaces "e" at 4, which leaves 5. If the held bytes were not written first, the read
  // would start at 0.
  EXPECT_EQ(dosrt::write(handle, "XY", 2), 2);
  char bytes[2] = {};
  EXPECT_EQ(dosrt::read(handle, bytes, 2), 2);
  EXPECT_EQ(std::string(bytes, 2), "cd");
  EXPECT_EQ(dosrt::write(handle, "Z", 1), 1);
  dosrt::FileStat file;
  // "Z" may still be held here, but it overwrites a byte inside the file, so the length stays 6.
  // Only the "!" written at the end makes it 7.
  ASSERT_EQ(dosrt::fstat(handle, &file), 0);
  EXPECT_EQ(file.st_size, 6);
  EXPECT_EQ(dosrt::lseek(handle, 0, SEEK_CUR), 5);
  EXPECT_EQ(dosrt::lseek(handle, 0, SEEK_END), 6);
  EXPECT_EQ(dosrt::write(handle, "!", 1), 1);
  EXPECT_EQ(dosrt::close(handle), 0);
  EXPECT_EQ(ReadFile(path), "XYcdZf!");
}

/// Writes one after another into a new file on a disk of `room` bytes.
struct FullDiskCase {
  std::size_t room;
  std::vector<std::int64_t> writes;
  std::vector<std::int64_t> counts;  ///< What each write returns.
  int closed;                        ///< What close returns.
  std::size_t kept;                  ///< The bytes the file holds.
};

TEST_F(DosrtFileTest, HeldBytesThatTheDiskRefusesAreReported) {
  // A full count does not mean the bytes are on the disk. Three writes of 24576 make 73728, more
  // than the 65536 there are, yet each is counted in full and only close gives -1. Where a write
  // itself meets the full disk, it counts what still fits: 229376 - 200000 = 29376, and 409600 -
  // 100000 = 309600. Close then reports the failure too, so a caller has to check it even after
  // checking every write.
  const FullDiskCase cases[] = {
      {64 * 1024, {24576, 24576}, {24576, 24576}, 0, 49152},
      {64 * 1024, {24576, 24576, 24576}, {24576, 24576, 24576}, -1, 65536},  // at the close
      {64 * 1024, {50000, 50000, 50000}, {50000, 50000, -1}, -1, 65536},     // none of the third's
      {224 * 1024, {200000, 100000}, {200000, 29376}, -1, 229376},           // a part of the second's
      {512 * 1024, {200000, 100000}, {200000, 100000}, 0, 300000},
      {400 * 1024, {600000}, {409600}, -1, 409600},  // a part of one write's bytes
      {400 * 1024, {100000, 600000}, {100000, 309600}, -1, 409600},
  };
  // Longer than the largest sum of writes, 700,000, since WriteInTurn moves through it by the
  // sizes asked for.
  const std::string bytes = Pattern(800000, 9);
  for (const FullDiskCase& c : cases) {
    const std::string disk = dir_.Path("disk");
    ASSERT_EQ(mkdir(disk.c_str(), 0700), 0);
    std::vector<std::int64_t> counts;
    int closed = 0;
    std::string kept;
    {
      TmpfsMount mount(disk, c.room);
      if (!mount.mounted()) GTEST_SKIP() << "no tmpfs to fill: " << std::strerror(mount.error());
      const std::string path = disk + "/file";
      counts = WriteInTurn(path, bytes, c.writes, &closed);
      // Read inside the block: the file lives on the mounted disk and goes when that is unmounted.
      // The directory can be removed only after that, and the next case makes it anew.
      kept = ReadFile(path);
    }
    EXPECT_EQ(counts, c.counts) << c.room;
    EXPECT_EQ(closed, c.closed) << c.room;
    EXPECT_EQ(kept, bytes.substr(0, c.kept)) << c.room;
    ASSERT_EQ(rmdir(disk.c_str()), 0);
  }
}

TEST_F(DosrtFileTest, TextModeIsRefused) {
  const std::string path = dir_.Path("file");
  WriteFile(path, "x");
  dosrt::_fmode = 0;
  EXPECT_EQ(dosrt::open(path.c_str(), O_RDONLY), -1);
  // Has to be refused before the file is touched: creating would empty it, and the last check
  // still finds "x".
  EXPECT_EQ(dosrt::creat(path.c_str(), S_IREAD | S_IWRITE), -1);
  // The flag on the call is enough by itself, although the global mode is still 0.
  const int handle = dosrt::open(path.c_str(), O_RDONLY | dosrt::O_BINARY);
  EXPECT_GT(handle, 0);
  EXPECT_EQ(dosrt::close(handle), 0);
  EXPECT_EQ(ReadFile(path), "x");
}

TEST_F(DosrtFileTest, OffsetsPast4GiB) {
  // This is 5,368,709,123, above 2^32. Cut to 32 bits it would be 1,073,741,827, which lies in the
  // hole before the "Z", so the read would give four zero bytes instead of one "Z".
  constexpr std::int64_t kFar = (std::int64_t{5} << 30) + 3;
  const std::string path = dir_.Path("sparse");
  WriteAt(path, kFar, "Z");
  const int handle = dosrt::open(path.c_str(), O_RDONLY | dosrt::O_BINARY);
  ASSERT_GT(handle, 0);
  EXPECT_EQ(dosrt::lseek(handle, kFar, SEEK_SET), kFar);
  char byte[4] = {};
  EXPECT_EQ(dosrt::read(handle, byte, 4), 1);
  EXPECT_EQ(byte[0], 'Z');
  EXPECT_EQ(dosrt::read(handle, byte, 4), 0) << "end of the file";
  EXPECT_EQ(dosrt::close(handle), 0);
}

/// Terminal bytes in bursts: a burst arrives at once, the next one later.
class FakeKeyBytes : public dosrt::KeyBytes {
 public:
  explicit FakeKeyBytes(const std::vector<std::string>& bursts) {
    for (const std::string& burst : bursts)
      bursts_.emplace_back(burst.begin(), burst.end());
  }
  // Stands for waiting: used-up bursts are dropped, so the first byte of the next one is returned.
  // It gives -1 only when no bytes are left at all.
  int Next() override {
    while (!bursts_.empty() && bursts_.front().empty())
      bursts_.pop_front();
    return Following();
  }
  // Gives only bytes of the current burst and never drops an empty one, so a pause shows as -1
  // until Next is called. This is how "\x1b" followed later by "y" can be told from Alt+Y, where
  // both arrive together.
  int Following() override {
    if (bursts_.empty() || bursts_.front().empty()) return -1;
    // Through unsigned char, so that bytes such as 0xc3 stay positive. As a signed char, 0xff
    // would come out as -1 and look like the end.
    const unsigned char byte = static_cast<unsigned char>(bursts_.front().front());
    bursts_.front().pop_front();
    return byte;
  }

 private:
  std::deque<std::deque<char>> bursts_;
};

struct KeyCase {
  std::vector<std::string> bursts;
  std::vector<int> keys;  ///< The keystrokes, in order, before -1.
};

TEST(DosrtKeys, UsLayoutKeyWords) {
  // The low byte of a word is the character and the high byte the key: "y" and "Y" are 0x1579 and
  // 0x1559, one key with 0x79 and 0x59. Alt+Y keeps the key and has no character, 0x1500. A UTF-8
  // character of two, three or four bytes gives a single 0x0000, so its later bytes are not taken
  // for keys and the "n" or "y" after it is still read.
  const KeyCase cases[] = {
      {{"yYnN"}, {0x1579, 0x1559, 0x316E, 0x314E}},
      {{"\x19\x0e"}, {0x1519, 0x310E}},  // Ctrl+Y, Ctrl+N
      {{"\r\t\x7f\b "}, {0x1C0D, 0x0F09, 0x0E08, 0x0E08, 0x3920}},
      {{"1!0)=+"}, {0x0231, 0x0221, 0x0B30, 0x0B29, 0x0D3D, 0x0D2B}},
      {{"`~\\|/?;:"}, {0x2960, 0x297E, 0x2B5C, 0x2B7C, 0x352F, 0x353F, 0x273B, 0x273A}},
      {{"\x1b", "y"}, {0x011B, 0x1579}},  // Esc alone
      {{"\x1by\x1b"
        "1"},
       {0x1500, 0x7800}},                                       // Alt+Y, Alt+1
      {{"\x1b[Ay"}, {0x4800, 0x1579}},                          // Up
      {{"\x1b[1;5C"}, {0x4D00}},                                // Ctrl+Right
      {{"\x1b[15~\x1b[24~\x1b[3~"}, {0x3F00, 0x8600, 0x5300}},  // F5, F12, Delete
      {{"\x1bOP\x1b[[A"}, {0x3B00, 0x3B00}},                    // F1 two ways
      {{"\x1b["}, {0x1A00}},                                    // Alt+[
      {{"\xc3\xa9n"}, {0x0000, 0x316E}},                        // UTF-8 as one keystroke
      {{"\xe2\x82\xac\xf0\x9f\x98\x80y"}, {0x0000, 0x0000, 0x1579}},
      {{}, {}},
  };
  for (const KeyCase& c : cases) {
    FakeKeyBytes bytes(c.bursts);
    std::vector<int> keys;
    // Reads until -1, so keystrokes beyond the expected ones are caught as well as missing ones.
    for (int key; (key = dosrt::ReadKeystroke(bytes)) != -1;)
      keys.push_back(key);
    EXPECT_EQ(keys, c.keys) << testing::PrintToString(c.bursts);
  }
}

}  // namespace
}  // namespace kestro_test
