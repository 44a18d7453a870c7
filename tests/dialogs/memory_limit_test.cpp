// Both programs under a memory limit, as `ulimit -v` sets one: a run that
// finds no memory left ends with "Error allocating memory..." (a box in
// quarnel, status 1 in kestro), never by an abort, and leaves whole pieces
// only, marked as a divide that did not finish once one was made; with
// recovery pieces, whatever room the threads of their arithmetic find.
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/child_run.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

/// One byte, as the piece size field takes it.
constexpr const char* kOneByte = "0.0009765625";
constexpr std::size_t kSourceLength = 50000;

/// Makes empty files base_2 … base_(count + 1) in the folder: pieces left
/// there before, each of which a run must list.
void LeftPieces(const TempFolder& dir, const std::string& base, int count) {
  for (int n = 2; n <= count + 1; ++n)
    std::ofstream(dir.Path(base + "_" + std::to_string(n)));
}

/// A check file beside p_1 that lists lines pieces, as long as a real one.
void LongCheckFile(const TempFolder& dir, int lines) {
  std::ofstream out(dir.Path("p.xxh128"));
  char digest[33];
  for (int n = 1; n <= lines; ++n) {
    std::snprintf(digest, sizeof digest, "%032x", n * 7919);
    out << digest << "  p_" << n << "\n";
  }
  dir.Write("p_1", "x");
}

struct RoomRow {
  const char* name;
  std::function<void(const TempFolder&)> setup;
  std::vector<std::string> args;  ///< to quarnel-bench; "$D" is the folder
  std::int64_t room;              ///< the bytes the run may map above what the program maps at OK
  /// The divide's pieces: result_1 … result_N, each kept whole and in order,
  /// fewer than the source has and at least this many.
  std::int64_t leastPieces = 0;
};

void PrintTo(const RoomRow& row, std::ostream* os) { *os << row.name; }

const RoomRow kRoomRows[] = {
    // The first look at the memory comes before piece 1.
    {"DivideIntoOneBytePiecesWithNoRoom",
     [](const TempFolder& d) { d.Write("src.bin", Pattern(kSourceLength, 3)); },
     {"divide", "$D/src.bin", "$D/result", kOneByte},
     0},
    // The heads of the pieces, read for the recovery pieces before piece 1.
    {"DivideWithRecoveryPiecesWithNoRoom",
     [](const TempFolder& d) { d.Write("src.bin", Pattern(kSourceLength, 3)); },
     {"divide", "$D/src.bin", "$D/result", "1", "2"},
     0},
    // What the run keeps of each piece grows until the room is gone.
    {"DivideIntoOneBytePieces",
     [](const TempFolder& d) { d.Write("src.bin", Pattern(kSourceLength, 3)); },
     {"divide", "$D/src.bin", "$D/result", kOneByte},
     1536 * 1024,
     1024},
    // A check file of 200000 lines, 8 MB, is read a line at a time and
    // keeps 17 bytes a piece: more than 1 MB.
    {"UniteWithACheckFileOfManyLines",
     [](const TempFolder& d) { LongCheckFile(d, 200000); },
     {"unite", "$D/p_1", "$D/out"},
     1024 * 1024},
    // The listing of 100000 pieces keeps what it found of each.
    {"UniteManyPiecesWithoutACheckFile",
     [](const TempFolder& d) {
       d.Write("p_1", "x");
       LeftPieces(d, "p", 100000);
     },
     {"unite", "$D/p_1", "$D/out"},
     0},
};

class RoomTest : public testing::TestWithParam<RoomRow> {
 protected:
  TempFolder dir_;
};

