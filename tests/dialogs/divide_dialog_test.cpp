/*
 * Runs the real divide dialog through its controls and checks three things: what it shows, which
 * boxes it raises and which files it leaves in the temporary folder. A test fills dir_, queues any
 * answers in boxes_, then opens the dialog with a callback that browses, types and clicks while it
 * is open. Once the dialog has closed, the test compares the recorded boxes, the dialog's own
 * members and the bytes on disk. Answers, the progress watch and an exchanged file layer have to
 * be in place before the run starts, since the dialog uses them as it goes. Where one test runs
 * several dialogs, boxes_ is cleared between the runs so that each comparison sees one run.
 */
#include <gtest/gtest.h>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <sys/stat.h>

#include <filesystem>

#include "dialog_test.h"
#include "dialogs/divide_dlg.h"
#include "pieces/common_sizes.h"
#include "res/resource.h"
#include "support/fault_winfile.h"
#include "support/scripted_boxes.h"
#include "support/size_cases.h"
#include "support/temp_folder.h"

namespace fs = std::filesystem;

namespace {

using DivideDialogTest = DialogTest;

// The expected texts keep their ampersands because text() returns the raw string with the mnemonic
// markers in it. A changed shortcut letter therefore fails this test as well as a changed word.
TEST_F(DivideDialogTest, OpensWithTheTemplatesControlsAndDefaults) {
  CDivideDlg dialog;
  RunModal(dialog, [&](DialogDriver& d) {
    EXPECT_EQ(dialog.m_hWnd->windowTitle().toStdString(), "Divide file");
    EXPECT_EQ(d.Text(IDC_SOURCE), "");
    EXPECT_EQ(d.Text(IDC_TARGET), "");
    EXPECT_EQ(d.Text(IDC_PIECE_SIZE), "1024");
    EXPECT_EQ(d.Text(IDC_RECOVERY_PIECES), "0");
    EXPECT_TRUE(qobject_cast<QLineEdit*>(d.Control(IDC_SOURCE))->isReadOnly());
    EXPECT_FALSE(qobject_cast<QLineEdit*>(d.Control(IDC_TARGET))->isReadOnly());
    EXPECT_TRUE(qobject_cast<QPushButton*>(d.Control(IDOK))->isDefault());
    EXPECT_EQ(d.Text(IDOK), "OK");
    EXPECT_EQ(d.Text(IDCANCEL), "Close");
    EXPECT_EQ(d.Text(IDC_BROWSE), "&Browse...");
    EXPECT_EQ(dialog.m_hWnd->focusWidget(), d.Control(IDC_SOURCE)) << "the first tab stop has the focus";
    // Tab order is reading order over the tab stops: row by row, each from the left.
    std::vector<int> order;
    // The id is noted before Tab is pressed, so the first entry is the control that had the focus
    // at opening, and eight rounds record eight stops. Where the eighth Tab leads is not recorded.
    for (int i = 0; i < 8; ++i) {
      order.push_back(GetWindowId(dialog.m_hWnd->focusWidget()));
      d.Press(Qt::Key_Tab);
    }
    EXPECT_EQ(order, (std::vector<int>{IDC_SOURCE, IDC_BROWSE, IDC_TARGET, IDC_PIECE_SIZE, IDC_COMMON_SIZES,
                                       IDC_RECOVERY_PIECES, IDOK, IDCANCEL}));
    // The three numbers are the low bound, the high bound and the position. A fresh dialog has 0
    // to 100 at 0; a run replaces the bounds with 1 and the number of pieces.
    EXPECT_EQ(d.Progress(IDC_PROGRESS), (ProgressState{0, 100, 0}));
    std::vector<std::string> labels;
    for (QLabel* label : dialog.m_hWnd->findChildren<QLabel*>()) {
      // The piece count is a label too, and it has no text while no file is chosen. Without this
      // skip it would add an empty entry to the list compared below.
      if (label->text().isEmpty()) continue;
      labels.push_back(label->text().toStdString());
      EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(label->text()))
          << label->text().toStdString() << " is clipped";
    }
    EXPECT_EQ(labels, (std::vector<std::string>{"&Divide file", "&into", "File &size (each)", "KB", "&Recovery pieces",
                                                "Progress"}));

    // The common sizes, none chosen, and no count while no file is chosen.
    auto* sizes = qobject_cast<QComboBox*>(d.Control(IDC_COMMON_SIZES));
    // Asserted rather than expected, because the lines after it go through the pointer.
    ASSERT_NE(sizes, nullptr);
    std::vector<std::string> names;
    for (int i = 0; i < sizes->count(); ++i)
      names.push_back(sizes->itemText(i).toStdString());
    EXPECT_EQ(names, (std::vector<std::string>{"3.5-inch floppy", "E-mail, 10 MB", "E-mail, 25 MB", "CD-R, 700 MB",
                                               "FAT32, largest file", "DVD, single layer"}));
    // Index -1 is Qt's value for no selection, and the combo box shows its placeholder text only
    // in that state. The two checks together prove that the field reads "Common sizes" at opening.
    EXPECT_EQ(sizes->currentIndex(), -1);
    EXPECT_EQ(sizes->placeholderText().toStdString(), "Common sizes");
    EXPECT_EQ(d.Text(IDC_PIECE_COUNT), "");
    // On the size row, right of "KB", then the count, inside the dialog.
    QWidget* field = d.Control(IDC_PIECE_SIZE);
    QWidget* count = d.Control(IDC_PIECE_COUNT);
    QLabel* kb = nullptr;
    // The "KB" label is looked up by its text. The pointer stays null when no label has that text,
    // which the assertion after the loop catches before the geometry is read.
    for (QLabel* label : dialog.m_hWnd->findChildren<QLabel*>()) {
      if (label->text() == "KB") kb = label;
    }
    ASSERT_NE(kb, nullptr);
    EXPECT_GT(sizes->geometry().left(), kb->geometry().right());
    EXPECT_GT(count->geometry().left(), sizes->geometry().right());
    EXPECT_LE(count->geometry().right(), dialog.m_hWnd->rect().right());
    // Two spans overlap when each starts before the other ends. That is all that is asked here, so
    // the combo box and the count may be taller or shorter than the size field and still stand on
    // its row.
    for (QWidget* control : {static_cast<QWidget*>(sizes), count}) {
      EXPECT_LT(control->geometry().top(), field->geometry().bottom());
      EXPECT_GT(control->geometry().bottom(), field->geometry().top());
    }
  });
}

