// Failures of the system seen through the real layer: a full disk under
// deferred writes, and read errors.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <optional>

#include <gtest/gtest.h>

#include "support/child_run.h"
#include "support/fault_winfile.h"
#include "support/file_size_limit.h"
#include "support/lcreat.h"
#include "support/small_disk.h"
#include "support/temp_folder.h"
#include "winfile/posix_file.h"

namespace winfile {
namespace {

/// How the disk is made full.
enum class Limit { kTmpfs, kFileSizeLimit };

/// A folder where a file can grow to kRoom bytes and no further: a small
/// tmpfs, or the process's file size limit with SIGXFSZ ignored.
class FullDiskTest : public ::testing::TestWithParam<Limit> {
 protected:
  static constexpr std::int64_t kRoom = 64 * 1024;

  void SetUp() override {
    if (GetParam() == Limit::kTmpfs) {
      mount_.emplace(dir_.path().string(), kRoom);
      if (!mount_->mounted()) GTEST_SKIP() << "cannot mount tmpfs: " << std::strerror(mount_->error());
    } else {
      limit_.emplace(kRoom);
    }
  }

  void TearDown() override {
    limit_.reset();
    if (mount_ && mount_->mounted()) {
      EXPECT_TRUE(mount_->Unmount());
    }
  }

  /// Checks that the file holds the first kRoom bytes of bytes.
  void ExpectFileFull(const std::string& bytes) {
    EXPECT_EQ(FileSize(path_), kRoom);
    const std::string head(bytes.begin(), bytes.begin() + kRoom);
    EXPECT_TRUE(ReadFile(path_) == head) << "the file does not hold the bytes written";
  }

