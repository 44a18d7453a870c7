// kestro's logic in-process over a faulty runtime, and a source past 2 GiB.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fake_runtime.h"
#include "kestro.h"
#include "test_support.h"

namespace kestro_test {
namespace {

/// Sends this process's standard output to a file while it lives.
class StdoutCapture {
 public:
  // Points descriptor 1 itself at the file, so output written past stdio is caught as well; saved_
  // keeps the old target for Finish.
  explicit StdoutCapture(std::string path) : path_(std::move(path)) {
    // Text still buffered belongs to the old output; unflushed, it would end up in the file.
    std::fflush(stdout);
    saved_ = dup(STDOUT_FILENO);
    int file = open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(file, STDOUT_FILENO);
    // Descriptor 1 now holds the file open, so this one is no longer needed.
    close(file);
  }
  ~StdoutCapture() { Finish(); }
  StdoutCapture(const StdoutCapture&) = delete;
  StdoutCapture& operator=(const StdoutCapture&) = delete;

  /// Restores standard output. Returns what was printed meanwhile.
  std::string Finish() {
    // The destructor calls Finish again after an explicit call; -1 marks output already restored,
    // and the file is then just read once more.
    if (saved_ >= 0) {
      // Must come before dup2, or the buffered tail would go to the restored output and be missing
      // from the result.
      std::fflush(stdout);
      dup2(saved_, STDOUT_FILENO);
      close(saved_);
      saved_ = -1;
    }
    return ReadFile(path_);
  }

