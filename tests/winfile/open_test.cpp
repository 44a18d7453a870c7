// Opening, creating, closing and identifying files through the real layer.
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <gtest/gtest.h>

#include "support/fault_winfile.h"
#include "support/lcreat.h"
#include "support/temp_folder.h"
#include "winfile/posix_file.h"

namespace winfile {
namespace {

/// A folder holding "file" (5000 bytes) and "dir", with the real layer installed.
class OpenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteFile(dir_.Path("file"), contents_);
    ASSERT_EQ(::mkdir(dir_.Path("dir").c_str(), 0777), 0);
  }

  TempFolder dir_;
  const std::string contents_ = Pattern(5000);
  PosixFileInterface files_{4096};
  // Declared last, so that the layer is taken out of service before files_ is destroyed.
  ScopedFileInterface use_{&files_};
};

TEST_F(OpenTest, OpenModes) {
  struct Case {
    const char* name;
    const char* file;  // nullptr: no path at all
    int mode;
    int error;  // 0: the open succeeds
  };
  const Case cases[] = {
      {"read", "file", OF_READ, 0},
      {"write", "file", OF_WRITE, 0},
      {"read and write", "file", OF_READWRITE, 0},
      {"read a missing file", "missing", OF_READ, ENOENT},
      {"write a missing file", "missing", OF_WRITE, ENOENT},
      {"read a directory", "dir", OF_READ, EISDIR},
      {"write a directory", "dir", OF_WRITE, EISDIR},
      {"unknown mode", "file", 3, EINVAL},
      {"share flags are not modes", "file", OF_READ | 0x40, EINVAL},
      {"no path", nullptr, OF_READ, EFAULT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    errno = 0;
    // The string that Path returns lives until the end of this full expression, so its c_str() is
    // valid during the call.
    const HFILE file = _lopen(c.file ? dir_.Path(c.file).c_str() : nullptr, c.mode);
    if (c.error != 0) {
      EXPECT_EQ(file, HFILE_ERROR);
      EXPECT_EQ(errno, c.error);
      // FileSize gives -1 for a file that does not exist. The check runs after each failed case,
      // so neither a read nor a write open may create "missing".
      EXPECT_EQ(FileSize(dir_.Path("missing")), -1) << "an open created a file";
      continue;
    }
    // Numbers 0 to 2 belong to the standard streams, and a handle must lie above them.
    ASSERT_GT(file, 2);
    EXPECT_EQ(_llseek(file, 0, FILE_CURRENT), 0);
    EXPECT_EQ(_lclose(file), 0);
    EXPECT_EQ(ReadFile(dir_.Path("file")), contents_) << "the open changed the file";
  }
}

TEST_F(OpenTest, HandlesOnlyDoWhatTheirModeAllows) {
  char block[16] = {};
  const HFILE reader = _lopen(dir_.Path("file").c_str(), OF_READ);
  const HFILE writer = _lopen(dir_.Path("file").c_str(), OF_WRITE);
  // A created handle is for writing only, so the read from it below fails as it does for writer.
  const HFILE created = _lcreat(dir_.Path("new").c_str(), 0);
  ASSERT_GT(reader, 0);
  ASSERT_GT(writer, 0);
  ASSERT_GT(created, 0);
  EXPECT_EQ(_lwrite(reader, block, sizeof block), -1);
  EXPECT_EQ(_lread(writer, block, sizeof block), -1);
  EXPECT_EQ(_lread(created, block, sizeof block), -1);
  EXPECT_EQ(_lclose(reader), 0);
  EXPECT_EQ(_lclose(writer), 0);
  EXPECT_EQ(_lclose(created), 0);
}

TEST_F(OpenTest, OpenForWritingKeepsTheContents) {
  const std::string block = Pattern(2048, 7);
  const HFILE file = _lopen(dir_.Path("file").c_str(), OF_WRITE);
  ASSERT_GT(file, 0);
  EXPECT_EQ(_lwrite(file, block.data(), 2048), 2048);
  EXPECT_EQ(_lclose(file), 0);
  // The write replaces the first 2048 bytes; the other 2952 must stay as they were.
  std::string expected = contents_;
  std::copy(block.begin(), block.end(), expected.begin());
  EXPECT_EQ(ReadFile(dir_.Path("file")), expected);
}

TEST_F(OpenTest, CreateEmptiesAnExistingFile) {
  const HFILE file = _lcreat(dir_.Path("file").c_str(), 0);
  ASSERT_GT(file, 2);
  // The size is checked before any write or close, so the create itself must have emptied the 5000
  // bytes.
  EXPECT_EQ(FileSize(dir_.Path("file")), 0) << "emptied only when closed";
  EXPECT_EQ(_lwrite(file, "abc", 3), 3);
  EXPECT_EQ(_lclose(file), 0);
  EXPECT_EQ(ReadFile(dir_.Path("file")), std::string("abc"));
}

TEST_F(OpenTest, CreateGivesMode0666LessTheUmask) {
  const struct {
    mode_t umask;
    mode_t mode;
  } cases[] = {{022, 0644}, {077, 0600}, {0, 0666}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.umask);
    // Each case needs a name of its own, because the umask matters only when a file is made, not
    // when an existing one is emptied.
    const std::string path = dir_.Path("mode" + std::to_string(c.umask));
    // The umask belongs to the whole process, so it is changed for the create alone and put back
    // before an assertion can leave the test.
    const mode_t saved = ::umask(c.umask);
    const HFILE file = _lcreat(path.c_str(), 0);
    ::umask(saved);
    ASSERT_GT(file, 0);
    EXPECT_EQ(_lclose(file), 0);
    struct stat status {};
    ASSERT_EQ(::stat(path.c_str(), &status), 0);
    EXPECT_TRUE(S_ISREG(status.st_mode));
    // The mask drops the file type bits and keeps the permission, set-id and sticky bits.
    EXPECT_EQ(status.st_mode & 07777, c.mode);
  }
}