  TempFolder dir_;
  const std::string path_ = dir_.Path("file");
  std::optional<TmpfsMount> mount_;
  std::optional<ScopedFileSizeLimit> limit_;
};

TEST_P(FullDiskTest, DeferredWriteFailureComesUpShortOrAtClose) {
  const struct {
    const char* name;
    std::size_t buffer;
    std::int64_t block;
    int calls;
    int first_short;  // 1-based; 0 when every write is accepted
    std::int64_t short_result;
  } cases[] = {
      // The flush in call 40 (at 80 KiB) fails before any of its bytes.
      {"flush fails in a write", 16384, 2048, 40, 40, 0},
      // Call 4 (bytes 60000..80000) fills the buffer at 72 KiB; 5536 of
      // its bytes fit before the disk is full.
      {"flush fails part-way", 24576, 20000, 6, 4, kRoom - 60000},
      // Everything waits in the buffer until the close.
      {"only the close writes", 131072, 2048, 33, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PosixFileInterface files(c.buffer);
    ScopedFileInterface use(&files);
    const std::string bytes = Pattern(static_cast<std::size_t>(c.block * c.calls));
    const HFILE file = _lcreat(path_.c_str(), 0);
    ASSERT_GT(file, 0);
    for (int call = 1; call <= c.calls; ++call) {
      SCOPED_TRACE(call);
      const std::int64_t put = _lwrite(file, bytes.data() + (call - 1) * c.block, c.block);
      if (c.first_short == 0 || call < c.first_short) {
        EXPECT_EQ(put, c.block);
      } else if (call == c.first_short) {
        EXPECT_EQ(put, c.short_result);
      } else {
        EXPECT_EQ(put, 0) << "a write after the failure was accepted";
      }
    }
    EXPECT_EQ(_lclose(file), HFILE_ERROR);
    ExpectFileFull(bytes);
  }
}

TEST_P(FullDiskTest, WriteFailureSticksToItsHandle) {
  PosixFileInterface files(kRoom);
  ScopedFileInterface use(&files);
  const std::string bytes = Pattern(kRoom + 2048);
  const HFILE file = _lcreat(path_.c_str(), 0);
  ASSERT_GT(file, 0);
  ASSERT_EQ(_lwrite(file, bytes.data(), kRoom + 2048), kRoom) << "a whole buffer goes straight";
  ASSERT_EQ(_llseek(file, 0, FILE_BEGIN), 0);
  EXPECT_EQ(_lwrite(file, bytes.data(), 2048), 0) << "the failure did not stick";
  EXPECT_EQ(_lclose(file), HFILE_ERROR);
  ExpectFileFull(bytes);
}

TEST_P(FullDiskTest, SeekThatFlushesReportsTheFailure) {
  PosixFileInterface files(131072);
  ScopedFileInterface use(&files);
  const std::string bytes = Pattern(kRoom + 2048);
  for (const int origin : {FILE_BEGIN, FILE_END}) {
    SCOPED_TRACE(origin);
    const HFILE file = _lcreat(path_.c_str(), 0);
    ASSERT_GT(file, 0);
    ASSERT_EQ(_lwrite(file, bytes.data(), kRoom + 2048 - 1), kRoom + 2048 - 1);
    EXPECT_EQ(_llseek(file, 0, origin), HFILE_ERROR);
    EXPECT_EQ(_lclose(file), HFILE_ERROR);
    ExpectFileFull(bytes);
  }
}

std::string LimitName(const ::testing::TestParamInfo<Limit>& limit) {
  return limit.param == Limit::kTmpfs ? "Tmpfs" : "FileSizeLimit";
}

INSTANTIATE_TEST_SUITE_P(Limits, FullDiskTest, ::testing::Values(Limit::kTmpfs, Limit::kFileSizeLimit), LimitName);

TEST(ShellFileSizeLimit, WriteThatComesUpShortIsNotRepeated) {
  // SIGXFSZ at its default, as after a shell's `ulimit -f`: a second write
  // at the limit, after the one that came up short, would end the process.
  constexpr std::int64_t kRoom = 64 * 1024;
  const struct {
    const char* name;
    std::size_t buffer;
    std::int64_t block;
    int calls;
    const char* counts;  // What each write gives, then the close.
  } cases[] = {
      {"straight past the limit", 16384, kRoom + 2048, 1, "65536 -1"},
      {"a flush past the limit", 24576, 20000, 4, "20000 20000 20000 5536 -1"},
  };
  TempFolder dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.Path(c.name);
    const std::string bytes = Pattern(static_cast<std::size_t>(c.block * c.calls));
    const ChildRun run = RunForked(
        [&] {
          PosixFileInterface files(c.buffer);
          ScopedFileInterface use(&files);
          const HFILE file = _lcreat(path.c_str(), 0);
          if (file <= 0) return 1;
          for (int call = 0; call < c.calls; ++call)
            std::printf("%lld ", static_cast<long long>(_lwrite(file, bytes.data() + call * c.block, c.block)));
          std::printf("%d", _lclose(file));
          return 0;
        },
        {.file_size_limit = kRoom, .file_size_signal = true});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, c.counts);
    EXPECT_TRUE(ReadFile(path) == bytes.substr(0, kRoom)) << "the file does not hold the bytes written";
  }
}

/// Reads of this process's own memory through /proc/self/mem: the page
/// after `page` is unmapped, so reading it is an I/O error.
class ReadErrorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    page_size_ = ::sysconf(_SC_PAGESIZE);
    void* map = ::mmap(nullptr, static_cast<std::size_t>(2 * page_size_), PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(map, MAP_FAILED);
    page_ = static_cast<unsigned char*>(map);
    ASSERT_EQ(::munmap(page_ + page_size_, static_cast<std::size_t>(page_size_)), 0);
    const std::string bytes = Pattern(static_cast<std::size_t>(page_size_), 9);
    std::memcpy(page_, bytes.data(), bytes.size());
    file_ = _lopen("/proc/self/mem", OF_READ);
    if (file_ <= 0) GTEST_SKIP() << "cannot open /proc/self/mem: " << std::strerror(errno);
  }
  void TearDown() override {
    if (file_ > 0) {
      EXPECT_EQ(_lclose(file_), 0);
    }
    if (page_) ::munmap(page_, static_cast<std::size_t>(page_size_));
  }
  std::int64_t At(std::int64_t offset) const {
    return static_cast<std::int64_t>(reinterpret_cast<std::uintptr_t>(page_)) + offset;
  }

  PosixFileInterface files_{4096};
  ScopedFileInterface use_{&files_};
  long page_size_ = 0;
  unsigned char* page_ = nullptr;
  HFILE file_ = HFILE_ERROR;
};

TEST_F(ReadErrorTest, ReadNeedingABadByteFailsWhole) {
  const std::int64_t page = page_size_;
  const struct {
    const char* name;
    std::int64_t offset;
    std::int64_t count;
    bool fails;
  } cases[] = {
      {"inside the good page", 0, 2048, false},
      {"across into the bad page", page - 1024, 2048, true},
      {"in the bad page", page, 2048, true},
      {"straight to the caller across", 0, 2 * page, true},
      {"up to the bad page", page - 2048, 2048, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(_llseek(file_, At(c.offset), FILE_BEGIN), At(c.offset));
    std::string got(static_cast<std::size_t>(c.count), '\0');
    const std::int64_t result = _lread(file_, got.data(), c.count);
    if (c.fails) {
      EXPECT_EQ(result, -1);
      EXPECT_EQ(_llseek(file_, 0, FILE_CURRENT), At(c.offset)) << "a failed read moved";
    } else {
      ASSERT_EQ(result, c.count);
      EXPECT_EQ(0, std::memcmp(got.data(), page_ + c.offset, static_cast<std::size_t>(c.count)));
    }
  }
}

}  // namespace
}  // namespace winfile