// 5120 bytes at 2 KB make pieces of 2048, 2048 and 1024 bytes, so the bar runs from 1 to 3 and
// result_4 must not appear.
TEST_F(DivideDialogTest, DividesIntoPiecesOfTheSizeAndReportsSuccess) {
  const std::string source = Pattern(5 * 1024);
  dir_.Write("archive.zip", source);
  // From here on atBox_ receives the state of the bar at each box. The bar is full, 3 of 1 to 3,
  // only while the success box is up; the callback, which goes on after the box is answered,
  // already reads 1.
  WatchProgress();
  CDivideDlg dialog;
  dialog_ = &dialog;
  RunModal(dialog, [&](DialogDriver& d) {
    Browse(d, dir_.Path("archive.zip"));
    EXPECT_EQ(d.Text(IDC_SOURCE), dir_.Path("archive.zip"));
    EXPECT_EQ(d.Text(IDC_TARGET), dir_.Path("result"));
    d.Type(IDC_PIECE_SIZE, "2");
    d.Click(IDOK);
    // Back to 0 after the report: below the range, so the bar is empty at its low bound.
    EXPECT_EQ(d.Progress(IDC_PROGRESS), (ProgressState{1, 3, 1}));
    EXPECT_EQ(d.Text(IDC_TARGET), dir_.Path("result")) << "OK does not change the fields";
  });
  EXPECT_EQ(boxes_.shown(), (std::vector<ShownBox>{{"Successful", "Information", MB_OK, &dialog}}));
  EXPECT_EQ(atBox_, (std::vector<ProgressState>{{1, 3, 3}}));
  EXPECT_EQ(dir_.Read("result_1"), source.substr(0, 2048));
  EXPECT_EQ(dir_.Read("result_2"), source.substr(2048, 2048));
  EXPECT_EQ(dir_.Read("result_3"), source.substr(4096));
  EXPECT_FALSE(dir_.Exists("result_4"));
  // After OK the member holds the base with its underscore, to which the piece numbers are
  // appended, while the field still shows the name without it. The size member is in bytes: the 2
  // typed as KB has become 2048.
  EXPECT_EQ(dialog.m_strTarget.str(), dir_.Path("result_"));
  EXPECT_EQ(dialog.m_nPieceSize, 2048);
  EXPECT_EQ(files_.requests().at(0).title.str(), "Open file");
  EXPECT_EQ(files_.requests().at(0).filter.str(), "All files|*.*||");
}

