// Two divides into the same pieces at once, each a program of its own: the
// first stands still at its first write into piece 3 while the second runs
// to its end. At most one of them reports success, the check file that came
// first is never replaced, and Unite never calls the mix finished. The second
// set is shorter, so that the first divide goes on to a piece of its own.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/child_run.h"
#include "support/temp_folder.h"
#include "support/watched_child.h"

namespace {

constexpr std::size_t kPiece = 1024 * 1024;  // more than a file layer holds back at a time

enum class Program { kQuarnel, kKestro };

/// The words that divide source into the pieces $D/result_N with program.
std::vector<std::string> DivideArgs(Program program, const TempFolder& dir, const std::string& source) {
  if (program == Program::kKestro) return {dir.Path(source), dir.Path("result"), "1024"};
  return {"divide", dir.Path(source), dir.Path("result"), "1024"};
}

const char* PathOf(Program program) { return program == Program::kKestro ? KESTRO_PATH : QUARNEL_BENCH_PATH; }

/// What a divide says at its end when a check file came to its name.
std::string Appeared(Program program, const TempFolder& dir) {
  const std::string text = "The check file " + dir.Path("result.xxh128") +
                           " appeared during this divide: another divide into these pieces may be running. It is "
                           "kept, and " +
                           dir.Path("result.xxh128.tmp") + " is left as the mark of this divide, which did not finish.";
  return program == Program::kKestro ? "\n" + text + "\n" : "[Error] " + text + "\n[Error] Error occured...\n";
}

struct TwoDivides {
  const char* name;
  Program first;   ///< stands still in piece 3 while the second runs
  Program second;  ///< runs whole: quarnel-bench answers Yes to every piece there, kestro has no terminal (N)
  bool secondSucceeds;
};

void PrintTo(const TwoDivides& row, std::ostream* os) { *os << row.name; }

const TwoDivides kRows[] = {
    {"DivideWhileDivideRuns", Program::kQuarnel, Program::kQuarnel, true},
    {"DivideWhileKestroRuns", Program::kKestro, Program::kQuarnel, true},
    // kestro asks about piece 1, and with no one to answer ends there.
    {"KestroWhileDivideRuns", Program::kQuarnel, Program::kKestro, false},
};

class TwoDividesTest : public testing::TestWithParam<TwoDivides> {
 protected:
  TempFolder dir_;
};

TEST_P(TwoDividesTest, AtMostOneSucceedsAndTheMixIsNeverUnitedAsFinished) {
  const TwoDivides& row = GetParam();
  dir_.Write("first.bin", Pattern(4 * kPiece, 5));
  // Shorter: the first divide meets no piece of the second past its third.
  dir_.Write("second.bin", Pattern(2 * kPiece + kPiece / 2, 6));
  WatchedChild first(PathOf(row.first), DivideArgs(row.first, dir_, "first.bin"), true);
  if (!first.traced()) GTEST_SKIP() << "no trace of a program here, which standing it still needs";
  ASSERT_TRUE(first.RunUntilWriteInto("/result_3"));

  const ChildRun second = RunChild(PathOf(row.second), DivideArgs(row.second, dir_, "second.bin"));
  EXPECT_EQ(second.status, row.secondSucceeds ? 0 : 1) << second.out << second.err;
  const std::string secondCheckFile = dir_.Exists("result.xxh128") ? dir_.Read("result.xxh128") : "";

  first.Release();
  const ChildRun firstRun = first.Finish();
  if (row.secondSucceeds) {
    EXPECT_EQ(firstRun.status, 1) << "only one succeeds";
    EXPECT_TRUE(firstRun.out.ends_with(Appeared(row.first, dir_))) << firstRun.out;
    EXPECT_EQ(dir_.Read("result.xxh128"), secondCheckFile) << "the check file that came first stays";
    EXPECT_TRUE(dir_.Exists("result.xxh128.tmp")) << "the first divide's mark";
  } else {
    EXPECT_EQ(firstRun.status, 0) << firstRun.out << firstRun.err;
  }

  const ChildRun unite = RunChild(QUARNEL_BENCH_PATH, {"unite", dir_.Path("result_1"), dir_.Path("out")});
  if (row.secondSucceeds) {
    EXPECT_EQ(unite.status, 1) << unite.out;
    EXPECT_EQ(unite.out.find("Uniting files finished..."), std::string::npos) << unite.out;
  } else {
    EXPECT_EQ(unite.status, 0) << unite.out;
    EXPECT_EQ(dir_.Read("out"), dir_.Read("first.bin"));
  }
}

INSTANTIATE_TEST_SUITE_P(Races, TwoDividesTest, testing::ValuesIn(kRows),
                         [](const auto& row) { return std::string(row.param.name); });

}  // namespace
