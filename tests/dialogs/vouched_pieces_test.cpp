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
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "dialog_test.h"
#include "support/check_lines.h"
#include "support/child_run.h"
#include "support/fault_winfile.h"
#include "support/folder_snapshot.h"
#include "support/unite_texts.h"

namespace fs = std::filesystem;

namespace {

/// Which program divides.
enum class Divider { kDivide, kKestro };

// These names become part of the test names in PieceFaults, where gtest accepts letters, digits
// and underscores, so keep them free of spaces and signs.
const char* NameOf(Divider divider) { return divider == Divider::kDivide ? "Divide" : "kestro"; }

// The ground that the suites here share. A test writes a source into dir_, divides it with
// DivideWith, or writes pieces by hand, spoils something, and calls UniteBack; the boxes shown are
// then compared whole and in order with what Checked, Refused or Failed build. An extra or missing
// box therefore fails a test as surely as a wrong text.
class CheckFileTest : public DialogTest {
 protected:
  /// Divides the file source of the folder into 1 KB pieces "result_1", …
  /// with divider; Divide answers Yes to `questions` questions. Returns the
  /// texts shown, or kestro's output after a failure.
  std::vector<std::string> DivideWith(Divider divider, const std::string& source, int questions = 0) {
    // Boxes of an earlier run would otherwise stand in front of this run's texts, and the tests
    // compare the whole list.
    boxes_.clear();
    if (divider == Divider::kKestro) {
      // kestro runs as a process of its own and shows no boxes here, so `questions` plays no part.
      // Its exit status 0 is turned into the text Divide shows, which lets one expectation serve
      // both programs.
      const ChildRun run = RunChild(KESTRO_PATH, {dir_.Path(source), dir_.Path("result"), "1"});
      return run.status == 0 ? std::vector<std::string>{"Successful"} : std::vector<std::string>{run.out};
    }
    // The answers have to be queued before Divide is called, since it asks its questions while it
    // runs.
    for (int i = 0; i < questions; ++i)
      boxes_.Answer(IDYES);
    // No output name is given, yet the tests expect the pieces at result_1, result_2 and so on,
    // the same names kestro is told outright above.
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
    // Drops the boxes already shown but not the answers still queued: OldSets queues its Yes
    // before calling this and relies on it being used.
    boxes_.clear();
    Unite(dir_.Path("result_1"), dir_.Path("back"));
    return boxes_.texts();
  }

  /// "Error opening/reading file NAME" and "Error occured...".
  std::vector<std::string> Failed(const std::string& what, const std::string& name) const {
    // The tests compare this letter for letter with the boxes, so its wording and spelling must
    // stay the same as what the program shows.
    return {"Error " + what + " file " + dir_.Path(name), "Error occured..."};
  }

  /// why, with "$" for the folder, and "Error occured...".
  std::vector<std::string> Refused(std::string why) const {
    // Replaces every "$" and not just the first, because some texts name two paths: "Piece
    // $/result_3 does not match its line in $/result.xxh128".
    for (auto at = why.find('$'); at != std::string::npos; at = why.find('$', at + 1))
      why.replace(at, 1, dir_.path().string());
    return {why, "Error occured..."};
  }

  /// The end of a uniting checked against result.xxh128.
  std::vector<std::string> Checked() const { return {UnitedChecked(dir_.Path("result.xxh128"))}; }

