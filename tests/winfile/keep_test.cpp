// Handles kept after their close for the next open of the same path: an
// open that takes one must give what a new open would give, and is refused
// where a new open would be.
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "posix/file_checks.h"
#include "support/child_run.h"
#include "support/file_attributes.h"
#include "support/file_size_limit.h"
#include "support/kept_handles.h"
#include "support/pulse_counter.h"
#include "support/temp_folder.h"
#include "winfile/posix_file.h"

namespace winfile {
namespace {

/// Tells whether the temporary folder is on a local file system whose
/// close reports nothing, where closed handles may be kept.
bool QuietCloseHere() {
  TempFolder probe;
  return QuietCloseIn(probe.Path(""));
}

/// Keeps closed handles of files for the life of the object.
class Keeping {
 public:
  explicit Keeping(PosixFileInterface& files) : files_(files) { files_.KeepClosedHandles(true); }
  ~Keeping() { files_.KeepClosedHandles(false); }
  Keeping(const Keeping&) = delete;
  Keeping& operator=(const Keeping&) = delete;

 private:
  PosixFileInterface& files_;
};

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
    Keeping keeping(files_);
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
  Keeping keeping(files_);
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
  EXPECT_EQ(pulses.Take(), 1) << "one look at the path, whose owner's bits tell that it may be written";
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
    Keeping keeping(files_);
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
  Keeping keeping(files_);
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

/// What a kept handle of mode meets when its file's permissions are taken
/// away before the next open. Returns 0 when that open is refused as a new
/// one would be, 78 when no handle is kept here, else the step that went
/// wrong.
int OpenAfterThePermissionGoes(const std::string& folder, int mode) {
  const std::string path = folder + "/file" + std::to_string(mode);
  const int made = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
  if (made < 0 || ::write(made, "abc", 3) != 3 || ::close(made) != 0) return 1;
  PosixFileInterface files;
  ScopedFileInterface use(&files);
  Keeping keeping(files);
  const HFILE first = OpenRegularFile(path.c_str(), mode);
  if (first <= 0 || _lclose(first) != 0) return 2;
  if (!IsOpen(first)) return 78;
  if (::chmod(path.c_str(), 0) != 0) return 3;
  errno = 0;
  const HFILE second = OpenRegularFile(path.c_str(), mode);
  if (second != HFILE_ERROR) return 4;
  if (errno != EACCES) return 5;
  return IsOpen(first) ? 6 : 0;
}

TEST_F(KeepTest, AKeptHandleIsNotGivenBackOnceAFreshOpenWouldBeRefused) {
  // Root opens whatever the permissions say, so the run takes another user.
  ASSERT_EQ(::chown(dir_.path().c_str(), ::geteuid() == 0 ? kNobody : ::geteuid(), static_cast<gid_t>(-1)), 0);
  for (const int mode : {OF_READ, OF_WRITE, OF_READWRITE}) {
    SCOPED_TRACE(mode);
    const int status = RunUnprivileged([&] { return OpenAfterThePermissionGoes(dir_.path(), mode); });
    if (status == kNoUnprivilegedRun) GTEST_SKIP() << "cannot run as the user " << kNobody << " here";
    if (status == 78) GTEST_SKIP() << "the temporary folder is on a file system where no handle is kept";
    EXPECT_EQ(status, 0) << "the step of OpenAfterThePermissionGoes that went wrong";
  }
}

/// What a kept handle for writing meets when a read-only view of its
/// folder is mounted over the folder before the next open: the path then
/// names the same file through another mount. Returns 0 when that open is
/// refused as a new one would be (EROFS), 77 when this process may not
/// mount, 78 when no handle is kept here, else the step that went wrong.
/// Run in a child of its own: the mounts stay in its own namespace.
int OpenAfterAReadOnlyViewIsMounted(const std::string& folder) {
  if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return 77;
  const std::string path = folder + "/file";
  const int made = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
  if (made < 0 || ::write(made, "abc", 3) != 3 || ::close(made) != 0) return 1;
  PosixFileInterface files;
  ScopedFileInterface use(&files);
  Keeping keeping(files);
  const HFILE first = OpenRegularFile(path.c_str(), OF_WRITE);
  if (first <= 0 || _lclose(first) != 0) return 2;
  if (!IsOpen(first)) return 78;
  if (::mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) != 0) return 77;
  if (::mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0) return 77;
  errno = 0;
  const HFILE second = OpenRegularFile(path.c_str(), OF_WRITE);
  if (second != HFILE_ERROR) return 4;
  if (errno != EROFS) return 5;
  return IsOpen(first) ? 6 : 0;
}

TEST_F(KeepTest, AKeptHandleIsNotGivenBackThroughAReadOnlyMount) {
  std::fflush(nullptr);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) _exit(OpenAfterAReadOnlyViewIsMounted(dir_.path()));
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "this process may not mount here";
  if (WEXITSTATUS(status) == 78) GTEST_SKIP() << "the temporary folder is on a file system where no handle is kept";
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the step of OpenAfterAReadOnlyViewIsMounted that went wrong";
}

TEST_F(KeepTest, AKeptHandleForWritingIsNotGivenBackOnceAnAttributeRefusesWrites) {
  if (!QuietCloseHere()) GTEST_SKIP() << "the temporary folder is on a file system where no handle is kept";
  for (const int flag : {FS_IMMUTABLE_FL, FS_APPEND_FL}) {
    for (const int mode : {OF_WRITE, OF_READWRITE}) {
      SCOPED_TRACE(std::to_string(flag) + " " + std::to_string(mode));
      const std::string path = dir_.Path("locked" + std::to_string(flag) + "_" + std::to_string(mode));
      WriteFile(path, "abc");
      Keeping keeping(files_);
      const HFILE first = OpenRegularFile(path.c_str(), mode);
      ASSERT_GT(first, 0);
      ASSERT_EQ(_lclose(first), 0);
      ASSERT_TRUE(IsOpen(first));
      if (!SetWriteAttributes(path, flag)) GTEST_SKIP() << "cannot set the file's attributes here";
      errno = 0;
      const HFILE second = OpenRegularFile(path.c_str(), mode);
      const int error = errno;
      ASSERT_TRUE(SetWriteAttributes(path, 0));
      EXPECT_EQ(second, HFILE_ERROR) << "a fresh open is refused";
      EXPECT_EQ(error, EPERM);
      EXPECT_FALSE(IsOpen(first)) << "the kept handle is closed for good";
      if (second > 0) _lclose(second);
    }
  }
}

}  // namespace
}  // namespace winfile