// Each row pairs a text with the bytes it means, or with no value when the text has to be refused.
// A refused text must come back unchanged inside the message, so the user sees what was read.
TEST_F(DivideDialogTest, SizesAreReadWithTheirUnitsAndAnyOtherTextIsRefused) {
  const std::string source = Pattern(2600);
  dir_.Write("source", source);
  for (const size_cases::SizeCase& c : size_cases::kSizeCases) {
    SCOPED_TRACE(std::string("\"") + c.text + "\"");
    // What the row before left behind is removed first. An old result_1 would bring up the
    // overwrite question, and an old higher piece would spoil the check that no piece follows the
    // last one.
    for (const auto& entry : fs::directory_iterator(dir_.path())) {
      if (entry.path().filename() != "source") fs::remove(entry.path());
    }
    boxes_.clear();
    CDivideDlg dialog;
    RunToOk(dialog, dir_.Path("source"), [&](DialogDriver& d) { d.Type(IDC_PIECE_SIZE, c.text); }, {});
    if (!c.bytes) {
      EXPECT_EQ(boxes_.shown(),
                (std::vector<ShownBox>{{std::string("The piece size \"") + c.text +
                                            "\" cannot divide: type a number of KB, or a number with K, M or G (1400, "
                                            "700M, 1.5G), that makes whole bytes, 1 or more",
                                        "Error", MB_OK, &dialog}}));
      EXPECT_FALSE(dir_.Exists("result_1"));
      continue;
    }
    EXPECT_EQ(boxes_.texts(), (std::vector<std::string>{"Successful"}));
    EXPECT_EQ(dialog.m_nPieceSize, *c.bytes);
    // The source has 2600 bytes, so each size from there up gives one piece. Cutting the size to 1
    // MiB changes no expected result and keeps the sum in the rounding up below small.
    const std::size_t pieceSize = static_cast<std::size_t>(std::min<std::int64_t>(*c.bytes, 1 << 20));
    EXPECT_EQ(dir_.Read("result_1"), source.substr(0, pieceSize));
    // Division rounded up: at 1024 bytes (2600 + 1023) / 1024 gives 3, and at the 1 MiB cap it
    // gives 1. The piece with this number must exist and the one after it must not.
    const std::size_t pieces = (source.size() + pieceSize - 1) / pieceSize;
    EXPECT_TRUE(dir_.Exists("result_" + std::to_string(pieces)));
    EXPECT_FALSE(dir_.Exists("result_" + std::to_string(pieces + 1)));
  }
}

// The long numbers fail by their range: 9007199254740992 is 2 to the power 53, and as KB it makes
// 2 to the power 63 bytes, one more than a signed 64-bit number holds. "12abc", "2é" and "1M5"
// start like valid sizes, so reading just the front of the text would let them through.
TEST_F(DivideDialogTest, RefusesSizesThatCannotDivideBeforeTouchingAnyFile) {
  dir_.Write("source", Pattern(3000));
  for (const char* text :
       {"", "abc", "0", "-3", " - 3", "99999999999999999999", "9007199254740992", "é2", "\t", "12abc", "2é", "1M5"}) {
    SCOPED_TRACE(text);
    boxes_.clear();
    Divide(dir_.Path("source"), std::nullopt, text);
    // The size is asserted because the next lines index the first box; with no box shown they
    // would read past the end of the list.
    ASSERT_EQ(boxes_.shown().size(), 1u);
    EXPECT_EQ(boxes_.shown()[0].caption, "Error");
    EXPECT_EQ(boxes_.shown()[0].text, std::string("The piece size \"") + text +
                                          "\" cannot divide: type a number of KB, or a number with K, M or G (1400, "
                                          "700M, 1.5G), that makes whole bytes, 1 or more");
    EXPECT_FALSE(dir_.Exists("result_1"));
  }
}

