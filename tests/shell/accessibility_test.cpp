// Every window as a screen reader reads it, through Qt's accessibility
// interface: each control's id, name and role, in the order of the tree,
// which is the order a screen reader reads.
#include <gtest/gtest.h>
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QSettings>

#include <ostream>
#include <string>
#include <vector>

#include "dialogs/divide_dlg.h"
#include "dialogs/unite_dlg.h"
#include "framework/command_items.h"
#include "res/resource.h"
#include "shell/about_dlg.h"
#include "shell/main_frame.h"
#include "shell/tarvex_app.h"
#include "support/scripted_boxes.h"
#include "support/scripted_dialogs.h"
#include "support/temp_folder.h"

namespace {

using Role = QAccessible::Role;

/// One node of the accessible tree: the control's id (a command's number
/// for a menu item or a button of the toolbar; 0 or IDC_STATIC for none),
/// the name spoken, the role, and how deep under the window it lies.
struct Node {
  int id;
  std::string name;
  Role role;
  // One by default, so a row for a control directly under the window can leave the depth out.
  int depth = 1;
  bool operator==(const Node&) const = default;
};
// Puts each node on a line of its own, indented two blanks a level, so a failed comparison of
// trees reads as a tree. GoogleTest finds it through the type's namespace.
void PrintTo(const Node& n, std::ostream* os) {
  *os << "\n"
      << std::string(static_cast<std::size_t>(2 * n.depth), ' ') << n.id << " \"" << n.name << "\" role 0x" << std::hex
      << static_cast<int>(n.role) << std::dec;
}

// An accessible node need not have a QObject behind it. qobject_cast gives null for a null
// pointer, so such a node falls through both casts and gets 0, as the entries of the common sizes
// do in the expected tree.
int IdOf(QObject* object) {
  if (auto* action = qobject_cast<QAction*>(object)) return static_cast<int>(ActionCommand(action));
  if (auto* widget = qobject_cast<QWidget*>(object)) return GetWindowId(widget);
  return 0;
}

/// The tree under window, as a screen reader walks it.
std::vector<Node> Tree(QWidget* window) {
  std::vector<Node> nodes;
  // Held in a std::function caught by reference, so that the lambda can call itself. A node is
  // added before its children are walked: a parent comes straight before its subtree, and siblings
  // keep the order of their index.
  const std::function<void(QAccessibleInterface*, int)> walk = [&](QAccessibleInterface* at, int depth) {
    for (int i = 0; i < at->childCount(); ++i) {
      QAccessibleInterface* child = at->child(i);
      // An interface may give null for a child it counts; that index is passed over and its
      // siblings are still read.
      if (!child) continue;
      nodes.push_back({IdOf(child->object()), child->text(QAccessible::Name).toStdString(), child->role(), depth});
      walk(child, depth + 1);
    }
  };
  // The window itself is not a child in the walk, so it is added by hand with id 0 and depth 0. A
  // window with no accessible interface gives an empty list, which then fails against any expected
  // tree.
  QAccessibleInterface* top = QAccessible::queryAccessibleInterface(window);
  if (!top) return nodes;
  nodes.push_back({0, top->text(QAccessible::Name).toStdString(), top->role(), 0});
  walk(top, 1);
  return nodes;
}

// Shared by all tests of this file. The folder is declared first and so is destroyed last, after
// the scripted boxes and file dialogs.
class AccessibilityTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Sends the user's settings to the test's own folder, so that settings kept from other runs
    // cannot change what the windows show. It must come before the program opens its settings: the
    // path counts only for QSettings objects made afterwards.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QString::fromStdString(dir_.Path("config")));
  }
  void TearDown() override {
    theApp.CloseAllDocuments();
    // No event loop runs between tests, so objects handed to deleteLater would live on into the
    // next one. This delivers their deletion now, after the documents are closed.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  TempFolder dir_;
  ScriptedMessageBoxes boxes_;
  ScriptedFileDialogs files_;
};