  /// Runs xxh128sum -c on the check file in its folder. Returns its status.
  int CheckedByXxh128sum() const {
    // With sh -c the first argument after the script becomes $0, so the folder reaches cd as one
    // quoted word whatever characters it holds. The cd is needed because the lines name the pieces
    // without a folder. If it fails, && skips the check and the status is not 0.
    const ChildRun run =
        RunChild("/bin/sh", {"-c", "cd \"$0\" && exec xxh128sum -c result.xxh128", dir_.path().string()});
    return run.status;
  }
};

/// What happens to the pieces between divide and unite.
struct PieceFault {
  const char* name;
  std::int64_t length;  ///< of the source: 1 KB pieces
  // Runs after the divide and before the unite, so it finds the five pieces and their check file
  // complete.
  std::function<void(const TempFolder&)> fault;
  /// The unite's error, with "$" for the folder; none: a checked uniting with the source back.
  const char* error = nullptr;
};

// Returns a copy of bytes with one byte replaced. The length stays the same, so only the hash can
// tell the difference. at must lie inside bytes, as the index is not checked.
std::string Mid(const std::string& bytes, std::size_t at, char to) {
  std::string changed = bytes;
  changed[at] = to;
  return changed;
}

// The parameter is a divider and an index into PieceFaultRows, not the row itself, so each fault
// is tried on the pieces of both programs.
class PieceFaults : public CheckFileTest, public testing::WithParamInterface<std::tuple<Divider, int>> {};

// Built at its first call and kept until the program ends, so the suite's range, its naming
// function and the tests can all refer to the same rows. A new row is picked up by the range
// without a change elsewhere.
const std::vector<PieceFault>& PieceFaultRows() {
  static const std::vector<PieceFault> rows = {
      {"Untouched", 5000, [](const TempFolder&) {}},
      {"OneByteChanged", 5000,
       [](const TempFolder& d) {
         // Flipping the lowest bit of byte 700 gives a different byte whatever it was, and the
         // piece keeps its 1024 bytes, so its size gives nothing away.
         const std::string bytes = d.Read("result_3");
         d.Write("result_3", Mid(bytes, 700, static_cast<char>(bytes[700] ^ 1)));
       },
       "Piece $/result_3 does not match its line in $/result.xxh128"},
      {"CutShort", 5000, [](const TempFolder& d) { fs::resize_file(d.Path("result_2"), 1000); },
       "Piece $/result_2 does not match its line in $/result.xxh128"},
      {"Grown", 5000, [](const TempFolder& d) { d.Write("result_5", d.Read("result_5") + "x"); },
       "Piece $/result_5 does not match its line in $/result.xxh128"},
      {"Missing", 5000, [](const TempFolder& d) { fs::remove(d.Path("result_3")); }, "Error opening file $/result_3"},
      {"MissingLast", 5000, [](const TempFolder& d) { fs::remove(d.Path("result_5")); },
       "Error opening file $/result_5"},
      // A piece that the set does not list is no piece of it.
      {"StaleLaterPiece", 5000, [](const TempFolder& d) { d.Write("result_9", "stale"); }},
  };
  return rows;
}

// Each row's 5000 bytes make five pieces: four of 1024, which is 4096, and a last one of 904. That
// is where the 5 in the check lines and in the bar's range comes from.
TEST_P(PieceFaults, UniteTellsEveryPieceThatIsNotWhatTheCheckFileVouchesFor) {
  const auto [divider, index] = GetParam();
  const PieceFault& row = PieceFaultRows().at(static_cast<std::size_t>(index));
  const std::string source = Pattern(static_cast<std::size_t>(row.length), 21);
  dir_.Write("source", source);
  ASSERT_EQ(DivideWith(divider, "source"), std::vector<std::string>{"Successful"});
  // Compared before the fault is applied, so a wrong check file is not mistaken for a wrong unite.
  // It also holds both programs to the same text, which lets later tests use Divide alone.
  ASSERT_EQ(dir_.Read("result.xxh128"), CheckLinesOf(dir_.Path("result_"), 5));
  row.fault(dir_);

  // Has to be on before the unite, as atBox_ is read afterwards for the bar's range at the first
  // box.
  WatchProgress();
  const std::vector<std::string> shown = UniteBack();
  if (!row.error) {
    EXPECT_EQ(shown, Checked());
    EXPECT_TRUE(dir_.Read("back") == source) << "the united file differs from the source";
    // Matters most for StaleLaterPiece, where six piece files lie in the folder but the check file
    // lists five.
    EXPECT_EQ(atBox_.at(0).high, 5) << "the bar counts the listed pieces";
  } else {
    // A mismatch is told by the piece's content, so the test leaves open whether "back" exists by
    // then. Only the rows with a missing piece require that nothing was written.
    EXPECT_EQ(shown, Refused(row.error));
    // A listed piece that is not there is found before anything is written.
    if (std::string(row.error).starts_with("Error opening")) {
      EXPECT_FALSE(dir_.Exists("back"));
    }
  }
}

// Two dividers times seven rows give 14 tests, named like DivideCutShort or kestroGrown. Row names
// must be unique, or two tests would share a name.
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
    // 6000 bytes fill five pieces of 1024, which is 5120, and leave 880 for a sixth. The second
    // source of 5000 ends at piece 5, so result_6 is left over from the first.
    dir_.Write("first", Pattern(6000, 1));
    const std::string second = Pattern(5000, 2);
    dir_.Write("second", second);
    ASSERT_EQ(DivideWith(divider, "first"), std::vector<std::string>{"Successful"});
    // kestro has no terminal to say Y from: its old pieces 1 to 5 and check file go first.
    if (divider == Divider::kKestro) {
      // Stops at 5 on purpose: result_6 must survive here too, or kestro's round would have no
      // stale piece to test.
      for (int n = 1; n <= 5; ++n)
        fs::remove(dir_.Path("result_" + std::to_string(n)));
      fs::remove(dir_.Path("result.xxh128"));
    }
    // Yes to the check file and to pieces 1 to 5.
    ASSERT_EQ(DivideWith(divider, "second", divider == Divider::kDivide ? 6 : 0).back(), "Successful");
    ASSERT_TRUE(dir_.Exists("result_6")) << "the old last piece stays";
    EXPECT_EQ(UniteBack(), Checked());
    EXPECT_TRUE(dir_.Read("back") == second) << "the stale piece was united";
  }
}

/// What is wrong with the check file.
struct BadCheckFile {
  const char* name;
  // Applied to the check file of a finished divide; the pieces themselves stay as they were.
  std::function<void(const TempFolder&)> spoil;
  std::string told;  ///< with "$" for the folder
};

/// What Unite tells of line number of the check file of the result_ pieces.
std::string NotALine(int number) {
  // The "$" is left in place for Refused to fill in, as the folder is not known while the table
  // below is built.
  return "Line " + std::to_string(number) +
         " of the check file $/result.xxh128 is not an xxh128sum line of one of these pieces";
}

class BadCheckFiles : public CheckFileTest, public testing::WithParamInterface<BadCheckFile> {};

