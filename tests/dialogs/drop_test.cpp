// Files dropped on the dialogs: one file is taken as Browse... takes it;
// a folder, several items or an address of another computer are refused.
#include <gtest/gtest.h>
#include <QApplication>
#include <QSysInfo>

#include <string>
#include <vector>

#include "dialog_test.h"
#include "support/drops.h"
#include "support/hooked_files.h"

namespace {

// One drop and what must follow from it. An empty refusal means that the file is taken and no box
// appears; otherwise the refusal is the whole text of the one box, and taken is not looked at.
struct Drop {
  const char* name;
  std::vector<std::string> addresses;  ///< "$D" is the test's folder
  int onto;                            ///< the control under the drop, 0 for the dialog itself
  const char* refusal;                 ///< the box, or "" when the file is taken
  std::string taken = "file_1";        ///< the file taken, in the test's folder
};

// GoogleTest finds this by its name and the argument's type and prints the row's name in its
// output, where it would otherwise print the raw bytes of the struct.
void PrintTo(const Drop& c, std::ostream* os) { *os << c.name; }

class DropTest : public DialogTest, public ::testing::WithParamInterface<Drop> {
 protected:
  /// Drops c's addresses on dialog, after Browse chose "before". Returns the
  /// fields' texts after the drop: source, target.
  std::pair<std::string, std::string> DropOnDialog(CDialog& dialog, const Drop& c) {
    dir_.Write("before", "chosen with Browse");
    dir_.Write("file_1", "a file");
    dir_.Write("file_2", "another file");
    // The byte EF followed by "v" is not valid UTF-8. The name has to reach the dialog byte for
    // byte, and a conversion to text and back would lose it.
    dir_.Write("na\xEFve.bin", "named in Latin-1");
    std::filesystem::create_directory(dir_.Path("folder"));
    std::vector<std::string> addresses;
    for (std::string address : c.addresses) {
      // "$H": this computer's name.
      if (const auto at = address.find("$H"); at != std::string::npos) {
        address.replace(at, 2, QSysInfo::machineHostName().toStdString());
      }
      addresses.push_back(dir_.Expand(address));
    }
    std::pair<std::string, std::string> fields;
    RunModal(dialog, [&](DialogDriver& d) {
      Browse(d, dir_.Path("before"));
      // This holds for the refused rows as well: the dialog accepts the drag, and the refusal
      // comes afterwards as a box. Events are then processed so that work the drop left queued is
      // done before the fields are read.
      EXPECT_TRUE(DropOn(c.onto ? d.Control(c.onto) : dialog.m_hWnd, addresses)) << "the drag is taken";
      QApplication::processEvents();
      fields = {d.Text(IDC_SOURCE), d.Text(IDC_TARGET)};
    });
    return fields;
  }