TEST_F(OpenTest, CreateFailures) {
  const struct {
    const char* name;
    std::string path;
    int attribute;
    int error;
  } cases[] = {
      {"a directory", dir_.Path("dir"), 0, EISDIR},
      {"in a missing folder", dir_.Path("missing/file"), 0, ENOENT},
      {"an attribute other than 0", dir_.Path("hidden"), 2, EINVAL},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    errno = 0;
    EXPECT_EQ(_lcreat(c.path.c_str(), c.attribute), HFILE_ERROR);
    EXPECT_EQ(errno, c.error);
  }
  EXPECT_EQ(_lcreat(nullptr, 0), HFILE_ERROR);
  // A create refused for its attribute must not leave a file behind.
  EXPECT_EQ(FileSize(dir_.Path("hidden")), -1);
}

/// Root writes through permissions, so a read-only mount stands in for them.
TEST_F(OpenTest, UnwritableFileOpensOnlyForReading) {
  std::string path = dir_.Path("file");
  std::string mount_point;
  if (::geteuid() != 0) {
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
  } else {
    // The folder is mounted on its own subfolder "dir", so that "file" can be reached by a second
    // path which alone becomes read-only.
    mount_point = dir_.Path("dir");
    if (::mount(dir_.path().c_str(), mount_point.c_str(), nullptr, MS_BIND, nullptr) != 0) {
      GTEST_SKIP() << "cannot bind-mount: " << std::strerror(errno);
    }
    // Linux ignores the read-only flag on the call that makes a bind mount, so a second call must
    // remount it.
    if (::mount(nullptr, mount_point.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0) {
      // The error is saved first, because umount2 may overwrite errno before the message is built.
      const int error = errno;
      ::umount2(mount_point.c_str(), MNT_DETACH);
      GTEST_SKIP() << "cannot mount read-only: " << std::strerror(error);
    }
    path = mount_point + "/file";
  }
  EXPECT_EQ(_lopen(path.c_str(), OF_WRITE), HFILE_ERROR);
  EXPECT_EQ(_lopen(path.c_str(), OF_READWRITE), HFILE_ERROR);
  EXPECT_EQ(_lcreat(path.c_str(), 0), HFILE_ERROR);
  const HFILE file = _lopen(path.c_str(), OF_READ);
  EXPECT_GT(file, 0);
  EXPECT_EQ(_lclose(file), 0);
  if (!mount_point.empty()) {
    // The unmount comes after the last close, since a mount with an open file is busy, and before
    // the temporary folder is removed.
    EXPECT_EQ(::umount(mount_point.c_str()), 0);
  }
  // Read through the original path, this shows that the refused create did not empty the file.
  EXPECT_EQ(ReadFile(dir_.Path("file")), contents_);
}

/// With stdin and stderr closed the system hands out 0 and 2 first; a file
/// must never land on a standard stream, and must not leak into children.
TEST_F(OpenTest, HandlesStayOffTheStandardStreamsAndCloseOnExec) {
  // The copies are numbered 10 or higher, which keeps them clear of the standard streams while
  // those are closed.
  const int saved_in = ::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 10);
  const int saved_err = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 10);
  ASSERT_GE(saved_in, 0);
  ASSERT_GE(saved_err, 0);
  ::close(STDIN_FILENO);
  ::close(STDERR_FILENO);
  const HFILE opened = _lopen(dir_.Path("file").c_str(), OF_READ);
  const HFILE created = _lcreat(dir_.Path("new").c_str(), 0);
  // The results are kept in variables and checked further down: an assertion that failed here
  // would report, or leave the test, with stdin and stderr still closed. F_GETFD gives -1 for a
  // descriptor that is not open.
  const bool in_closed = ::fcntl(STDIN_FILENO, F_GETFD) == -1;
  const bool err_closed = ::fcntl(STDERR_FILENO, F_GETFD) == -1;
  ::dup2(saved_in, STDIN_FILENO);
  ::dup2(saved_err, STDERR_FILENO);
  ::close(saved_in);
  ::close(saved_err);

  EXPECT_TRUE(in_closed) << "a descriptor was left on stdin";
  EXPECT_TRUE(err_closed) << "a descriptor was left on stderr";
  for (const HFILE file : {opened, created}) {
    EXPECT_GT(file, 2);
    EXPECT_TRUE(::fcntl(file, F_GETFD) & FD_CLOEXEC);
    EXPECT_EQ(_lclose(file), 0);
  }
  // With the streams back in place the system hands out a number above 2 at once, and this path
  // must set the flag too.
  const HFILE plain = _lopen(dir_.Path("file").c_str(), OF_READ);
  EXPECT_TRUE(::fcntl(plain, F_GETFD) & FD_CLOEXEC);
  EXPECT_EQ(_lclose(plain), 0);
}