// A line is 32 hash digits, two spaces, the 8 characters of result_N and a newline: 43 bytes. Cut
// to 100 bytes, the file keeps two whole lines, 86 bytes, and 14 digits of the third. Rows that
// break a line expect its number, counted from 1; rows whose lines are well formed but do not
// cover the set expect the piece that is missing.
const BadCheckFile kBadCheckFiles[] = {
    // Lines of 43 bytes: cut inside the third.
    {"CutShort", [](const TempFolder& d) { fs::resize_file(d.Path("result.xxh128"), 100); }, NotALine(3)},
    {"Empty", [](const TempFolder& d) { d.Write("result.xxh128", ""); },
     "The check file $/result.xxh128 lists no piece"},
    {"LineNamingAnotherPiece",
     [](const TempFolder& d) {
       // The changed line is still well formed, so it is not refused as a line. The list now runs
       // 1, 3, 4, 5, 7, and what is told is the first number it lacks, 2.
       std::string text = d.Read("result.xxh128");
       text.replace(text.find("result_2"), 8, "result_7");
       d.Write("result.xxh128", text);
     },
     "The check file $/result.xxh128 does not list $/result_2"},
    {"HashNotHex", [](const TempFolder& d) { d.Write("result.xxh128", "z" + d.Read("result.xxh128").substr(1)); },
     NotALine(1)},
    {"OneSpace",
     [](const TempFolder& d) {
       // Index 32 is the first character after the hash, so this takes one of the two spaces and
       // leaves the hash and the name whole.
       std::string text = d.Read("result.xxh128");
       d.Write("result.xxh128", text.erase(32, 1));
     },
     NotALine(1)},
    {"OneLongLine", [](const TempFolder& d) { d.Write("result.xxh128", std::string(1 << 20, 'a')); }, NotALine(1)},
    {"AFolder",
     [](const TempFolder& d) {
       // create_directory does not replace a file, so the check file has to go first.
       fs::remove(d.Path("result.xxh128"));
       fs::create_directory(d.Path("result.xxh128"));
     },
     "Error opening file $/result.xxh128"},
    {"AFifo",
     [](const TempFolder& d) {
       // Opening a fifo for reading normally waits for a writer, and none comes here: a unite that
       // simply opened it would hang the test instead of failing it. mkfifo needs the name to be
       // free, hence the remove.
       fs::remove(d.Path("result.xxh128"));
       // ASSERT_EQ leaves only this function when it fails, not the test that called it; it
       // compiles here because the function returns nothing.
       ASSERT_EQ(mkfifo(d.Path("result.xxh128").c_str(), 0600), 0);
     },
     "Error opening file $/result.xxh128"},
};

TEST_P(BadCheckFiles, AreToldBeforeAnythingIsWritten) {
  const BadCheckFile& row = GetParam();
  dir_.Write("source", Pattern(5000, 3));
  ASSERT_EQ(DivideWith(Divider::kDivide, "source"), std::vector<std::string>{"Successful"});
  row.spoil(dir_);
  // The exact list also shows that no question was asked: a check file that is there but bad is an
  // error, and is not treated like one that is absent.
  EXPECT_EQ(UniteBack(), Refused(row.told));
  EXPECT_FALSE(dir_.Exists("back"));
}