// 4096 bytes at 2 KB divide without a remainder, so the end of the source must not start a third
// piece. A source of 0 bytes makes no piece at all and still ends with the success message.
TEST_F(DivideDialogTest, AnExactMultipleGivesNoEmptyLastPieceAndAnEmptySourceNone) {
  dir_.Write("four", Pattern(4096));
  Divide(dir_.Path("four"), std::nullopt, "2");
  EXPECT_TRUE(dir_.Exists("result_2"));
  EXPECT_FALSE(dir_.Exists("result_3"));

  // Both runs keep the proposed base "result", so the pieces of the first have to go. Otherwise
  // result_1 would still be there when the last line checks that the empty source made none.
  fs::remove(dir_.Path("result_1"));
  fs::remove(dir_.Path("result_2"));
  dir_.Write("empty", "");
  WatchProgress();
  boxes_.clear();
  Divide(dir_.Path("empty"), std::nullopt, "2");
  EXPECT_EQ(boxes_.texts(), (std::vector<std::string>{"Successful"}));
  // The bar runs from 1 to the number of pieces. With 0 pieces the high bound lies below the low
  // one, and the position stays at 0.
  EXPECT_EQ(atBox_.back(), (ProgressState{1, 0, 0}));
  EXPECT_FALSE(dir_.Exists("result_1"));
}

TEST_F(DivideDialogTest, ExistingPiecesAreAskedAboutOneByOne) {
  const std::string source = Pattern(3 * 1024);
  dir_.Write("source", source);
  for (int n = 1; n <= 3; ++n)
    dir_.Write("result_" + std::to_string(n), "old " + std::to_string(n));
  WatchProgress();
  // Answers are used in the order given: Yes lets piece 1 be replaced and No ends the run at piece
  // 2. No third answer is queued, because result_3 must not be asked about any more.
  boxes_.Answer(IDYES);
  boxes_.Answer(IDNO);
  CDivideDlg dialog;
  // The first callback acts on the fields before OK is clicked, the second looks at the dialog
  // after the run while it is still open.
  RunToOk(
      dialog, dir_.Path("source"), [](DialogDriver& d) { d.Type(IDC_PIECE_SIZE, "1"); },
      [](DialogDriver& d) {
        EXPECT_EQ(d.Progress(IDC_PROGRESS), (ProgressState{1, 3, 1})) << "the bar stays at the pieces made";
      });
  const auto question = [&](int n) {
    return ShownBox{"File " + dir_.Path("result_" + std::to_string(n)) + " alread exists, overwrite it ?", "Warning",
                    MB_YESNOCANCEL, &dialog};
  };
  EXPECT_EQ(boxes_.shown(),
            (std::vector<ShownBox>{question(1), question(2), {"Error occured...", "Error", MB_OK, &dialog}}));
  EXPECT_EQ(dir_.Read("result_1"), source.substr(0, 1024));
  EXPECT_EQ(dir_.Read("result_2"), "old 2");
  EXPECT_EQ(dir_.Read("result_3"), "old 3");
}

// The message ends with the path of the source, which is empty here, so the expected text ends in
// the space before it.
TEST_F(DivideDialogTest, NoSourceChosenIsAnOpeningError) {
  CDivideDlg dialog;
  RunModal(dialog, [&](DialogDriver& d) { d.Click(IDOK); });
  EXPECT_EQ(boxes_.shown(), (std::vector<ShownBox>{{"Sorry, error opening file ", "Error", MB_OK, &dialog}}));
}

