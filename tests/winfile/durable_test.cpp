// Making a written file durable: its bytes and its folder on the disk, its
// pages let go of, and only the file the caller names.
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "support/child_run.h"
#include "support/temp_folder.h"
#include "winfile/posix_file.h"

namespace winfile {
namespace {

// Drives a PosixFileInterface directly, without installing it, on files in a temporary folder. Its
// tests pair a path with an identity taken beforehand, so that a path naming something else can be
// told apart.
class DurableTest : public ::testing::Test {
 protected:
  /// The identity of what path names now.
  FileIdentity IdentityOf(const std::string& path) {
    FileStatus status;
    EXPECT_TRUE(files_.LookUp(path.c_str(), &status, false));
    return status.identity;
  }

  TempFolder dir_;
  PosixFileInterface files_;
};

/// How many of path's pages are in memory now.
std::size_t ResidentPages(const std::string& path) {
  // 0 also comes back when the file is empty or cannot be opened, mapped or queried, so a test
  // that expects 0 has to see a larger count first.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat st {};
  if (fd < 0 || ::fstat(fd, &st) != 0 || st.st_size == 0) {
    if (fd >= 0) ::close(fd);
    return 0;
  }
  const auto length = static_cast<std::size_t>(st.st_size);
  // Mapping does not load the pages by itself, so mincore sees what was in memory already.
  void* map = ::mmap(nullptr, length, PROT_READ, MAP_SHARED, fd, 0);
  ::close(fd);
  if (map == MAP_FAILED) return 0;
  const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  // One byte per page, rounded up: 5000 bytes on pages of 4096 give (5000 + 4095) / 4096 = 2.
  std::string in((length + page - 1) / page, '\0');
  std::size_t resident = 0;
  if (::mincore(map, length, reinterpret_cast<unsigned char*>(in.data())) == 0) {
    // Only the lowest bit of each byte tells whether its page is resident.
    for (const char flag : in)
      resident += static_cast<unsigned char>(flag) & 1;
  }
  ::munmap(map, length);
  return resident;
}

TEST_F(DurableTest, MakesOnlyTheFileNamedDurableAndNeverWaits) {
  dir_.Write("file", "bytes");
  dir_.Write("other", "other bytes");
  // Nobody has the other end of this FIFO open, so an open that waits for one would hang the test.
  ASSERT_EQ(::mkfifo(dir_.Path("fifo").c_str(), 0666), 0);
  ASSERT_EQ(::mkdir(dir_.Path("folder").c_str(), 0777), 0);
  const FileIdentity file = IdentityOf(dir_.Path("file"));
  const struct {
    const char* name;
    std::string path;
    bool durable;
    int error;
  } cases[] = {
      {"the file", dir_.Path("file"), true, 0},
      {"the file by a second slash", dir_.path().string() + "//file", true, 0},
      {"another file", dir_.Path("other"), false, ESTALE},
      {"nothing", dir_.Path("gone"), false, ENOENT},
      {"a FIFO", dir_.Path("fifo"), false, ESTALE},
      {"a folder", dir_.Path("folder"), false, ESTALE},
      {"a name through a file", dir_.Path("file/x"), false, ENOTDIR},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    errno = 0;
    EXPECT_EQ(files_.MakeDurable(c.path.c_str(), file), c.durable);
    if (!c.durable) {
      EXPECT_EQ(errno, c.error);
    }
  }
  EXPECT_EQ(dir_.Read("file"), "bytes");
}

TEST_F(DurableTest, ANameWithoutAFolderIsMadeDurableInTheCurrentOne) {
  dir_.Write("file", "bytes");
  const FileIdentity file = IdentityOf(dir_.Path("file"));
  // chdir moves the whole process, so it happens in a forked child. Its status tells the failures
  // apart: 2 for the chdir, 1 for MakeDurable.
  const ChildRun run = RunForked([&] {
    if (::chdir(dir_.path().c_str()) != 0) return 2;
    PosixFileInterface files;
    return files.MakeDurable("file", file) ? 0 : 1;
  });
  EXPECT_EQ(run.status, 0);
}

TEST_F(DurableTest, LetsGoOfTheFilesPagesSoThatAReadComesFromTheDisk) {
  struct statfs fs {};
  ASSERT_EQ(::statfs(dir_.path().c_str(), &fs), 0);
  if (fs.f_type == TMPFS_MAGIC || fs.f_type == RAMFS_MAGIC) {
    GTEST_SKIP() << "the temporary folder is in memory: its pages are its only copy";
  }
  const std::string path = dir_.Path("written");
  dir_.Write("written", Pattern(1 << 20));
  ASSERT_GT(ResidentPages(path), 0U) << "the bytes just written are in memory";
  EXPECT_TRUE(files_.MakeDurable(path.c_str(), IdentityOf(path)));
  // Counted before the Read below, which would bring the pages back into memory.
  EXPECT_EQ(ResidentPages(path), 0U);
  EXPECT_EQ(dir_.Read("written"), Pattern(1 << 20));
}

// The temporary folder goes to the user the body runs as, who must create "shut" in it; without
// root the chown names the present owner and changes nothing.
TEST_F(DurableTest, AFolderThatCannotBeOpenedLeavesTheFileNotDurable) {
  // Root opens whatever the permissions say, so the run takes another user.
  ASSERT_EQ(::chown(dir_.path().c_str(), ::geteuid() == 0 ? kNobody : ::geteuid(), static_cast<gid_t>(-1)), 0);
  const std::string folder = dir_.Path("shut");
  const std::string path = folder + "/file";
  // Codes 2 to 5 name the preparing step that failed, 1 means that MakeDurable succeeded or gave
  // another error than EACCES, and 0 is the expected refusal.
  const int status = RunUnprivileged([&] {
    if (::mkdir(folder.c_str(), 0700) != 0) return 2;
    const int made = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (made < 0 || ::write(made, "abc", 3) != 3 || ::close(made) != 0) return 3;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return 4;
    // Names in it may be reached and written, but it cannot be opened to be read.
    if (::chmod(folder.c_str(), 0300) != 0) return 5;
    PosixFileInterface files;
    errno = 0;
    // Kept in a variable so that the folder gets mode 0700 back whatever the result.
    const bool durable =
        files.MakeDurable(path.c_str(), {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)});
    ::chmod(folder.c_str(), 0700);
    return !durable && errno == EACCES ? 0 : 1;
  });
  if (status == kNoUnprivilegedRun) GTEST_SKIP() << "cannot run as the user " << kNobody << " here";
  EXPECT_EQ(status, 0);
}

}  // namespace
}  // namespace winfile