INSTANTIATE_TEST_SUITE_P(CheckFile, BadCheckFiles, testing::ValuesIn(kBadCheckFiles),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(CheckFileTest, AHugeFileAtTheCheckFileNameIsNotReadToItsEnd) {
  dir_.Write("result_1", "piece");
  dir_.Write("result.xxh128", std::string(8 << 20, 'a'));
  winfile::FaultWinFile faults;
  {
    // The recording file interface is in place for this block only; the calls it noted are gone
    // through after it is taken out.
    winfile::ScopedFileInterface installed(&faults);
    EXPECT_EQ(UniteBack(), Refused(NotALine(1)));
  }
  std::int64_t read = 0;
  for (const winfile::FileCall& call : faults.calls()) {
    // Adds up the results of all reads of this one path, so many small reads count as much as one
    // large one.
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
  EXPECT_EQ(UniteBack(), Checked());
  EXPECT_TRUE(dir_.Read("back") == source);
}

// The file exists but cannot be opened. That must end the unite, not lead to the question asked
// when there is no check file, or the pieces could be united unchecked although something vouches
// for them.
TEST_F(CheckFileTest, AnUnreadableCheckFileIsToldBeforeAnythingIsWritten) {
  dir_.Write("source", Pattern(5000, 3));
  ASSERT_EQ(DivideWith(Divider::kDivide, "source"), std::vector<std::string>{"Successful"});
  winfile::FaultWinFile faults;
  faults.RefuseOpening(dir_.Path("result.xxh128"));
  winfile::ScopedFileInterface installed(&faults);
  EXPECT_EQ(UniteBack(), Failed("opening", "result.xxh128"));
  EXPECT_FALSE(dir_.Exists("back"));
}

TEST_F(CheckFileTest, UniteIntoANewOutputLooksAtNoPieceByNameBeforeItsFirstByte) {
  // 40 full pieces and one of 7 bytes, so 41 pieces, the number of opened paths expected below.
  const std::string source = Pattern(40 * 1024 + 7, 5);
  dir_.Write("source", source);
  ASSERT_EQ(DivideWith(Divider::kDivide, "source"), std::vector<std::string>{"Successful"});
  winfile::FaultWinFile faults;
  {
    winfile::ScopedFileInterface installed(&faults);
    EXPECT_EQ(UniteBack(), Checked());
  }
  EXPECT_TRUE(dir_.Read("back") == source);
  // The listing of the folder tells which listed pieces are there; each is
  // then opened once, for its copy, and never looked up by its name.
  const std::string piece = dir_.Path("result_");
  std::optional<winfile::FileCall> first;
  std::map<std::string, int> opens;
  for (const winfile::FileCall& call : faults.calls()) {
    // The prefix ends in an underscore, so calls on result.xxh128 and on "back" are passed over
    // and only those on pieces are judged.
    if (!call.path.starts_with(piece)) continue;
    if (!first) first = call;
    EXPECT_NE(call.op, winfile::FileCall::Op::kLookUp) << call.path;
    if (call.op == winfile::FileCall::Op::kOpen) ++opens[call.path];
  }
  ASSERT_TRUE(first);
  // Together with the ban on look-ups this fixes the order: nothing touches a piece, not even an
  // open to test it, before piece 1 is opened for its copy.
  EXPECT_TRUE(first->op == winfile::FileCall::Op::kOpen && first->path == dir_.Path("result_1"))
      << "the first call on a piece is not the open of piece 1 for its copy: " << first->path;
  // Counts distinct paths, while the loop after it requires one open for each. Both are needed:
  // the size alone would miss a piece opened twice, and the loop alone a piece never opened.
  EXPECT_EQ(opens.size(), 41U);
  for (const auto& [path, count] : opens)
    EXPECT_EQ(count, 1) << path;
}

/// A listed piece that is there but cannot be read.
struct UnreadablePiece {
  const char* name;
  // Gets the folder and the file interface, as some rows change the piece on disk and one only has
  // its opening refused.
  std::function<void(const TempFolder&, winfile::FaultWinFile&)> fault;
};

// gtest finds this through the parameter's type, so it must stay in the same namespace. Without it
// a parameter is printed as its raw bytes, which say nothing to a reader.
void PrintTo(const UnreadablePiece& piece, std::ostream* os) { *os << piece.name; }

class UnreadablePieces : public CheckFileTest, public testing::WithParamInterface<UnreadablePiece> {};

// Each row spoils result_3, in the middle of five pieces, so whole pieces stand on both sides of
// the fault.
const UnreadablePiece kUnreadablePieces[] = {
    {"Folder",
     [](const TempFolder& d, winfile::FaultWinFile&) {
       fs::remove(d.Path("result_3"));
       fs::create_directory(d.Path("result_3"));
     }},
    {"Fifo",
     [](const TempFolder& d, winfile::FaultWinFile&) {
       fs::remove(d.Path("result_3"));
       ASSERT_EQ(::mkfifo(d.Path("result_3").c_str(), 0666), 0);
     }},
    {"RefusedToThisUser", [](const TempFolder& d, winfile::FaultWinFile& f) { f.RefuseOpening(d.Path("result_3")); }},
};

// The name of the piece is in the folder, so it does not count as missing, and the fault shows
// only when it is opened. The test therefore does not ask whether "back" was begun; it asks that
// the piece is named and that no success box follows.
TEST_P(UnreadablePieces, AreToldByTheirNameAndNoSuccessFollows) {
  dir_.Write("source", Pattern(5000, 4));
  ASSERT_EQ(DivideWith(Divider::kDivide, "source"), std::vector<std::string>{"Successful"});
  winfile::FaultWinFile faults;
  GetParam().fault(dir_, faults);
  winfile::ScopedFileInterface installed(&faults);
  EXPECT_EQ(UniteBack(), Failed("opening", "result_3"));
}

INSTANTIATE_TEST_SUITE_P(CheckFile, UnreadablePieces, testing::ValuesIn(kUnreadablePieces),
                         [](const auto& test) { return std::string(test.param.name); });

// A listed piece that leads to the new output's name, which is nothing yet
// when the folder is listed: the copy of that piece finds its source to be
// the output, and writes nothing into it.
TEST_F(CheckFileTest, APieceThatLeadsToTheNewOutputIsNeverCopiedIntoIt) {
  const std::string source = Pattern(5000, 8);
  dir_.Write("source", source);
  ASSERT_EQ(DivideWith(Divider::kDivide, "source"), std::vector<std::string>{"Successful"});
  fs::remove(dir_.Path("result_3"));
  // A relative link target is resolved from the link's own folder, so result_3 leads to the very
  // path UniteBack gives as output. It leads nowhere until the unite creates that file.
  fs::create_symlink("back", dir_.Path("result_3"));
  EXPECT_EQ(UniteBack(), Failed("creating output", "back"));
  // Pieces 1 and 2 were copied before the third was reached: 2 * 1024 bytes, and not one more.
  EXPECT_TRUE(dir_.Read("back") == source.substr(0, 2 * 1024)) << "back grew into itself";
}

TEST_F(CheckFileTest, AnOutputThatIsAListedPieceIsRefusedBeforeItIsEmptied) {
  const std::string source = Pattern(5000, 6);
  dir_.Write("source", source);
  ASSERT_EQ(DivideWith(Divider::kDivide, "source"), std::vector<std::string>{"Successful"});
  // A hard link is the same file under a second name, so comparing the two paths as text would not
  // find the clash.
  fs::create_hard_link(dir_.Path("result_4"), dir_.Path("back"));
  // This refusal is a single box without "Error occured..." after it, so Refused cannot build it.
  EXPECT_EQ(UniteBack(), std::vector<std::string>{"The output " + dir_.Path("back") + " is the piece " +
                                                  dir_.Path("result_4") + " itself: choose another output file"});
  // Piece 4 holds the source's bytes 3072 to 4095. Had the output been opened for writing first,
  // this would be empty.
  EXPECT_TRUE(dir_.Read("result_4") == source.substr(3 * 1024, 1024)) << "the piece was emptied";
}

/// Pieces without a check file, as earlier versions and other tools leave them.
struct OldSet {
  const char* name;
  std::vector<int> pieces;
  std::vector<std::string> boxes;  ///< with "$" for the folder
  int united;                      ///< pieces united: 1 … united
};

class OldSets : public CheckFileTest, public testing::WithParamInterface<OldSet> {};

// In the rows with a gap the lowest missing number is told, 2 for the pieces 1, 3 and 10, and
// united is 0, meaning that nothing may be written.
const OldSet kOldSets[] = {
    {"Consecutive", {1, 2, 3}, {kUncheckedQuestion, kUnitedUnchecked}, 3},
    {"GapBeforeALaterPiece", {1, 2, 4}, {"Error opening file $/result_3", "Error occured..."}, 0},
    {"GapFarBelowTheLast", {1, 3, 10}, {"Error opening file $/result_2", "Error occured..."}, 0},
};

TEST_P(OldSets, UniteAsBeforeButForAGap) {
  const OldSet& row = GetParam();
  std::string all;
  for (const int n : row.pieces) {
    // The piece's number is the seed, so pieces differ from one another and a wrong order shows in
    // the result. Their 1500 bytes are not a whole number of KB, which is no hindrance without a
    // check file.
    const std::string bytes = Pattern(1500, static_cast<unsigned>(n));
    dir_.Write("result_" + std::to_string(n), bytes);
    if (n <= row.united) all += bytes;
  }
  // Begins like a piece but has no number. It must neither be united nor count as a gap.
  dir_.Write("result_x", "not a piece");
  // Queued only where the question is expected; with a gap the error comes without any question.
  if (row.united > 0) boxes_.Answer(IDYES);  // unite them anyway
  std::vector<std::string> expected;
  for (std::string box : row.boxes) {
    // One replacement is enough, as each gap text holds a single "$".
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

// Uses a separate program as the judge, so an error that dividing and uniting had in common would
// still be found.
TEST_F(CheckFileTest, Xxh128sumChecksThePiecesOfBothPrograms) {
  for (const Divider divider : {Divider::kDivide, Divider::kKestro}) {
    SCOPED_TRACE(NameOf(divider));
    // The second round must start without the first one's files, since Divide would ask about them
    // and kestro has no one to ask.
    Clear();
    dir_.Write("source", Pattern(5000, 4));
    ASSERT_EQ(DivideWith(divider, "source"), std::vector<std::string>{"Successful"});
    EXPECT_EQ(CheckedByXxh128sum(), 0);
    const std::string bytes = dir_.Read("result_2");
    // Flips one bit of byte 5 and keeps the length, so xxh128sum can only notice it by the hash.
    dir_.Write("result_2", Mid(bytes, 5, static_cast<char>(bytes[5] ^ 0x40)));
    // Shows that the 0 above means something: a check that passed whatever the pieces held would
    // fail here.
    EXPECT_NE(CheckedByXxh128sum(), 0) << "a changed piece passes";
  }
}

TEST_F(CheckFileTest, AnExistingCheckFileIsAskedAboutBeforePieceOne) {
  dir_.Write("source", Pattern(3000, 5));
  dir_.Write("result.xxh128", "old");
  boxes_.Answer(IDNO);
  Divide(dir_.Path("source"), std::nullopt, "1");
  // The No is followed by the closing error and nothing else, so no question about a piece came
  // after it.
  EXPECT_EQ(boxes_.texts(),
            (std::vector<std::string>{"File " + dir_.Path("result.xxh128") + " alread exists, overwrite it ?",
                                      "Error occured..."}));
  EXPECT_EQ(dir_.Read("result.xxh128"), "old");
  EXPECT_FALSE(dir_.Exists("result_1")) << "asked before piece 1";

  // Yes removes it before piece 1: a No at piece 1 leaves no check file.
  dir_.Write("result_1", "older piece");
  boxes_.clear();
  // Answers are used in the order they were queued: Yes goes to the check file, which is asked
  // about first, and No to result_1.
  boxes_.Answer(IDYES);
  boxes_.Answer(IDNO);
  Divide(dir_.Path("source"), std::nullopt, "1");
  EXPECT_EQ(boxes_.texts().back(), "Error occured...");
  EXPECT_FALSE(dir_.Exists("result.xxh128"));
  EXPECT_EQ(dir_.Read("result_1"), "older piece");
}

// Three clashes over the check file's name, one after the other in the same folder: it is the
// source, it is one of the pieces to be written, and it is a fifo. No answers are queued, as each
// must be told without a question.
TEST_F(CheckFileTest, TheCheckFileNameIsRefusedAsAPieceNameIs) {
  dir_.Write("result.xxh128", Pattern(3000, 6));
  Divide(dir_.Path("result.xxh128"), dir_.Path("result"), "1");
  EXPECT_EQ(boxes_.texts(), std::vector<std::string>{"The check file " + dir_.Path("result.xxh128") +
                                                     " would be the file being divided itself: choose another name"});
  EXPECT_FALSE(dir_.Exists("result_1"));

  // The 3000 bytes move to another name, which frees result.xxh128 for the next case. They make
  // three pieces, so result_2 is among the names to be written.
  fs::rename(dir_.Path("result.xxh128"), dir_.Path("source"));
  dir_.Write("result_2", "piece");
  // Two names for one file: whichever of the piece and the check file was written last would
  // overwrite the other.
  fs::create_hard_link(dir_.Path("result_2"), dir_.Path("result.xxh128"));
  boxes_.clear();
  Divide(dir_.Path("source"), std::nullopt, "1");
  EXPECT_EQ(boxes_.texts(),
            std::vector<std::string>{"Piece " + dir_.Path("result_2") + " and the check file " +
                                     dir_.Path("result.xxh128") + " are one file: choose another name"});
  EXPECT_EQ(dir_.Read("result_2"), "piece");

  fs::remove(dir_.Path("result.xxh128"));
  // result_2 still exists here, yet no question about it is expected, because the check file's
  // name is settled before any piece.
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
  // Pieces 1 and 2 are written whole and the third fails after 100 bytes. The unfinished piece is
  // removed, but the two whole ones stay, which is why the second run below is asked about two
  // pieces.
  faults.FailWritesAfter(dir_.Path("result_3"), 100);
  {
    winfile::ScopedFileInterface installed(&faults);
    Divide(dir_.Path("source"), std::nullopt, "1");
  }
  EXPECT_EQ(boxes_.texts(),
            (std::vector<std::string>{"Disk may be full", "Removed: " + dir_.Path("result_3") + ", unfinished.",
                                      "Error occured..."}));
  EXPECT_FALSE(dir_.Exists("result.xxh128"));
  EXPECT_TRUE(dir_.Exists("result.xxh128.tmp")) << "the mark of a divide that did not finish";

  // No room for the check file itself: the pieces are there, no check file,
  // and the mark of this run beside the first one's.
  boxes_.clear();
  // Lifts the fault on result_3, so that this time all pieces can be written and only the check
  // file fails.
  faults.Heal();
  // The first run's mark still holds the name ending in .tmp, so this run takes .tmp1. Ten bytes
  // are less than one line of 43, so the failure comes within the first line.
  faults.FailWritesAfter(dir_.Path("result.xxh128.tmp1"), 10);
  for (int i = 0; i < 2; ++i)  // Pieces 1 and 2 of the first run are there.
    boxes_.Answer(IDYES);
  {
    winfile::ScopedFileInterface installed(&faults);
    Divide(dir_.Path("source"), std::nullopt, "1");
  }
  EXPECT_EQ(boxes_.texts().back(), "Error occured...");
  // The box before the last gives the cause; the boxes before that are the questions about pieces
  // 1 and 2.
  EXPECT_EQ(boxes_.texts().at(boxes_.texts().size() - 2), "Disk may be full");
  EXPECT_FALSE(dir_.Exists("result.xxh128"));
  EXPECT_TRUE(dir_.Exists("result.xxh128.tmp1"));
}

TEST_F(CheckFileTest, ADivideKilledBeforeTheRenameLeavesNoCheckFile) {
  dir_.Write("source", Pattern(5000, 8));
  // The divide runs in a child so that it can end in the middle without taking the test program
  // with it.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    winfile::FaultWinFile faults;
    // Killed once the lines are written, before they take the check file's
    // name: at the second close of the file, made before piece 1.
    faults.AfterEachCall([closes = 0](const winfile::FileCall& call) mutable {
      // The exit value 9 tells the parent that this point was reached; a divide that ran to its
      // end gives 0. _exit skips destructors and exit handlers, so the child neither tidies up as
      // a finished divide would nor carries on as a second test run.
      if (call.op == winfile::FileCall::Op::kClose && call.path.ends_with(".xxh128.tmp") && ++closes == 2) _exit(9);
    });
    winfile::ScopedFileInterface installed(&faults);
    Divide(dir_.Path("source"), std::nullopt, "1");
    _exit(0);
  }
  EXPECT_EQ(WaitStatus(child), 9);
  // All five pieces are there, so nothing but the check file's name separates this folder from a
  // finished divide.
  for (int n = 1; n <= 5; ++n)
    EXPECT_TRUE(dir_.Exists("result_" + std::to_string(n)));
  EXPECT_FALSE(dir_.Exists("result.xxh128"));
  // What it left is no set that unites.
  EXPECT_EQ(UniteBack(), Refused("The divide into these pieces did not finish: $/result.xxh128.tmp is left from it. "
                                 "Divide the file again, or remove that file to unite the pieces unchecked."));
  EXPECT_FALSE(dir_.Exists("back"));

  // The next run is not stopped by what the killed one left.
  boxes_.clear();
  // One Yes for each piece. The mark left behind raises no question, and there is no check file to
  // ask about.
  for (int i = 0; i < 5; ++i)
    boxes_.Answer(IDYES);
  Divide(dir_.Path("source"), std::nullopt, "1");
  EXPECT_EQ(boxes_.texts().back(), "Successful");
  EXPECT_EQ(dir_.Read("result.xxh128"), CheckLinesOf(dir_.Path("result_"), 5));
}

}  // namespace

namespace {

/// The lines of result.xxh128 as a divide of 12 pieces wrote them, rewritten.
struct HandMade {
  const char* name;
  /// The new text of the check file, from its lines in order (piece 1 … 12).
  std::function<std::string(const std::vector<std::string>& lines, const TempFolder&)> lines;
  const char* told;  ///< with "$" for the folder; none: a checked uniting with the source back
};

void PrintTo(const HandMade& row, std::ostream* os) { *os << row.name; }

// Each line keeps its newline, so Joined can put lines together as they are. Text after the last
// newline is dropped: "a\nb" gives one line, "a\n".
std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> lines;
  for (std::size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1)
    lines.push_back(text.substr(at, end - at + 1));
  return lines;
}

// The indexes count from 0, so the line of piece 5 is index 4. An index may be repeated or left
// out, which is how the rows list a piece twice or not at all. One out of range throws.
std::string Joined(const std::vector<std::string>& lines, std::initializer_list<std::size_t> order) {
  std::string text;
  for (const std::size_t index : order)
    text += lines.at(index);
  return text;
}

// Order alone never makes a check file wrong; a piece listed twice, left out or misnamed does. The
// lines come from a real divide, so the hashes are right and each refusal is due to the names.
const HandMade kHandMade[] = {
    // What the shell's pattern gives: result_1, result_10, result_11, result_12, result_2, …
    {"MadeByXxh128sumOverAPattern",
     [](const std::vector<std::string>&, const TempFolder& d) {
       // The pattern result_* needs the underscore, so it takes in the 12 pieces but not
       // result.xxh128 or the source.
       const ChildRun run = RunChild("/bin/sh", {"-c", "cd \"$0\" && exec xxh128sum result_*", d.path().string()});
       // EXPECT and not ASSERT, because ASSERT cannot be used in a function that returns a value.
       EXPECT_EQ(run.status, 0) << run.err;
       return run.out;
     },
     nullptr},
    {"Reversed",
     [](const std::vector<std::string>& l, const TempFolder&) {
       return Joined(l, {11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0});
     },
     nullptr},
    {"APieceListedTwice",
     [](const std::vector<std::string>& l, const TempFolder&) {
       // Index 4 comes again at the end, so piece 5 is listed twice while no piece is missing.
       return Joined(l, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 4});
     },
     "The check file $/result.xxh128 lists $/result_5 twice"},
    {"APieceNotListed",
     [](const std::vector<std::string>& l, const TempFolder&) {
       // Index 2 is left out and the line of piece 12 stands in its place, so the third line is a
       // good one and only the set as a whole shows the gap.
       return Joined(l, {0, 1, 11, 3, 4, 5, 6, 7, 8, 9, 10});
     },
     "The check file $/result.xxh128 does not list $/result_3"},
    {"APieceOfAnotherSet",
     [](const std::vector<std::string>& l, const TempFolder&) {
       // Nine pieces are missing from this list as well, but the bad line is what gets told.
       std::string other = l.at(2);
       other.replace(other.find("result_3"), 8, "resulx_3");
       return Joined(l, {0, 1}) + other;
     },
     "Line 3 of the check file $/result.xxh128 is not an xxh128sum line of one of these pieces"},
    // Taken as one on a file system that folds case, but not the piece's own name.
    {"APieceNamedInOtherCase",
     [](const std::vector<std::string>& l, const TempFolder&) {
       std::string other = l.at(2);
       other.replace(other.find("result_3"), 8, "Result_3");
       return Joined(l, {0, 1}) + other + Joined(l, {3, 4, 5, 6, 7, 8, 9, 10, 11});
     },
     "Line 3 of the check file $/result.xxh128 is not an xxh128sum line of one of these pieces"},
    {"ANumberWithALeadingZero",
     [](const std::vector<std::string>& l, const TempFolder&) {
       // Read as a number, 02 would be 2, but no piece has that name, so the line is refused and
       // not taken for piece 2.
       std::string zero = l.at(1);
       zero.replace(zero.find("result_2"), 8, "result_02");
       return Joined(l, {0}) + zero + Joined(l, {2, 3, 4, 5, 6, 7, 8, 9, 10, 11});
     },
     "Line 2 of the check file $/result.xxh128 is not an xxh128sum line of one of these pieces"},
    {"ANumberTooLargeToCount",
     [](const std::vector<std::string>& l, const TempFolder&) {
       // The number is beyond what 64 bits can hold. The line is not refused for it; what is told
       // is that result_12 has lost its own line.
       std::string far = l.at(11);
       far.replace(far.find("result_12"), 9, "result_99999999999999999999999");
       return Joined(l, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}) + far;
     },
     "The check file $/result.xxh128 does not list $/result_12"},
};