TEST_P(RoomTest, EndsWithTheMessageAndLeavesWholePiecesOnly) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer maps more than any limit leaves";
#endif
  const RoomRow& row = GetParam();
  row.setup(dir_);
  const std::vector<std::string> before = ListDir(dir_.path());
  std::vector<std::string> args;
  for (const std::string& arg : row.args)
    args.push_back(dir_.Expand(arg));
  setenv("QUARNEL_BENCH_ROOM", std::to_string(row.room).c_str(), 1);
  const ChildRun run = RunChild(QUARNEL_BENCH_PATH, args);
  unsetenv("QUARNEL_BENCH_ROOM");

  EXPECT_EQ(run.status, 1) << "not ended by a signal\n" << run.err;
  EXPECT_EQ(run.out, "[Error] Error allocating memory...\n[Error] Error occured...\n") << run.err;
  if (row.args[0] != "divide") {
    EXPECT_EQ(ListDir(dir_.path()), before) << "nothing is made, nothing goes";
    return;
  }
  const std::string source = dir_.Read("src.bin");
  std::int64_t whole = 0;
  while (dir_.Exists("result_" + std::to_string(whole + 1))) {
    const std::string piece = dir_.Read("result_" + std::to_string(whole + 1));
    ASSERT_EQ(piece, source.substr(static_cast<std::size_t>(whole), 1)) << "result_" << whole + 1;
    ++whole;
  }
  EXPECT_GE(whole, row.leastPieces);
  EXPECT_LT(whole, static_cast<std::int64_t>(kSourceLength));
  EXPECT_FALSE(dir_.Exists("result.xxh128"));
  EXPECT_EQ(dir_.Exists("result.xxh128.tmp"), whole > 0) << "the mark of a divide that did not finish";
  EXPECT_EQ(ListDir(dir_.path()).size(), before.size() + static_cast<std::size_t>(whole) + (whole > 0 ? 1 : 0))
      << "nothing else is left";
}

INSTANTIATE_TEST_SUITE_P(MemoryLimit, RoomTest, testing::ValuesIn(kRoomRows),
                         [](const testing::TestParamInfo<RoomRow>& row) { return std::string(row.param.name); });

// kestro is small: `ulimit -v` itself leaves it the room, from the least it
// starts with up, a megabyte a run, until a run has room for its look at
// every piece left in the folder. Each run that finds too little ends with
// the message.
struct KestroLimitRow {
  const char* name;
  int leftPieces;  ///< p_2 … p_(leftPieces + 1) are there before
};

void PrintTo(const KestroLimitRow& row, std::ostream* os) { *os << row.name; }

const KestroLimitRow kKestroLimitRows[] = {
    {"OverManyLeftPieces", 100000},
};

class KestroLimitTest : public testing::TestWithParam<KestroLimitRow> {
 protected:
  TempFolder dir_;
};

TEST_P(KestroLimitTest, EachLimitTooLowEndsWithTheMessage) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer maps more than any limit leaves";
#endif
  const KestroLimitRow& row = GetParam();
  LeftPieces(dir_, "p", row.leftPieces);
  // A source of a piece for each, and one more.
  std::ofstream(dir_.Path("src.bin"));
  fs::resize_file(dir_.Path("src.bin"), static_cast<std::uintmax_t>(row.leftPieces + 2) * 1024);
  const std::vector<std::string> before = ListDir(dir_.path());
  int messages = 0;
  bool through = false;
  for (std::int64_t megabytes = 4; megabytes <= 64 && !through; ++megabytes) {
    SCOPED_TRACE("ulimit -v " + std::to_string(megabytes * 1024));
    const ChildRun run = RunChild(KESTRO_PATH, {dir_.Path("src.bin"), dir_.Path("p"), "1"},
                                  ChildOptions{.address_space_limit = megabytes * 1024 * 1024});
    if (run.status == 127) continue;  // Too little for the program to be loaded at all.
    EXPECT_EQ(run.status, 1) << "not ended by a signal\n" << run.out << run.err;
    through = run.out.find("exists, Overwrite it (Y/N) ?") != std::string::npos;
    if (through) break;
    EXPECT_EQ(run.out, "\nError allocating memory...") << run.err;
    ++messages;
    // Piece 1, when the run came so far, is whole, and marked as a piece
    // of a divide that did not finish.
    if (dir_.Exists("p_1")) {
      EXPECT_EQ(dir_.Read("p_1"), std::string(1024, '\0'));
      EXPECT_TRUE(dir_.Exists("p.xxh128.tmp"));
      fs::remove(dir_.Path("p_1"));
      fs::remove(dir_.Path("p.xxh128.tmp"));
    }
    EXPECT_EQ(ListDir(dir_.path()), before) << "nothing else is made";
  }
  EXPECT_TRUE(through) << "no limit let the run look at every piece";
  EXPECT_GT(messages, 0) << "no limit was too low";
}