 private:
  std::string path_;
  int saved_ = -1;
};

/// Runs kestro_main with args. Returns its status.
int RunMain(std::vector<std::string> args) {
  // Done before any pointer is taken, since the insertion moves the strings.
  args.insert(args.begin(), "kestro");
  std::vector<char*> argv;
  for (std::string& arg : args)
    argv.push_back(arg.data());
  // argv ends in a null pointer that argc does not count; args owns the characters until
  // kestro_main returns.
  argv.push_back(nullptr);
  return kestro_main(static_cast<int>(args.size()), argv.data());
}

/// A fault while dividing a 3,000-byte source into 1 KB pieces; out uses $S
/// for the source and $D for the piece base.
struct FaultCase {
  const char* name;
  std::function<void(FakeRuntime&)> arrange;
  std::string out;
  std::vector<std::size_t> pieces;  ///< Sizes of $D_1, ... left on disk.
};

void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

// A size of 0 means the piece was created but got no bytes, while an empty list means no piece was
// made. Bytes copied ahead of the fault stay: a read failing from 1500 leaves piece 1 whole with
// 1024 and piece 2 with 1500 - 1024 = 476.
const FaultCase kFaultCases[] = {
    {"NoMemory", [](FakeRuntime& f) { f.no_memory = true; },
     "\nError allocating memory...", {0}},
    {"SourceGoneAtTheCheck", [](FakeRuntime& f) { f.failing_source_open = 1; },
     "Error opening file $S", {}},
    {"SourceCannotBeReopened", [](FakeRuntime& f) { f.failing_source_open = 2; },
     "Error reading file $S", {0}},
    {"SeekFails", [](FakeRuntime& f) { f.seek_fails = true; },
     "Error reading file $S", {0}},
    {"ReadFailsInPiece2", [](FakeRuntime& f) { f.read_fails_from = 1500; },
     "Error reading file $S", {1024, 476}},
    {"PieceCannotBeCreated", [](FakeRuntime& f) { f.creat_fails = true; },
     "\nError creating file $D_1...", {}},
    {"PieceCannotBeReopened", [](FakeRuntime& f) { f.piece_reopen_fails = true; },
     "Error writing file $D_1", {0}},
    {"ShortWrite", [](FakeRuntime& f) { f.write_fails_from = 1000; },
     "Error writing file $D_1", {1000}},
    {"PieceCloseFails", [](FakeRuntime& f) { f.piece_close_fails = true; },
     "Error writing file $D_1", {1024}},
};

class FaultTest : public testing::TestWithParam<FaultCase> {};

TEST_P(FaultTest, ReportedWithStatus1) {
  const FaultCase& c = GetParam();
  TempFolder dir;
  const std::string source_path = dir.Path("source");
  const std::string dest = dir.Path("PART");
  const std::string source = RandomBytes(3000, 11);
  WriteFile(source_path, source);
  FakeRuntime fake(source_path);
  c.arrange(fake);

  int status;
  std::string out;
  {
    ScopedRuntime installed(&fake);
    StdoutCapture capture(dir.Path("out"));
    status = RunMain({source_path, dest, "1"});
    // Output is restored before the checks, so that their failure messages are not captured.
    out = capture.Finish();
  }

  EXPECT_EQ(status, 1);
  EXPECT_EQ(out, Expand(c.out, source_path, dest));
  // The pieces must be consecutive slices of the source: for {1024, 476}, piece 2 is compared with
  // the 476 bytes from offset 1024.
  std::size_t offset = 0;
  for (std::size_t k = 1; k <= c.pieces.size(); ++k) {
    EXPECT_EQ(ReadFile(dest + "_" + std::to_string(k)),
              source.substr(offset, c.pieces[k - 1]));
    offset += c.pieces[k - 1];
  }
  // The run must stop at the fault: the next piece may not exist, which for an empty list is $D_1.
  EXPECT_EQ(access((dest + "_" + std::to_string(c.pieces.size() + 1)).c_str(), F_OK), -1);
  EXPECT_EQ(fake.open_handles, 0) << "every handle closed";
  EXPECT_EQ(fake.live_blocks, 0) << "every buffer given back";
}

INSTANTIATE_TEST_SUITE_P(Kestro, FaultTest, testing::ValuesIn(kFaultCases),
                         [](const auto& test) { return test.param.name; });

TEST(KestroCopy, MovesAtMost24576BytesPerCall) {
  TempFolder dir;
  const std::string source = RandomBytes(256000, 13);
  WriteFile(dir.Path("source"), source);
  FakeRuntime fake(dir.Path("source"));
  ScopedRuntime installed(&fake);

  EXPECT_EQ(RunMain({dir.Path("source"), dir.Path("PART"), "100"}), 0);

  EXPECT_EQ(fake.block_size, 24576u);
  // A piece of 102400 bytes takes four full blocks and a rest of 4096, so the limit is reached
  // exactly and never passed.
  EXPECT_EQ(fake.largest_read, 24576);
  EXPECT_EQ(fake.largest_write, 24576);
  EXPECT_EQ(fake.open_handles, 0);
  EXPECT_EQ(fake.live_blocks, 0);
  // Piece 3 starts at 2 * 102400 and holds the remaining 51200 bytes.
  EXPECT_EQ(ReadFile(dir.Path("PART_3")), source.substr(204800));
}

// Pieces of 1048576 KB are 1 GiB each, so the source gives two full pieces and one of 5000 bytes,
// whose start no longer fits a signed 32-bit offset.
TEST(KestroCopy, SparseSourcePast2GiB) {
  constexpr std::int64_t kGiB = std::int64_t{1} << 30;
  constexpr std::int64_t kSize = 2 * kGiB + 5000;
  TempFolder dir;
  const std::string source_path = dir.Path("source");
  {
    int fd = open(source_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GT(fd, 0);
    // Extends the file without writing data; the gap reads as zeros.
    ASSERT_EQ(ftruncate(fd, kSize), 0);
    // Each mark has its own value and sits at an edge of a piece, so a wrong seek or a shifted
    // boundary shows up as a missing or misplaced byte.
    for (auto [offset, byte] : {std::pair{std::int64_t{0}, 1}, {kGiB - 1, 2},
                                {2 * kGiB - 1, 3}, {2 * kGiB, 4}, {kSize - 1, 5}}) {
      const char value = static_cast<char>(byte);
      ASSERT_EQ(pwrite(fd, &value, 1, offset), 1);
    }
    ASSERT_EQ(close(fd), 0);
  }
  FakeRuntime fake(source_path);
  fake.discard_writes = true;
  const std::string dest = dir.Path("PART");
  ScopedRuntime installed(&fake);

  ASSERT_EQ(RunMain({source_path, dest, "1048576"}), 0);

  using Bytes = std::map<std::int64_t, unsigned char>;
  ASSERT_EQ(fake.pieces.size(), 3u);
  EXPECT_EQ(fake.pieces[dest + "_1"].size, kGiB);
  // Offsets here count from the start of the piece, not of the source.
  EXPECT_EQ(fake.pieces[dest + "_1"].nonzero, (Bytes{{0, 1}, {kGiB - 1, 2}}));
  EXPECT_EQ(fake.pieces[dest + "_2"].size, kGiB);
  EXPECT_EQ(fake.pieces[dest + "_2"].nonzero, (Bytes{{kGiB - 1, 3}}));
  EXPECT_EQ(fake.pieces[dest + "_3"].size, 5000);
  // Source offset 2 GiB + 4999 becomes 4999 in piece 3, its last byte.
  EXPECT_EQ(fake.pieces[dest + "_3"].nonzero, (Bytes{{0, 4}, {4999, 5}}));
}

}  // namespace
}  // namespace kestro_test