class HandMadeCheckFiles : public CheckFileTest, public testing::WithParamInterface<HandMade> {};

TEST_P(HandMadeCheckFiles, UniteInAnyOrderWhenEachPieceIsListedOnce) {
  const HandMade& row = GetParam();
  // 11 full pieces and one of 100 bytes. Going past 9 matters, because from there the order of
  // names, with result_10 before result_2, differs from the order of numbers.
  const std::string source = Pattern(11 * 1024 + 100, 12);
  dir_.Write("source", source);
  ASSERT_EQ(DivideWith(Divider::kDivide, "source"), std::vector<std::string>{"Successful"});
  const std::vector<std::string> lines = LinesOf(dir_.Read("result.xxh128"));
  ASSERT_EQ(lines.size(), 12u);
  const std::string text = row.lines(lines, dir_);
  dir_.Write("result.xxh128", text);

  if (!row.told) {
    EXPECT_EQ(UniteBack(), Checked());
    EXPECT_TRUE(dir_.Read("back") == source) << "the united file differs from the source";
  } else {
    EXPECT_EQ(UniteBack(), Refused(row.told));
    EXPECT_FALSE(dir_.Exists("back")) << "told before anything is written";
  }
  // Uniting only reads the check file, whether it accepts or refuses it.
  EXPECT_EQ(dir_.Read("result.xxh128"), text);
}

