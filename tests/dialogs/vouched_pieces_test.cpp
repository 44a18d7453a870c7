// The check file beside a set of pieces, in round trips: Divide and kestro
// write it, Unite unites exactly what it lists and tells every piece that
// is not what it vouches for; pieces without one unite as before, but for
// a gap; xxh128sum itself checks the pieces of both programs.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "dialog_test.h"
#include "support/check_lines.h"
#include "support/child_run.h"
#include "support/fault_winfile.h"

namespace fs = std::filesystem;

namespace {

/// Which program divides.
enum class Divider { kDivide, kKestro };

const char* NameOf(Divider divider) { return divider == Divider::kDivide ? "Divide" : "kestro"; }

class CheckFileTest : public DialogTest {
 protected:
  /// Divides the file source of the folder into 1 KB pieces "result_1", …
  /// with divider; Divide answers Yes to `questions` questions. Returns the
  /// texts shown, or kestro's output after a failure.
  std::vector<std::string> DivideWith(Divider divider, const std::string& source, int questions = 0) {
    boxes_.clear();
    if (divider == Divider::kKestro) {
      const ChildRun run = RunChild(KESTRO_PATH, {dir_.Path(source), dir_.Path("result"), "1"});
      return run.status == 0 ? std::vector<std::string>{"Successful"} : std::vector<std::string>{run.out};
    }
    for (int i = 0; i < questions; ++i)
      boxes_.Answer(IDYES);
    Divide(dir_.Path(source), std::nullopt, "1");
    return boxes_.texts();
  }

  /// Empties the folder.
  void Clear() const {
    for (const fs::directory_entry& entry : fs::directory_iterator(dir_.path()))
      fs::remove_all(entry.path());
  }

  /// Unites from result_1 into "back". Returns the texts shown.
  std::vector<std::string> UniteBack() {
    boxes_.clear();
    Unite(dir_.Path("result_1"), dir_.Path("back"));
    return boxes_.texts();
  }

  /// "Error opening/reading file NAME" and "Error occured...".
  std::vector<std::string> Failed(const std::string& what, const std::string& name) const {
    return {"Error " + what + " file " + dir_.Path(name), "Error occured..."};
  }