// With the base "data" the first piece would be named data_1, which is the source. Through "link"
// the same file has another path, so comparing names alone would not find it; the box still shows
// the path as typed.
TEST_F(DivideDialogTest, APieceThatWouldBeTheSourceIsRefused) {
  const std::string source = Pattern(3000);
  dir_.Write("data_1", source);
  fs::create_directory_symlink(dir_.path(), dir_.path() / "link");
  for (const std::string& base : {dir_.Path("data"), dir_.Path("link/data")}) {
    SCOPED_TRACE(base);
    boxes_.clear();
    CDivideDlg dialog;
    RunToOk(dialog, dir_.Path("data_1"),
            [&](DialogDriver& d) {
              d.Type(IDC_TARGET, base);
              d.Type(IDC_PIECE_SIZE, "1");
            },
            {});
    EXPECT_EQ(
        boxes_.shown(),
        (std::vector<ShownBox>{{"Piece " + base + "_1 would be the file being divided itself: choose another name",
                                "Error", MB_OK, &dialog}}));
    EXPECT_EQ(dir_.Read("data_1"), source);
    EXPECT_FALSE(dir_.Exists("data_2"));
  }
}

// The typed target has to survive the cancelled Browse along with the source. The second request
// starts at the full path of the file chosen first, while the very first one has no starting
// place.
TEST_F(DivideDialogTest, BrowseCancelledChangesNothingAndTheNextOneStartsAtTheLastChoice) {
  dir_.Write("first.bin", "1");
  CDivideDlg dialog;
  RunModal(dialog, [&](DialogDriver& d) {
    Browse(d, dir_.Path("first.bin"));
    d.Type(IDC_TARGET, "typed");
    Browse(d, std::nullopt);
    EXPECT_EQ(d.Text(IDC_SOURCE), dir_.Path("first.bin"));
    EXPECT_EQ(d.Text(IDC_TARGET), "typed");
  });
  EXPECT_EQ(dialog.m_strSource.str(), dir_.Path("first.bin"));
  ASSERT_EQ(files_.requests().size(), 2u);
  EXPECT_EQ(files_.requests()[0].initialDir.str(), "");
  EXPECT_EQ(files_.requests()[1].initialDir.str(), dir_.Path("first.bin"));
}

// Three folder names of 120 characters and a base of 100 make a path well past 254 characters,
// though each single name stays short enough for the file system. Of the 2500 bytes, piece 3 holds
// those from 2048 on, so a path cut anywhere would leave nothing to read under its name.
TEST_F(DivideDialogTest, LongPathsAreUsedWhole) {
  fs::path deep = dir_.path();
  for (int i = 0; i < 3; ++i)
    deep /= std::string(120, static_cast<char>('a' + i));
  fs::create_directories(deep);
  const std::string source = Pattern(2500);
  dir_.Write("s", source);
  const std::string base = (deep / std::string(100, 'p')).string();
  ASSERT_GT(base.size(), 254u);
  Divide(dir_.Path("s"), base, "1");
  EXPECT_EQ(boxes_.texts(), (std::vector<std::string>{"Successful"}));
  EXPECT_EQ(ReadFile(base + "_3"), source.substr(2048));
}

// The box names the check file and not a piece, because the check file's temporary file is created
// before piece 1. The run therefore stops with nothing made.
TEST_F(DivideDialogTest, AFolderThatIsMissingStopsTheDivisionBeforePieceOne) {
  dir_.Write("source", Pattern(3000));
  CDivideDlg dialog;
  RunToOk(dialog, dir_.Path("source"),
          [&](DialogDriver& d) {
            d.Type(IDC_TARGET, dir_.Path("missing/part"));
            d.Type(IDC_PIECE_SIZE, "1");
          },
          {});
  EXPECT_EQ(boxes_.shown(), (std::vector<ShownBox>{{"Error creating output file " + dir_.Path("missing/part.xxh128"),
                                                    "Error", MB_OK, &dialog},
                                                   {"Error occured...", "Error", MB_OK, &dialog}}));
}

/// The count beside the size, as the dialog shows it now.
std::string CountOf(DialogDriver& d) { return d.Text(IDC_PIECE_COUNT); }