INSTANTIATE_TEST_SUITE_P(CheckFile, HandMadeCheckFiles, testing::ValuesIn(kHandMade),
                         [](const auto& test) { return std::string(test.param.name); });

/// A unite of what a divide of 3 pieces left, arranged so.
struct UniteChoice {
  const char* name;
  // Runs after the divide and before the snapshot, so its own changes are not counted as the
  // unite's.
  std::function<void(const TempFolder&)> arrange;
  const char* chosen;  ///< chosen with Browse
  const char* output;  ///< typed as the output
  // Given in the order the questions come; left empty where no question may be asked.
  std::vector<int> answers;
  std::vector<std::string> told;  ///< with "$" for the folder
  bool united;                    ///< the output holds the source
};

void PrintTo(const UniteChoice& row, std::ostream* os) { *os << row.name; }

// The chosen file may be any piece or the check file itself, and the whole set is still united
// from piece 1. An output that clashes with the check file is told in one box, while the mark of
// an unfinished divide ends with "Error occured..." too. A mark counts only where result.xxh128 is
// absent: beside a check file it changes nothing.
const UniteChoice kUniteChoices[] = {
    {"TheCheckFileChosen",
     [](const TempFolder&) {},
     "result.xxh128",
     "back",
     {},
     {"Uniting files finished...\nEvery piece matched its line in the check file $/result.xxh128."},
     true},
    {"ATemporaryNameOfTheCheckFileChosen",
     [](const TempFolder& d) { fs::rename(d.Path("result.xxh128"), d.Path("result.xxh128.tmp4")); },
     "result.xxh128.tmp4",
     "back",
     {},
     {"The divide into these pieces did not finish: $/result.xxh128.tmp4 is left from it. Divide the file again, or "
      "remove that file to unite the pieces unchecked.",
      "Error occured..."},
     false},
    {"TheOutputIsTheCheckFile",
     [](const TempFolder&) {},
     "result_1",
     "result.xxh128",
     {},
     {"The output $/result.xxh128 is the check file of these pieces: choose another output file"},
     false},
    // Else a later unite would take the output for the check file.
    {"TheOutputIsNamedAsTheMissingCheckFile",
     [](const TempFolder& d) { fs::remove(d.Path("result.xxh128")); },
     "result_1",
     "result.xxh128",
     {},
     {"The output $/result.xxh128 is the check file of these pieces: choose another output file"},
     false},
    {"TheOutputIsALinkToTheCheckFile",
     [](const TempFolder& d) { fs::create_hard_link(d.Path("result.xxh128"), d.Path("back")); },
     "result_2",
     "back",
     {},
     {"The output $/back is the check file of these pieces: choose another output file"},
     false},
    // What a divide that ended early leaves: its temporary check file.
    {"TheMarkOfAnUnfinishedDivide",
     [](const TempFolder& d) { fs::rename(d.Path("result.xxh128"), d.Path("result.xxh128.tmp")); },
     "result_1",
     "back",
     {},
     {"The divide into these pieces did not finish: $/result.xxh128.tmp is left from it. Divide the file again, or "
      "remove that file to unite the pieces unchecked.",
      "Error occured..."},
     false},
    {"AMarkBesideACheckFile",
     [](const TempFolder& d) { d.Write("result.xxh128.tmp7", "an older, killed divide"); },
     "result_3",
     "back",
     {},
     {"Uniting files finished...\nEvery piece matched its line in the check file $/result.xxh128."},
     true},
    {"NoCheckFileUnitedAnyway",
     [](const TempFolder& d) { fs::remove(d.Path("result.xxh128")); },
     "result_1",
     "back",
     {IDYES},
     {kUncheckedQuestion, kUnitedUnchecked},
     true},
    {"NoCheckFileNotUnited",
     [](const TempFolder& d) { fs::remove(d.Path("result.xxh128")); },
     "result_1",
     "back",
     {IDNO},
     {kUncheckedQuestion},
     false},
};

