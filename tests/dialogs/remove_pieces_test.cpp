// "Remove the pieces after uniting": offered only beside a check file; a
// ticked unite that went through makes the output durable, reads it back
// and removes the set only when every piece's range matches its line and
// every file is still the one the unite read; the box says what went.
#include <gtest/gtest.h>
#include <QCheckBox>
#include <QTest>

#include <cctype>
#include <csignal>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "dialog_test.h"
#include "framework/button.h"
#include "framework/termination.h"
#include "support/check_lines.h"
#include "support/fault_winfile.h"
#include "support/recovery_sets.h"
#include "support/unite_texts.h"

namespace fs = std::filesystem;
using winfile::FaultWinFile;
using winfile::FileCall;

namespace {

constexpr std::size_t kPieceSize = 100 * 1024;

/// One unite with the box as a row leaves it.
struct RemoveCase {
  const char* name;
  bool checkFile;  ///< the pieces have their check file
  bool tick;       ///< the box is clicked before OK
  /// Plants a fault before OK (the fake installed), or acts from inside a
  /// call of the file layer during the run.
  std::function<void(FaultWinFile&, const TempFolder&)> before;
  std::function<void(const FileCall&, const TempFolder&, CDialog&)> during;
  std::vector<int> answers;  ///< to the boxes that ask, in order
  /// The end of the box's text after the uniting's own words, with $D for
  /// the folder; its caption.
  std::string told;
  const char* caption;
  std::vector<std::string> left;  ///< the folder afterwards
  std::int64_t recovery = 0;      ///< recovery volumes beside the pieces, with their index
  bool rebuilds = false;          ///< a piece is rebuilt from them: nothing is read back
};
void PrintTo(const RemoveCase& c, std::ostream* os) { *os << c.name; }

/// Piece 2 lost, and Yes to its rebuilding.
void LosePiece2(FaultWinFile&, const TempFolder& d) { fs::remove(d.Path("p_2")); }

/// A byte of the recovery slice of volume 1 flipped.
void DamageVolume1(FaultWinFile&, const TempFolder& d) {
  std::string bytes = d.Read("p.vol001+001.par2");
  bytes[bytes.size() / 2] = static_cast<char>(bytes[bytes.size() / 2] ^ 0x40);
  d.Write("p.vol001+001.par2", bytes);
}

/// A recovery set of the pieces made by par2, named as par2 names its volumes.
void CreateWithPar2(FaultWinFile&, const TempFolder& d) {
  const Par2Run run =
      RunPar2(d.path(), {"create", "-q", "-t1", "-T1", "-s102400", "-c2", "-n2", "p.par2", "p_1", "p_2", "p_3"});
  ASSERT_EQ(run.status, 0) << run.out;
}

/// A volume of another set of pieces named as these, at a name of this set.
void PutAForeignVolume(FaultWinFile&, const TempFolder& d) {
  const std::optional<MemorySet> other = MakeSet({Pattern(3000, 7), Pattern(2000, 8)}, {}, "p_");
  ASSERT_TRUE(other);
  d.Write("p.vol005+001.par2", other->volumes[0]);
}

const std::vector<std::string> kSet = {"p.xxh128", "p_1", "p_2", "p_3", "result"};

class RemovePiecesTest : public DialogTest, public ::testing::WithParamInterface<RemoveCase> {
 protected:
  void SetUp() override {
    for (int n = 1; n <= 3; ++n) {
      const std::string bytes = Pattern(kPieceSize - static_cast<std::size_t>(n), static_cast<unsigned>(n));
      dir_.Write("p_" + std::to_string(n), bytes);
      all_ += bytes;
      pieces_.push_back(bytes);
    }
  }
  std::string all_;
  std::vector<std::string> pieces_;
};

TEST_P(RemovePiecesTest, RemovesTheSetOnlyWhenTheOutputIsReadBackWholeAndTheFilesAreAsRead) {
  const RemoveCase& c = GetParam();
  if (c.recovery > 0) {
    ASSERT_TRUE(WriteSet(dir_.Path("p_"), pieces_, {.recovery = c.recovery}));
  }
  if (c.checkFile) dir_.Write("p.xxh128", CheckLinesOf(dir_.Path("p_"), 3));
  FaultWinFile fake;
  const winfile::ScopedFileInterface installed(&fake);
  if (c.before) c.before(fake, dir_);
  for (const int answer : c.answers)
    boxes_.Answer(answer);
  CUniteDlg dialog;
  bool offered = false;
  RunToOk(
      dialog, dir_.Path("p_2"),
      [&](DialogDriver& d) {
        d.Type(IDC_TARGET, dir_.Path("result"));
        offered = dialog.GetDlgItem(IDC_REMOVE_PIECES)->IsWindowEnabled();
        EXPECT_EQ(dialog.IsDlgButtonChecked(IDC_REMOVE_PIECES), BST_UNCHECKED) << "off at first";
        if (c.tick) QTest::mouseClick(CheckedDriver(dialog).Control(IDC_REMOVE_PIECES), Qt::LeftButton);
        if (c.during) fake.AfterEachCall([&](const FileCall& call) { c.during(call, dir_, dialog); });
      },
      [&](DialogDriver&) { fake.AfterEachCall({}); });
  EXPECT_EQ(offered, c.checkFile);
  const std::string united = c.checkFile ? UnitedChecked(dir_.Path("p.xxh128")) : std::string(kUnitedUnchecked);
  ASSERT_FALSE(boxes_.shown().empty());
  const ShownBox& last = boxes_.shown().back();
  EXPECT_EQ(last.text, united + dir_.Expand(c.told));
  EXPECT_EQ(last.caption, c.caption);
  EXPECT_EQ(ListDir(dir_.path()), c.left);
  if (dir_.Exists("result")) {
    EXPECT_TRUE(dir_.Read("result") == all_) << "the output as united";
  }
  // The output is made durable and read back only when the set is to go.
  const bool removing = c.checkFile && c.tick && !c.rebuilds;
  EXPECT_EQ(fake.CountOf(FileCall::Op::kDurable), removing ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Unites, RemovePiecesTest,
    ::testing::Values(
        RemoveCase{"removed",
                   true,
                   true,
                   {},
                   {},
                   {},
                   "\nRead back from the disk, $D/result matched every line. Removed: $D/p_1 to $D/p_3 and the check "
                   "file $D/p.xxh128.",
                   "Information",
                   {"result"}},
        RemoveCase{"unticked", true, false, {}, {}, {}, "", "Information", kSet},
        // Without a check file the box cannot be ticked: nothing would
        // tell that the output holds every piece whole.
        RemoveCase{"no check file",
                   false,
                   true,
                   {},
                   {},
                   {IDYES},  // Unite them anyway.
                   "",
                   "Information",
                   {"p_1", "p_2", "p_3", "result"}},
        // The disk gives back another byte in piece 2's range than the unite wrote.
        RemoveCase{"the read-back differs",
                   true,
                   true,
                   [](FaultWinFile& f, const TempFolder& d) {
                     f.ChangeReadAt(d.Path("result"), static_cast<std::int64_t>(kPieceSize) + 10);
                   },
                   {},
                   {},
                   "\nNothing was removed: read back from the disk, $D/result does not hold $D/p_2 as its line in "
                   "$D/p.xxh128 says.",
                   "Warning",
                   kSet},
        // No memory to read with: the output, united whole, stays.
        RemoveCase{"no memory for the read-back",
                   true,
                   true,
                   [](FaultWinFile& f, const TempFolder& d) {
                     f.FailReadAt(d.Path("result"), static_cast<std::int64_t>(kPieceSize) + 10, ENOMEM);
                   },
                   {},
                   {},
                   "\nNothing was removed: there was not memory enough to read $D/result back.",
                   "Warning",
                   kSet},
        RemoveCase{"the disk is full at the sync",
                   true,
                   true,
                   [](FaultWinFile& f, const TempFolder& d) { f.FailMakingDurable(d.Path("result"), ENOSPC); },
                   {},
                   {},
                   "\nNothing was removed: $D/result could not be written to the disk for sure.",
                   "Warning",
                   kSet},
        // A piece replaced by a file of the same bytes once it was united.
        RemoveCase{"a piece replaced after the unite",
                   true,
                   true,
                   {},
                   [](const FileCall& call, const TempFolder& d, CDialog&) {
                     if (call.op != FileCall::Op::kDurable) return;
                     d.Write("copy", d.Read("p_2"));
                     fs::rename(d.Path("copy"), d.Path("p_2"));
                   },
                   {},
                   "\nNothing was removed: $D/p_2 changed after it was united.",
                   "Warning",
                   kSet},
        RemoveCase{"the check file replaced after the unite",
                   true,
                   true,
                   {},
                   [](const FileCall& call, const TempFolder& d, CDialog&) {
                     if (call.op != FileCall::Op::kDurable) return;
                     d.Write("copy", d.Read("p.xxh128"));
                     fs::rename(d.Path("copy"), d.Path("p.xxh128"));
                   },
                   {},
                   "\nNothing was removed: $D/p.xxh128 changed after it was united.",
                   "Warning",
                   kSet},
        // Close while the output is read back, and Yes to the stop.
        RemoveCase{"stopped during the read-back",
                   true,
                   true,
                   {},
                   [](const FileCall& call, const TempFolder& d, CDialog& dialog) {
                     if (call.op != FileCall::Op::kRead || call.path != d.Path("result")) return;
                     QTest::mouseClick(CheckedDriver(dialog).Control(IDCANCEL), Qt::LeftButton);
                   },
                   {IDYES},  // Stop uniting?
                   "\nNothing was removed: the check of $D/result was stopped.",
                   "Warning",
                   kSet},
        // With a recovery set beside the pieces: it goes after them, each
        // file only while it is the one found, whole and of these pieces.
        RemoveCase{"removed with its recovery set",
                   true,
                   true,
                   {},
                   {},
                   {},
                   "\nRead back from the disk, $D/result matched every line. Removed: $D/p_1 to $D/p_3 and the check "
                   "file $D/p.xxh128.\nAlso removed, of the recovery set: $D/p.par2, $D/p.vol000+001.par2 to "
                   "$D/p.vol002+001.par2.",
                   "Information",
                   {"result"},
                   3},
        RemoveCase{"a recovery volume replaced after the unite",
                   true,
                   true,
                   {},
                   [](const FileCall& call, const TempFolder& d, CDialog&) {
                     if (call.op != FileCall::Op::kDurable) return;
                     d.Write("copy", d.Read("p.vol000+001.par2"));
                     fs::rename(d.Path("copy"), d.Path("p.vol000+001.par2"));
                   },
                   {},
                   "\nNothing was removed: $D/p.vol000+001.par2 changed after it was united.",
                   "Warning",
                   {"p.par2", "p.vol000+001.par2", "p.vol001+001.par2", "p.xxh128", "p_1", "p_2", "p_3", "result"},
                   2},
        // Past the pieces and the check file, the first volume is replaced.
        RemoveCase{"a recovery volume replaced during the removal",
                   true,
                   true,
                   {},
                   [](const FileCall& call, const TempFolder& d, CDialog&) {
                     if (call.op != FileCall::Op::kRemove || call.path != d.Path("p.xxh128")) return;
                     d.Write("copy", d.Read("p.vol000+001.par2"));
                     fs::rename(d.Path("copy"), d.Path("p.vol000+001.par2"));
                   },
                   {},
                   "\nRead back from the disk, $D/result matched every line. Removed: $D/p_1 to $D/p_3 and the check "
                   "file $D/p.xxh128.\nAlso removed, of the recovery set: $D/p.par2.\nNot removed: "
                   "$D/p.vol000+001.par2, which changed after it was united, nor the files of the set after it; remove "
                   "them yourself.",
                   "Error",
                   {"p.vol000+001.par2", "p.vol001+001.par2", "result"},
                   2},
        // Close while the recovery files are read, and Yes to the stop.
        RemoveCase{"stopped while the recovery files are read",
                   true,
                   true,
                   {},
                   [](const FileCall& call, const TempFolder& d, CDialog& dialog) {
                     if (call.op != FileCall::Op::kRead || call.path != d.Path("p.vol000+001.par2")) return;
                     QTest::mouseClick(CheckedDriver(dialog).Control(IDCANCEL), Qt::LeftButton);
                   },
                   {IDYES},  // Stop uniting?
                   "\nNothing was removed: the check of $D/result was stopped.",
                   "Warning",
                   {"p.par2", "p.vol000+001.par2", "p.xxh128", "p_1", "p_2", "p_3", "result"},
                   1},
        RemoveCase{"a recovery set that par2 made goes too",
                   true,
                   true,
                   CreateWithPar2,
                   {},
                   {},
                   "\nRead back from the disk, $D/result matched every line. Removed: $D/p_1 to $D/p_3 and the check "
                   "file $D/p.xxh128.\nAlso removed, of the recovery set: $D/p.par2, $D/p.vol0+1.par2, "
                   "$D/p.vol1+1.par2.",
                   "Information",
                   {"result"}},
        RemoveCase{"a damaged recovery volume stays",
                   true,
                   true,
                   DamageVolume1,
                   {},
                   {},
                   "\nRead back from the disk, $D/result matched every line. Removed: $D/p_1 to $D/p_3 and the check "
                   "file $D/p.xxh128.\nAlso removed, of the recovery set: $D/p.par2, $D/p.vol000+001.par2.\nKept, "
                   "as no whole file of the recovery set of these pieces: $D/p.vol001+001.par2.",
                   "Information",
                   {"p.vol001+001.par2", "result"},
                   2},
        RemoveCase{"a foreign recovery volume stays",
                   true,
                   true,
                   PutAForeignVolume,
                   {},
                   {},
                   "\nRead back from the disk, $D/result matched every line. Removed: $D/p_1 to $D/p_3 and the check "
                   "file $D/p.xxh128.\nAlso removed, of the recovery set: $D/p.par2, $D/p.vol000+001.par2.\nKept, "
                   "as no whole file of the recovery set of these pieces: $D/p.vol005+001.par2.",
                   "Information",
                   {"p.vol005+001.par2", "result"},
                   1},
        // The output was checked whole, but piece 2 is not the file it
        // came from: the set stays as it was found.
        RemoveCase{"a piece rebuilt",
                   true,
                   true,
                   LosePiece2,
                   {},
                   {IDYES},  // Rebuild it from the recovery pieces?
                   "\nRebuilt from the recovery pieces: p_2.\nNothing was removed: pieces were rebuilt from the "
                   "recovery pieces, so the set stays as it was found.",
                   "Warning",
                   {"p.par2", "p.vol000+001.par2", "p.xxh128", "p_1", "p_3", "result"},
                   1,
                   true}),
    [](const ::testing::TestParamInfo<RemoveCase>& row) {
      std::string name = row.param.name;
      for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return name;
    });

}  // namespace

namespace {

class RemoveOfferTest : public DialogTest {};

TEST_F(RemoveOfferTest, OfferedWhileTheChosenSetHasACheckFileAndClearedWhenItHasNone) {
  for (const char* name : {"a_1", "a_2", "b_1"})
    dir_.Write(name, "bytes");
  dir_.Write("a.xxh128", CheckLinesOf(dir_.Path("a_"), 2));
  CUniteDlg dialog;
  dialog.m_strSource = CString(dir_.Path("a_2"));  // as quarnel -unite a_2 gives it
  std::vector<std::pair<bool, UINT>> seen;
  RunModal(dialog, [&](DialogDriver& d) {
    const auto note = [&] {
      seen.emplace_back(dialog.GetDlgItem(IDC_REMOVE_PIECES)->IsWindowEnabled(),
                        dialog.IsDlgButtonChecked(IDC_REMOVE_PIECES));
    };
    note();
    QTest::mouseClick(CheckedDriver(dialog).Control(IDC_REMOVE_PIECES), Qt::LeftButton);
    note();
    Browse(d, dir_.Path("b_1"));  // a set without a check file
    note();
    QTest::mouseClick(CheckedDriver(dialog).Control(IDC_REMOVE_PIECES), Qt::LeftButton);
    note();
    Browse(d, dir_.Path("a.xxh128"));  // the check file stands for its set
    note();
  });
  const std::vector<std::pair<bool, UINT>> expected = {{true, BST_UNCHECKED},
                                                       {true, BST_CHECKED},
                                                       {false, BST_UNCHECKED},
                                                       {false, BST_UNCHECKED},
                                                       {true, BST_UNCHECKED}};
  EXPECT_EQ(seen, expected);
}

TEST_F(RemoveOfferTest, OnceTheSetIsGoneTheBoxIsNoLongerOffered) {
  for (int n = 1; n <= 2; ++n)
    dir_.Write("p_" + std::to_string(n), Pattern(5000, static_cast<unsigned>(n)));
  dir_.Write("p.xxh128", CheckLinesOf(dir_.Path("p_"), 2));
  CUniteDlg dialog;
  bool offeredAfter = true;
  RunToOk(
      dialog, dir_.Path("p_1"),
      [&](DialogDriver&) { QTest::mouseClick(CheckedDriver(dialog).Control(IDC_REMOVE_PIECES), Qt::LeftButton); },
      [&](DialogDriver&) { offeredAfter = dialog.GetDlgItem(IDC_REMOVE_PIECES)->IsWindowEnabled(); });
  EXPECT_EQ(ListDir(dir_.path()), (std::vector<std::string>{"result"}));
  EXPECT_FALSE(offeredAfter);
}

}  // namespace

namespace {

TEST_F(RemoveOfferTest, OfferedTheBoxIsATabStopBelowTheOutputRowAndItsMnemonicTicksIt) {
  dir_.Write("a_1", "bytes");
  dir_.Write("a.xxh128", CheckLinesOf(dir_.Path("a_"), 1));
  CUniteDlg dialog;
  std::vector<int> order;
  UINT afterKey = BST_UNCHECKED;
  RunModal(dialog, [&](DialogDriver& d) {
    Browse(d, dir_.Path("a_1"));
    d.Control(IDC_SOURCE)->setFocus();
    for (int i = 0; i < 6; ++i) {
      order.push_back(GetWindowId(dialog.m_hWnd->focusWidget()));
      d.Press(Qt::Key_Tab);
    }
    EXPECT_GT(d.Control(IDC_REMOVE_PIECES)->geometry().top(), d.Control(IDC_TARGET)->geometry().bottom());
    d.Control(IDC_TARGET)->setFocus();
    // Alt and the letter, as typed: the toolkit clicks a moment later.
    QTest::keyClick(dialog.m_hWnd->focusWidget(), 'r', Qt::AltModifier);
    if (QTest::qWaitFor([&] { return dialog.IsDlgButtonChecked(IDC_REMOVE_PIECES) == BST_CHECKED; })) {
      afterKey = BST_CHECKED;
    }
  });
  EXPECT_EQ(order, (std::vector<int>{IDC_SOURCE, IDC_BROWSE, IDC_TARGET, IDC_REMOVE_PIECES, IDOK, IDCANCEL}));
  EXPECT_EQ(afterKey, BST_CHECKED);
}

}  // namespace

namespace {

/// The signal the program was to end by.
int g_endedBy = 0;
void RecordEnd(int signal) { g_endedBy = signal; }

/// A SIGTERM while the ticked unite reads its output back, or once the
/// removal has begun.
struct SignalCase {
  const char* name;
  FileCall::Op at;  ///< the first call of this kind (on any file) raises it
  std::vector<std::string> left;
};
void PrintTo(const SignalCase& c, std::ostream* os) { *os << c.name; }

class RemoveSignalTest : public DialogTest, public ::testing::WithParamInterface<SignalCase> {
 protected:
  void SetUp() override {
    g_endedBy = 0;
    before_ = AfxSetSignalEnd(&RecordEnd);
  }
  void TearDown() override { AfxSetSignalEnd(before_); }
  SignalEnd before_ = nullptr;
};

TEST_P(RemoveSignalTest, TheOutputStaysAndTheSetGoesWholeOrNotAtAll) {
  const SignalCase& c = GetParam();
  std::string all;
  for (int n = 1; n <= 3; ++n) {
    const std::string bytes = Pattern(kPieceSize + static_cast<std::size_t>(n), static_cast<unsigned>(n));
    dir_.Write("p_" + std::to_string(n), bytes);
    all += bytes;
  }
  dir_.Write("p.xxh128", CheckLinesOf(dir_.Path("p_"), 3));
  FaultWinFile fake;
  const winfile::ScopedFileInterface installed(&fake);
  CUniteDlg dialog;
  bool raised = false;
  RunToOk(
      dialog, dir_.Path("p_1"),
      [&](DialogDriver&) {
        QTest::mouseClick(CheckedDriver(dialog).Control(IDC_REMOVE_PIECES), Qt::LeftButton);
        fake.AfterEachCall([&](const FileCall& call) {
          if (call.op != c.at || raised) return;
          // The output's read-back: the reads after its sync.
          if (call.op == FileCall::Op::kRead && fake.CountOf(FileCall::Op::kDurable) == 0) return;
          raised = true;
          raise(SIGTERM);
        });
      },
      [&](DialogDriver&) { fake.AfterEachCall({}); });
  EXPECT_TRUE(raised);
  EXPECT_EQ(g_endedBy, SIGTERM) << "the program ends by the signal";
  EXPECT_TRUE(boxes_.shown().empty()) << "no box after the signal";
  EXPECT_EQ(ListDir(dir_.path()), c.left);
  EXPECT_TRUE(dir_.Read("result") == all) << "the output, united whole, stays";
}

INSTANTIATE_TEST_SUITE_P(Unites, RemoveSignalTest,
                         ::testing::Values(SignalCase{"DuringTheReadBack", FileCall::Op::kRead, kSet},
                                           SignalCase{"DuringTheRemoval", FileCall::Op::kRemove, {"result"}}),
                         [](const auto& row) { return std::string(row.param.name); });

}  // namespace

namespace {

// Ticked while the check file was there, which went before OK: the pieces
// are united unchecked after a Yes, and stay.
TEST_F(RemoveOfferTest, ACheckFileGoneBeforeOkRemovesNothingAndSaysWhy) {
  for (int n = 1; n <= 2; ++n)
    dir_.Write("p_" + std::to_string(n), Pattern(5000, static_cast<unsigned>(n)));
  dir_.Write("p.xxh128", CheckLinesOf(dir_.Path("p_"), 2));
  boxes_.Answer(IDYES);  // Unite them anyway.
  CUniteDlg dialog;
  RunToOk(dialog, dir_.Path("p_1"),
          [&](DialogDriver&) {
            QTest::mouseClick(CheckedDriver(dialog).Control(IDC_REMOVE_PIECES), Qt::LeftButton);
            fs::remove(dir_.Path("p.xxh128"));
          },
          {});
  ASSERT_FALSE(boxes_.shown().empty());
  EXPECT_EQ(boxes_.shown().back().text, kUnitedUnchecked +
                                            "\nNothing was removed: the pieces had no check file to check " +
                                            dir_.Path("result") + " against.");
  EXPECT_EQ(ListDir(dir_.path()), (std::vector<std::string>{"p_1", "p_2", "result"}));
}

}  // namespace
