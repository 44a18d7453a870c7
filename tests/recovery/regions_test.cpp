// The mapped files that volumes accumulate in: a full disk and the file-size
// limit fail at their creation, with the signal at its default, and never
// later as a signal.
#include "recovery/regions.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "support/child_run.h"
#include "support/small_disk.h"
#include "support/temp_folder.h"

namespace {

// Exercises files that are created at full size, written through memory and then closed. CreateNew
// either gives a region or returns null with the reason in errno, and Close tells whether the
// bytes are in the file. The tests provoke each failure for real, with a truncated file, an
// existing one, a size limit and a small disk, and set errno to 0 first so that the value read is
// the call's own.
TEST(Regions, MakesANewFileOfZerosWhoseBytesWrittenInPlaceAreInItAfterTheClose) {
  TempFolder folder;
  const std::string path = folder.Path("v.par2");
  std::unique_ptr<recovery::Region> region = recovery::Regions().CreateNew(path, 100000);
  ASSERT_TRUE(region) << std::strerror(errno);
  ASSERT_EQ(region->bytes().size(), 100000u);
  EXPECT_EQ(std::count(region->bytes().begin(), region->bytes().end(), std::byte{0}), 100000);
  const std::string bytes = Pattern(100000, 3);
  std::memcpy(region->bytes().data(), bytes.data(), bytes.size());
  EXPECT_TRUE(region->Close());
  region.reset();
  EXPECT_TRUE(ReadFile(path) == bytes);
}

TEST(Regions, AFileCutShortByAnotherProgramWhileItIsHeldFailsItsCloseAndRaisesNoSignal) {
  TempFolder folder;
  const std::string path = folder.Path("v.par2");
  // The second round holds another region at the same time, to show that the failure stays with
  // its own file. Each round unlinks the path, as CreateNew refuses one that exists.
  for (const bool otherFilesToo : {false, true}) {
    SCOPED_TRACE(otherFilesToo ? "beside another" : "alone");
    std::unique_ptr<recovery::Region> other;
    if (otherFilesToo) other = recovery::Regions().CreateNew(folder.Path("w.par2"), 50000);
    std::unique_ptr<recovery::Region> region = recovery::Regions().CreateNew(path, 300000);
    ASSERT_TRUE(region) << std::strerror(errno);
    ASSERT_EQ(::truncate(path.c_str(), 1000), 0);
    // All but the first 1000 bytes now lie past the end of the file. Touching whole pages there
    // through a plain file mapping raises SIGBUS, which would end the test here.
    std::memset(region->bytes().data(), 'x', region->bytes().size());
    // The memory still reads back as written; only the close tells that the file does not hold it.
    EXPECT_EQ(std::count(region->bytes().begin(), region->bytes().end(), std::byte{'x'}), 300000);
    errno = 0;
    EXPECT_FALSE(region->Close());
    EXPECT_EQ(errno, EIO);
    ::unlink(path.c_str());
    // Written only after the close of the first has failed, so handling that failure must leave
    // this region working.
    if (other) {
      std::memset(other->bytes().data(), 'y', other->bytes().size());
      EXPECT_TRUE(other->Close()) << "the other file is whole";
      EXPECT_EQ(ReadFile(folder.Path("w.par2")), std::string(50000, 'y'));
      ::unlink(folder.Path("w.par2").c_str());
    }
  }
}

TEST(Regions, NeverMakesOneOverAnExistingFile) {
  TempFolder folder;
  folder.Write("v.par2", "keep");
  errno = 0;
  EXPECT_FALSE(recovery::Regions().CreateNew(folder.Path("v.par2"), 100));
  EXPECT_EQ(errno, EEXIST);
  EXPECT_EQ(folder.Read("v.par2"), "keep");
}

TEST(Regions, TheFileSizeLimitFailsTheCreationWithSigxfszAtItsDefault) {
  TempFolder folder;
  const std::string path = folder.Path("v.par2");
  const struct {
    std::int64_t size;
    // The limit is 200000 bytes: a file of just that size is made, and one byte more is refused.
    int error;  ///< 0: made
  } cases[] = {{300000, EFBIG}, {200000, 0}, {200001, EFBIG}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    // The limit and the signal setting apply to a child process, so neither the limit nor a fatal
    // signal reaches the test program.
    const ChildRun run = RunForked(
        [&] {
          errno = 0;
          std::unique_ptr<recovery::Region> region = recovery::Regions().CreateNew(path, c.size);
          if (region) std::memset(region->bytes().data(), 'x', region->bytes().size());
          // Closed in a statement of its own, because the arguments of printf are evaluated in no
          // fixed order and errno must be read after the close.
          const bool closed = region && region->Close();
          std::printf("%d %d", errno, closed ? 1 : 0);
          return 0;
        },
        {.file_size_limit = 200000, .file_size_signal = true});
    EXPECT_EQ(run.status, 0) << "ended by a signal: " << run.status - 128;
    EXPECT_EQ(run.out, std::to_string(c.error) + (c.error == 0 ? " 1" : " 0"));
    EXPECT_EQ(FileSize(path), c.error == 0 ? c.size : -1) << "a failed creation leaves no file";
    std::remove(path.c_str());
  }
}

TEST(Regions, AFullDiskFailsTheCreationAndLeavesNoFile) {
  TempFolder folder;
  const std::string disk = folder.Path("disk");
  ASSERT_EQ(::mkdir(disk.c_str(), 0700), 0);
  TmpfsMount mount(disk, 1 << 20);
  // Mounting needs rights that the user running the tests may not have.
  if (!mount.mounted()) GTEST_SKIP() << "no tmpfs to fill: " << std::strerror(mount.error());
  errno = 0;
  EXPECT_FALSE(recovery::Regions().CreateNew(disk + "/big.par2", 2 << 20));
  EXPECT_EQ(errno, ENOSPC);
  EXPECT_FALSE(folder.Exists("disk/big.par2"));
  // What fits is reserved whole: writing every byte of it raises no SIGBUS.
  std::unique_ptr<recovery::Region> fits = recovery::Regions().CreateNew(disk + "/fits.par2", 900 << 10);
  // 900 KiB fits the disk of 1 MiB, while the 2 MiB asked for above did not.
  ASSERT_TRUE(fits) << std::strerror(errno);
  std::memset(fits->bytes().data(), 'y', fits->bytes().size());
  EXPECT_TRUE(fits->Close());
  // Dropped before the unmount, since a file still mapped or open would keep the disk busy.
  fits.reset();
  EXPECT_EQ(FileSize(disk + "/fits.par2"), 900 << 10);
  EXPECT_TRUE(mount.Unmount());
}

}  // namespace
