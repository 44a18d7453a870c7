// Handles opened for reading pass a read-once hint to the system; files
// that refuse it must open and read as before.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <gtest/gtest.h>

#include "support/fault_winfile.h"
#include "support/temp_folder.h"
#include "winfile/posix_file.h"

namespace winfile {
namespace {

TEST(ReadHintTest, FilesThatRefuseTheHintOpenAndReadAsBefore) {
  TempFolder dir;
  const std::string bytes = Pattern(5000, 7);
  WriteFile(dir.Path("file"), bytes);
  ASSERT_EQ(::mkfifo(dir.Path("fifo").c_str(), 0600), 0);
  // A writer on the pipe, so that opening it for reading does not wait; it
  // goes once the reader is open, so that the reader meets the end.
  int writer = ::open(dir.Path("fifo").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(writer, 0);
  ASSERT_EQ(::write(writer, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));

  const struct {
    const char* name;
    std::string path;
    std::string expected;  ///< the first bytes a read gives
  } cases[] = {
      {"regular file", dir.Path("file"), bytes},
      {"pipe (the hint is refused)", dir.Path("fifo"), bytes},
      {"character device", "/dev/zero", std::string(5000, '\0')},
      {"empty file of /proc", "/proc/self/comm", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PosixFileInterface files(4096);
    ScopedFileInterface use(&files);
    errno = 0;
    const HFILE file = _lopen(c.path.c_str(), OF_READ);
    ASSERT_GT(file, 0) << std::strerror(errno);
    EXPECT_EQ(errno, 0) << "a refused hint left its trace";
    if (writer >= 0 && c.path == dir.Path("fifo")) {
      ::close(writer);
      writer = -1;
    }
    if (!c.expected.empty()) {
      std::string got(c.expected.size(), '\0');
      std::size_t done = 0;
      while (done < got.size()) {
        const std::int64_t n =
            _lread(file, got.data() + done, static_cast<std::int64_t>(std::min<std::size_t>(2048, got.size() - done)));
        ASSERT_GT(n, 0) << "at " << done;
        done += static_cast<std::size_t>(n);
      }
      EXPECT_EQ(got, c.expected);
    } else {
      std::string got(64, '\0');
      EXPECT_GE(_lread(file, got.data(), 64), 0);
    }
    EXPECT_EQ(_lclose(file), 0);
  }
  if (writer >= 0) ::close(writer);
}

}  // namespace
}  // namespace winfile
