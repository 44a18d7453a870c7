// kestro - BASE SIZE: standard input divided to its end, from a pipe fed a
// chunk at a time, with the check file as for a file; a read that fails is
// told as a read error, and leaves the mark of a divide that did not finish.
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/check_lines.h"
#include "test_support.h"

namespace kestro_test {
namespace {

struct InputCase {
  const char* name;
  std::size_t size;                 ///< of the data
  std::size_t chunk;                ///< written at a time
  std::vector<std::size_t> pieces;  ///< the sizes of pieces 1, 2, … of 100 KB
};
void PrintTo(const InputCase& c, std::ostream* os) { *os << c.name; }

constexpr std::size_t kPiece = 100 * 1024;

class InputTest : public ::testing::TestWithParam<InputCase> {
 protected:
  TempFolder dir_;
};

TEST_P(InputTest, DividesStandardInputToItsEndWithItsCheckFile) {
  const InputCase& c = GetParam();
  const std::string data = Pattern(c.size, 7);
  ChildRun run;
  {
    PipeFeed feed(data, c.chunk);
    run = RunKestro({"-", dir_.Path("p"), "100"}, {.stdin_fd = feed.read_end()});
  }
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "") << "nothing new is printed";
  std::vector<std::string> names{"p.xxh128"};
  std::string united;
  for (std::size_t n = 1; n <= c.pieces.size(); ++n) {
    const std::string name = "p_" + std::to_string(n);
    names.push_back(name);
    const std::string piece = dir_.Read(name);
    EXPECT_EQ(piece.size(), c.pieces[n - 1]) << name;
    united += piece;
  }
  EXPECT_EQ(ListDir(dir_.path()), names);
  EXPECT_TRUE(united == data) << "the pieces, joined, are the data";
  EXPECT_EQ(dir_.Read("p.xxh128"), CheckLinesOf(dir_.Path("p_"), static_cast<std::int64_t>(c.pieces.size())));
}

INSTANTIATE_TEST_SUITE_P(
    Kestro, InputTest,
    ::testing::Values(InputCase{"SeveralPiecesFromSmallWrites", 3 * kPiece + 17, 1000, {kPiece, kPiece, kPiece, 17}},
                      InputCase{"PiecesInLargeWrites", 2 * kPiece + 5000, 3 * kPiece, {kPiece, kPiece, 5000}},
                      // As for a file: an empty piece ends an exact multiple.
                      InputCase{"AnExactMultiple", 2 * kPiece, 4096, {kPiece, kPiece, 0}},
                      InputCase{"ShorterThanAPiece", 5000, 333, {5000}}, InputCase{"Empty", 0, 1, {0}}),
    [](const auto& row) { return std::string(row.param.name); });

// A socket as standard input whose other end goes while bytes it was sent
// are still unread: the read after its data fails (ECONNRESET).
TEST(InputFailure, AReadThatFailsIsToldAsAReadErrorAndLeavesTheMark) {
  TempFolder dir;
  int ends[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
  const std::string data = Pattern(50000, 3);
  ASSERT_EQ(::write(ends[1], data.data(), data.size()), static_cast<ssize_t>(data.size()));
  ASSERT_EQ(::write(ends[0], "x", 1), 1);  // unread at the other end when it goes
  ::close(ends[1]);
  const ChildRun run = RunKestro({"-", dir.Path("p"), "100"}, {.stdin_fd = ends[0]});
  ::close(ends[0]);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "Error reading file -");
  EXPECT_EQ(ListDir(dir.path()), (std::vector<std::string>{"p.xxh128.tmp", "p_1"}));
}

}  // namespace
}  // namespace kestro_test
