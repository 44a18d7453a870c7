// Stop while a divide or a unite runs: Close, Esc and the close box ask,
// Yes ends the run at the next block, No lets it go on to its end.
#include <gtest/gtest.h>
#include <QTest>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "dialog_test.h"
#include "support/check_lines.h"
#include "support/fault_winfile.h"
#include "support/hooked_files.h"
#include "support/unite_texts.h"

namespace {

/// How the user asks to close the dialog while it runs.
enum class Request {
  kCloseButton,  ///< a click on Close
  kEscape,       ///< the Esc key
  kCloseBox,     ///< the frame's close box, as the window manager asks
};

/// Pieces of 8 KB: four blocks each.
constexpr std::size_t kPiece = 8 * 1024;
// Works out to blocks of 2 KB (8192 / 4). The tests turn a write number into a piece with this
// constant, so it must change together with kPiece or with the block size of the copy.
constexpr int kBlocksPerPiece = 4;

class StopTest : public DialogTest {
 protected:
  /// Makes the request at write number `at` of the run (1 is the first),
  /// and counts every write.
  void RequestAt(int at, Request request) {
    // The hook runs at each write of the file layer and counts first, so the request is made
    // exactly once, while write `at` is under way. The count goes on afterwards, which lets a test
    // see whether blocks followed the request. emplace destroys an earlier hook before it builds
    // the new one, so a test may call RequestAt twice.
    hooked_.emplace([this, at, request] {
      if (++writes_ != at) return;
      CDialog& dialog = *dialog_;
      switch (request) {
        case Request::kCloseButton:
          QTest::mouseClick(CheckedDriver(dialog).Control(IDCANCEL), Qt::LeftButton);
          break;
        case Request::kEscape:
          QTest::keyClick(dialog.m_hWnd, Qt::Key_Escape);
          break;
        case Request::kCloseBox:
          dialog.m_hWnd->close();
          break;
      }
    });
  }

  /// Runs dialog up to OK through fill; after the run, notes whether it is
  /// open, then clicks Close once and notes whether that ended it.
  void Run(CDialog& dialog, const std::string& chosen, const std::function<void(DialogDriver&)>& fill) {
    dialog_ = &dialog;
    RunModal(dialog, [&](DialogDriver& d) {
      Browse(d, chosen);
      fill(d);
      d.Click(IDOK);
      openAfterRun_ = d.Running();
      d.Click(IDCANCEL);
      closedBySecondClose_ = !d.Running();
    });
    dialog_ = nullptr;
  }

  /// Runs dialog up to OK through first, then up to OK once more through
  /// second in the same dialog; notes the boxes of the first run, then
  /// clicks Close once.
  void RunTwice(CDialog& dialog, const std::string& chosen, const std::function<void(DialogDriver&)>& first,
                const std::function<void(DialogDriver&)>& second) {
    dialog_ = &dialog;
    RunModal(dialog, [&](DialogDriver& d) {
      Browse(d, chosen);
      first(d);
      d.Click(IDOK);
      firstRun_ = boxes_.texts();
      firstWrites_ = writes_;
      boxes_.clear();
      second(d);
      d.Click(IDOK);
      openAfterRun_ = d.Running();
      d.Click(IDCANCEL);
      closedBySecondClose_ = !d.Running();
    });
    dialog_ = nullptr;
  }

  ShownBox Question(CDialog& dialog, const char* text) const { return {text, "Warning", MB_YESNO, &dialog}; }
  // The expected texts in the parameter tables are fixed before a test has its folder, so they
  // carry $D, and the folder's path is put in here. The dialog's address is part of the expected
  // box, so a box with another owner fails the comparison.
  ShownBox Told(CDialog& dialog, const std::string& text, const char* caption = "Information") const {
    return {dir_.Expand(text), caption, MB_OK, &dialog};
  }

