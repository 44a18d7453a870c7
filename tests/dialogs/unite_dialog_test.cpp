/*
 * Runs the unite dialog over small piece files in a temporary folder and checks three things: the
 * boxes it shows, the state of its bar and the bytes of the output. Answers to the questions are
 * queued before the run, in the order the questions will come. The expectations fix the order of a
 * run: a missing piece or an output that is itself a piece ends it first, then comes the question
 * about the absent check file, then the one about an existing output, then the copy and its
 * report. A test that queues no answer for a question thereby also shows where the run ends.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <filesystem>

#include "dialog_test.h"
#include "dialogs/unite_dlg.h"
#include "res/resource.h"
#include "support/scripted_boxes.h"
#include "support/temp_folder.h"
#include "support/unite_texts.h"

namespace fs = std::filesystem;

namespace {

class UniteDialogTest : public DialogTest {
 protected:
  // Writes one file per number, base followed by the number, and returns their bytes joined in the
  // order given. That equals the expected output only when the numbers run from 1 upward without a
  // gap; a test that leaves a gap ignores the result.
  std::string MakePieces(const std::string& base, std::initializer_list<int> numbers, std::size_t size = 1500) {
    std::string all;
    for (int n : numbers) {
      const std::string bytes = Pattern(size, static_cast<unsigned>(n));
      dir_.Write(base + std::to_string(n), bytes);
      all += bytes;
    }
    return all;
  }
};

TEST_F(UniteDialogTest, UnitesFromPieceOneWhicheverPieceWasChosen) {
  const std::string all = MakePieces("data_", {1, 2, 3});
  WatchProgress();
  boxes_.Answer(IDYES);  // no check file: unite them anyway
  CUniteDlg dialog;
  dialog_ = &dialog;
  RunModal(dialog, [&](DialogDriver& d) {
    EXPECT_EQ(dialog.m_hWnd->windowTitle().toStdString(), "Unite File");
    EXPECT_EQ(d.Text(IDC_TARGET), "") << "the output field opens empty";
    Browse(d, dir_.Path("data_3"));
    EXPECT_EQ(d.Text(IDC_SOURCE), dir_.Path("data_3"));
    EXPECT_EQ(d.Text(IDC_TARGET), dir_.Path("result"));
    d.Click(IDOK);
    // The report leaves the bar at 3 of 3; the reset to 0 that follows falls below the range's
    // start of 1, so it reads 1.
    EXPECT_EQ(d.Progress(IDC_PROGRESS), (ProgressState{1, 3, 1})) << "0 after the report, kept in the range";
  });
  EXPECT_EQ(boxes_.shown(), (std::vector<ShownBox>{{kUncheckedQuestion, "Warning", MB_YESNO, &dialog},
                                                   {kUnitedUnchecked, "Information", MB_OK, &dialog}}));
  // One entry per box: the bar still has its opening range at the question, and is full at 3 of 3
  // when the report appears.
  EXPECT_EQ(atBox_, (std::vector<ProgressState>{{0, 100, 0}, {1, 3, 3}})) << "asked before anything is written";
  EXPECT_EQ(dir_.Read("result"), all);
  EXPECT_EQ(files_.requests().at(0).title.str(), "Select file");
}

TEST_F(UniteDialogTest, AGapBeforeALaterPieceIsToldAndNothingIsWritten) {
  MakePieces("data_", {1, 2});
  // Pieces 1, 2 and 4 exist. Piece 4 is what makes the missing 3 an error; without it, piece 2
  // would simply be the last.
  MakePieces("data_", {4});
  WatchProgress();
  Unite(dir_.Path("data_1"), std::nullopt);
  EXPECT_EQ(boxes_.texts(),
            (std::vector<std::string>{"Error opening file " + dir_.Path("data_3"), "Error occured..."}));
  EXPECT_EQ(atBox_, (std::vector<ProgressState>{{0, 100, 0}, {0, 100, 0}})) << "bar untouched";
  EXPECT_FALSE(dir_.Exists("result"));
}

TEST_F(UniteDialogTest, TheLastPieceEndsTheUniting) {
  const std::string first = MakePieces("data_", {1, 2});
  // Shares the pieces' prefix but has no number after it, so it must neither count as a piece nor
  // widen the range beyond 2.
  dir_.Write("data_x", "not a piece");
  WatchProgress();
  boxes_.Answer(IDYES);
  Unite(dir_.Path("data_1"), std::nullopt);
  EXPECT_EQ(boxes_.texts(), (std::vector<std::string>{kUncheckedQuestion, kUnitedUnchecked}));
  EXPECT_EQ(atBox_, (std::vector<ProgressState>{{0, 100, 0}, {1, 2, 2}}));
  EXPECT_EQ(dir_.Read("result"), first);
}

TEST_F(UniteDialogTest, WithoutPieceOneNothingIsAskedOrWritten) {
  MakePieces("data_", {2, 3});
  dir_.Write("out", "keep me");
  CUniteDlg dialog;
  RunToOk(
      dialog, dir_.Path("data_2"), [&](DialogDriver& d) { d.Type(IDC_TARGET, dir_.Path("out")); },
      [](DialogDriver& d) {
        EXPECT_EQ(d.Progress(IDC_PROGRESS), (ProgressState{0, 100, 0})) << "bar untouched";
      });
  EXPECT_EQ(boxes_.shown(),
            (std::vector<ShownBox>{{"Error opening file " + dir_.Path("data_1"), "Error", MB_OK, &dialog},
                                   {"Error occured...", "Error", MB_OK, &dialog}}));
  EXPECT_EQ(dir_.Read("out"), "keep me");
  EXPECT_FALSE(dir_.Exists("result"));
}

TEST_F(UniteDialogTest, AnExistingOutputIsReplacedOnlyAfterYes) {
  const std::string all = MakePieces("data_", {1, 2});
  // Longer than the 3000 bytes of the two pieces, so a tail left over from the old output would
  // show in the comparison.
  const std::string old = Pattern(10000, 99);
  struct Case {
    int answer;
    std::string expected;
  } cases[] = {{IDYES, all}, {IDNO, old}, {IDCANCEL, old}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    // Written anew each round, because the Yes round replaces it.
    dir_.Write("out", old);
    boxes_.clear();
    boxes_.Answer(IDYES);  // no check file: unite them anyway
    boxes_.Answer(c.answer);
    CUniteDlg dialog;
    RunToOk(
        dialog, dir_.Path("data_1"), [&](DialogDriver& d) { d.Type(IDC_TARGET, dir_.Path("out")); },
        [&](DialogDriver& d) {
          if (c.answer != IDYES) {
            EXPECT_EQ(d.Progress(IDC_PROGRESS), (ProgressState{0, 100, 0})) << "bar untouched";
          }
        });
    EXPECT_EQ(dir_.Read("out"), c.expected) << "a longer output is cut to exactly the pieces";
    // Ends the test here if a box is missing, since the next check indexes the second one.
    ASSERT_GE(boxes_.shown().size(), 2u);
    EXPECT_EQ(boxes_.shown()[1], (ShownBox{"File " + dir_.Path("out") + " alread exists, overwrite it ?", "Warning",
                                           MB_YESNOCANCEL, &dialog}));
    // Yes adds the final report as a third box; No and Cancel end the run with no further box.
    EXPECT_EQ(boxes_.shown().size(), c.answer == IDYES ? 3u : 2u);
  }
}

TEST_F(UniteDialogTest, ASecondOkAsksAboutTheOutputOfTheFirst) {
  const std::string all = MakePieces("data_", {1, 2});
  // The first OK uses one Yes, for the absent check file; the second uses two, for that question
  // again and for the output now there. The reports need no answer.
  for (int i = 0; i < 3; ++i)
    boxes_.Answer(IDYES);
  Unite(dir_.Path("data_1"), std::nullopt, [](DialogDriver& d) { d.Click(IDOK); });
  EXPECT_EQ(boxes_.texts(), (std::vector<std::string>{kUncheckedQuestion, kUnitedUnchecked, kUncheckedQuestion,
                                                      "File " + dir_.Path("result") + " alread exists, overwrite it ?",
                                                      kUnitedUnchecked}));
  EXPECT_EQ(dir_.Read("result"), all);
}

TEST_F(UniteDialogTest, AnEmptyOutputFieldCannotBeCreated) {
  MakePieces("data_", {1});
  boxes_.Answer(IDYES);
  CUniteDlg dialog;
  RunToOk(dialog, dir_.Path("data_1"), [](DialogDriver& d) { d.Type(IDC_TARGET, ""); }, {});
  EXPECT_EQ(boxes_.shown(), (std::vector<ShownBox>{{kUncheckedQuestion, "Warning", MB_YESNO, &dialog},
                                                   {"Error creating output file ", "Error", MB_OK, nullptr},
                                                   {"Error occured...", "Error", MB_OK, &dialog}}));
}

TEST_F(UniteDialogTest, AnOutputThatIsOneOfThePiecesIsRefused) {
  const std::string all = MakePieces("data_", {1, 2});
  // A link to the folder itself, so link/data_1 is piece 1 under a path that differs as text.
  fs::create_directory_symlink(dir_.path(), dir_.path() / "link");
  for (const std::string& output : {dir_.Path("data_2"), dir_.Path("link/data_1")}) {
    SCOPED_TRACE(output);
    boxes_.clear();
    Unite(dir_.Path("data_1"), output);
    // A single box means the refusal comes before the check file question, for which no answer is
    // queued.
    ASSERT_EQ(boxes_.shown().size(), 1u);
    EXPECT_EQ(boxes_.shown()[0].caption, "Error");
    EXPECT_NE(boxes_.shown()[0].text.find("is the piece"), std::string::npos) << boxes_.shown()[0].text;
    EXPECT_EQ(dir_.Read("data_1") + dir_.Read("data_2"), all);
  }
}

TEST_F(UniteDialogTest, ANameWithoutUnderscoreIsItsOwnPieceBase) {
  // With no underscore the whole name is the base, so the pieces are data1 and data2, and the
  // bytes of data itself must stay out of the output.
  const std::string all = MakePieces("data", {1, 2});
  dir_.Write("data", "the chosen file");
  boxes_.Answer(IDYES);
  Unite(dir_.Path("data"), dir_.Path("joined"));
  EXPECT_EQ(dir_.Read("joined"), all);
}

TEST_F(UniteDialogTest, EmptyPiecesAddNothingButMoveTheBar) {
  dir_.Write("p_1", "abc");
  dir_.Write("p_2", "");
  dir_.Write("p_3", "def");
  WatchProgress();
  boxes_.Answer(IDYES);
  Unite(dir_.Path("p_1"), dir_.Path("joined"));
  EXPECT_EQ(dir_.Read("joined"), "abcdef");
  EXPECT_EQ(atBox_, (std::vector<ProgressState>{{0, 100, 0}, {1, 3, 3}}));
}

TEST_F(UniteDialogTest, TheRangeHoldsMoreThan65535Pieces) {
  // Past the 16-bit limit: cut to 16 bits, 65540 would become 4. The pieces are empty, as just
  // their number matters.
  const int count = 65540;
  for (int n = 1; n <= count; ++n)
    dir_.Write("p_" + std::to_string(n), "");
  WatchProgress();
  boxes_.Answer(IDYES);
  Unite(dir_.Path("p_1"), dir_.Path("joined"));
  EXPECT_EQ(atBox_, (std::vector<ProgressState>{{0, 100, 0}, {1, count, count}}));
  EXPECT_EQ(fs::file_size(dir_.Path("joined")), 0u);
}

TEST_F(UniteDialogTest, PiecesWrittenByKestroUniteByteIdentical) {
  // 21504 bytes in pieces of 7 KB (7168 bytes) fill exactly three, which makes part_4 the empty
  // one.
  const std::string source = Pattern(3 * 1024 * 7 + 0, 42);  // an exact multiple: kestro adds an empty piece
  dir_.Write("source", source);
  const std::string command = std::string(KESTRO_PATH) + " '" + dir_.Path("source") + "' '" + dir_.Path("part") +
                              "' 7 < /dev/null > /dev/null 2>&1";
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;
  // Stops here if the piece is absent, because file_size throws for a missing file.
  ASSERT_TRUE(dir_.Exists("part_4"));
  EXPECT_EQ(fs::file_size(dir_.Path("part_4")), 0u);
  Unite(dir_.Path("part_2"), dir_.Path("back"));
  EXPECT_EQ(dir_.Read("back"), source);
}

}  // namespace