class UniteChoices : public CheckFileTest, public testing::WithParamInterface<UniteChoice> {};

TEST_P(UniteChoices, UniteTheSetOnlyWhenItIsKnownWholeOrTheUserSaysSo) {
  const UniteChoice& row = GetParam();
  // Three pieces: two of 1024 bytes and one of 500.
  const std::string source = Pattern(2 * 1024 + 500, 13);
  dir_.Write("source", source);
  ASSERT_EQ(DivideWith(Divider::kDivide, "source"), std::vector<std::string>{"Successful"});
  row.arrange(dir_);
  // Taken after the arranging and just before the unite, so that any difference found later is the
  // unite's doing.
  const Snapshot before = TakeSnapshot(dir_.path());
  for (const int answer : row.answers)
    boxes_.Answer(answer);
  // Removes the divide's "Successful" box from the texts to be compared. The answers just queued
  // stay.
  boxes_.clear();
  Unite(dir_.Path(row.chosen), dir_.Path(row.output));
  std::vector<std::string> expected;
  for (const std::string& text : row.told)
    expected.push_back(Replace(text, "$", dir_.path().string()));
  EXPECT_EQ(boxes_.texts(), expected);
  if (row.united) {
    EXPECT_TRUE(dir_.Read(row.output) == source) << "the united file differs from the source";
  }
  // Nothing else changed: the pieces, the check file, whatever else is there.
  const std::set<std::string> output = row.united ? std::set<std::string>{row.output} : std::set<std::string>{};
  // Only a row that unites names its output as a permitted change. For the others the set is
  // empty, so a created or altered output is reported like any other difference.
  EXPECT_EQ(Differences(before, TakeSnapshot(dir_.path()), output, output), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(CheckFile, UniteChoices, testing::ValuesIn(kUniteChoices),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
