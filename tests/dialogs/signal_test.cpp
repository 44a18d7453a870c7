// SIGTERM, SIGHUP or SIGINT while a divide or a unite runs (a logout, a
// kill): the run stops as after Yes to "Stop dividing?", without a question,
// removes the piece or output it left unfinished, shows no more boxes, and
// the program ends by that signal once that is done.
#include <gtest/gtest.h>
#include <QTest>

#include <csignal>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "dialog_test.h"
#include "framework/termination.h"
#include "msgbox/msgbox.h"
#include "support/child_run.h"
#include "support/hooked_files.h"
#include "support/unite_texts.h"
#include "support/watched_child.h"

namespace {

/// Pieces of 8 KB: four blocks each.
constexpr std::size_t kPiece = 8 * 1024;
constexpr int kBlocksPerPiece = 4;

/// The signal the program was to end by, and what was there then.
struct Ended {
  int signal = 0;
  int count = 0;
};
Ended g_ended;

void RecordEnd(int signal) {
  g_ended.signal = signal;
  ++g_ended.count;
}

/// Where the run meets the signal.
enum class When {
  kInAPiece,           ///< at write number `at`
  kAtTheStopQuestion,  ///< Close at write `at`, the signal while "Stop …?" waits, which No then answers
  kInTheLook,          ///< at entry `at` of the listing of the folder, before anything is written
};

struct SignalRow {
  const char* name;
  bool unite;
  int signal;
  When when;
  int at;                         ///< the write (1 is the first) of the run
  bool thereBefore;               ///< the piece or output the signal cuts short existed, and Yes replaced it
  std::vector<std::string> kept;  ///< pieces left whole (divide)
  std::string unfinished;         ///< the name that goes
};

void PrintTo(const SignalRow& row, std::ostream* os) { *os << row.name; }

class SignalTest : public DialogTest, public testing::WithParamInterface<SignalRow> {
 protected:
  void SetUp() override {
    g_ended = {};
    before_ = AfxSetSignalEnd(&RecordEnd);
  }
  void TearDown() override { AfxSetSignalEnd(before_); }