INSTANTIATE_TEST_SUITE_P(MemoryLimit, KestroLimitTest, testing::ValuesIn(kKestroLimitRows),
                         [](const testing::TestParamInfo<KestroLimitRow>& row) { return std::string(row.param.name); });

/// A divide with recovery pieces, by kestro or by quarnel-bench.
struct RecoveryLimitRow {
  const char* name;
  bool kestro;
};

void PrintTo(const RecoveryLimitRow& row, std::ostream* os) { *os << row.name; }

class RecoveryLimitTest : public testing::TestWithParam<RecoveryLimitRow> {
 protected:
  TempFolder dir_;
};

// The threads of the recovery pieces' arithmetic take their stacks from the
// room too: from no room to room for them all, each run makes the whole
// set, or ends with the message and leaves no file of the set.
TEST_P(RecoveryLimitTest, EachRoomMakesTheWholeSetOrEndsWithTheMessage) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer maps more than any limit leaves";
#endif
  const RecoveryLimitRow& row = GetParam();
  dir_.Write("src.bin", Pattern(300000, 9));
  const std::vector<std::string> whole = {
      "p.par2", "p.vol000+001.par2", "p.vol001+001.par2", "p.xxh128", "p_1", "p_2", "p_3", "src.bin"};
  int made = 0;
  int messages = 0;
  for (std::int64_t megabytes = 8; megabytes <= 256; megabytes += 8) {
    SCOPED_TRACE("room of " + std::to_string(megabytes) + " MiB");
    ChildRun run;
    if (row.kestro) {
      run = RunChild(KESTRO_PATH, {"-r", "2", dir_.Path("src.bin"), dir_.Path("p"), "100"},
                     ChildOptions{.address_space_limit = megabytes * 1024 * 1024});
      if (run.status == 127) continue;  // Too little for the program to be loaded at all.
    } else {
      setenv("QUARNEL_BENCH_ROOM", std::to_string(megabytes * 1024 * 1024).c_str(), 1);
      run = RunChild(QUARNEL_BENCH_PATH, {"divide", dir_.Path("src.bin"), dir_.Path("p"), "100", "2"});
      unsetenv("QUARNEL_BENCH_ROOM");
    }
    ASSERT_TRUE(run.status == 0 || run.status == 1) << "ended by a signal: " << run.status << "\n" << run.err;
    if (run.status == 0) {
      ++made;
      EXPECT_EQ(ListDir(dir_.path()), whole);
    } else {
      ++messages;
      EXPECT_EQ(run.out, row.kestro ? "\nError allocating memory..."
                                    : "[Error] Error allocating memory...\n[Error] Error occured...\n")
          << run.err;
      for (const std::string& name : ListDir(dir_.path()))
        EXPECT_EQ(name.find(".par2"), std::string::npos) << name;
    }
    for (const std::string& name : ListDir(dir_.path())) {
      if (name != "src.bin") fs::remove(dir_.path() / name);
    }
  }
  EXPECT_GT(made, 0) << "no room was enough";
  EXPECT_GT(messages, 0) << "no room was too little";
}

INSTANTIATE_TEST_SUITE_P(MemoryLimit, RecoveryLimitTest,
                         testing::Values(RecoveryLimitRow{"Kestro", true}, RecoveryLimitRow{"Divide", false}),
                         [](const testing::TestParamInfo<RecoveryLimitRow>& row) {
                           return std::string(row.param.name);
                         });

}  // namespace
