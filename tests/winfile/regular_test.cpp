// The calls that open only regular files and never wait, create only new
// files, cut files, and look names up without opening them.
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <future>
#include <optional>

#include <gtest/gtest.h>

#include "support/fault_winfile.h"
#include "support/temp_folder.h"
#include "winfile/posix_file.h"

namespace winfile {
namespace {

/// The identity stat gives path.
FileIdentity IdentityOf(const std::string& path) {
  // Zeroed first, so a failed stat yields the identity 0 and 0 along with the test failure, not
  // stray memory. stat follows links, so a link to a file gives the file's identity.
  struct stat found {};
  EXPECT_EQ(::stat(path.c_str(), &found), 0) << path;
  return {static_cast<std::uint64_t>(found.st_dev), static_cast<std::uint64_t>(found.st_ino)};
}

/// A folder with a file, a folder, a FIFO, a socket, links and a name that
/// is too long, with the real layer installed.
class RegularTest : public ::testing::Test {
 protected:
  // The steps use ASSERT, so the first that fails ends the setup and the test body does not run on
  // half a folder.
  void SetUp() override {
    WriteFile(dir_.Path("file"), contents_);
    ASSERT_EQ(::mkdir(dir_.Path("dir").c_str(), 0777), 0);
    ASSERT_EQ(::mkfifo(dir_.Path("fifo").c_str(), 0666), 0);
    // A link's target is resolved from the folder the link is in, so the bare names suffice. No
    // step makes "missing", which leaves the second link dangling.
    ASSERT_EQ(::symlink("file", dir_.Path("link").c_str()), 0);
    ASSERT_EQ(::symlink("missing", dir_.Path("dangling").c_str()), 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socket_path = dir_.Path("socket");
    // Strictly less, because the copy below takes size() + 1 bytes: the terminating zero has to
    // fit in sun_path too.
    ASSERT_LT(socket_path.size(), sizeof address.sun_path);
    std::memcpy(address.sun_path, socket_path.c_str(), socket_path.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(fd, 0);
    // bind is what makes the name in the folder. The name outlives the descriptor, so closing it
    // leaves a socket file that nobody listens on.
    ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ::close(fd);
  }

  /// Runs call on a thread of its own, which must not wait on the FIFO:
  /// after five seconds the FIFO's other end is opened so that it returns,
  /// and the test fails. errno is then the call's.
  template <typename Call>
  auto WithoutWaiting(Call call) {
    // errno belongs to a thread. The worker saves its value here, and the caller's errno is set
    // from it once the result is in, so that a test can check errno as if it had made the call
    // itself.
    int error = 0;
    // The async policy matters: a deferred call would run only when asked for its result, on this
    // thread, and wait_for could not time it.
    auto result = std::async(std::launch::async, [&] {
      errno = 0;
      auto value = call();
      error = errno;
      return value;
    });
    if (result.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
      ADD_FAILURE() << "the call waited on the FIFO";
      // Opening a FIFO for both directions does not wait on Linux and supplies a reader and a
      // writer at once, so it frees a call stuck in either direction. It stays open until the
      // worker has returned; closed sooner, it could leave the worker waiting.
      const int end = ::open(dir_.Path("fifo").c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
      result.wait();
      if (end >= 0) ::close(end);
    }
    auto value = result.get();
    // Set last, since taking the result may itself change errno.
    errno = error;
    return value;
  }

  // The order of these members counts. The folder comes first because too_long_ is built from its
  // path, and files_ precedes use_, which holds a pointer to it; destruction runs the other way
  // round.
  TempFolder dir_;
  // 5000 bytes are more than the 4096 of one buffer, so reading the whole file takes more than one
  // filling.
  const std::string contents_ = Pattern(5000);
  const std::string too_long_ = dir_.Path(std::string(300, 'n'));
  PosixFileInterface files_{4096};
  ScopedFileInterface use_{&files_};
};

TEST_F(RegularTest, OpenRegularOpensOnlyRegularFilesAndNeverWaits) {
  // The errors tell who refused. Opening a FIFO for writing without a reader, or a socket, gets
  // ENXIO from the system. A FIFO opened without waiting for reading or for both would succeed
  // there, as /dev/zero would, so EINVAL has to come from the layer's own check of the file's
  // kind.
  const struct {
    const char* name;
    std::string path;
    int mode;
    int error;  // 0: it opens
  } cases[] = {
      {"a file for reading", dir_.Path("file"), OF_READ, 0},
      {"a file for writing", dir_.Path("file"), OF_WRITE, 0},
      {"a link to a file", dir_.Path("link"), OF_READWRITE, 0},
      {"a missing file", dir_.Path("missing"), OF_READ, ENOENT},
      {"a dangling link", dir_.Path("dangling"), OF_WRITE, ENOENT},
      {"a folder", dir_.Path("dir"), OF_READ, EISDIR},
      {"a FIFO for reading", dir_.Path("fifo"), OF_READ, EINVAL},
      {"a FIFO for writing, without a reader", dir_.Path("fifo"), OF_WRITE, ENXIO},
      {"a FIFO for both", dir_.Path("fifo"), OF_READWRITE, EINVAL},
      {"a socket", dir_.Path("socket"), OF_READ, ENXIO},
      {"a character device", "/dev/zero", OF_READ, EINVAL},
      {"a name too long", too_long_, OF_READ, ENAMETOOLONG},
      {"an unknown mode", dir_.Path("file"), 3, EINVAL},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FileStatus status;
    errno = 0;
    // Each row goes through the guard, not just the FIFO rows; errno afterwards is the one the
    // open left on the worker.
    const HFILE file = WithoutWaiting([&] { return OpenRegularFile(c.path.c_str(), c.mode, &status); });
    if (c.error != 0) {
      EXPECT_EQ(file, HFILE_ERROR);
      EXPECT_EQ(errno, c.error);
      continue;
    }
    // Above 2, so the handle cannot be confused with the numbers of standard input, output and
    // error.
    ASSERT_GT(file, 2);
    EXPECT_EQ(status.kind, FileKind::kRegular);
    // Compared with "file" and not with c.path, because each row that opens leads to that one
    // file, directly or through the link.
    EXPECT_EQ(status.identity, IdentityOf(dir_.Path("file")));
    EXPECT_EQ(status.length, 5000);
    EXPECT_EQ(_llseek(file, 0, FILE_CURRENT), 0);
    EXPECT_EQ(_lclose(file), 0);
  }
  // Three opens succeeded, two of them with write access; the bytes are still there, so opening
  // for writing does not empty a file.
  EXPECT_EQ(ReadFile(dir_.Path("file")), contents_);
}

TEST_F(RegularTest, AnOpenRegularHandleReadsAndWritesAsAnyOther) {
  const HFILE reader = OpenRegularFile(dir_.Path("file").c_str(), OF_READ);
  ASSERT_GT(reader, 0);
  std::string got(5000, '\0');
  // One call for more than a buffer still has to give all 5000 bytes; the next read then meets the
  // end and gives 0, which is not an error.
  EXPECT_EQ(_lread(reader, got.data(), 5000), 5000);
  EXPECT_EQ(got, contents_);
  EXPECT_EQ(_lread(reader, got.data(), 10), 0);
  EXPECT_EQ(_lclose(reader), 0);

  const HFILE writer = OpenRegularFile(dir_.Path("file").c_str(), OF_WRITE);
  ASSERT_GT(writer, 0);
  // Two bytes before the end: writing three replaces bytes 4998 and 4999 and adds one, so the file
  // grows to 5001 bytes and all before 4998 stays.
  EXPECT_EQ(_llseek(writer, 4998, FILE_BEGIN), 4998);
  EXPECT_EQ(_lwrite(writer, "xyz", 3), 3);
  EXPECT_EQ(_lclose(writer), 0);
  EXPECT_EQ(ReadFile(dir_.Path("file")), contents_.substr(0, 4998) + "xyz");
}

TEST_F(RegularTest, CreateNewMakesOnlyFilesThatAreNotThere) {
  // A name that exists in any form gives EEXIST, a dangling link included: the link itself is the
  // existing name, and it is not followed to create its target. Only the first row creates a file.
  const struct {
    const char* name;
    std::string path;
    int error;  // 0: it is created
  } cases[] = {
      {"a new name", dir_.Path("new"), 0},
      {"an existing file", dir_.Path("file"), EEXIST},
      {"a link to a file", dir_.Path("link"), EEXIST},
      {"a dangling link", dir_.Path("dangling"), EEXIST},
      {"a folder", dir_.Path("dir"), EEXIST},
      {"a FIFO", dir_.Path("fifo"), EEXIST},
      {"in a missing folder", dir_.Path("missing/new"), ENOENT},
      {"a name too long", too_long_, ENAMETOOLONG},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FileStatus status;
    errno = 0;
    const HFILE file = WithoutWaiting([&] { return CreateNewFile(c.path.c_str(), &status); });
    if (c.error != 0) {
      EXPECT_EQ(file, HFILE_ERROR);
      EXPECT_EQ(errno, c.error);
      continue;
    }
    ASSERT_GT(file, 2);
    EXPECT_EQ(status.kind, FileKind::kRegular);
    // The status comes from the create call and the identity from a later stat by name; equal
    // values show that the handle is on the file that now has this name.
    EXPECT_EQ(status.identity, IdentityOf(c.path));
    EXPECT_EQ(status.length, 0);
    EXPECT_EQ(_lwrite(file, "abc", 3), 3);
    EXPECT_EQ(_lclose(file), 0);
    EXPECT_EQ(ReadFile(c.path), "abc");
  }
  EXPECT_EQ(ReadFile(dir_.Path("file")), contents_) << "nothing that exists is emptied";
  // "missing" is both the target of the dangling link and the folder of the "missing/new" row, so
  // this one check covers a file or folder made by either.
  EXPECT_EQ(FileSize(dir_.Path("missing")), -1) << "nothing is created through a dangling link";
}

TEST_F(RegularTest, SetLengthCutsAfterWhatIsPending) {
  const HFILE file = OpenRegularFile(dir_.Path("file").c_str(), OF_WRITE);
  ASSERT_GT(file, 0);
  EXPECT_EQ(_lwrite(file, "abcdef", 6), 6);  // Pending in the handle's buffer.
  // The six bytes must reach the file before the cut. If the handle still held them afterwards,
  // writing them later would lengthen the file again, and the final comparison with "xy" would
  // show it.
  EXPECT_TRUE(SetFileLength(file, 3));
  EXPECT_EQ(FileSize(dir_.Path("file")), 3);
  EXPECT_TRUE(SetFileLength(file, 0));
  // Makes the next write start at 0 whatever the cuts did to the position. Left at 6, where the
  // first write ended, it would put zeros before "xy".
  EXPECT_EQ(_llseek(file, 0, FILE_BEGIN), 0);
  EXPECT_EQ(_lwrite(file, "xy", 2), 2);
  EXPECT_EQ(_lclose(file), 0);
  EXPECT_EQ(ReadFile(dir_.Path("file")), "xy");

  const HFILE reader = OpenRegularFile(dir_.Path("file").c_str(), OF_READ);
  ASSERT_GT(reader, 0);
  errno = 0;
  // The reader was opened without write access, so the cut is refused with EBADF and the two bytes
  // survive, as the last line checks.
  EXPECT_FALSE(SetFileLength(reader, 0));
  EXPECT_EQ(errno, EBADF) << "a handle that may not write cuts nothing";
  EXPECT_FALSE(SetFileLength(HFILE_ERROR, 0));
  EXPECT_EQ(_lclose(reader), 0);
  EXPECT_EQ(ReadFile(dir_.Path("file")), "xy");
}

TEST_F(RegularTest, StatusTellsTheFileAsItIsNow) {
  const HFILE file = OpenRegularFile(dir_.Path("file").c_str(), OF_READ);
  ASSERT_GT(file, 0);
  // Renamed away and grown by another writer: the handle stays on it.
  ASSERT_EQ(::rename(dir_.Path("file").c_str(), dir_.Path("moved").c_str()), 0);
  // The old name now leads to a different file of 10 bytes. A status taken by name instead of
  // through the handle would give the wrong identity and length.
  WriteFile(dir_.Path("file"), "a new file");
  const int other = ::open(dir_.Path("moved").c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  ASSERT_GE(other, 0);
  // Appended through a descriptor outside the layer, so the handle is not told: 5000 + 4 gives the
  // 5004 expected below, and a length remembered from the open would be 4 short.
  ASSERT_EQ(::write(other, "more", 4), 4);
  ::close(other);
  FileStatus status;
  ASSERT_TRUE(GetFileStatus(file, &status));
  EXPECT_EQ(status.kind, FileKind::kRegular);
  EXPECT_EQ(status.identity, IdentityOf(dir_.Path("moved")));
  EXPECT_EQ(status.length, 5004);
  EXPECT_EQ(_lclose(file), 0);
  EXPECT_FALSE(GetFileStatus(file, &status)) << "a closed handle";
}

TEST_F(RegularTest, LookUpTellsWhatANameLeadsToWithoutOpeningIt) {
  // Owner may write but not read. The rows for "file" and "link" must still give the kind and
  // length, which a lookup that opened the file for reading could not do for an ordinary user.
  ASSERT_EQ(::chmod(dir_.Path("file").c_str(), 0200), 0);
  // A name that leads nowhere is an answer, not a failure: the call returns true with kMissing,
  // whether the name is absent, too long, empty or runs through a file. Only regular files have a
  // length; other kinds give -1.
  const struct {
    const char* name;
    std::string path;
    FileKind kind;
    std::int64_t length;
  } cases[] = {
      {"a file, though it may only be written", dir_.Path("file"), FileKind::kRegular, 5000},
      {"a link to a file", dir_.Path("link"), FileKind::kRegular, 5000},
      {"a folder", dir_.Path("dir"), FileKind::kFolder, -1},
      {"a FIFO", dir_.Path("fifo"), FileKind::kOther, -1},
      {"a socket", dir_.Path("socket"), FileKind::kOther, -1},
      {"a missing name", dir_.Path("missing"), FileKind::kMissing, -1},
      {"a dangling link", dir_.Path("dangling"), FileKind::kMissing, -1},
      {"a path through a file", dir_.Path("file/below"), FileKind::kMissing, -1},
      {"a name too long to exist", too_long_, FileKind::kMissing, -1},
      {"an empty path", "", FileKind::kMissing, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FileStatus status;
    ASSERT_TRUE(WithoutWaiting([&] { return LookUpFile(c.path.c_str(), &status); }));
    EXPECT_EQ(status.kind, c.kind);
    EXPECT_EQ(status.length, c.length);
    // IdentityOf fails the test when stat does, so it may be asked only about names that lead
    // somewhere.
    if (c.kind != FileKind::kMissing) {
      EXPECT_EQ(status.identity, IdentityOf(c.path));
    }
  }

  FileStatus status;
  ASSERT_TRUE(LookUpFile(dir_.Path("file").c_str(), &status, true));
  // Root may read whatever the bits say; anyone else may not read this one.
  EXPECT_EQ(status.readable, ::geteuid() == 0);
  ASSERT_EQ(::chmod(dir_.Path("file").c_str(), 0644), 0);
  ASSERT_TRUE(LookUpFile(dir_.Path("file").c_str(), &status, true));
  EXPECT_TRUE(status.readable);
  // status still holds true from the call before, so the lookup has to clear the field when it is
  // not asked about reading.
  ASSERT_TRUE(LookUpFile(dir_.Path("file").c_str(), &status, false));
  EXPECT_FALSE(status.readable) << "not asked, not told";
  // Unlike an empty or missing name, a null path makes the call itself fail.
  EXPECT_FALSE(LookUpFile(nullptr, &status));
}

}  // namespace
}  // namespace winfile