  SignalEnd before_ = nullptr;
};

TEST_P(SignalTest, TheRunUndoesWhatItLeftUnfinishedAndTheProgramEndsByTheSignal) {
  const SignalRow& row = GetParam();
  std::string source;
  if (row.unite) {
    for (int n = 1; n <= 5; ++n)
      dir_.Write("data_" + std::to_string(n), Pattern(kPiece, static_cast<unsigned>(n)));
    if (row.when != When::kInTheLook) boxes_.Answer(IDYES);  // no check file: unite them anyway
    if (row.thereBefore) dir_.Write("result", "an older output");
  } else {
    source = Pattern(5 * kPiece);
    dir_.Write("source", source);
    if (row.thereBefore) dir_.Write(row.unfinished, "an old piece");
  }
  if (row.thereBefore) boxes_.Answer(IDYES);  // to the overwrite question
  int writes = 0;
  int entries = 0;
  CDialog* running = nullptr;
  winfile::HookedFiles hooked(
      [&] {
        if (++writes != row.at || row.when == When::kInTheLook) return;
        if (row.when == When::kInAPiece) {
          raise(row.signal);
        } else {
          QTest::mouseClick(CheckedDriver(*running).Control(IDCANCEL), Qt::LeftButton);
        }
      },
      [&] {
        if (row.when == When::kInTheLook && ++entries == row.at) raise(row.signal);
      });
  if (row.when == When::kAtTheStopQuestion) {
    boxes_.Answer(IDNO);  // as a box closed by the signal answers
    boxes_.OnEachBox([&](const ShownBox& box) {
      if (box.text != "Stop dividing?" && box.text != "Stop uniting?") return;
      raise(row.signal);
      AfxHandSignalOver();  // as the box's own wait would
    });
  }

  if (row.unite) {
    CUniteDlg dialog;
    running = &dialog;
    RunToOk(dialog, dir_.Path("data_1"), [](DialogDriver&) {}, {});
  } else {
    CDivideDlg dialog;
    running = &dialog;
    RunToOk(dialog, dir_.Path("source"), [](DialogDriver& d) { d.Type(IDC_PIECE_SIZE, "8"); }, {});
  }

  EXPECT_EQ(g_ended.signal, row.signal) << "the program ends by the signal";
  EXPECT_EQ(g_ended.count, 1);
  EXPECT_EQ(boxes_.unused_answers(), 0u);
  for (const ShownBox& box : boxes_.shown()) {
    EXPECT_TRUE(box.text == kUncheckedQuestion || box.text.find("alread exists") != std::string::npos ||
                box.text.rfind("Stop ", 0) == 0)
        << "no box after the signal: " << box.text;
  }
  if (row.when == When::kInTheLook) {
    EXPECT_EQ(writes, 0) << "nothing is written after the signal";
    EXPECT_TRUE(boxes_.shown().empty());
  }
  EXPECT_FALSE(dir_.Exists(row.unfinished)) << "the unfinished " << row.unfinished << " is removed";
  if (row.unite) {
    for (int n = 1; n <= 5; ++n)
      EXPECT_EQ(dir_.Read("data_" + std::to_string(n)), Pattern(kPiece, static_cast<unsigned>(n))) << n;
  } else {
    for (std::size_t i = 0; i < row.kept.size(); ++i)
      EXPECT_EQ(dir_.Read(row.kept[i]), source.substr(i * kPiece, kPiece)) << row.kept[i];
    for (std::size_t n = row.kept.size() + 2; n <= 5; ++n)
      EXPECT_FALSE(dir_.Exists("result_" + std::to_string(n))) << "never reached";
    EXPECT_FALSE(dir_.Exists("result.xxh128"));
    EXPECT_EQ(dir_.Exists("result.xxh128.tmp"), row.when != When::kInTheLook)
        << "the mark of a divide that did not finish, once it began";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Signals, SignalTest,
    testing::Values(
        SignalRow{"TermInPieceThree",
                  false,
                  SIGTERM,
                  When::kInAPiece,
                  2 * kBlocksPerPiece + 2,
                  false,
                  {"result_1", "result_2"},
                  "result_3"},
        SignalRow{"HupInTheFirstPiece", false, SIGHUP, When::kInAPiece, 1, false, {}, "result_1"},
        SignalRow{"TermInTheLookAtThePieceNames", false, SIGTERM, When::kInTheLook, 1, false, {}, "result_1"},
        SignalRow{"IntInAReplacedPiece",
                  false,
                  SIGINT,
                  When::kInAPiece,
                  2 * kBlocksPerPiece + 1,
                  true,
                  {"result_1", "result_2"},
                  "result_3"},
        SignalRow{"TermAtTheStopQuestion",
                  false,
                  SIGTERM,
                  When::kAtTheStopQuestion,
                  kBlocksPerPiece + 2,
                  false,
                  {"result_1"},
                  "result_2"},
        SignalRow{
            "UniteTermInPieceThree", true, SIGTERM, When::kInAPiece, 2 * kBlocksPerPiece + 2, false, {}, "result"},
        SignalRow{"UniteHupIntoAConfirmedOutput", true, SIGHUP, When::kInAPiece, 3, true, {}, "result"},
        SignalRow{"UniteIntInTheCountOfThePieces", true, SIGINT, When::kInTheLook, 2, false, {}, "result"},
        SignalRow{"UniteIntAtTheStopQuestion",
                  true,
                  SIGINT,
                  When::kAtTheStopQuestion,
                  kBlocksPerPiece + 1,
                  false,
                  {},
                  "result"}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(SignalDeferral, OutsideARunASignalDoesWhatItDidBefore) {
  // Ignored before: ignored in a run too, and after it.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  struct sigaction before {};
  ASSERT_EQ(sigaction(SIGHUP, &ignore, &before), 0);
  const SignalEnd end = AfxSetSignalEnd(&RecordEnd);
  g_ended = {};
  {
    SignalDeferralScope scope([](int) { ADD_FAILURE() << "an ignored signal is handed over"; });
    raise(SIGHUP);
    AfxHandSignalOver();
  }
  EXPECT_EQ(g_ended.count, 0);
  struct sigaction now {};
  ASSERT_EQ(sigaction(SIGHUP, nullptr, &now), 0);
  EXPECT_EQ(now.sa_handler, SIG_IGN) << "put back as it was";
  ASSERT_EQ(sigaction(SIGHUP, &before, nullptr), 0);

  // Handled in a run, as its end: the handler before is put back.
  {
    int handed = 0;
    SignalDeferralScope scope([&](int signal) { handed = signal; });
    raise(SIGTERM);
    AfxHandSignalOver();
    EXPECT_EQ(handed, SIGTERM);
    EXPECT_EQ(AfxSignalHanded(), SIGTERM);
    EXPECT_EQ(ShowMessageBox(nullptr, "Anything?", "Warning", MB_YESNOCANCEL), IDCANCEL) << "answered at once";
  }
  EXPECT_EQ(g_ended.signal, SIGTERM);
  ASSERT_EQ(sigaction(SIGTERM, nullptr, &now), 0);
  EXPECT_EQ(now.sa_handler, SIG_DFL);
  AfxSetSignalEnd(end);
}

}  // namespace

namespace {

// The same through the program itself, quarnel-bench, the headless run of
// one dialog: the signal comes from outside at a known point of the run, and
// the program's own end tells whether it ended by it.

/// Where the program meets the signal.
struct ProgramSignal {
  const char* name;
  std::vector<std::string> args;  ///< to quarnel-bench; "$D" is the folder
  bool existing;                  ///< result_2 (divide) or out (unite) is there before, old
  int signal;
  std::string writeInto;                          ///< at the first write into it, traced; else:
  std::string atBox;                              ///< once this box is printed, shown and waiting ("$D" the folder)
  std::vector<std::string> lines;                 ///< what it prints
  std::vector<std::string> whole;                 ///< pieces of the divide left whole
  std::vector<std::string> gone;                  ///< names not there after
  std::map<std::string, std::string> after = {};  ///< names that hold exactly these bytes after
  bool marked = false;                            ///< the divide's mark, result.xxh128.tmp, stays
};

void PrintTo(const ProgramSignal& row, std::ostream* os) { *os << row.name; }

constexpr std::size_t kBigPiece = 1024 * 1024;  // more than the file layer holds back at a time

const ProgramSignal kProgramSignals[] = {
    {"DivideTermInPieceThree",
     {"divide", "$D/src.bin", "$D/result", "1024"},
     false,
     SIGTERM,
     "/result_3",
     "",
     {},
     {"result_1", "result_2"},
     {"result_3", "result_4", "result.xxh128"},
     {},
     true},
    {"DivideHupInTheFirstPiece",
     {"divide", "$D/src.bin", "$D/result", "1024"},
     false,
     SIGHUP,
     "/result_1",
     "",
     {},
     {},
     {"result_1", "result_2", "result.xxh128"},
     {},
     true},
    {"DivideIntInAReplacedPiece",
     {"divide", "$D/src.bin", "$D/result", "1024"},
     true,
     SIGINT,
     "/result_2",
     "",
     {"[Warning] File $D/result_2 alread exists, overwrite it ?"},
     {"result_1"},
     {"result_2", "result_3"},
     {},
     true},
    // A box that waits for the user is closed: the question about piece 2 is
    // answered as Cancel, which leaves the old piece as it was.
    {"DivideTermAtTheQuestionAboutAPiece",
     {"divide", "$D/src.bin", "$D/result", "1024"},
     true,
     SIGTERM,
     "",
     "[Warning] File $D/result_2 alread exists, overwrite it ?",
     {"[Warning] File $D/result_2 alread exists, overwrite it ?"},
     {"result_1"},
     {"result_3", "result.xxh128"},
     {{"result_2", "an old piece"}},
     true},
    {"UniteTermInTheOutput",
     {"unite", "$D/p_1", "$D/out"},
     false,
     SIGTERM,
     "/out",
     "",
     {"[Warning] " + kUncheckedQuestion},
     {},
     {"out"}},
    {"UniteHupInAConfirmedOutput",
     {"unite", "$D/p_1", "$D/out"},
     true,
     SIGHUP,
     "/out",
     "",
     {"[Warning] " + kUncheckedQuestion, "[Warning] File $D/out alread exists, overwrite it ?"},
     {},
     {"out"}},
    // Before the run, nothing is written: the signal ends the program at once.
    {"UniteIntAtTheQuestionBeforeTheRun",
     {"unite", "$D/p_1", "$D/out"},
     true,
     SIGINT,
     "",
     "[Warning] " + kUncheckedQuestion,
     {"[Warning] " + kUncheckedQuestion},
     {},
     {},
     {{"out", "an older output"}}},
};

class ProgramSignalTest : public testing::TestWithParam<ProgramSignal> {
 protected:
  TempFolder dir_;
};

TEST_P(ProgramSignalTest, TheProgramUndoesWhatItLeftUnfinishedAndEndsByTheSignal) {
  const ProgramSignal& row = GetParam();
  const bool unite = row.args.front() == "unite";
  const std::string source = Pattern(4 * kBigPiece, 5);
  if (unite) {
    for (int n = 1; n <= 3; ++n)
      dir_.Write("p_" + std::to_string(n), Pattern(kBigPiece, static_cast<unsigned>(n)));
    if (row.existing) dir_.Write("out", "an older output");
  } else {
    dir_.Write("src.bin", source);
    if (row.existing) dir_.Write("result_2", "an old piece");
  }
  std::vector<std::string> args;
  for (const std::string& arg : row.args)
    args.push_back(dir_.Expand(arg));
  if (!row.atBox.empty()) setenv("QUARNEL_BENCH_WAIT_AT", std::to_string(row.lines.size()).c_str(), 1);
  WatchedChild bench(QUARNEL_BENCH_PATH, args, !row.writeInto.empty());
  unsetenv("QUARNEL_BENCH_WAIT_AT");
  if (!row.writeInto.empty()) {
    if (!bench.traced()) GTEST_SKIP() << "no trace of quarnel-bench here, which the point of the signal needs";
    ASSERT_TRUE(bench.RunUntilWriteInto(row.writeInto)) << "it never wrote into " << row.writeInto;
  } else {
    ASSERT_TRUE(bench.WaitForOutput(dir_.Expand(row.atBox) + "\n"));
  }
  bench.Signal(row.signal);
  const ChildRun run = bench.Finish();

  EXPECT_EQ(run.status, 128 + row.signal) << "ended by the signal\n" << run.err;
  std::string expected;
  for (const std::string& line : row.lines)
    expected += dir_.Expand(line) + "\n";
  EXPECT_EQ(run.out, expected) << "no box after the signal";
  for (std::size_t i = 0; i < row.whole.size(); ++i)
    EXPECT_TRUE(dir_.Read(row.whole[i]) == source.substr(i * kBigPiece, kBigPiece)) << row.whole[i];
  for (const std::string& name : row.gone)
    EXPECT_FALSE(dir_.Exists(name)) << name;
  for (const auto& [name, bytes] : row.after)
    EXPECT_EQ(dir_.Read(name), bytes) << name;
  if (unite) {
    for (int n = 1; n <= 3; ++n)
      EXPECT_TRUE(dir_.Read("p_" + std::to_string(n)) == Pattern(kBigPiece, static_cast<unsigned>(n))) << n;
  }
  EXPECT_EQ(dir_.Exists("result.xxh128.tmp"), row.marked) << "the mark of a divide that did not finish";
}

INSTANTIATE_TEST_SUITE_P(Signals, ProgramSignalTest, testing::ValuesIn(kProgramSignals),
                         [](const auto& row) { return std::string(row.param.name); });

}  // namespace