TEST_F(AccessibilityTest, TheMainWindowNamesItsMenusButtonsAndBars) {
  // Just the program's name and no file to open, so the window starts on the "Untitled" document.
  theApp.m_arguments = QStringList{QStringLiteral("quarnel")};
  ASSERT_TRUE(theApp.InitInstance());
  // A menu shows up twice, as the item in its bar and, one level deeper, as the popup that holds
  // its commands. A command's name carries its shortcut after a tab. The same command may be
  // spoken differently in menu and toolbar: ID_FILE_OPEN is "Divide..." in the one and "Split" in
  // the other. A change of text, order or nesting in the window has to be made here too.
  const std::vector<Node> expected = {
      {0, "Untitled - Quarnel", Role::Window, 0},
      {0, "", Role::MenuBar, 1},
      {0, "File", Role::MenuItem, 2},
      {0, "File", Role::PopupMenu, 3},
      {ID_FILE_OPEN, "Divide...\tCtrl+D", Role::MenuItem, 4},
      {ID_FILE_UNITE, "Unite...\tCtrl+U", Role::MenuItem, 4},
      {ID_APP_EXIT, "Exit", Role::MenuItem, 4},
      {0, "View", Role::MenuItem, 2},
      {0, "View", Role::PopupMenu, 3},
      {ID_VIEW_TOOLBAR, "Toolbar", Role::MenuItem, 4},
      {ID_VIEW_STATUS_BAR, "Status Bar", Role::MenuItem, 4},
      {0, "Help", Role::MenuItem, 2},
      {0, "Help", Role::PopupMenu, 3},
      {ID_APP_ABOUT, "About...", Role::MenuItem, 4},
      {AFX_IDW_PANE_FIRST, "Untitled", Role::Client, 1},
      {AFX_IDW_TOOLBAR, "Toolbar", Role::ToolBar, 1},
      {0, "", Role::CheckBox, 2},  // Qt's overflow button, shown only when the buttons do not fit
      {ID_FILE_OPEN, "Split", Role::Button, 2},
      {ID_FILE_UNITE, "Unite", Role::Button, 2},
      {0, "", Role::Client, 2},  // the separator
      {ID_APP_ABOUT, "About", Role::Button, 2},
      {AFX_IDW_STATUS_BAR, "Status Bar", Role::StatusBar, 1},
      {0, "", Role::Grip, 2},
      {ID_SEPARATOR, "Ready", Role::StaticText, 2},
      // The lock panes speak what they show: nothing while the key is off.
      {ID_INDICATOR_CAPS, "", Role::StaticText, 2},
      {ID_INDICATOR_NUM, "", Role::StaticText, 2},
      {ID_INDICATOR_SCRL, "", Role::StaticText, 2},
  };
  EXPECT_EQ(Tree(theApp.m_pMainWnd->m_hWnd), expected);
}

struct DialogCase {
  const char* name;
  // A maker and not a dialog, so that the dialog comes into being while its own test runs and not
  // when the parameters are listed.
  std::function<std::unique_ptr<CDialog>()> make;
  bool browse;  ///< a file chosen first, so that the divide dialog shows its count
  std::vector<Node> expected;
};
// Prints the name alone, for a std::function has nothing readable to show.
void PrintTo(const DialogCase& c, std::ostream* os) { *os << c.name; }

class DialogAccessibilityTest : public AccessibilityTest, public ::testing::WithParamInterface<DialogCase> {};

// The divide case works out its counts from the file: 3000 bytes in pieces of 1 KB make 1024 +
// 1024 + 952, hence "= 3 pieces", and 2 recovery pieces give "any 2 of 3". The other cases are
// read just as they open.
TEST_P(DialogAccessibilityTest, NamesEveryControlInReadingOrder) {
  const DialogCase& c = GetParam();
  dir_.Write("file", std::string(3000, 'x'));
  std::unique_ptr<CDialog> dialog = c.make();
  std::vector<Node> tree;
  RunModal(*dialog, [&](DialogDriver& d) {
    if (c.browse) {
      // The answer is set up before the click, since the click is what asks for a file.
      files_.Choose(dir_.Path("file"));
      d.Click(IDC_BROWSE);
      d.Type(IDC_PIECE_SIZE, "1");
      d.Type(IDC_RECOVERY_PIECES, "2");
    }
    // Read while the dialog is still running, as its controls must be there to be walked. The
    // comparison can wait until the run has ended.
    tree = Tree(dialog->m_hWnd);
  });
  EXPECT_EQ(tree, c.expected);
}

