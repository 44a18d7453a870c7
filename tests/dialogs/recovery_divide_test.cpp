// The divide dialog's recovery pieces: the row below the size, what the
// number buys of the pieces the size makes, the refusals at OK of what
// cannot be made, each before anything is written, and the files at the
// recovery set's names, asked about before piece 1.
#include <gtest/gtest.h>
#include <QLabel>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "dialog_test.h"
#include "res/resource.h"
#include "support/recovery_sets.h"

namespace fs = std::filesystem;

namespace {

using RecoveryDivideTest = DialogTest;

/// The names in folder.
std::set<std::string> NamesIn(const fs::path& folder) {
  std::set<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder))
    names.insert(entry.path().filename().string());
  return names;
}

TEST_F(RecoveryDivideTest, TheRowSitsBelowTheSizeRowWithItsLabelAndItsWords) {
  dir_.Write("file", Pattern(3000));
  CDivideDlg dialog;
  RunModal(dialog, [&](DialogDriver& d) {
    Browse(d, dir_.Path("file"));
    d.Type(IDC_PIECE_SIZE, "1");
    d.Type(IDC_RECOVERY_PIECES, "2");
    QWidget* size = d.Control(IDC_PIECE_SIZE);
    QWidget* field = d.Control(IDC_RECOVERY_PIECES);
    QWidget* words = d.Control(IDC_RECOVERY_COUNT);
    QWidget* bar = d.Control(IDC_PROGRESS);
    QLabel* label = nullptr;
    for (QLabel* each : dialog.m_hWnd->findChildren<QLabel*>()) {
      if (each->text() == "&Recovery pieces") label = each;
    }
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(field->geometry().left(), size->geometry().left()) << "under the size field";
    EXPECT_GT(field->geometry().top(), size->geometry().bottom());
    EXPECT_LT(field->geometry().bottom(), bar->geometry().top());
    EXPECT_LT(label->geometry().right(), field->geometry().left());
    EXPECT_GT(label->geometry().bottom(), field->geometry().top());
    EXPECT_GT(words->geometry().left(), field->geometry().right());
    EXPECT_LT(words->geometry().top(), field->geometry().bottom());
    EXPECT_LE(words->geometry().right(), dialog.m_hWnd->rect().right());
    EXPECT_EQ(d.Text(IDC_RECOVERY_COUNT), "= any 2 of 3 pieces may be lost");
    EXPECT_GE(words->width(), words->fontMetrics().horizontalAdvance("= any 32,768 of 32,768 pieces may be lost"));
  });
}

TEST_F(RecoveryDivideTest, TheWordsTellWhatTheNumberBuysOfThePiecesAndFollowEveryEdit) {
  const struct {
    const char* file;
    const char* size;
    const char* recovery;
    const char* words;
  } cases[] = {
      {"3000", "1", "0", ""},
      {"3000", "1", "1", "= any 1 of 3 pieces may be lost"},
      {"3000", "1", "2", "= any 2 of 3 pieces may be lost"},
      {"3000", "1", " 3 ", "= any 3 of 3 pieces may be lost"},
      {"3000", "1", "4", ""},  // more than the pieces: refused at OK
      {"3000", "1", "x", ""},
      {"3000", "1", "", ""},
      {"3000", "1", "-1", ""},
      {"3000", "3", "1", "= the 1 piece may be lost"},
      {"3000", "x", "1", ""},
      {"empty", "1", "1", ""},
      {"32768", "0.0009765625", "1200", "= any 1,200 of 32,768 pieces may be lost"},
      {"32769", "0.0009765625", "1", "= too many pieces for recovery pieces, 32,768 at most"},
      {"32769", "0.0009765625", "0", ""},
  };
  dir_.Write("3000", Pattern(3000));
  dir_.Write("empty", "");
  dir_.Write("32768", Pattern(32768));
  dir_.Write("32769", Pattern(32769));
  CDivideDlg dialog;
  RunModal(dialog, [&](DialogDriver& d) {
    EXPECT_EQ(d.Text(IDC_RECOVERY_COUNT), "") << "no file chosen";
    d.Type(IDC_RECOVERY_PIECES, "2");
    EXPECT_EQ(d.Text(IDC_RECOVERY_COUNT), "") << "no file chosen";
    for (const auto& c : cases) {
      Browse(d, dir_.Path(c.file));
      d.Type(IDC_PIECE_SIZE, c.size);
      d.Type(IDC_RECOVERY_PIECES, c.recovery);
      EXPECT_EQ(d.Text(IDC_RECOVERY_COUNT), c.words) << c.file << " in " << c.size << " with " << c.recovery;
    }
    // Each field the words hang on moves them.
    Browse(d, dir_.Path("3000"));
    d.Type(IDC_PIECE_SIZE, "1");
    d.Type(IDC_RECOVERY_PIECES, "2");
    d.Type(IDC_PIECE_SIZE, "0.5");
    EXPECT_EQ(d.Text(IDC_RECOVERY_COUNT), "= any 2 of 6 pieces may be lost") << "after the size";
    Browse(d, dir_.Path("32768"));
    EXPECT_EQ(d.Text(IDC_RECOVERY_COUNT), "= any 2 of 64 pieces may be lost") << "after Browse";
  });
  EXPECT_TRUE(boxes_.shown().empty());
}