  /// Runs xxh128sum -c on the check file in its folder. Returns its status.
  int CheckedByXxh128sum() const {
    const ChildRun run =
        RunChild("/bin/sh", {"-c", "cd \"$0\" && exec xxh128sum -c result.xxh128", dir_.path().string()});
    return run.status;
  }
};

/// What happens to the pieces between divide and unite.
struct PieceFault {
  const char* name;
  std::int64_t length;  ///< of the source: 1 KB pieces
  std::function<void(const TempFolder&)> fault;
  /// The unite's error: "Error WHAT file PIECE"; none: "Uniting files finished..." with the source back.
  const char* what = nullptr;
  const char* piece = nullptr;
};

std::string Mid(const std::string& bytes, std::size_t at, char to) {
  std::string changed = bytes;
  changed[at] = to;
  return changed;
}

class PieceFaults : public CheckFileTest, public testing::WithParamInterface<std::tuple<Divider, int>> {};

const std::vector<PieceFault>& PieceFaultRows() {
  static const std::vector<PieceFault> rows = {
      {"Untouched", 5000, [](const TempFolder&) {}},
      {"OneByteChanged", 5000,
       [](const TempFolder& d) {
         const std::string bytes = d.Read("result_3");
         d.Write("result_3", Mid(bytes, 700, static_cast<char>(bytes[700] ^ 1)));
       },
       "reading", "result_3"},
      {"CutShort", 5000, [](const TempFolder& d) { fs::resize_file(d.Path("result_2"), 1000); }, "reading", "result_2"},
      {"Grown", 5000, [](const TempFolder& d) { d.Write("result_5", d.Read("result_5") + "x"); }, "reading",
       "result_5"},
      {"Missing", 5000, [](const TempFolder& d) { fs::remove(d.Path("result_3")); }, "opening", "result_3"},
      {"MissingLast", 5000, [](const TempFolder& d) { fs::remove(d.Path("result_5")); }, "opening", "result_5"},
      // A piece that the set does not list is no piece of it.
      {"StaleLaterPiece", 5000, [](const TempFolder& d) { d.Write("result_9", "stale"); }},
  };
  return rows;
}

TEST_P(PieceFaults, UniteTellsEveryPieceThatIsNotWhatTheCheckFileVouchesFor) {
  const auto [divider, index] = GetParam();
  const PieceFault& row = PieceFaultRows().at(static_cast<std::size_t>(index));
  const std::string source = Pattern(static_cast<std::size_t>(row.length), 21);
  dir_.Write("source", source);
  ASSERT_EQ(DivideWith(divider, "source"), std::vector<std::string>{"Successful"});
  ASSERT_EQ(dir_.Read("result.xxh128"), CheckLinesOf(dir_.Path("result_"), 5));
  row.fault(dir_);

  WatchProgress();
  const std::vector<std::string> shown = UniteBack();
  if (!row.what) {
    EXPECT_EQ(shown, std::vector<std::string>{"Uniting files finished..."});
    EXPECT_TRUE(dir_.Read("back") == source) << "the united file differs from the source";
    EXPECT_EQ(atBox_.at(0).high, 5) << "the bar counts the listed pieces";
  } else {
    EXPECT_EQ(shown, Failed(row.what, row.piece));
    // A listed piece that is not there is found before anything is written.
    if (std::string(row.what) == "opening") {
      EXPECT_FALSE(dir_.Exists("back"));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(CheckFile, PieceFaults,
                         testing::Combine(testing::Values(Divider::kDivide, Divider::kKestro),
                                          testing::Range(0, static_cast<int>(PieceFaultRows().size()))),
                         [](const auto& test) {
                           return std::string(NameOf(std::get<0>(test.param))) +
                                  PieceFaultRows().at(static_cast<std::size_t>(std::get<1>(test.param))).name;
                         });

TEST_F(CheckFileTest, AShorterSecondDivideOnTheSameNamesUnitesWithoutTheStalePiece) {
  for (const Divider divider : {Divider::kDivide, Divider::kKestro}) {
    SCOPED_TRACE(NameOf(divider));
    Clear();
    dir_.Write("first", Pattern(6000, 1));
    const std::string second = Pattern(5000, 2);
    dir_.Write("second", second);
    ASSERT_EQ(DivideWith(divider, "first"), std::vector<std::string>{"Successful"});
    // kestro has no terminal to say Y from: its old pieces 1 to 5 and check file go first.
    if (divider == Divider::kKestro) {
      for (int n = 1; n <= 5; ++n)
        fs::remove(dir_.Path("result_" + std::to_string(n)));
      fs::remove(dir_.Path("result.xxh128"));
    }
    // Yes to the check file and to pieces 1 to 5.
    ASSERT_EQ(DivideWith(divider, "second", divider == Divider::kDivide ? 6 : 0).back(), "Successful");
    ASSERT_TRUE(dir_.Exists("result_6")) << "the old last piece stays";
    EXPECT_EQ(UniteBack(), std::vector<std::string>{"Uniting files finished..."});
    EXPECT_TRUE(dir_.Read("back") == second) << "the stale piece was united";
  }
}

/// What is wrong with the check file.
struct BadCheckFile {
  const char* name;
  std::function<void(const TempFolder&)> spoil;
  const char* what;  ///< "opening" or "reading"
};

class BadCheckFiles : public CheckFileTest, public testing::WithParamInterface<BadCheckFile> {};

const BadCheckFile kBadCheckFiles[] = {
    {"CutShort", [](const TempFolder& d) { fs::resize_file(d.Path("result.xxh128"), 100); }, "reading"},
    {"Empty", [](const TempFolder& d) { d.Write("result.xxh128", ""); }, "reading"},
    {"LineNamingAnotherPiece",
     [](const TempFolder& d) {
       std::string text = d.Read("result.xxh128");
       text.replace(text.find("result_2"), 8, "result_7");
       d.Write("result.xxh128", text);
     },
     "reading"},
    {"HashNotHex", [](const TempFolder& d) { d.Write("result.xxh128", "z" + d.Read("result.xxh128").substr(1)); },
     "reading"},
    {"OneSpace",
     [](const TempFolder& d) {
       std::string text = d.Read("result.xxh128");
       d.Write("result.xxh128", text.erase(32, 1));
     },
     "reading"},
    {"OneLongLine", [](const TempFolder& d) { d.Write("result.xxh128", std::string(1 << 20, 'a')); }, "reading"},
    {"AFolder",
     [](const TempFolder& d) {
       fs::remove(d.Path("result.xxh128"));
       fs::create_directory(d.Path("result.xxh128"));
     },
     "opening"},
    {"AFifo",
     [](const TempFolder& d) {
       fs::remove(d.Path("result.xxh128"));
       ASSERT_EQ(mkfifo(d.Path("result.xxh128").c_str(), 0600), 0);
     },
     "opening"},
};

TEST_P(BadCheckFiles, AreToldBeforeAnythingIsWritten) {
  const BadCheckFile& row = GetParam();
  dir_.Write("source", Pattern(5000, 3));
  ASSERT_EQ(DivideWith(Divider::kDivide, "source"), std::vector<std::string>{"Successful"});
  row.spoil(dir_);
  EXPECT_EQ(UniteBack(), Failed(row.what, "result.xxh128"));
  EXPECT_FALSE(dir_.Exists("back"));
}

INSTANTIATE_TEST_SUITE_P(CheckFile, BadCheckFiles, testing::ValuesIn(kBadCheckFiles),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(CheckFileTest, AHugeFileAtTheCheckFileNameIsNotReadToItsEnd) {
  dir_.Write("result_1", "piece");
  dir_.Write("result.xxh128", std::string(8 << 20, 'a'));
  winfile::FaultWinFile faults;
  {
    winfile::ScopedFileInterface installed(&faults);
    EXPECT_EQ(UniteBack(), Failed("reading", "result.xxh128"));
  }
  std::int64_t read = 0;
  for (const winfile::FileCall& call : faults.calls()) {
    if (call.op == winfile::FileCall::Op::kRead && call.path == dir_.Path("result.xxh128")) read += call.result;
  }
  EXPECT_LE(read, 1 << 20) << "a line longer than any check file has ends the reading";
}

TEST_F(CheckFileTest, ACheckFileWithCrLfLineEndsStillVouches) {
  const std::string source = Pattern(5000, 9);
  dir_.Write("source", source);
  ASSERT_EQ(DivideWith(Divider::kDivide, "source"), std::vector<std::string>{"Successful"});
  std::string text;
  for (const char c : dir_.Read("result.xxh128"))
    text += c == '\n' ? std::string("\r\n") : std::string(1, c);
  dir_.Write("result.xxh128", text);
  EXPECT_EQ(UniteBack(), std::vector<std::string>{"Uniting files finished..."});
  EXPECT_TRUE(dir_.Read("back") == source);
}

TEST_F(CheckFileTest, AnUnreadableCheckFileIsToldBeforeAnythingIsWritten) {
  dir_.Write("source", Pattern(5000, 3));
  ASSERT_EQ(DivideWith(Divider::kDivide, "source"), std::vector<std::string>{"Successful"});
  winfile::FaultWinFile faults;
  faults.RefuseOpening(dir_.Path("result.xxh128"));
  winfile::ScopedFileInterface installed(&faults);
  EXPECT_EQ(UniteBack(), Failed("opening", "result.xxh128"));
  EXPECT_FALSE(dir_.Exists("back"));
}

/// Pieces without a check file, as earlier versions and other tools leave them.
struct OldSet {
  const char* name;
  std::vector<int> pieces;
  std::vector<std::string> boxes;  ///< with "$" for the folder
  int united;                      ///< pieces united: 1 … united
};

class OldSets : public CheckFileTest, public testing::WithParamInterface<OldSet> {};

const OldSet kOldSets[] = {
    {"Consecutive", {1, 2, 3}, {"Uniting files finished..."}, 3},
    {"GapBeforeALaterPiece", {1, 2, 4}, {"Error opening file $/result_3", "Error occured..."}, 0},
    {"GapFarBelowTheLast", {1, 3, 10}, {"Error opening file $/result_2", "Error occured..."}, 0},
};

TEST_P(OldSets, UniteAsBeforeButForAGap) {
  const OldSet& row = GetParam();
  std::string all;
  for (const int n : row.pieces) {
    const std::string bytes = Pattern(1500, static_cast<unsigned>(n));
    dir_.Write("result_" + std::to_string(n), bytes);
    if (n <= row.united) all += bytes;
  }
  dir_.Write("result_x", "not a piece");
  std::vector<std::string> expected;
  for (std::string box : row.boxes) {
    if (const auto at = box.find('$'); at != std::string::npos) box.replace(at, 1, dir_.path().string());
    expected.push_back(box);
  }
  EXPECT_EQ(UniteBack(), expected);
  if (row.united > 0) {
    EXPECT_EQ(dir_.Read("back"), all);
  } else {
    EXPECT_FALSE(dir_.Exists("back")) << "nothing is written";
  }
}

INSTANTIATE_TEST_SUITE_P(CheckFile, OldSets, testing::ValuesIn(kOldSets),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(CheckFileTest, Xxh128sumChecksThePiecesOfBothPrograms) {
  for (const Divider divider : {Divider::kDivide, Divider::kKestro}) {
    SCOPED_TRACE(NameOf(divider));
    Clear();
    dir_.Write("source", Pattern(5000, 4));
    ASSERT_EQ(DivideWith(divider, "source"), std::vector<std::string>{"Successful"});
    EXPECT_EQ(CheckedByXxh128sum(), 0);
    const std::string bytes = dir_.Read("result_2");
    dir_.Write("result_2", Mid(bytes, 5, static_cast<char>(bytes[5] ^ 0x40)));
    EXPECT_NE(CheckedByXxh128sum(), 0) << "a changed piece passes";
  }
}

TEST_F(CheckFileTest, AnExistingCheckFileIsAskedAboutBeforePieceOne) {
  dir_.Write("source", Pattern(3000, 5));
  dir_.Write("result.xxh128", "old");
  boxes_.Answer(IDNO);
  Divide(dir_.Path("source"), std::nullopt, "1");
  EXPECT_EQ(boxes_.texts(),
            (std::vector<std::string>{"File " + dir_.Path("result.xxh128") + " alread exists, overwrite it ?",
                                      "Error occured..."}));
  EXPECT_EQ(dir_.Read("result.xxh128"), "old");
  EXPECT_FALSE(dir_.Exists("result_1")) << "asked before piece 1";

  // Yes removes it before piece 1: a No at piece 1 leaves no check file.
  dir_.Write("result_1", "older piece");
  boxes_.clear();
  boxes_.Answer(IDYES);
  boxes_.Answer(IDNO);
  Divide(dir_.Path("source"), std::nullopt, "1");
  EXPECT_EQ(boxes_.texts().back(), "Error occured...");
  EXPECT_FALSE(dir_.Exists("result.xxh128"));
  EXPECT_EQ(dir_.Read("result_1"), "older piece");
}

TEST_F(CheckFileTest, TheCheckFileNameIsRefusedAsAPieceNameIs) {
  dir_.Write("result.xxh128", Pattern(3000, 6));
  Divide(dir_.Path("result.xxh128"), dir_.Path("result"), "1");
  EXPECT_EQ(boxes_.texts(), std::vector<std::string>{"The check file " + dir_.Path("result.xxh128") +
                                                     " would be the file being divided itself: choose another name"});
  EXPECT_FALSE(dir_.Exists("result_1"));

  fs::rename(dir_.Path("result.xxh128"), dir_.Path("source"));
  dir_.Write("result_2", "piece");
  fs::create_hard_link(dir_.Path("result_2"), dir_.Path("result.xxh128"));
  boxes_.clear();
  Divide(dir_.Path("source"), std::nullopt, "1");
  EXPECT_EQ(boxes_.texts(),
            std::vector<std::string>{"Piece " + dir_.Path("result_2") + " and the check file " +
                                     dir_.Path("result.xxh128") + " are one file: choose another name"});
  EXPECT_EQ(dir_.Read("result_2"), "piece");

  fs::remove(dir_.Path("result.xxh128"));
  ASSERT_EQ(mkfifo(dir_.Path("result.xxh128").c_str(), 0600), 0);
  boxes_.clear();
  Divide(dir_.Path("source"), std::nullopt, "1");
  EXPECT_EQ(boxes_.texts(),
            (std::vector<std::string>{"Error creating output file " + dir_.Path("result.xxh128"), "Error occured..."}));
  EXPECT_EQ(dir_.Read("result_2"), "piece");
}

TEST_F(CheckFileTest, AFailedDivideLeavesNoCheckFile) {
  dir_.Write("source", Pattern(5000, 7));
  winfile::FaultWinFile faults;
  faults.FailWritesAfter(dir_.Path("result_3"), 100);
  {
    winfile::ScopedFileInterface installed(&faults);
    Divide(dir_.Path("source"), std::nullopt, "1");
  }
  EXPECT_EQ(boxes_.texts(), (std::vector<std::string>{"Disk may be full", "Error occured..."}));
  EXPECT_FALSE(dir_.Exists("result.xxh128"));
  EXPECT_FALSE(dir_.Exists("result.xxh128.tmp"));

  // No room for the check file itself: the pieces are there, no check file.
  boxes_.clear();
  faults.Heal();
  faults.FailWritesAfter(dir_.Path("result.xxh128.tmp"), 10);
  for (int i = 0; i < 3; ++i)  // Pieces 1 to 3 of the first run are there.
    boxes_.Answer(IDYES);
  {
    winfile::ScopedFileInterface installed(&faults);
    Divide(dir_.Path("source"), std::nullopt, "1");
  }
  EXPECT_EQ(boxes_.texts().back(), "Error occured...");
  EXPECT_EQ(boxes_.texts().at(boxes_.texts().size() - 2), "Disk may be full");
  EXPECT_FALSE(dir_.Exists("result.xxh128"));
  EXPECT_FALSE(dir_.Exists("result.xxh128.tmp"));
}

TEST_F(CheckFileTest, ADivideKilledBeforeTheRenameLeavesNoCheckFile) {
  dir_.Write("source", Pattern(5000, 8));
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    winfile::FaultWinFile faults;
    // Killed once the lines are written, before they take the check file's name.
    faults.AfterEachCall([](const winfile::FileCall& call) {
      if (call.op == winfile::FileCall::Op::kClose && call.path.ends_with(".xxh128.tmp")) _exit(9);
    });
    winfile::ScopedFileInterface installed(&faults);
    Divide(dir_.Path("source"), std::nullopt, "1");
    _exit(0);
  }
  EXPECT_EQ(WaitStatus(child), 9);
  for (int n = 1; n <= 5; ++n)
    EXPECT_TRUE(dir_.Exists("result_" + std::to_string(n)));
  EXPECT_FALSE(dir_.Exists("result.xxh128"));

  // The next run is not stopped by what the killed one left.
  boxes_.clear();
  for (int i = 0; i < 5; ++i)
    boxes_.Answer(IDYES);
  Divide(dir_.Path("source"), std::nullopt, "1");
  EXPECT_EQ(boxes_.texts().back(), "Successful");
  EXPECT_EQ(dir_.Read("result.xxh128"), CheckLinesOf(dir_.Path("result_"), 5));
}

}  // namespace