// The drop-down's list lies at depth 2, under the combo box at depth 1, and its entries at 3.
// These rows must therefore follow the IDC_COMMON_SIZES row directly.
const std::vector<Node> kCommonSizes = {
    {0, "", Role::List, 2},
    {0, "3.5-inch floppy", Role::ListItem, 3},
    {0, "E-mail, 10 MB", Role::ListItem, 3},
    {0, "E-mail, 25 MB", Role::ListItem, 3},
    {0, "CD-R, 700 MB", Role::ListItem, 3},
    {0, "FAT32, largest file", Role::ListItem, 3},
    {0, "DVD, single layer", Role::ListItem, 3},
};

// Joined from three parts, because the walk goes down into the drop-down before it reaches the
// controls after it. A label and the field it names both appear, so "Recovery pieces" is listed
// twice, once as text and once as an editable field.
std::vector<Node> DivideTree() {
  std::vector<Node> nodes = {
      {0, "Divide file", Role::Dialog, 0},
      {IDC_STATIC, "Divide file", Role::StaticText},
      {IDC_SOURCE, "File to divide", Role::EditableText},
      {IDC_BROWSE, "Browse...", Role::Button},
      {IDC_STATIC, "into", Role::StaticText},
      {IDC_TARGET, "Piece base", Role::EditableText},
      {IDC_STATIC, "File size (each)", Role::StaticText},
      {IDC_PIECE_SIZE, "Piece size", Role::EditableText},
      {IDC_STATIC, "KB", Role::StaticText},
      {IDC_COMMON_SIZES, "Common sizes", Role::ComboBox},
  };
  nodes.insert(nodes.end(), kCommonSizes.begin(), kCommonSizes.end());
  const std::vector<Node> rest = {
      {IDC_PIECE_COUNT, "= 3 pieces", Role::StaticText},
      {IDC_STATIC, "Recovery pieces", Role::StaticText},
      {IDC_RECOVERY_PIECES, "Recovery pieces", Role::EditableText},
      {IDC_RECOVERY_COUNT, "= any 2 of 3 pieces may be lost", Role::StaticText},
      {IDC_STATIC, "Progress", Role::StaticText},
      {IDC_PROGRESS, "Progress", Role::ProgressBar},
      {IDC_STATIC, "Divide file", Role::Graphic},
      {IDC_SPEED, "Speed and time left", Role::StaticText},
      {IDOK, "OK", Role::Button},
      {IDCANCEL, "Close", Role::Button},
  };
  nodes.insert(nodes.end(), rest.begin(), rest.end());
  return nodes;
}