TEST_F(RecoveryDivideTest, OkRefusesWhatCannotBeMadeBeforeAnythingIsWritten) {
  dir_.Write("3000", Pattern(3000));
  dir_.Write("32769", Pattern(32769));
  dir_.Write("p.par2", Pattern(3000));
  dir_.Write("old", "old");
  fs::create_hard_link(dir_.Path("old"), dir_.Path("q.vol001+001.par2"));
  fs::create_hard_link(dir_.Path("old"), dir_.Path("q_2"));
  fs::create_symlink(dir_.Path("3000"), dir_.Path("r.vol000+001.par2"));
  const struct {
    const char* name;
    const char* source;
    const char* base;
    const char* size;
    const char* recovery;
    std::string refusal;
  } cases[] = {
      {"NoNumber", "3000", "result", "1", "two",
       "The number of recovery pieces \"two\" cannot be used: type a whole number from 0 (none) up to the number of "
       "pieces"},
      {"ASign", "3000", "result", "1", "+1",
       "The number of recovery pieces \"+1\" cannot be used: type a whole number from 0 (none) up to the number of "
       "pieces"},
      {"MoreThanThePieces", "3000", "result", "1", "4",
       "There can be no more recovery pieces than pieces: type a number from 0 up to 3"},
      {"FarMore", "3000", "result", "1", "99999999999999999999999",
       "There can be no more recovery pieces than pieces: type a number from 0 up to 3"},
      {"TooManyPieces", "32769", "result", "0.0009765625", "1",
       "Recovery pieces can cover at most 32,768 pieces, and this size makes 32,769: choose a larger size, or 0 "
       "recovery pieces"},
      {"TheIndexIsTheSource", "p.par2", "p", "1", "1",
       "The recovery file $D/p.par2 would be the file being divided itself: choose another name"},
      {"AVolumeIsTheSource", "3000", "r", "1", "1",
       "The recovery file $D/r.vol000+001.par2 would be the file being divided itself: choose another name"},
      {"AVolumeAndAPieceAreOneFile", "3000", "q", "1", "2",
       "The recovery file $D/q.vol001+001.par2 and $D/q_2 are one file: choose another name"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    boxes_.clear();
    const std::set<std::string> before = NamesIn(dir_.path());
    CDivideDlg dialog;
    RunToOk(dialog, dir_.Path(c.source),
            [&](DialogDriver& d) {
              d.Type(IDC_TARGET, dir_.Path(c.base));
              d.Type(IDC_PIECE_SIZE, c.size);
              d.Type(IDC_RECOVERY_PIECES, c.recovery);
            },
            {});
    EXPECT_EQ(boxes_.shown(), (std::vector<ShownBox>{{dir_.Expand(c.refusal), "Error", MB_OK, &dialog}}));
    EXPECT_EQ(NamesIn(dir_.path()), before);
    EXPECT_EQ(dir_.Read("old"), "old");
  }
}

TEST_F(RecoveryDivideTest, AFileAtANameOfTheSetIsAskedAboutBeforePiece1AndANoLeavesIt) {
  dir_.Write("source", Pattern(3000, 4));
  const struct {
    const char* name;
    const char* there;  ///< the file at a name of the set
    int answer;
  } cases[] = {
      {"TheIndexReplaced", "p.par2", IDYES},
      {"AVolumeReplaced", "p.vol001+001.par2", IDYES},
      {"TheIndexKept", "p.par2", IDNO},
      {"AVolumeKept", "p.vol001+001.par2", IDNO},
      {"TheIndexKeptOnCancel", "p.par2", IDCANCEL},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const std::string& name : NamesIn(dir_.path())) {
      if (name != "source") fs::remove(dir_.path() / name);
    }
    dir_.Write(c.there, "old");
    boxes_.clear();
    boxes_.Answer(c.answer);
    std::set<std::string> atTheQuestion;
    boxes_.OnEachBox([&](const ShownBox& box) {
      if (box.caption == "Warning") atTheQuestion = NamesIn(dir_.path());
    });
    CDivideDlg dialog;
    RunToOk(dialog, dir_.Path("source"),
            [&](DialogDriver& d) {
              d.Type(IDC_TARGET, dir_.Path("p"));
              d.Type(IDC_PIECE_SIZE, "1");
              d.Type(IDC_RECOVERY_PIECES, "2");
            },
            {});
    boxes_.OnEachBox({});
    const std::string question = "File " + dir_.Path(c.there) + " alread exists, overwrite it ?";
    for (const std::string& name : atTheQuestion) {
      EXPECT_TRUE(name == "source" || name == c.there || name.ends_with(".tmp")) << name << " before the answer";
    }
    const std::set<std::string> set{"p.par2", "p.vol000+001.par2", "p.vol001+001.par2"};
    if (c.answer == IDYES) {
      EXPECT_EQ(boxes_.texts(), (std::vector<std::string>{question, "Successful"}));
      EXPECT_EQ(NamesIn(dir_.path()), (std::set<std::string>{"source", "p_1", "p_2", "p_3", "p.xxh128", "p.par2",
                                                             "p.vol000+001.par2", "p.vol001+001.par2"}));
      EXPECT_EQ(RunPar2(dir_.path().string(), {"verify", "p.par2"}).status, 0) << "the set replaced it";
    } else {
      EXPECT_EQ(boxes_.texts(), (std::vector<std::string>{question, "Error occured..."}));
      EXPECT_EQ(NamesIn(dir_.path()), (std::set<std::string>{"source", c.there})) << "nothing written, nothing left";
      EXPECT_TRUE(dir_.Read(c.there) == "old") << "left as it was";
    }
  }
}

}  // namespace