  // The target reads "result" in both cases, since it is the name proposed when "before" was
  // browsed. The source alone tells whether the drop was taken.
  void Check(CDialog& dialog, const Drop& c, const std::pair<std::string, std::string>& fields) {
    if (*c.refusal == '\0') {
      EXPECT_EQ(boxes_.shown(), std::vector<ShownBox>{});
      EXPECT_EQ(fields.first, dir_.Path(c.taken));
      EXPECT_EQ(fields.second, dir_.Path("result"));
    } else {
      EXPECT_EQ(boxes_.shown(), (std::vector<ShownBox>{{dir_.Expand(c.refusal), "Error", MB_OK, &dialog}}));
      EXPECT_EQ(fields.first, dir_.Path("before")) << "nothing changes";
      EXPECT_EQ(fields.second, dir_.Path("result"));
    }
  }
};

TEST_P(DropTest, OnTheDivideDialog) {
  CDivideDlg dialog;
  const auto fields = DropOnDialog(dialog, GetParam());
  Check(dialog, GetParam(), fields);
  if (*GetParam().refusal == '\0') {
    EXPECT_EQ(dialog.m_strSource.str(), dir_.Path(GetParam().taken));
    EXPECT_EQ(dialog.m_strTarget.str(), dir_.Path("result")) << "as Browse keeps its proposal";
  } else {
    EXPECT_EQ(dialog.m_strSource.str(), dir_.Path("before"));
  }
}

// The unite dialog goes through the same rows and the same checks, so the two dialogs have to
// refuse with the same words.
TEST_P(DropTest, OnTheUniteDialog) {
  CUniteDlg dialog;
  const auto fields = DropOnDialog(dialog, GetParam());
  Check(dialog, GetParam(), fields);
  EXPECT_EQ(dialog.m_strSource.str(), dir_.Path(*GetParam().refusal == '\0' ? GetParam().taken : "before"));
}

// Each row runs once on each dialog. In "file%5F1" the escape stands for the underscore, so the
// address means file_1. A host is accepted when it is empty, localhost or this computer's own
// name; "elsewhere" is refused even though the address begins with file.
INSTANTIATE_TEST_SUITE_P(
    Drops, DropTest,
    ::testing::Values(
        Drop{"OneFile", {"file://$D/file_1"}, 0, ""},
        Drop{"OneFileOntoTheOutputField", {"file://$D/file_1"}, IDC_TARGET, ""},
        // A file manager escapes each byte of a name that is not UTF-8, as it is.
        Drop{"ANameThatIsNotUtf8", {"file://$D/na%EFve.bin"}, 0, "", "na\xEFve.bin"},
        Drop{"AnEscapedCharacter", {"file://$D/file%5F1"}, 0, ""},
        Drop{"OnLocalhost", {"file://localhost$D/file_1"}, 0, ""},
        Drop{"OnThisComputersName", {"file://$H$D/file_1"}, 0, ""},
        Drop{"AFolder", {"file://$D/folder"}, 0, "$D/folder is a folder: drop a file"},
        Drop{"TwoFiles", {"file://$D/file_1", "file://$D/file_2"}, 0, "2 items were dropped: drop one file at a time"},
        Drop{"AnAddressOfTheWeb",
             {"https://example.com/file_1"},
             0,
             "https://example.com/file_1 is not a file of this computer: drop a local file"},
        Drop{"AFileOfAnotherComputer",
             {"file://elsewhere/share/file_1"},
             0,
             "file://elsewhere/share/file_1 is not a file of this computer: drop a local file"}),
    [](const auto& row) { return std::string(row.param.name); });

// This is a plain TEST_F on a fixture with parameters, so GetParam() must not be called in it.
// When copy, move and link are all offered the reply must be copy, and with move and link it must
// be link.
TEST_F(DropTest, ADropIsTakenAsACopyOrALinkAndNeverAsAMove) {
  dir_.Write("file_1", "a file");
  struct Offer {
    Qt::DropActions offered;
    DropReply reply;
  };
  const Offer offers[] = {
      {Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, {true, Qt::CopyAction}},
      {Qt::MoveAction | Qt::LinkAction, {true, Qt::LinkAction}},
      {Qt::MoveAction, {false, Qt::IgnoreAction}},  // refused: a source may delete its file after a move
  };
  for (const Offer& offer : offers) {
    SCOPED_TRACE(offer.offered.toInt());
    CDivideDlg dialog;
    DropReply reply;
    std::string source;
    RunModal(dialog, [&](DialogDriver& d) {
      reply = DropWith(dialog.m_hWnd, {"file://" + dir_.Path("file_1")}, offer.offered);
      QApplication::processEvents();
      source = d.Text(IDC_SOURCE);
    });
    EXPECT_EQ(reply.taken, offer.reply.taken);
    EXPECT_EQ(reply.action, offer.reply.action);
    // Nothing was browsed in this test, so after a refused drag the source field must still be
    // empty.
    EXPECT_EQ(source, offer.reply.taken ? dir_.Path("file_1") : "");
    EXPECT_EQ(boxes_.shown(), std::vector<ShownBox>{});
  }
}

// 64 KB at 8 KB make eight pieces, so the third write comes while the run still has work to do.
// The hook drops file_1 at that moment, once, since the counter equals 3 a single time.
TEST_F(DropTest, ABusyDialogTakesNoDrop) {
  dir_.Write("source", Pattern(64 * 1024));
  dir_.Write("file_1", "a file");
  CDivideDlg dialog;
  int writes = 0;
  // Starts as true so that the test fails when the hook does not get as far as the drop.
  bool taken = true;
  winfile::HookedFiles hooked([&] {
    if (++writes == 3) taken = DropOn(dialog.m_hWnd, {"file://" + dir_.Path("file_1")});
  });
  std::string sourceAfter;
  RunToOk(
      dialog, dir_.Path("source"), [](DialogDriver& d) { d.Type(IDC_PIECE_SIZE, "8"); },
      [&](DialogDriver& d) {
        // Events are processed after the run so that a drop which was merely put off would still
        // show in the source field.
        QApplication::processEvents();
        sourceAfter = d.Text(IDC_SOURCE);
      });
  EXPECT_GE(writes, 3);
  EXPECT_FALSE(taken) << "the drag is refused while the dialog divides";
  EXPECT_EQ(sourceAfter, dir_.Path("source"));
  EXPECT_EQ(boxes_.texts(), std::vector<std::string>{"Successful"});
}

}  // namespace