TEST_F(OpenTest, InvalidHandlesFailEveryCall) {
  const HFILE closed = _lopen(dir_.Path("file").c_str(), OF_READ);
  ASSERT_EQ(_lclose(closed), 0);
  char block[16] = {};
  FileStatus status;
  // STDOUT_FILENO is an open descriptor, but not a handle the layer gave out, so a write to it
  // must fail and not reach the output. No file is opened after closed was given up, so its number
  // is not in use again.
  for (const HFILE file : {HFILE_ERROR, 0, STDOUT_FILENO, 99999, closed}) {
    SCOPED_TRACE(file);
    EXPECT_EQ(_lread(file, block, sizeof block), -1);
    EXPECT_EQ(_lwrite(file, block, sizeof block), -1);
    EXPECT_EQ(_llseek(file, 0, FILE_BEGIN), HFILE_ERROR);
    EXPECT_FALSE(GetFileStatus(file, &status));
    EXPECT_EQ(_lclose(file), HFILE_ERROR);
  }
}

TEST_F(OpenTest, IdentityNamesTheFileWhateverThePath) {
  // A hard link is a second name for the same file, so its identity must match even though the
  // handles differ in path and mode. The file "other" has equal contents and must still differ.
  ASSERT_EQ(::link(dir_.Path("file").c_str(), dir_.Path("link").c_str()), 0);
  WriteFile(dir_.Path("other"), contents_);
  const HFILE file = _lopen(dir_.Path("file").c_str(), OF_READ);
  const HFILE link = _lopen(dir_.Path("link").c_str(), OF_WRITE);
  const HFILE other = _lopen(dir_.Path("other").c_str(), OF_READ);
  FileStatus a, b, c;
  ASSERT_TRUE(GetFileStatus(file, &a));
  ASSERT_TRUE(GetFileStatus(link, &b));
  ASSERT_TRUE(GetFileStatus(other, &c));
  EXPECT_EQ(a.identity, b.identity);
  EXPECT_NE(a.identity, c.identity);
  for (const HFILE h : {file, link, other})
    EXPECT_EQ(_lclose(h), 0);
}

TEST(FileInterfaceTest, SetFileInterfaceReturnsThePreviousOne) {
  PosixFileInterface a, b;
  EXPECT_EQ(&CurrentFileInterface(), &RealFileInterface());
  EXPECT_EQ(SetFileInterface(&a), &RealFileInterface());
  {
    ScopedFileInterface use(&b);
    EXPECT_EQ(&CurrentFileInterface(), &b);
  }
  // The scope gives back a, the interface it found, not the real one.
  EXPECT_EQ(&CurrentFileInterface(), &a);
  // Passing nullptr brings back the real interface, which must happen before a is destroyed at the
  // end of the test.
  EXPECT_EQ(SetFileInterface(nullptr), &a);
  EXPECT_EQ(&CurrentFileInterface(), &RealFileInterface());
}

TEST(FileInterfaceTest, SetIoPulseReturnsThePreviousPulse) {
  static int calls;  // the pulse is a plain function: no capture
  // A static keeps its value if the test is run again in the same process, so it is reset here.
  calls = 0;
  EXPECT_FALSE(SetIoPulse([] { calls += 1; }));
  // The steps of 1 and 10 tell the two pulses apart: calling the first returned one gives 1, and
  // calling the second then gives 11.
  const IoPulse first = SetIoPulse([] { calls += 10; });
  ASSERT_TRUE(first);
  first();
  EXPECT_EQ(calls, 1);
  // This also removes the pulse, so that none stays set for later tests.
  const IoPulse second = SetIoPulse(nullptr);
  ASSERT_TRUE(second);
  second();
  EXPECT_EQ(calls, 11);
}

}  // namespace
}  // namespace winfile
