// A break (SIGINT, SIGTERM) in the middle of a piece: the piece that this
// run made or emptied goes, the whole pieces before it stay, and the run
// ends by the signal as before.
#include <signal.h>
#include <stdio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "fake_runtime.h"
#include "test_support.h"

namespace kestro_test {
namespace {

constexpr std::size_t kPiece = 64 * 1024;  // kestro's size 64: three reads and writes a piece
constexpr int kKeyY = 0x15 << 8 | 'y';

/// How the run meets the signal.
enum class When {
  kInNewPiece,        ///< in the middle of piece 3, which this run made
  kInReplacedPiece,   ///< in the middle of piece 3, there before and emptied after Y
  kAtTheQuestion,     ///< while kestro asks about piece 3, there before
  kAfterRenamedOver,  ///< in the middle of piece 3, after another file took its name
};

struct Break {
  const char* name;
  int signal;
  When when;
};

void PrintTo(const Break& c, std::ostream* os) { *os << c.name; }

class KestroBreakTest : public ::testing::TestWithParam<Break> {
 protected:
  /// Runs kestro_main in a child process, which meets the signal of c.
  /// Returns the child's wait status.
  int RunUntilBreak(const Break& c) {
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
      std::freopen("/dev/null", "w", stdout);
      FakeRuntime runtime(dir_.Path("source"));
      runtime.keys = {kKeyY};
      const std::string third = dir_.Path("p_3");
      runtime.before_key = [&] {
        if (c.when == When::kAtTheQuestion) raise(c.signal);
      };
      runtime.before_piece_write = [&](const std::string& piece, std::int64_t held) {
        if (piece != third || held == 0) return;
        if (c.when == When::kAfterRenamedOver) std::rename(dir_.Path("other").c_str(), third.c_str());
        if (c.when != When::kAtTheQuestion) raise(c.signal);
      };
      InstalledFake installed(&runtime);
      _exit(RunMain({dir_.Path("source"), dir_.Path("p"), "64"}));
    }
    int status = 0;
    EXPECT_EQ(waitpid(child, &status, 0), child);
    return status;
  }

  TempFolder dir_;
};

TEST_P(KestroBreakTest, TheUnfinishedPieceGoesAndTheWholeOnesStay) {
  const Break& c = GetParam();
  const std::string source = Pattern(5 * kPiece + 100);
  dir_.Write("source", source);
  const bool thereBefore = c.when == When::kInReplacedPiece || c.when == When::kAtTheQuestion;
  if (thereBefore) dir_.Write("p_3", "an old third piece");
  if (c.when == When::kAfterRenamedOver) dir_.Write("other", "someone else's file");

  const int status = RunUntilBreak(c);

  ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
  EXPECT_EQ(WTERMSIG(status), c.signal) << "the run ends by the signal, as before";
  EXPECT_EQ(dir_.Read("p_1"), source.substr(0, kPiece));
  EXPECT_EQ(dir_.Read("p_2"), source.substr(kPiece, kPiece));
  switch (c.when) {
    case When::kInNewPiece:
    case When::kInReplacedPiece:
      EXPECT_FALSE(dir_.Exists("p_3")) << "the unfinished piece is removed";
      break;
    case When::kAtTheQuestion:
      EXPECT_EQ(dir_.Read("p_3"), "an old third piece") << "a piece not yet emptied stays";
      break;
    case When::kAfterRenamedOver:
      EXPECT_EQ(dir_.Read("p_3"), "someone else's file") << "only the file kestro made goes";
      break;
  }
  EXPECT_FALSE(dir_.Exists("p_4"));
}

INSTANTIATE_TEST_SUITE_P(Breaks, KestroBreakTest,
                         ::testing::Values(Break{"InterruptInANewPiece", SIGINT, When::kInNewPiece},
                                           Break{"TerminateInANewPiece", SIGTERM, When::kInNewPiece},
                                           Break{"InterruptInAReplacedPiece", SIGINT, When::kInReplacedPiece},
                                           Break{"InterruptAtTheQuestion", SIGINT, When::kAtTheQuestion},
                                           Break{"TerminateAtTheQuestion", SIGTERM, When::kAtTheQuestion},
                                           Break{"InterruptAfterTheNameWasTaken", SIGINT, When::kAfterRenamedOver}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(KestroBreak, AWholePieceIsNoLongerRemovedByABreak) {
  TempFolder dir;
  const std::string source = Pattern(2 * kPiece + 10);
  dir.Write("source", source);
  FakeRuntime runtime(dir.Path("source"));
  std::vector<std::string> named;
  runtime.before_piece_write = [&](const std::string&, std::int64_t) { named.push_back(runtime.removed_on_break); };
  {
    InstalledFake installed(&runtime);
    StdoutCapture quiet(dir.Path("out"));
    EXPECT_EQ(RunMain({dir.Path("source"), dir.Path("p"), "64"}), 0);
  }
  ASSERT_FALSE(named.empty());
  for (const std::string& name : named)
    EXPECT_TRUE(name == dir.Path("p_1") || name == dir.Path("p_2") || name == dir.Path("p_3")) << name;
  EXPECT_EQ(named.front(), dir.Path("p_1"));
  EXPECT_EQ(named.back(), dir.Path("p_3"));
  EXPECT_EQ(runtime.removed_on_break, "") << "after the run, a break removes nothing";
}

}  // namespace
}  // namespace kestro_test
