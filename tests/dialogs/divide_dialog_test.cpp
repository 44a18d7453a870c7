#include <gtest/gtest.h>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <filesystem>

#include "dialog_test.h"
#include "dialogs/divide_dlg.h"
#include "res/resource.h"
#include "support/scripted_boxes.h"
#include "support/temp_folder.h"

namespace fs = std::filesystem;

namespace {

using DivideDialogTest = DialogTest;

TEST_F(DivideDialogTest, OpensWithTheTemplatesControlsAndDefaults) {
  CDivideDlg dialog;
  RunModal(dialog, [&](DialogDriver& d) {
    EXPECT_EQ(dialog.m_hWnd->windowTitle().toStdString(), "Divide file");
    EXPECT_EQ(d.Text(IDC_SOURCE), "");
    EXPECT_EQ(d.Text(IDC_TARGET), "");
    EXPECT_EQ(d.Text(IDC_PIECE_SIZE), "1024");
    EXPECT_TRUE(qobject_cast<QLineEdit*>(d.Control(IDC_SOURCE))->isReadOnly());
    EXPECT_FALSE(qobject_cast<QLineEdit*>(d.Control(IDC_TARGET))->isReadOnly());
    EXPECT_TRUE(qobject_cast<QPushButton*>(d.Control(IDOK))->isDefault());
    EXPECT_EQ(d.Text(IDOK), "OK");
    EXPECT_EQ(d.Text(IDCANCEL), "Close");
    EXPECT_EQ(d.Text(IDC_BROWSE), "Browse...");
    EXPECT_EQ(dialog.m_hWnd->focusWidget(), d.Control(IDOK)) << "the first tab stop has the focus";
    // Tab order is template order over the tab stops.
    std::vector<int> order;
    for (int i = 0; i < 6; ++i) {
      order.push_back(GetWindowId(dialog.m_hWnd->focusWidget()));
      d.Press(Qt::Key_Tab);
    }
    EXPECT_EQ(order, (std::vector<int>{IDOK, IDCANCEL, IDC_SOURCE, IDC_TARGET, IDC_PIECE_SIZE, IDC_BROWSE}));
    EXPECT_EQ(d.Progress(IDC_PROGRESS), (ProgressState{0, 100, 0}));
    std::vector<std::string> labels;
    for (QLabel* label : dialog.m_hWnd->findChildren<QLabel*>()) {
      if (label->text().isEmpty()) continue;
      labels.push_back(label->text().toStdString());
      EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(label->text()))
          << label->text().toStdString() << " is clipped";
    }
    EXPECT_EQ(labels, (std::vector<std::string>{"Divide file", "into", "File size (each)", "KB", "Progress"}));
  });
}

