// The one rule by which both file layers keep closed descriptors, asked
// directly: at most two, the oldest closed first, the file system asked
// once per device while keeping lasts, and a descriptor given back only
// for its own path and access, to the file that path still names.
#include "posix/kept_descriptors.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "support/kept_handles.h"
#include "support/temp_folder.h"

namespace {

using posix::KeptDescriptors;

// The callback takes no arguments and returns nothing, so its count has to live outside it. SetUp
// sets it to zero before each test, and a test that wants a fresh count midway sets it to zero
// itself.
int pulses = 0;
void Pulse() { ++pulses; }

class KeptDescriptorsTest : public testing::Test {
 protected:
  void SetUp() override {
    // The tests assert that offers are accepted, which the folder's file system may rule out. A
    // skip in SetUp keeps the test body from running at all.
    if (!QuietCloseIn(dir_.path())) GTEST_SKIP() << "the temporary folder is on a file system where none is kept";
    pulses = 0;
  }

  /// Opens name of the folder with access, and what a keeping layer would
  /// know of that open.
  int Open(const std::string& name, int access, KeptDescriptors::Opened* opened) {
    const std::string path = dir_.Path(name);
    // Only a missing file is written, so "file0", opened a second time in the first test, is still
    // the same file.
    if (!std::filesystem::exists(path)) WriteFile(path, "abc");
    const int fd = ::open(path.c_str(), access | O_CLOEXEC);
    EXPECT_GE(fd, 0) << path << ": " << std::strerror(errno);
    posix::Looked looked;
    // Device, inode and mount are read from the descriptor and not from the path, so they describe
    // the file that was opened even after its name goes to another. An unknown mount is passed on
    // as nullopt, not as a number.
    EXPECT_TRUE(posix::LookAtDescriptor(fd, &looked));
    *opened = {path, access, static_cast<std::uint64_t>(looked.st.st_dev), static_cast<std::uint64_t>(looked.st.st_ino),
               looked.mount_known ? std::optional<std::uint64_t>(looked.mount) : std::nullopt};
    return fd;
  }

  TempFolder dir_;
};

TEST_F(KeptDescriptorsTest, KeepsTwoWhileKeepingLastsAndAsksTheFileSystemOncePerDevice) {
  KeptDescriptors kept(&Pulse);
  KeptDescriptors::Opened opened;
  const int outside = Open("a", O_RDONLY, &opened);
  // A refused offer leaves the descriptor with the caller, so the test closes it itself.
  EXPECT_FALSE(kept.Offer(outside, opened)) << "not while keeping is off";
  ::close(outside);

  kept.SetKeeping(true);
  int fds[3] = {};
  for (int i = 0; i < 3; ++i) {
    fds[i] = Open("file" + std::to_string(i), O_RDONLY, &opened);
    ASSERT_TRUE(kept.Offer(fds[i], opened)) << i;
  }
  // The three files share a folder and so a device: one look serves all three offers. The refused
  // offer above falls into this count too and must add nothing to it.
  EXPECT_EQ(pulses, 1 + 1) << "one look at the file system, and the close of the oldest";
  EXPECT_FALSE(IsOpen(fds[0])) << "the oldest of three closed for good";
  EXPECT_FALSE(kept.Holds(fds[0]));
  EXPECT_TRUE(kept.Holds(fds[1]) && IsOpen(fds[1]));
  EXPECT_TRUE(kept.Holds(fds[2]) && IsOpen(fds[2]));

  kept.SetKeeping(false);
  EXPECT_FALSE(IsOpen(fds[1]));
  EXPECT_FALSE(IsOpen(fds[2]));
  EXPECT_FALSE(kept.Holds(fds[2]));
  kept.SetKeeping(true);
  // Zeroed only after keeping was switched off and on, so that the closes of fds[1] and fds[2] do
  // not count.
  pulses = 0;
  const int again = Open("file0", O_RDONLY, &opened);
  ASSERT_TRUE(kept.Offer(again, opened));
  EXPECT_EQ(pulses, 1) << "the file system asked again in a new time of keeping";
}

TEST_F(KeptDescriptorsTest, GivesADescriptorBackOnlyForItsPathAndAccessToTheFileThere) {
  KeptDescriptors kept;
  kept.SetKeeping(true);
  KeptDescriptors::Opened opened;
  posix::Looked now;
  KeptDescriptors::Opened back;

  const int reader = Open("r", O_RDONLY, &opened);
  ASSERT_TRUE(kept.Offer(reader, opened));
  EXPECT_EQ(kept.Take(dir_.Path("r").c_str(), O_RDWR, O_RDWR, &now, &back), -1) << "another access";
  EXPECT_EQ(kept.Take(dir_.Path("other").c_str(), O_RDONLY, O_RDONLY, &now, &back), -1) << "another path";
  EXPECT_TRUE(kept.Holds(reader)) << "kept still for its own";
  // The two refused takes must not have used up the descriptor. Getting the same number back shows
  // that it is the kept one.
  EXPECT_EQ(kept.Take(dir_.Path("r").c_str(), O_RDONLY, O_RDONLY, &now, &back), reader);
  EXPECT_EQ(static_cast<std::uint64_t>(now.st.st_ino), opened.inode) << "the look that found it";
  EXPECT_EQ(back.path, opened.path);
  EXPECT_FALSE(kept.Holds(reader)) << "given back: the program's again";
  EXPECT_TRUE(IsOpen(reader));
  ::close(reader);

  // A descriptor kept for reading and writing serves an open that only writes.
  const int writer = Open("w", O_RDWR, &opened);
  ASSERT_TRUE(kept.Offer(writer, opened));
  EXPECT_EQ(kept.Take(dir_.Path("w").c_str(), O_RDWR, O_WRONLY, &now, &back), writer);
  ::close(writer);

  const int renamed = Open("renamed", O_RDONLY, &opened);
  ASSERT_TRUE(kept.Offer(renamed, opened));
  WriteFile(dir_.Path("new"), "xyz");
  // The rename puts another inode under the old path, while the kept descriptor still refers to
  // the replaced file. Matching by path and access alone would hand back the old "abc".
  ASSERT_EQ(::rename(dir_.Path("new").c_str(), dir_.Path("renamed").c_str()), 0);
  EXPECT_EQ(kept.Take(dir_.Path("renamed").c_str(), O_RDONLY, O_RDONLY, &now, &back), -1) << "another file there";
  EXPECT_FALSE(IsOpen(renamed)) << "closed for good";
  EXPECT_FALSE(kept.Holds(renamed));

  const int gone = Open("gone", O_RDONLY, &opened);
  ASSERT_TRUE(kept.Offer(gone, opened));
  // The descriptor could still read the unlinked file, but a new open of the path would fail, so
  // the take has to fail too.
  ASSERT_EQ(::unlink(dir_.Path("gone").c_str()), 0);
  EXPECT_EQ(kept.Take(dir_.Path("gone").c_str(), O_RDONLY, O_RDONLY, &now, &back), -1) << "nothing there";
  EXPECT_FALSE(IsOpen(gone));
}

}  // namespace