TEST_F(DivideDialogTest, TheCountFollowsEveryEditAndBrowseAndOpensNothing) {
  dir_.Write("five", Pattern(5 * 1024 + 1));
  dir_.Write("empty", "");
  dir_.Write("gone", "soon");
  // Opening a FIFO for reading normally waits until a writer comes. A count that opened the chosen
  // file would hang the dialog here.
  ASSERT_EQ(mkfifo(dir_.Path("fifo").c_str(), 0600), 0);
  fs::create_symlink(dir_.Path("nothing"), dir_.Path("dangling"));
  // No fault is set on this file layer; it is installed to count the calls the dialog makes. It
  // has to be in place before the dialog runs so that the first look-up is counted too.
  winfile::FaultWinFile files;
  winfile::ScopedFileInterface installed(&files);
  CDivideDlg dialog;
  RunModal(dialog, [&](DialogDriver& d) {
    EXPECT_EQ(CountOf(d), "") << "no file chosen";
    d.Type(IDC_PIECE_SIZE, "2");
    EXPECT_EQ(CountOf(d), "") << "no file chosen";
    Browse(d, dir_.Path("five"));
    EXPECT_EQ(CountOf(d), "= 3 pieces");
    struct Edit {
      const char* text;
      const char* count;
    } edits[] = {{"1", "= 6 pieces"},
                 {"1K", "= 6 pieces"},
                 {"0.5", "= 11 pieces"},
                 {"1X", ""},
                 {"", ""},
                 {"6", "= 1 piece"},
                 {"5.0001", ""},
                 {"1 MiB", "= 1 piece"},
                 {"-1", ""},
                 {"0", ""},
                 {"2.5", "= 3 pieces"},
                 {"8589934592G", ""},
                 {"0.0009765625", "= 5,121 pieces"}};
    // The file has 5121 bytes. At 0.5 KB that is 5121 / 512, rounded up to 11; 0.0009765625 KB is
    // exactly 1 byte. 5.0001 KB is 5120.1024 bytes, which is not whole, and 8589934592G is 2 to
    // the power 63 bytes, one too many for a signed 64-bit number; both leave the count blank.
    for (const Edit& edit : edits) {
      d.Type(IDC_PIECE_SIZE, edit.text);
      EXPECT_EQ(CountOf(d), edit.count) << "size \"" << edit.text << "\"";
    }
    d.Type(IDC_PIECE_SIZE, "1");
    Browse(d, dir_.Path("empty"));
    EXPECT_EQ(CountOf(d), "= 0 pieces");
    Browse(d, std::nullopt);
    EXPECT_EQ(CountOf(d), "= 0 pieces") << "a cancelled Browse changes nothing";
    // A file that goes after Browse is no longer counted at the next edit.
    Browse(d, dir_.Path("gone"));
    EXPECT_EQ(CountOf(d), "= 1 piece");
    fs::remove(dir_.Path("gone"));
    d.Type(IDC_PIECE_SIZE, "2");
    EXPECT_EQ(CountOf(d), "");
    // Nor is a folder, a FIFO (which is not opened, so nothing waits) or a link to nothing.
    for (const std::string& name : {std::string(), std::string("fifo"), std::string("dangling")}) {
      // Each round first brings up a real count, so that the blank checked afterwards comes from
      // the file just chosen and is not left over from the round before. The empty name stands for
      // the test's folder itself.
      d.Type(IDC_PIECE_SIZE, "1");
      Browse(d, dir_.Path("five"));
      ASSERT_EQ(CountOf(d), "= 6 pieces");
      Browse(d, name.empty() ? dir_.path().string() : dir_.Path(name));
      EXPECT_EQ(CountOf(d), "") << name;
    }
  });
  // Some look-ups must have been counted, which shows that the dialog did go through this layer.
  // Without that, the zeros below would prove nothing.
  EXPECT_GT(files.CountOf(winfile::FileCall::Op::kLookUp), 0);
  EXPECT_EQ(files.CountOf(winfile::FileCall::Op::kOpen), 0) << "the count opens no file";
  EXPECT_EQ(files.CountOf(winfile::FileCall::Op::kRead), 0);
  EXPECT_TRUE(boxes_.shown().empty());
}