TEST_F(DivideDialogTest, DividesIntoPiecesOfTheSizeAndReportsSuccess) {
  const std::string source = Pattern(5 * 1024);
  dir_.Write("archive.zip", source);
  WatchProgress();
  CDivideDlg dialog;
  dialog_ = &dialog;
  RunModal(dialog, [&](DialogDriver& d) {
    files_.Choose(dir_.Path("archive.zip"));
    d.Click(IDC_BROWSE);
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
  EXPECT_EQ(dialog.m_strTarget.str(), dir_.Path("result_"));
  EXPECT_EQ(dialog.m_nPieceSize, 2048);
  EXPECT_EQ(files_.requests().at(0).title.str(), "Open file");
  EXPECT_EQ(files_.requests().at(0).filter.str(), "All files|*.*||");
}

TEST_F(DivideDialogTest, SizeTextsAreReadAsLeadingNumbers) {
  struct Case {
    const char* text;
    std::size_t pieceSize;
  } cases[] = {
      {"12abc", 12 * 1024}, {"2.5", 2048}, {"   3", 3072}, {"+4", 4096}, {"0000000000000000000000000001", 1024},
      {"2é", 2048},         {"3\t", 3072}};
  const std::string source = Pattern(13 * 1024);
  dir_.Write("source", source);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    for (const auto& entry : fs::directory_iterator(dir_.path())) {
      if (entry.path().filename() != "source") fs::remove(entry.path());
    }
    boxes_.clear();
    Divide(dir_.Path("source"), std::nullopt, c.text);
    EXPECT_EQ(boxes_.texts(), (std::vector<std::string>{"Successful"}));
    EXPECT_EQ(dir_.Read("result_1"), source.substr(0, c.pieceSize));
    const std::size_t pieces = (source.size() + c.pieceSize - 1) / c.pieceSize;
    EXPECT_TRUE(dir_.Exists("result_" + std::to_string(pieces)));
    EXPECT_FALSE(dir_.Exists("result_" + std::to_string(pieces + 1)));
  }
}

TEST_F(DivideDialogTest, RefusesSizesThatCannotDivideBeforeTouchingAnyFile) {
  dir_.Write("source", Pattern(3000));
  for (const char* text : {"", "abc", "0", "-3", " - 3", "99999999999999999999", "9007199254740992", "é2", "\t"}) {
    SCOPED_TRACE(text);
    boxes_.clear();
    Divide(dir_.Path("source"), std::nullopt, text);
    ASSERT_EQ(boxes_.shown().size(), 1u);
    EXPECT_EQ(boxes_.shown()[0].caption, "Error");
    EXPECT_EQ(boxes_.shown()[0].text,
              std::string("The piece size \"") + text + "\" cannot divide: type a whole number of KB, from 1 up");
    EXPECT_FALSE(dir_.Exists("result_1"));
  }
}

TEST_F(DivideDialogTest, AnExactMultipleGivesNoEmptyLastPieceAndAnEmptySourceNone) {
  dir_.Write("four", Pattern(4096));
  Divide(dir_.Path("four"), std::nullopt, "2");
  EXPECT_TRUE(dir_.Exists("result_2"));
  EXPECT_FALSE(dir_.Exists("result_3"));

  fs::remove(dir_.Path("result_1"));
  fs::remove(dir_.Path("result_2"));
  dir_.Write("empty", "");
  WatchProgress();
  boxes_.clear();
  Divide(dir_.Path("empty"), std::nullopt, "2");
  EXPECT_EQ(boxes_.texts(), (std::vector<std::string>{"Successful"}));
  EXPECT_EQ(atBox_.back(), (ProgressState{1, 0, 0}));
  EXPECT_FALSE(dir_.Exists("result_1"));
}

TEST_F(DivideDialogTest, ExistingPiecesAreAskedAboutOneByOne) {
  const std::string source = Pattern(3 * 1024);
  dir_.Write("source", source);
  for (int n = 1; n <= 3; ++n)
    dir_.Write("result_" + std::to_string(n), "old " + std::to_string(n));
  WatchProgress();
  boxes_.Answer(IDYES);
  boxes_.Answer(IDNO);
  CDivideDlg dialog;
  dialog_ = &dialog;
  RunModal(dialog, [&](DialogDriver& d) {
    files_.Choose(dir_.Path("source"));
    d.Click(IDC_BROWSE);
    d.Type(IDC_PIECE_SIZE, "1");
    d.Click(IDOK);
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

TEST_F(DivideDialogTest, NoSourceChosenIsAnOpeningError) {
  CDivideDlg dialog;
  RunModal(dialog, [&](DialogDriver& d) { d.Click(IDOK); });
  EXPECT_EQ(boxes_.shown(), (std::vector<ShownBox>{{"Sorry, error opening file ", "Error", MB_OK, &dialog}}));
}

TEST_F(DivideDialogTest, APieceThatWouldBeTheSourceIsRefused) {
  const std::string source = Pattern(3000);
  dir_.Write("data_1", source);
  fs::create_directory_symlink(dir_.path(), dir_.path() / "link");
  for (const std::string& base : {dir_.Path("data"), dir_.Path("link/data")}) {
    SCOPED_TRACE(base);
    boxes_.clear();
    CDivideDlg dialog;
    RunModal(dialog, [&](DialogDriver& d) {
      files_.Choose(dir_.Path("data_1"));
      d.Click(IDC_BROWSE);
      d.Type(IDC_TARGET, base);
      d.Type(IDC_PIECE_SIZE, "1");
      d.Click(IDOK);
    });
    EXPECT_EQ(
        boxes_.shown(),
        (std::vector<ShownBox>{{"Piece " + base + "_1 would be the file being divided itself: choose another name",
                                "Error", MB_OK, &dialog}}));
    EXPECT_EQ(dir_.Read("data_1"), source);
    EXPECT_FALSE(dir_.Exists("data_2"));
  }
}

TEST_F(DivideDialogTest, BrowseCancelledChangesNothingAndTheNextOneStartsAtTheLastChoice) {
  dir_.Write("first.bin", "1");
  CDivideDlg dialog;
  RunModal(dialog, [&](DialogDriver& d) {
    files_.Choose(dir_.Path("first.bin"));
    d.Click(IDC_BROWSE);
    d.Type(IDC_TARGET, "typed");
    files_.Choose(std::nullopt);
    d.Click(IDC_BROWSE);
    EXPECT_EQ(d.Text(IDC_SOURCE), dir_.Path("first.bin"));
    EXPECT_EQ(d.Text(IDC_TARGET), "typed");
  });
  EXPECT_EQ(dialog.m_strSource.str(), dir_.Path("first.bin"));
  ASSERT_EQ(files_.requests().size(), 2u);
  EXPECT_EQ(files_.requests()[0].initialDir.str(), "");
  EXPECT_EQ(files_.requests()[1].initialDir.str(), dir_.Path("first.bin"));
}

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

TEST_F(DivideDialogTest, APieceThatCannotBeCreatedStopsTheDivision) {
  dir_.Write("source", Pattern(3000));
  CDivideDlg dialog;
  RunModal(dialog, [&](DialogDriver& d) {
    files_.Choose(dir_.Path("source"));
    d.Click(IDC_BROWSE);
    d.Type(IDC_TARGET, dir_.Path("missing/part"));
    d.Type(IDC_PIECE_SIZE, "1");
    d.Click(IDOK);
  });
  EXPECT_EQ(boxes_.shown(), (std::vector<ShownBox>{
                                {"Error creating output file " + dir_.Path("missing/part_1"), "Error", MB_OK, &dialog},
                                {"Error occured...", "Error", MB_OK, &dialog}}));
}

}  // namespace