  std::optional<winfile::HookedFiles> hooked_;
  int writes_ = 0;
  std::vector<std::string> firstRun_;  ///< the boxes of RunTwice's first run
  int firstWrites_ = 0;                ///< the writes of RunTwice's first run
  bool openAfterRun_ = false;
  bool closedBySecondClose_ = false;
};

// One row of the divide table. `at` counts blocks over the whole run and not within a piece, and
// it alone decides which piece is cut short; `kept` and `told` have to agree with it.
struct DivideStop {
  const char* name;
  Request request;
  int at;                         ///< the write during which the user asks
  bool pieceThereBefore;          ///< the piece the stop cuts short existed, and Yes replaced it
  std::vector<std::string> kept;  ///< pieces left whole
  const char* told;               ///< the box after the run
};

// GoogleTest finds this by argument-dependent lookup, so it stays in the namespace of DivideStop.
// Without it a failing row would be printed as raw bytes.
void PrintTo(const DivideStop& c, std::ostream* os) { *os << c.name; }

class DivideStopTest : public StopTest, public ::testing::WithParamInterface<DivideStop> {};

TEST_P(DivideStopTest, YesKeepsTheWholePiecesAndRemovesTheUnfinishedOne) {
  const DivideStop& c = GetParam();
  const std::string source = Pattern(5 * kPiece);
  dir_.Write("source", source);
  dir_.Write("result_5", "a piece of another division, never reached");
  const int cut = (c.at - 1) / kBlocksPerPiece + 1;  // the piece being written
  const std::string cutName = "result_" + std::to_string(cut);
  if (c.pieceThereBefore) {
    dir_.Write(cutName, "an old piece");
    boxes_.Answer(IDYES);  // to the overwrite question
  }
  boxes_.Answer(IDYES);  // Stop dividing? Yes
  RequestAt(c.at, c.request);

  CDivideDlg dialog;
  Run(dialog, dir_.Path("source"), [](DialogDriver& d) { d.Type(IDC_PIECE_SIZE, "8"); });

  std::vector<ShownBox> expected;
  if (c.pieceThereBefore) {
    expected.push_back(
        {"File " + dir_.Path(cutName) + " alread exists, overwrite it ?", "Warning", MB_YESNOCANCEL, &dialog});
  }
  expected.push_back(Question(dialog, "Stop dividing?"));
  expected.push_back(Told(dialog, c.told));
  EXPECT_EQ(boxes_.shown(), expected);
  EXPECT_EQ(writes_, c.at) << "the copy stopped at the block after Yes";
  for (std::size_t i = 0; i < c.kept.size(); ++i) {
    EXPECT_EQ(dir_.Read(c.kept[i]), source.substr(i * kPiece, kPiece)) << c.kept[i];
  }
  EXPECT_FALSE(dir_.Exists(cutName)) << "the unfinished piece is removed";
  for (int n = cut + 1; n <= 4; ++n)
    EXPECT_FALSE(dir_.Exists("result_" + std::to_string(n)));
  EXPECT_EQ(dir_.Read("result_5"), "a piece of another division, never reached");
  EXPECT_FALSE(dir_.Exists("result.xxh128")) << "a stopped run vouches for no pieces";
  EXPECT_TRUE(dir_.Exists("result.xxh128.tmp")) << "its mark tells that the divide did not finish";
  EXPECT_TRUE(openAfterRun_) << "a stopped run leaves the dialog open";
  EXPECT_TRUE(closedBySecondClose_) << "Close after the run ends the dialog";
}

// In `at`, k * kBlocksPerPiece + j is block j of piece k + 1: 2 * 4 + 2 = 10 is the second block
// of piece 3, and 4 + 3 = 7 the third of piece 2. In the last row 2 * 4 = 8 completes the 8192
// bytes of piece 2, yet the piece still counts as unfinished and is removed. The names become
// parts of test names, so they hold letters and digits only.
INSTANTIATE_TEST_SUITE_P(
    Requests, DivideStopTest,
    ::testing::Values(
        DivideStop{"CloseInPieceThree",
                   Request::kCloseButton,
                   2 * kBlocksPerPiece + 2,
                   false,
                   {"result_1", "result_2"},
                   "Dividing stopped.\nKept: $D/result_1 to $D/result_2.\nRemoved: $D/result_3, unfinished."},
        DivideStop{"EscapeInAReplacedPiece",
                   Request::kEscape,
                   2 * kBlocksPerPiece + 1,
                   true,
                   {"result_1", "result_2"},
                   "Dividing stopped.\nKept: $D/result_1 to $D/result_2.\nRemoved: $D/result_3, unfinished."},
        DivideStop{"CloseBoxInPieceTwo",
                   Request::kCloseBox,
                   kBlocksPerPiece + 3,
                   false,
                   {"result_1"},
                   "Dividing stopped.\nKept: $D/result_1.\nRemoved: $D/result_2, unfinished."},
        DivideStop{"CloseInTheFirstPiece",
                   Request::kCloseButton,
                   1,
                   false,
                   {},
                   "Dividing stopped.\nNo piece was kept.\nRemoved: $D/result_1, unfinished."},
        DivideStop{"CloseAtTheLastBlockOfAPiece",
                   Request::kCloseButton,
                   2 * kBlocksPerPiece,
                   false,
                   {"result_1"},
                   "Dividing stopped.\nKept: $D/result_1.\nRemoved: $D/result_2, unfinished."}),
    [](const auto& row) { return std::string(row.param.name); });

/// The descriptors this process has open now.
int OpenDescriptors() {
  int count = 0;
  // The directory has one entry for each open descriptor, and the iterator holds one itself while
  // it reads. With 0, 1 and 2 open the loop counts 4 and the function returns 3.
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
    ++count;
  return count - 1;  // the iterator's own
}

TEST_F(StopTest, WhileTheQuestionWaitsOnlyTheCopysOwnTwoFilesAreOpen) {
  for (int n = 1; n <= 4; ++n)
    dir_.Write("data_" + std::to_string(n), Pattern(kPiece, static_cast<unsigned>(n)));
  boxes_.Answer(IDYES);  // no check file: unite them anyway
  boxes_.Answer(IDNO);
  int atQuestion = -1;
  boxes_.OnEachBox([&](const ShownBox& box) {
    if (box.text == "Stop uniting?") atQuestion = OpenDescriptors();
  });
  RequestAt(2 * kBlocksPerPiece + 2, Request::kCloseButton);
  int before = -1;
  CUniteDlg dialog;
  Run(dialog, dir_.Path("data_1"), [&](DialogDriver& d) {
    d.Type(IDC_TARGET, dir_.Path("output"));
    before = OpenDescriptors();
  });
  // Pieces 1 and 2 were read, and their handles may be kept for a later
  // open; none of them is open while the user thinks.
  EXPECT_EQ(atQuestion, before + 2) << "piece 3 and the output, and nothing kept";
  EXPECT_EQ(dir_.Read("output").size(), 4 * kPiece) << "No lets the run go on";
}

TEST_F(StopTest, AFileRenamedOverTheUnfinishedPieceOrOutputWhileAskedIsNotRemoved) {
  // While the question waits, another file takes the name being written.
  const auto renameOverWhenAsked = [this](const std::string& question, const std::string& name) {
    boxes_.OnEachBox([this, question, name](const ShownBox& box) {
      if (box.text == question) std::filesystem::rename(dir_.Path("intruder"), dir_.Path(name));
    });
  };
  {
    SCOPED_TRACE("divide");
    const std::string source = Pattern(5 * kPiece);
    dir_.Write("source", source);
    dir_.Write("intruder", "someone else's file");
    boxes_.Answer(IDYES);
    renameOverWhenAsked("Stop dividing?", "result_3");
    RequestAt(2 * kBlocksPerPiece + 2, Request::kCloseButton);
    CDivideDlg dialog;
    Run(dialog, dir_.Path("source"), [](DialogDriver& d) { d.Type(IDC_PIECE_SIZE, "8"); });
    EXPECT_EQ(boxes_.shown(),
              (std::vector<ShownBox>{Question(dialog, "Stop dividing?"),
                                     Told(dialog,
                                          "Dividing stopped.\nKept: $D/result_1 to $D/result_2.\nNot removed: "
                                          "$D/result_3, unfinished; remove it before the pieces are united.",
                                          "Error")}));
    EXPECT_EQ(dir_.Read("result_3"), "someone else's file");
    EXPECT_EQ(dir_.Read("result_2"), source.substr(kPiece, kPiece));
  }
  boxes_.clear();
  writes_ = 0;
  {
    SCOPED_TRACE("unite");
    for (int n = 1; n <= 3; ++n)
      dir_.Write("data_" + std::to_string(n), Pattern(kPiece, static_cast<unsigned>(n)));
    dir_.Write("intruder", "someone else's file");
    boxes_.Answer(IDYES);  // no check file: unite them anyway
    boxes_.Answer(IDYES);
    renameOverWhenAsked("Stop uniting?", "output");
    RequestAt(kBlocksPerPiece + 2, Request::kEscape);
    CUniteDlg dialog;
    Run(dialog, dir_.Path("data_1"), [this](DialogDriver& d) { d.Type(IDC_TARGET, dir_.Path("output")); });
    EXPECT_EQ(boxes_.shown(),
              (std::vector<ShownBox>{{kUncheckedQuestion, "Warning", MB_YESNO, &dialog},
                                     Question(dialog, "Stop uniting?"),
                                     Told(dialog,
                                          "Uniting stopped.\nNot removed: $D/output, which holds only a part of the "
                                          "pieces; remove it yourself.\nThe pieces are untouched.",
                                          "Error")}));
    EXPECT_EQ(dir_.Read("output"), "someone else's file");
  }
}

TEST_F(StopTest, NoToStopDividingLetsTheRunGoOnToItsEnd) {
  const std::string source = Pattern(5 * kPiece);
  dir_.Write("source", source);
  // One answer for one question: after No the run does not ask again.
  boxes_.Answer(IDNO);
  RequestAt(2 * kBlocksPerPiece + 2, Request::kCloseButton);

  CDivideDlg dialog;
  Run(dialog, dir_.Path("source"), [](DialogDriver& d) { d.Type(IDC_PIECE_SIZE, "8"); });

  EXPECT_EQ(boxes_.shown(), (std::vector<ShownBox>{Question(dialog, "Stop dividing?"), Told(dialog, "Successful")}));
  for (int n = 1; n <= 5; ++n) {
    // Piece 5 starts at 4 * 8192 = 32768, long after the request at write 10, so this also covers
    // the blocks copied after No.
    EXPECT_EQ(dir_.Read("result_" + std::to_string(n)), source.substr((n - 1) * kPiece, kPiece)) << n;
  }
  EXPECT_EQ(dir_.Read("result.xxh128"), CheckLinesOf(dir_.Path("result_"), 5)) << "hashed through the stop's watch";
  // A Close answered with No is dropped and not saved up for the end of the run, so it takes a
  // second click to end the dialog.
  EXPECT_TRUE(openAfterRun_);
  EXPECT_TRUE(closedBySecondClose_);
}

struct UniteStop {
  const char* name;
  Request request;
  // Counted over the united output from piece 1 on, whichever piece was chosen.
  int at;
  bool outputThereBefore;  ///< the output existed, and Yes to the question emptied it
};

void PrintTo(const UniteStop& c, std::ostream* os) { *os << c.name; }

class UniteStopTest : public StopTest, public ::testing::WithParamInterface<UniteStop> {};

TEST_P(UniteStopTest, YesRemovesTheOutputAndLeavesThePieces) {
  const UniteStop& c = GetParam();
  std::vector<std::string> pieces;
  for (int n = 1; n <= 5; ++n) {
    pieces.push_back(Pattern(kPiece, static_cast<unsigned>(n)));
    dir_.Write("data_" + std::to_string(n), pieces.back());
  }
  boxes_.Answer(IDYES);  // no check file: unite them anyway
  if (c.outputThereBefore) {
    dir_.Write("result", "an older output");
    boxes_.Answer(IDYES);  // to the overwrite question
  }
  boxes_.Answer(IDYES);  // Stop uniting? Yes
  RequestAt(c.at, c.request);

  CUniteDlg dialog;
  Run(dialog, dir_.Path("data_2"), [](DialogDriver&) {});

  std::vector<ShownBox> expected{{kUncheckedQuestion, "Warning", MB_YESNO, &dialog}};
  if (c.outputThereBefore) {
    expected.push_back(
        {"File " + dir_.Path("result") + " alread exists, overwrite it ?", "Warning", MB_YESNOCANCEL, &dialog});
  }
  expected.push_back(Question(dialog, "Stop uniting?"));
  expected.push_back(Told(dialog,
                          "Uniting stopped.\nRemoved: $D/result, which held only a part of the pieces.\nThe pieces "
                          "are untouched."));
  EXPECT_EQ(boxes_.shown(), expected);
  EXPECT_EQ(writes_, c.at) << "the copy stopped at the block after Yes";
  EXPECT_FALSE(dir_.Exists("result")) << "the output holds only a part of the pieces";
  for (int n = 1; n <= 5; ++n)
    EXPECT_EQ(dir_.Read("data_" + std::to_string(n)), pieces[n - 1]) << n;
  EXPECT_TRUE(openAfterRun_);
  EXPECT_TRUE(closedBySecondClose_);
}

// The requests fall on writes 10, 13 and 1: the second block of piece 3, the first block of piece
// 4 and the very first block. The report is the same for each row because there is a single
// output, whatever piece was being read.
INSTANTIATE_TEST_SUITE_P(
    Requests, UniteStopTest,
    ::testing::Values(UniteStop{"CloseInPieceThree", Request::kCloseButton, 2 * kBlocksPerPiece + 2, false},
                      UniteStop{"EscapeIntoAConfirmedOutput", Request::kEscape, 3 * kBlocksPerPiece + 1, true},
                      UniteStop{"CloseBoxInTheFirstPiece", Request::kCloseBox, 1, false}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(StopTest, NoToStopUnitingLetsTheRunGoOnToItsEnd) {
  std::string all;
  for (int n = 1; n <= 5; ++n) {
    const std::string bytes = Pattern(kPiece, static_cast<unsigned>(n));
    dir_.Write("data_" + std::to_string(n), bytes);
    all += bytes;
  }
  boxes_.Answer(IDYES);  // no check file: unite them anyway
  boxes_.Answer(IDNO);
  RequestAt(kBlocksPerPiece + 1, Request::kEscape);

  CUniteDlg dialog;
  Run(dialog, dir_.Path("data_1"), [](DialogDriver&) {});

  EXPECT_EQ(boxes_.shown(), (std::vector<ShownBox>{{kUncheckedQuestion, "Warning", MB_YESNO, &dialog},
                                                   Question(dialog, "Stop uniting?"),
                                                   Told(dialog, kUnitedUnchecked)}));
  EXPECT_EQ(dir_.Read("result"), all);
  EXPECT_TRUE(openAfterRun_);
  EXPECT_TRUE(closedBySecondClose_);
}

/// Two runs in one dialog: a Close of the first, answered or left unasked,
/// leaves nothing behind for the second.
struct TwoRuns {
  const char* name;
  bool unite;
  int at;                          ///< the write of the first run during which Close is clicked
  int answer;                      ///< to the first run's question; 0: it asks none
  std::vector<std::string> first;  ///< the boxes of the first run, "$D" the folder
};

void PrintTo(const TwoRuns& c, std::ostream* os) { *os << c.name; }

class TwoRunsTest : public StopTest, public ::testing::WithParamInterface<TwoRuns> {};

TEST_P(TwoRunsTest, TheSecondRunGoesThroughWithoutAQuestion) {
  const TwoRuns& c = GetParam();
  std::string all;
  if (c.unite) {
    for (int n = 1; n <= 5; ++n) {
      const std::string bytes = Pattern(kPiece, static_cast<unsigned>(n));
      dir_.Write("data_" + std::to_string(n), bytes);
      all += bytes;
    }
  } else {
    all = Pattern(5 * kPiece);
    dir_.Write("source", all);
  }
  if (c.unite) boxes_.Answer(IDYES);  // no check file: unite them anyway
  if (c.answer != 0) boxes_.Answer(c.answer);
  if (c.unite) boxes_.Answer(IDYES);  // and the second time
  RequestAt(c.at, Request::kCloseButton);
  const auto divide = [this](const char* name) {
    return [this, name](DialogDriver& d) {
      d.Type(IDC_TARGET, dir_.Path(name));
      d.Type(IDC_PIECE_SIZE, "8");
    };
  };
  const auto unite = [this](const char* name) {
    return [this, name](DialogDriver& d) { d.Type(IDC_TARGET, dir_.Path(name)); };
  };

  if (c.unite) {
    CUniteDlg dialog;
    RunTwice(dialog, dir_.Path("data_1"), unite("first"), unite("second"));
  } else {
    CDivideDlg dialog;
    RunTwice(dialog, dir_.Path("source"), divide("first"), divide("second"));
  }

  std::vector<std::string> first;
  for (const std::string& text : c.first)
    first.push_back(dir_.Expand(text));
  EXPECT_EQ(firstRun_, first);
  EXPECT_GE(firstWrites_, c.at) << "Close was clicked in the first run";
  if (c.unite) {
    EXPECT_EQ(boxes_.texts(), (std::vector<std::string>{kUncheckedQuestion, kUnitedUnchecked}));
    EXPECT_TRUE(dir_.Read("second") == all) << "the second output holds every piece";
  } else {
    EXPECT_EQ(boxes_.texts(), std::vector<std::string>{"Successful"});
    for (int n = 1; n <= 5; ++n) {
      EXPECT_TRUE(dir_.Read("second_" + std::to_string(n)) == all.substr((n - 1) * kPiece, kPiece)) << n;
    }
    EXPECT_EQ(dir_.Read("second.xxh128"), CheckLinesOf(dir_.Path("second_"), 5));
  }
  EXPECT_EQ(boxes_.unused_answers(), 0u);
  EXPECT_TRUE(openAfterRun_);
  EXPECT_TRUE(closedBySecondClose_);
}

INSTANTIATE_TEST_SUITE_P(
    Requests, TwoRunsTest,
    ::testing::Values(
        TwoRuns{
            "DivideAfterAStoppedDivide",
            false,
            2 * kBlocksPerPiece + 2,
            IDYES,
            {"Stop dividing?", "Dividing stopped.\nKept: $D/first_1 to $D/first_2.\nRemoved: $D/first_3, unfinished."}},
        TwoRuns{"DivideAfterNoToStop", false, 2 * kBlocksPerPiece + 2, IDNO, {"Stop dividing?", "Successful"}},
        // Past the last piece's blocks: the write of the check file, with no
        // block or piece after it where the question could come.
        TwoRuns{"DivideAfterACloseWhileTheCheckFileIsWritten", false, 5 * kBlocksPerPiece + 1, 0, {"Successful"}},
        TwoRuns{
            "UniteAfterAStoppedUnite",
            true,
            2 * kBlocksPerPiece + 2,
            IDYES,
            {kUncheckedQuestion, "Stop uniting?",
             "Uniting stopped.\nRemoved: $D/first, which held only a part of the pieces.\nThe pieces are untouched."}}),
    [](const auto& row) { return std::string(row.param.name); });

}  // namespace

namespace {

/// The file layer with a hook before each entry a listing tells, each
/// look-up and each read: where the busy phase of a run spends its time.
class BusyPhaseFiles : public winfile::FaultWinFile {
 public:
  std::function<void()> onCall;
  bool unlisted = false;  ///< every listing fails, as that of a folder that may be searched but not read
  int calls = 0;

  bool LookUp(const char* path, winfile::FileStatus* status, bool readable) override {
    Tick();
    return FaultWinFile::LookUp(path, status, readable);
  }
  std::int64_t Read(winfile::HFILE file, void* buffer, std::int64_t count) override {
    Tick();
    return FaultWinFile::Read(file, buffer, count);
  }
  bool ListFolder(const char* folder, const std::function<bool(const char* name)>& each) override {
    if (unlisted) {
      errno = EACCES;
      return false;
    }
    return FaultWinFile::ListFolder(folder, [&](const char* name) {
      Tick();
      return each(name);
    });
  }

 private:
  void Tick() {
    ++calls;
    if (onCall) onCall();
  }
};

struct BusyStop {
  const char* name;
  bool divide;  ///< a divide, else a unite
  bool unlisted;
  bool checkFile;  ///< the pieces' check file lies beside them
  int at;          ///< the call of the busy phase during which the user presses Esc
};
void PrintTo(const BusyStop& c, std::ostream* os) { *os << c.name; }

class BusyStopTest : public StopTest, public ::testing::WithParamInterface<BusyStop> {};

constexpr int kBusyPieces = 2000;  // a check file of more than one block

TEST_P(BusyStopTest, EscWhileTheBarIsBusyAsksAndYesEndsThePhaseThere) {
  const BusyStop& c = GetParam();
  dir_.Write("source", std::string(kBusyPieces, 's'));
  for (int n = 1; n <= kBusyPieces; ++n)
    dir_.Write("p_" + std::to_string(n), "x");
  if (c.checkFile) dir_.Write("p.xxh128", CheckLinesOf(dir_.Path("p_"), kBusyPieces));
  BusyPhaseFiles files;
  files.unlisted = c.unlisted;
  const winfile::ScopedFileInterface installed(&files);
  std::optional<int> start;  // the calls before OK, once it is pressed
  files.onCall = [&] {
    if (start && files.calls == *start + c.at) QTest::keyClick(dialog_->m_hWnd, Qt::Key_Escape);
  };
  int callsAtQuestion = -1;
  boxes_.OnEachBox([&](const ShownBox& box) {
    if (box.type == MB_YESNO) callsAtQuestion = files.calls;
  });
  boxes_.Answer(IDYES);
  std::unique_ptr<CDialog> dialog;
  if (c.divide) {
    dialog = std::make_unique<CDivideDlg>();
  } else {
    dialog = std::make_unique<CUniteDlg>();
  }
  dialog_ = dialog.get();
  RunModal(*dialog, [&](DialogDriver& d) {
    files_.Choose(dir_.Path(c.divide ? "source" : "p_1"));
    d.Click(IDC_BROWSE);
    d.Type(IDC_TARGET, dir_.Path(c.divide ? "p" : "whole"));
    if (c.divide) d.Type(IDC_PIECE_SIZE, "0.0009765625K");  // a byte a piece
    start = files.calls;
    d.Click(IDOK);
  });
  dialog_ = nullptr;
  const char* question = c.divide ? "Stop dividing?" : "Stop uniting?";
  const char* told = c.divide ? "Dividing stopped.\nNo piece was kept."
                              : "Uniting stopped.\nNo output was written; the pieces are untouched.";
  EXPECT_EQ(boxes_.texts(), (std::vector<std::string>{question, told}));
  EXPECT_EQ(callsAtQuestion, start.value_or(0) + c.at) << "asked at once, in the call the Esc came in";
  EXPECT_LE(files.calls - callsAtQuestion, 2) << "the phase ended at the answer";
  EXPECT_FALSE(dir_.Exists("whole"));
  EXPECT_EQ(dir_.Read("p_1"), "x") << "no piece written";
}

INSTANTIATE_TEST_SUITE_P(Phases, BusyStopTest,
                         ::testing::Values(BusyStop{"UniteListingThePieces", false, false, false, 40},
                                           BusyStop{"UniteLookingUpThePieces", false, true, false, 40},
                                           BusyStop{"UniteReadingTheCheckFile", false, false, true, 3},
                                           BusyStop{"UniteLookingUpTheListedPieces", false, false, true, 40},
                                           BusyStop{"DivideListingThePieces", true, false, false, 40},
                                           BusyStop{"DivideLookingUpThePieces", true, true, false, 40}),
                         [](const auto& row) { return std::string(row.param.name); });

}  // namespace