// The About rows follow the place on the screen and not the template, where OK is the last item:
// OK lies at y 7, the icon at 13, 14, the version beside it at 43, 14 and the licence at y 30. The
// lambda at the end names each test after its dialog, so the names must be unique and hold
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Windows, DialogAccessibilityTest,
    ::testing::Values(DialogCase{"Divide", [] { return std::make_unique<CDivideDlg>(); }, true, DivideTree()},
                      DialogCase{"Unite",
                                 [] { return std::make_unique<CUniteDlg>(); },
                                 false,
                                 {
                                     {0, "Unite File", Role::Dialog, 0},
                                     {IDC_STATIC, "Unite file", Role::StaticText},
                                     {IDC_SOURCE, "Piece to unite", Role::EditableText},
                                     {IDC_BROWSE, "Browse...", Role::Button},
                                     {IDC_STATIC, "into", Role::StaticText},
                                     {IDC_TARGET, "Output file", Role::EditableText},
                                     {IDC_REMOVE_PIECES, "Remove the pieces after uniting", Role::CheckBox},
                                     {IDC_STATIC, "Progress", Role::StaticText},
                                     {IDC_PROGRESS, "Progress", Role::ProgressBar},
                                     {IDC_STATIC, "Unite File", Role::Graphic},
                                     {IDC_SPEED, "Speed and time left", Role::StaticText},
                                     {IDOK, "OK", Role::Button},
                                     {IDCANCEL, "Close", Role::Button},
                                 }},
                      DialogCase{"About",
                                 [] { return std::make_unique<CAboutDlg>(); },
                                 false,
                                 {
                                     {0, "About Quarnel", Role::Dialog, 0},
                                     {IDOK, "OK", Role::Button},  // highest, at the top right
                                     {IDC_STATIC, "Quarnel", Role::Graphic},
                                     {IDC_STATIC, "Quarnel version 1.00", Role::StaticText},
                                     {IDC_STATIC, "Free software under the GNU GPL 3 or later.", Role::StaticText},
                                 }}),
    [](const auto& row) { return std::string(row.param.name); });

}  // namespace

namespace {

// Reads the bar's value as a share of its range, as a screen reader would tell it: position 1 of 0
// to 4 gives (1 - 0) / 4 = 0.25. The four shares are exact in binary, so they can be compared with
// ==.
TEST_F(AccessibilityTest, TheProgressBarTellsHowFarTheRunIs) {
  CDivideDlg dialog;
  std::vector<double> told;
  RunModal(dialog, [&](DialogDriver&) {
    QAccessibleInterface* bar = QAccessible::queryAccessibleInterface(dialog.GetDlgItem(IDC_PROGRESS)->m_hWnd);
    // A failed ASSERT leaves the lambda and not the test. The list then stays empty, and the
    // comparison at the end fails as well.
    ASSERT_NE(bar, nullptr);
    ASSERT_NE(bar->valueInterface(), nullptr);
    for (const int position : {0, 1, 3, 4}) {
      dialog.m_wndProgress.SetRange32(0, 4);
      dialog.m_wndProgress.SetPos(position);
      const QAccessibleValueInterface* value = bar->valueInterface();
      const double span = value->maximumValue().toDouble() - value->minimumValue().toDouble();
      // An empty range would divide by zero; -1 stands for it and matches no expected share.
      told.push_back(span > 0 ? (value->currentValue().toDouble() - value->minimumValue().toDouble()) / span : -1);
    }
  });
  EXPECT_EQ(told, (std::vector<double>{0, 0.25, 0.75, 1}));
}

}  // namespace

namespace {

// The name says what the line is for, and the changing text goes into the description, so an empty
// line is still announced by name. Both dialogs have such a line, and both must behave alike.
TEST_F(AccessibilityTest, TheSpeedLineKeepsItsNameAndTellsWhatItShowsAsItsDescription) {
  for (const bool divide : {true, false}) {
    std::unique_ptr<CDialog> dialog;
    if (divide) {
      dialog = std::make_unique<CDivideDlg>();
    } else {
      dialog = std::make_unique<CUniteDlg>();
    }
    std::vector<std::pair<std::string, std::string>> told;
    RunModal(*dialog, [&](DialogDriver&) {
      CWnd* line = dialog->GetDlgItem(IDC_SPEED);
      QAccessibleInterface* node = QAccessible::queryAccessibleInterface(line->m_hWnd);
      ASSERT_NE(node, nullptr);
      // A text first and then the empty one, to show that the description is cleared again while
      // the name stays. The accessible node is fetched once and must follow both changes.
      for (const char* text : {"41.3 MB/s, about 1 min 20 s left", ""}) {
        line->SetWindowText(text);
        told.emplace_back(node->text(QAccessible::Name).toStdString(),
                          node->text(QAccessible::Description).toStdString());
      }
    });
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"Speed and time left", "41.3 MB/s, about 1 min 20 s left"}, {"Speed and time left", ""}};
    EXPECT_EQ(told, expected) << (divide ? "Divide" : "Unite");
  }
}

}  // namespace