TEST_F(DivideDialogTest, TheCountGroupsItsDigitsAndShowsWholeForAFileChosenBeforeOpening) {
  const struct {
    std::int64_t length;
    const char* atOpen;  ///< with the size it opens with, 1024 KB
    const char* size;
    const char* count;
  } cases[] = {
      {1748 * 1024, "= 2 pieces", "1", "= 1,748 pieces"},
      {(std::int64_t{2} << 30) + 1, "= 2,049 pieces", "1", "= 2,097,153 pieces"},
      {std::int64_t{1} << 40, "= 1,048,576 pieces", "1", "= 1,073,741,824 pieces"},
  };
  dir_.Write("big", "");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.count);
    // Growing the file by its length needs no data written, which is what makes a file of 1 TiB
    // usable here. At 1024 KB it counts 1,048,576 pieces and at 1 KB 1,073,741,824, the widest
    // text the label has to hold.
    fs::resize_file(dir_.Path("big"), static_cast<std::uintmax_t>(c.length));
    // Chosen as quarnel -divide chooses it: before the dialog opens.
    CDivideDlg dialog;
    // The source is set in the member with no Browse at all, so the count at opening has to come
    // from the dialog's start and not from an edit.
    dialog.m_strSource = dir_.Path("big");
    RunModal(dialog, [&](DialogDriver& d) {
      EXPECT_EQ(CountOf(d), c.atOpen);
      d.Type(IDC_PIECE_SIZE, c.size);
      EXPECT_EQ(CountOf(d), c.count);
      auto* label = qobject_cast<QLabel*>(d.Control(IDC_PIECE_COUNT));
      ASSERT_NE(label, nullptr);
      EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(label->text())) << "the count is clipped";
    });
  }
}

TEST_F(DivideDialogTest, ACommonSizeFillsTheFieldAndTheFieldShowsWhichOneItHolds) {
  // 4 GiB: one byte past what FAT32 takes.
  dir_.Write("image", "");
  // 4 GiB is 4,194,304 KB. At 1423 KB that is 2947.5 pieces, shown as 2,948; at 4194303 KB one
  // more KB is left over, which makes the second piece.
  fs::resize_file(dir_.Path("image"), std::uintmax_t{4} << 30);
  const std::vector<std::string> counts = {"= 2,948 pieces", "= 592 pieces", "= 236 pieces",
                                           "= 6 pieces",     "= 2 pieces",   "= 1 piece"};
  CDivideDlg dialog;
  RunModal(dialog, [&](DialogDriver& d) {
    Browse(d, dir_.Path("image"));
    EXPECT_EQ(CountOf(d), "= 4,096 pieces");
    auto* sizes = qobject_cast<QComboBox*>(d.Control(IDC_COMMON_SIZES));
    ASSERT_NE(sizes, nullptr);
    // The loop indexes the expected counts and the table of common sizes together, so the number
    // of entries is asserted first.
    ASSERT_EQ(sizes->count(), static_cast<int>(counts.size()));
    sizes->setFocus();
    for (std::size_t i = 0; i < counts.size(); ++i) {
      d.Press(Qt::Key_Down);  // the next one, as the user chooses it
      EXPECT_EQ(d.Text(IDC_COMMON_SIZES), pieces::kCommonSizes[i].name);
      EXPECT_EQ(d.Text(IDC_PIECE_SIZE), std::to_string(pieces::kCommonSizes[i].kb));
      EXPECT_EQ(CountOf(d), counts[i]) << pieces::kCommonSizes[i].name;
    }
    // A size typed shows the common size it is, in any unit; any other none.
    struct Typed {
      const char* text;
      int shown;
    } typed[] = {{"4194303", 4}, {"1423", 0}, {"700 MiB", 3}, {"1400", -1}, {"1423X", -1}, {"", -1}};
    // The match goes by the value and not by the text: "700 MiB" finds the CD-R entry although
    // that entry fills the field with a number of KB. A size that is refused, like "1423X",
    // matches none even though it starts with a common one.
    for (const Typed& t : typed) {
      d.Type(IDC_PIECE_SIZE, t.text);
      EXPECT_EQ(sizes->currentIndex(), t.shown) << t.text;
    }
  });
  EXPECT_TRUE(boxes_.shown().empty());
}

}  // namespace
