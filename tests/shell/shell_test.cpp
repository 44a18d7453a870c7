/*
 * Starts the application inside the test process and drives its main window as a user would: keys,
 * menus, toolbar clicks, dropped files and command-line words. A test calls Start, which hands the
 * words to the global theApp, and then reads titles, fields and message boxes back from the live
 * widgets. Modal dialogs block their caller, so they are examined from timers queued before the
 * dialog opens, mostly through Opened. Because theApp outlives a test, its documents must be
 * closed and its deferred deletions flushed before the next start, in TearDown or at the end of a
 * loop round.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <unistd.h>
#include <filesystem>

#include "framework/bars.h"
#include "framework/command_items.h"
#include "res/resource.h"
#include "shell/main_frame.h"
#include "shell/tarvex_app.h"
#include "support/drops.h"
#include "support/expected_resources.h"
#include "support/scripted_boxes.h"
#include "support/scripted_dialogs.h"
#include "support/temp_folder.h"

namespace fs = std::filesystem;

namespace {

/// While alive, folder is the current folder; the one before comes back
/// however the test ends.
class InFolder {
 public:
  // The old folder is stored before the change. If folder cannot be entered, current_path throws,
  // the object never comes to exist, and its destructor changes nothing.
  explicit InFolder(const fs::path& folder) : before_(fs::current_path()) { fs::current_path(folder); }
  ~InFolder() {
    // The overload with an error code does not throw on a file system error. An exception leaving
    // a destructor would end the whole test program.
    std::error_code ignored;
    fs::current_path(before_, ignored);
  }
  // A copy would go back to the old folder a second time, at the end of its own life, perhaps
  // while the first object is still meant to hold.
  InFolder(const InFolder&) = delete;
  InFolder& operator=(const InFolder&) = delete;

 private:
  fs::path before_;
};

// The fixture keeps settings in a temporary folder and records message boxes. It does not start
// the application itself, since the tests need different arguments and some prepare files first.
class ShellTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // This must come before Start: setPath affects QSettings objects made later, not those that
    // exist already. The variable covers code that looks up the configuration folder from the
    // environment.
    setenv("XDG_CONFIG_HOME", dir_.Path("config").c_str(), 1);
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QString::fromStdString(dir_.Path("config")));
  }
  void TearDown() override {
    // The application is closed here and not in a destructor, because dir_ and boxes_ are still
    // alive during TearDown.
    theApp.CloseAllDocuments();
    // Objects given to deleteLater wait for an event loop, and none is running between tests.
    // Sending the DeferredDelete events by hand destroys them now, before the next test starts.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  /// Starts the application with args after the program's name.
  bool Start(const std::vector<std::string>& args = {}) {
    // The list is replaced, not extended, so a second Start in the same test does not see the
    // words of the first.
    theApp.m_arguments = QStringList{QStringLiteral("quarnel")};
    for (const std::string& arg : args)
      theApp.m_arguments << QString::fromStdString(arg);
    // The result is false when the start is given up, as for a document that cannot be opened.
    // With a -divide or -unite switch a dialog comes up as part of the start, so such calls are
    // wrapped in Opened.
    return theApp.InitInstance();
  }
  // The cast gives null both when there is no main window and when it is of another class, so the
  // result tells whether the application is up.
  CMainFrame* Frame() const { return dynamic_cast<CMainFrame*>(theApp.m_pMainWnd); }
  // Null without a frame, which lets a test ask for the window before or after its life. The
  // helpers below use the result unchecked and need a started application.
  QMainWindow* Window() const { return Frame() ? static_cast<QMainWindow*>(Frame()->m_hWnd) : nullptr; }
  // Simulated keys go to the widget that would get real ones. When no child has the focus, the
  // window itself takes them.
  QWidget* FocusTarget() const {
    QWidget* focus = Window()->focusWidget();
    return focus ? focus : Window();
  }
  // The title is compared exactly, with the ampersand of its mnemonic, as in "&File". Returns null
  // when no menu has that title.
  QMenu* Menu(const std::string& menu) const {
    for (QAction* top : Window()->menuBar()->actions()) {
      if (top->text().toStdString() == menu) return top->menu();
    }
    return nullptr;
  }
  // The item text must match in full, including the mnemonic and, where there is one, the tab and
  // shortcut, as in "&Divide...\tCtrl+D". A missing item is recorded as a failure and gives null.
  QAction* MenuItem(const std::string& menu, const std::string& item) const {
    if (QMenu* popup = Menu(menu)) {
      for (QAction* action : popup->actions()) {
        if (action->text().toStdString() == item) return action;
      }
    }
    ADD_FAILURE() << "no menu item " << menu << " > " << item;
    return nullptr;
  }
  // Counts from 0 through the toolbar's own list of actions and asks Qt for the widget that shows
  // that action. An index past the end throws from at(), and a widget that is no QToolButton gives
  // null.
  QToolButton* Button(int index) const {
    QToolBar* bar = Frame()->m_wndToolBar.toolBar();
    return qobject_cast<QToolButton*>(
        bar->widgetForAction(Frame()->m_wndToolBar.buttons().at(static_cast<std::size_t>(index))));
  }
  // Pane 0 holds the message text; the panes after it are the keyboard indicators.
  std::string MessagePane() const { return Frame()->m_wndStatusBar.GetPaneText(0).str(); }

  /// Runs trigger; inspect gets the modal window it opened, which is then
  /// closed with Escape. Returns the window's title ("" when none opened).
  std::string Opened(const std::function<void()>& trigger, const std::function<void(QWidget*)>& inspect = {}) {
    std::string title;
    // The timer is queued before trigger runs. If trigger opens a modal dialog it does not return
    // until that closes, so the dialog's own event loop has to fire the timer.
    QTimer::singleShot(0, [&] {
      QWidget* modal = QApplication::activeModalWidget();
      // With no modal window the title stays empty, which callers take as "nothing opened";
      // inspect is then not called.
      if (!modal) return;
      title = modal->windowTitle().toStdString();
      if (inspect) inspect(modal);
      QTest::keyClick(modal, Qt::Key_Escape);
      EXPECT_FALSE(modal->isVisible()) << "Escape ends " << title;
      // If Escape did not work, the dialog is ended by force. Otherwise trigger would never return
      // and the test would hang instead of failing.
      if (modal->isVisible()) static_cast<QDialog*>(modal)->done(IDCANCEL);
    });
    trigger();
    // When trigger opened nothing, the timer is still pending. It refers to title and inspect by
    // reference, so it has to fire here, before this function returns.
    QCoreApplication::processEvents();
    return title;
  }

  TempFolder dir_;
  // The record of boxes grows through a test. Tests that check the boxes of single cases call
  // clear() between them.
  ScriptedMessageBoxes boxes_;
};

TEST_F(ShellTest, StartsWithAnUntitledDocumentMenuToolbarAndStatusBar) {
  ASSERT_TRUE(Start());
  ASSERT_NE(Frame(), nullptr);
  EXPECT_TRUE(Window()->isVisible());
  EXPECT_EQ(Window()->windowTitle().toStdString(), "Untitled - Quarnel");
  EXPECT_TRUE(Frame()->m_wndToolBar.m_hWnd->isVisible());
  EXPECT_TRUE(Frame()->m_wndStatusBar.m_hWnd->isVisible());
  EXPECT_EQ(MessagePane(), "Ready");
  // One message pane and three indicators, so the indicators have the indexes 1 to 3.
  ASSERT_EQ(Frame()->m_wndStatusBar.GetCount(), 4);
  EXPECT_EQ(Frame()->m_wndStatusBar.GetItemID(1), ID_INDICATOR_CAPS);
  EXPECT_EQ(Frame()->m_wndStatusBar.GetItemID(2), ID_INDICATOR_NUM);
  EXPECT_EQ(Frame()->m_wndStatusBar.GetItemID(3), ID_INDICATOR_SCRL);
  EXPECT_FALSE(Window()->windowIcon().isNull());
}

TEST_F(ShellTest, TheMenuOffersItsItemsAndTheirCommands) {
  ASSERT_TRUE(Start());
  std::vector<std::string> menus;
  std::vector<std::pair<std::string, unsigned>> items;
  for (QAction* top : Window()->menuBar()->actions()) {
    menus.push_back(top->text().toStdString());
    // The items of all popups go into one list, in menu bar order, and each text is paired with
    // its command. The expected table must therefore keep the same order.
    for (QAction* action : top->menu()->actions()) {
      items.emplace_back(action->text().toStdString(), ActionCommand(action));
    }
  }
  EXPECT_EQ(menus, expected::MenuPopups());
  std::vector<std::pair<std::string, unsigned>> expectedItems;
  for (const expected::MenuItem& item : expected::kMenu)
    expectedItems.emplace_back(item.text, item.command);
  EXPECT_EQ(items, expectedItems);
}

TEST_F(ShellTest, DivideAndUniteOpenFreshDialogsFromKeysMenuAndToolbar) {
  ASSERT_TRUE(Start());
  // The triggers look up their button or menu item when they run, not when the table is built, so
  // both rounds work on the widgets as they are then.
  struct Case {
    std::string name;
    std::function<void()> trigger;
    std::string title;
  } cases[] = {
      {"Ctrl+D", [&] { QTest::keyClick(FocusTarget(), Qt::Key_D, Qt::ControlModifier); }, "Divide file"},
      {"File > Divide...", [&] { MenuItem("&File", "&Divide...\tCtrl+D")->trigger(); }, "Divide file"},
      {"first button", [&] { QTest::mouseClick(Button(0), Qt::LeftButton); }, "Divide file"},
      {"Ctrl+U", [&] { QTest::keyClick(FocusTarget(), Qt::Key_U, Qt::ControlModifier); }, "Unite File"},
      {"File > Unite...", [&] { MenuItem("&File", "&Unite...\tCtrl+U")->trigger(); }, "Unite File"},
      {"second button", [&] { QTest::mouseClick(Button(1), Qt::LeftButton); }, "Unite File"},
      {"third button", [&] { QTest::mouseClick(Button(2), Qt::LeftButton); }, "About Quarnel"},
      {"Help > About...", [&] { MenuItem("&Help", "&About...")->trigger(); }, "About Quarnel"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Type something, close, open again: the field starts empty again.
    for (int round = 0; round < 2; ++round) {
      // Round 0 leaves "typed" in the field. A dialog object that was kept and shown again would
      // still hold it in round 1, so the check for an empty field proves a fresh one.
      const std::string title = Opened(c.trigger, [&](QWidget* modal) {
        const auto edits = modal->findChildren<QLineEdit*>();
        // The About box is left out because it has no such field to test.
        if (!edits.isEmpty() && c.title != "About Quarnel") {
          QLineEdit* field = edits.at(1);  // the second field: piece base or output
          EXPECT_EQ(field->text().toStdString(), "") << "round " << round;
          field->setText(QStringLiteral("typed"));
        }
      });
      EXPECT_EQ(title, c.title);
    }
  }
  EXPECT_TRUE(boxes_.shown().empty());
}

TEST_F(ShellTest, TheAboutBoxShowsTheVersion) {
  ASSERT_TRUE(Start());
  std::vector<std::string> texts;
  Opened([&] { MenuItem("&Help", "&About...")->trigger(); },
         [&](QWidget* modal) {
           for (QLabel* label : modal->findChildren<QLabel*>())
             texts.push_back(label->text().toStdString());
         });
  // This assertion guards the index below: the version is expected in the second label that
  // findChildren returns.
  ASSERT_GE(texts.size(), 3u);
  EXPECT_EQ(texts[1], "Quarnel version 1.00");
}

TEST_F(ShellTest, TheDeadAcceleratorsDoNothing) {
  ASSERT_TRUE(Start());
  // The last entry shows that modifiers must match exactly: Ctrl+D opens a dialog, Ctrl+Shift+D
  // must not.
  const std::pair<Qt::Key, Qt::KeyboardModifiers> keys[] = {
      {Qt::Key_C, Qt::ControlModifier},
      {Qt::Key_V, Qt::ControlModifier},
      {Qt::Key_X, Qt::ControlModifier},
      {Qt::Key_Z, Qt::ControlModifier},
      {Qt::Key_Insert, Qt::ControlModifier},
      {Qt::Key_Insert, Qt::ShiftModifier},
      {Qt::Key_Delete, Qt::ShiftModifier},
      {Qt::Key_Backspace, Qt::AltModifier},
      {Qt::Key_F6, Qt::NoModifier},
      {Qt::Key_F6, Qt::ShiftModifier},
      {Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier},  // not exactly Ctrl+D
  };
  for (const auto& [key, modifiers] : keys) {
    // Without an inspect function Opened only reports a title, and "" means that no modal window
    // came up.
    const std::string title = Opened([&] { QTest::keyClick(FocusTarget(), key, modifiers); });
    EXPECT_EQ(title, "") << QKeySequence(static_cast<int>(key) | static_cast<int>(modifiers)).toString().toStdString();
    // The key must not end the application either, as Alt+X does.
    EXPECT_NE(theApp.m_pMainWnd, nullptr);
  }
  EXPECT_TRUE(boxes_.shown().empty());
}

TEST_F(ShellTest, AltXEndsAtOnce) {
  ASSERT_TRUE(Start());
  // QPointer turns null when the window is destroyed, so the check below can tell a deleted window
  // from one that is merely closed. A plain pointer would dangle.
  QPointer<QMainWindow> window = Window();
  QTest::keyClick(FocusTarget(), Qt::Key_X, Qt::AltModifier);
  // The window may be waiting for its deferred deletion, which without a running event loop
  // happens only when sent by hand.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(window.isNull());
  EXPECT_EQ(theApp.m_pMainWnd, nullptr);
  EXPECT_TRUE(boxes_.shown().empty()) << "no question first";
}

TEST_F(ShellTest, ButtonsShowTooltipsAndTheirPromptsWhileThePointerIsOverThem) {
  ASSERT_TRUE(Start());
  const std::vector<unsigned> commands = expected::ToolbarButtons();
  ASSERT_EQ(commands.size(), 3u);
  QToolBar* bar = Frame()->m_wndToolBar.toolBar();
  for (const bool floating : {false, true}) {
    SCOPED_TRACE(floating ? "floating" : "docked");
    if (floating) {
      // Floating, the bar is a window of its own, as a drag off the frame makes it.
      bar->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
      // Changing the window flags hides a widget, so the bar has to be shown again.
      bar->show();
      ASSERT_TRUE(bar->isFloating());
    }
    for (std::size_t index = 0; index < commands.size(); ++index) {
      const expected::CommandText c = expected::TextOf(commands[index]);
      // The button is fetched anew in each round, so the floating round does not depend on a
      // pointer taken while the bar was docked.
      QToolButton* button = Button(static_cast<int>(index));
      ASSERT_NE(button, nullptr);
      EXPECT_EQ(button->toolTip().toStdString(), c.tooltip);
      // The events are made by hand, so the test does not depend on where the real pointer is.
      // sendEvent delivers at once, and the pane can be read on the next line.
      QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
      QApplication::sendEvent(button, &enter);
      EXPECT_EQ(MessagePane(), c.prompt);
      QEvent leave(QEvent::Leave);
      QApplication::sendEvent(button, &leave);
      EXPECT_EQ(MessagePane(), "Ready");
    }
  }
}

TEST_F(ShellTest, AHighlightedMenuItemShowsItsPrompt) {
  ASSERT_TRUE(Start());
  QAction* exit = MenuItem("&File", "E&xit");
  exit->showStatusText(Window()->menuBar());  // what a menu of the bar does for its highlighted item
  EXPECT_EQ(MessagePane(), expected::TextOf(expected::kExit).prompt);
  // The menu was never really opened, so the signal that it closes is emitted by hand; the pane
  // must then return to its idle text.
  emit Menu("&File")->aboutToHide();
  EXPECT_EQ(MessagePane(), "Ready");
}

TEST_F(ShellTest, ViewCommandsToggleTheBarsAndTheirCheckMarks) {
  ASSERT_TRUE(Start());
  struct Case {
    const char* item;
    QWidget* bar;
  } cases[] = {{"&Toolbar", Frame()->m_wndToolBar.m_hWnd}, {"&Status Bar", Frame()->m_wndStatusBar.m_hWnd}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    QAction* item = MenuItem("&View", c.item);
    // The menu is not shown either, so its aboutToShow signal is emitted by hand before each look
    // at the check mark. The sequence is checked and visible, then unchecked and hidden, then
    // checked and visible again.
    emit Menu("&View")->aboutToShow();
    EXPECT_TRUE(item->isChecked());
    item->trigger();
    EXPECT_FALSE(c.bar->isVisible());
    emit Menu("&View")->aboutToShow();
    EXPECT_FALSE(item->isChecked());
    item->trigger();
    EXPECT_TRUE(c.bar->isVisible());
    emit Menu("&View")->aboutToShow();
    EXPECT_TRUE(item->isChecked());
  }
}

TEST_F(ShellTest, TheToolbarDocksAtEveryEdgeAndFloats) {
  ASSERT_TRUE(Start());
  QToolBar* bar = Frame()->m_wndToolBar.toolBar();
  EXPECT_EQ(Window()->toolBarArea(bar), Qt::TopToolBarArea);
  EXPECT_EQ(bar->allowedAreas(), Qt::AllToolBarAreas);
  EXPECT_TRUE(bar->isMovable());
  EXPECT_TRUE(bar->isFloatable());
  // The mask drops all other style bits, which this test leaves open. 0x34 is 0x10 + 0x20 + 0x04,
  // so all three flags must be set.
  EXPECT_EQ(Frame()->m_wndToolBar.GetBarStyle() & (CBRS_TOOLTIPS | CBRS_FLYBY | CBRS_SIZE_DYNAMIC), 0x34u);
}

TEST_F(ShellTest, AFileOnTheCommandLineIsTheDocument) {
  dir_.Write("notes.txt", "not read");
  // The folder has to exist for "./x/../notes.txt" to name a file, since the system looks up x
  // before it goes back out.
  fs::create_directory(dir_.Path("x"));
  // The relative names below are resolved against this folder. The object is local, so the old
  // folder is current again before the fixture removes its own.
  const InFolder inDir(dir_.Path(""));
  // Given as it is or relative to the current folder, the list keeps the full path.
  for (const std::string& arg : {dir_.Path("notes.txt"), std::string("notes.txt"), std::string("./x/../notes.txt")}) {
    SCOPED_TRACE(arg);
    ASSERT_TRUE(Start({arg}));
    EXPECT_EQ(Window()->windowTitle().toStdString(), "notes.txt - Quarnel");
    EXPECT_TRUE(boxes_.shown().empty());
    // The recent-file list is read from the settings just below, so the application must have gone
    // through its exit step first.
    theApp.ExitInstance();
    // The recent-file list is stored under the framework's key.
    QSettings settings(QSettings::NativeFormat, QSettings::UserScope, "Local AppWizard-Generated Applications",
                       "Quarnel");
    EXPECT_EQ(settings.value("Recent File List/File1").toString().toStdString(), dir_.Path("notes.txt"));
    // The rounds share one settings file. By the third, the same file has been opened under three
    // spellings, and a list that kept them apart would have a second entry.
    EXPECT_FALSE(settings.contains("Recent File List/File2")) << "one file, one entry";
    EXPECT_TRUE(fs::exists(dir_.Path("config/Local AppWizard-Generated Applications/Quarnel.conf")));
    // The next round calls Start again, which should meet no document or window from this one.
    theApp.CloseAllDocuments();
  }
}

TEST_F(ShellTest, AFileThatCannotBeOpenedEndsTheStart) {
  EXPECT_FALSE(Start({dir_.Path("missing.txt")}));
  ASSERT_EQ(boxes_.shown().size(), 1u);
  EXPECT_EQ(boxes_.shown()[0].text,
            "Cannot open the document " + dir_.Path("missing.txt") + ":\nNo such file or directory");
  EXPECT_EQ(boxes_.shown()[0].caption, "Quarnel");
  // The failed start must leave no main window behind.
  EXPECT_EQ(theApp.m_pMainWnd, nullptr);
}

/// What a Divide or Unite dialog shows: its title and the text of each field.
struct DialogFields {
  std::string title;
  std::vector<std::string> fields;
  // Taken while the dialog is up, since the window being there afterwards would not show that the
  // dialog opened over it.
  bool mainWindowUp = false;
  std::vector<ShownBox> boxesAtOk;  ///< the boxes OK showed, when it was pressed
  // All members take part, boxes included, so whatever may rightly differ between two dialogs has
  // to be evened out before comparing.
  bool operator==(const DialogFields&) const = default;
};
// GoogleTest finds this function through the type's namespace and prints readable values when a
// comparison fails, so it must stay beside DialogFields.
void PrintTo(const DialogFields& d, std::ostream* os) {
  *os << d.title << (d.mainWindowUp ? " over the main window" : " alone") << " {";
  for (const std::string& field : d.fields)
    *os << " \"" << field << "\"";
  *os << " }, " << d.boxesAtOk.size() << " boxes at OK";
}

// The text is compared exactly, mnemonic included, as in "&Browse...". A missing button is
// recorded as a failure and gives null, which the callers check before clicking.
QPushButton* PushButton(QWidget* dialog, const char* text) {
  for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
    if (button->text() == QLatin1String(text)) return button;
  }
  ADD_FAILURE() << "no button " << text;
  return nullptr;
}

// "-divide FILE" and "-unite PIECE" open their dialog over the main window
// exactly as Browse... would leave it with FILE chosen, down to what OK then
// says about a file that is not there.
TEST_F(ShellTest, DivideAndUniteSwitchesOpenTheDialogWithTheFileChosen) {
  dir_.Write("big.bin", "0123456789");
  dir_.Write("big_1", "01234");
  const std::string missing = dir_.Path("gone/away.bin");
  // The part below the temporary folder has 200 + 1 + 100 + 2 = 303 characters. It is split into
  // two names because file systems commonly limit a single name to 255 bytes.
  const std::string longName = dir_.Path(std::string(200, 'd') + "/" + std::string(100, 'f') + "_1");
  // Each case runs twice, once by the switch and once by key and Browse, and both must show the
  // same. The last case gives both switches: the later one, -divide with big_1, decides.
  struct Case {
    std::vector<std::string> args;  ///< after the program's name
    std::string chosen;             ///< what Browse returns in the same dialog; "" for no Browse
    Qt::Key key;                    ///< the dialog's own accelerator
    bool pressOk;
  } cases[] = {
      {{"-divide", dir_.Path("big.bin")}, dir_.Path("big.bin"), Qt::Key_D, false},
      {{"-unite", dir_.Path("big_1")}, dir_.Path("big_1"), Qt::Key_U, false},
      {{"-divide", "big.bin"}, dir_.Path("big.bin"), Qt::Key_D, false},      // relative to the current folder
      {{"-unite", "./sub/../big_1"}, dir_.Path("big_1"), Qt::Key_U, false},  // cleaned like the file dialog's
      {{"-divide", "--", "-x"}, dir_.Path("-x"), Qt::Key_D, false},          // a name like a switch, after --
      {{"-divide", missing}, missing, Qt::Key_D, true},                      // OK tells as after Browse
      {{"-unite", missing}, missing, Qt::Key_U, true},
      {{"-divide"}, "", Qt::Key_D, false},                 // nothing chosen
      {{"-unite", longName}, longName, Qt::Key_U, false},  // longer than the fields take
      {{"-unite", dir_.Path("big.bin"), "-divide", dir_.Path("big_1")}, dir_.Path("big_1"), Qt::Key_D, false},
  };
  fs::create_directory(dir_.Path("sub"));
  const InFolder inDir(dir_.Path(""));
  for (const Case& c : cases) {
    std::string trace;
    for (const std::string& arg : c.args)
      trace += arg + " ";
    SCOPED_TRACE(trace);
    // Makes the inspect function for one of the two runs. It keeps references to seen and c, which
    // live in the loop round, but a copy of browse, which is a parameter and gone when look
    // returns.
    auto look = [&](DialogFields& seen, bool browse) {
      return [&seen, browse, &c, this](QWidget* modal) {
        seen.title = modal->windowTitle().toStdString();
        seen.mainWindowUp = Window() && Window()->isVisible();
        // For a bare "-divide" nothing is chosen, so the dialog is compared with one that was just
        // opened and left alone.
        if (browse && !c.chosen.empty()) {
          ScriptedFileDialogs files;
          // The answer has to be set before the click, because the file dialog opens and ends
          // within it.
          files.Choose(c.chosen);
          if (QPushButton* browseButton = PushButton(modal, "&Browse..."))
            QTest::mouseClick(browseButton, Qt::LeftButton);
        }
        for (QLineEdit* edit : modal->findChildren<QLineEdit*>())
          seen.fields.push_back(edit->text().toStdString());
        if (c.pressOk) {
          // Boxes from earlier are dropped, so that boxesAtOk holds just what this press of OK
          // showed.
          boxes_.clear();
          if (QPushButton* ok = PushButton(modal, "OK")) QTest::mouseClick(ok, Qt::LeftButton);
          seen.boxesAtOk = boxes_.shown();
          for (ShownBox& box : seen.boxesAtOk)
            box.owner = nullptr;  // two different dialogs
          // A result left by the first dialog could change what the second one says. Removing a
          // file that is not there is no error.
          fs::remove(dir_.Path("gone/result"));
        }
      };
    };
    DialogFields switched;
    bool started = false;
    // The first run: the dialog comes from the start itself, with the file already in its field.
    Opened([&] { started = Start(c.args); }, look(switched, false));
    ASSERT_TRUE(started);
    DialogFields browsed;
    // The second run uses the application that the first one started, so both dialogs stand over
    // the same main window.
    Opened([&] { QTest::keyClick(FocusTarget(), c.key, Qt::ControlModifier); }, look(browsed, true));
    theApp.CloseAllDocuments();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // The comparison with Browse covers every field, so the expected output names need not be
    // spelled out in the table.
    EXPECT_EQ(switched, browsed);
    EXPECT_EQ(switched.title, c.key == Qt::Key_D ? "Divide file" : "Unite File");
    EXPECT_TRUE(switched.mainWindowUp);
    ASSERT_FALSE(switched.fields.empty());
    EXPECT_EQ(switched.fields[0], c.chosen);
    // Boxes must appear exactly in the cases that press OK. In the others boxesAtOk was never
    // filled and is empty.
    EXPECT_EQ(c.pressOk, !switched.boxesAtOk.empty());
  }
}

TEST_F(ShellTest, AFileDroppedOnTheMainWindowOpensTheDivideDialogWithIt) {
  dir_.Write("big.bin", "0123456789");
  dir_.Write("other.bin", "9876543210");
  fs::create_directory(dir_.Path("folder"));
  ASSERT_TRUE(Start());
  struct Case {
    std::vector<std::string> addresses;
    std::vector<std::string> fields;  ///< of the dialog that opens; none when it does not
    std::string refusal;              ///< the box, when the drop is refused
  } cases[] = {
      {{"file://" + dir_.Path("big.bin")}, {dir_.Path("big.bin"), dir_.Path("result"), "1024", "0"}, ""},
      {{"file://" + dir_.Path("folder")}, {}, dir_.Path("folder") + " is a folder: drop a file"},
      {{"file://" + dir_.Path("big.bin"), "file://" + dir_.Path("other.bin")},
       {},
       "2 items were dropped: drop one file at a time"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.addresses.front());
    boxes_.clear();
    std::string title;
    std::vector<std::string> fields;
    bool looked = false;
    // The dialog may open only after the drop has returned, so the look is delayed by 100 ms
    // instead of taking the first turn of the event loop.
    QTimer::singleShot(100, [&] {
      // Set before anything else, so the wait below also ends when no dialog came up, as in the
      // refused cases.
      looked = true;
      QWidget* modal = QApplication::activeModalWidget();
      if (!modal) return;
      title = modal->windowTitle().toStdString();
      for (QLineEdit* edit : modal->findChildren<QLineEdit*>())
        fields.push_back(edit->text().toStdString());
      static_cast<QDialog*>(modal)->done(IDCANCEL);
    });
    // The window accepts the drop even in the refused cases; the refusal comes afterwards, as a
    // message box.
    EXPECT_TRUE(DropOn(Window(), c.addresses));
    // Runs the event loop until the timer has looked, for at most five seconds. The timer writes
    // to locals of this round, so the round must not end before it fires.
    EXPECT_TRUE(QTest::qWaitFor([&] { return looked; }, 5000));
    EXPECT_EQ(title, c.fields.empty() ? "" : "Divide file");
    EXPECT_EQ(fields, c.fields);
    if (c.refusal.empty()) {
      EXPECT_TRUE(boxes_.shown().empty());
    } else {
      EXPECT_EQ(boxes_.shown(), (std::vector<ShownBox>{{c.refusal, "Error", MB_OK, Frame()}}));
    }
  }
}

TEST_F(ShellTest, AFileDroppedOnTheMainWindowUnderADialogOpensNoSecondDialog) {
  dir_.Write("big.bin", "0123456789");
  ASSERT_TRUE(Start());
  struct Case {
    std::string name;
    std::function<void()> trigger;
    std::string title;
  } cases[] = {
      {"Ctrl+D", [&] { QTest::keyClick(FocusTarget(), Qt::Key_D, Qt::ControlModifier); }, "Divide file"},
      {"Ctrl+U", [&] { QTest::keyClick(FocusTarget(), Qt::Key_U, Qt::ControlModifier); }, "Unite File"},
      {"Help > About...", [&] { MenuItem("&Help", "&About...")->trigger(); }, "About Quarnel"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts as true, so that the check below fails if the dialog never opens and no drop is
    // tried.
    bool taken = true;
    std::vector<std::string> over;  ///< the titles of the windows that opened over the dialog
    const std::string title = Opened(c.trigger, [&](QWidget* dialog) {
      // Ends any window that opens over the dialog, so that the test goes on.
      QTimer watch;
      QObject::connect(&watch, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        // The dialog under test is itself the active modal window most of the time and must not be
        // closed here.
        if (!modal || modal == dialog) return;
        over.push_back(modal->windowTitle().toStdString());
        static_cast<QDialog*>(modal)->done(IDCANCEL);
      });
      // With an interval of 0 the timer fires on each pass of the event loop, so a window opened
      // by the drop would be caught even while it blocks the code below.
      watch.start(0);
      taken = DropOn(Window(), {"file://" + dir_.Path("big.bin")});
      QCoreApplication::sendPostedEvents();  // what a drop that was taken would do next
      QCoreApplication::processEvents();
      watch.stop();
    });
    EXPECT_EQ(title, c.title);
    EXPECT_FALSE(taken) << "the main window takes no drag while a dialog is over it";
    EXPECT_EQ(over, std::vector<std::string>{});
  }
  EXPECT_TRUE(boxes_.shown().empty());
}

TEST_F(ShellTest, AFileArgumentBesideASwitchIsStillTheDocument) {
  dir_.Write("notes.txt", "not read");
  dir_.Write("big.bin", "0123456789");
  dir_.Write("big_1", "01234");
  struct Case {
    std::vector<std::string> args;  ///< after the program's name
    std::string dialog;             ///< the title of the dialog that opens
    std::string chosen;             ///< its first field
  } cases[] = {
      {{dir_.Path("notes.txt"), "-unite", dir_.Path("big_1")}, "Unite File", dir_.Path("big_1")},
      {{"-divide", dir_.Path("big.bin"), dir_.Path("notes.txt")}, "Divide file", dir_.Path("big.bin")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dialog);
    std::string document, chosen;
    // ASSERT_TRUE inside the lambda leaves just the lambda. The test goes on, and the checks after
    // the cleanup still run.
    const std::string title = Opened([&] { ASSERT_TRUE(Start(c.args)); },
                                     [&](QWidget* modal) {
                                       // Read while the dialog is open, which shows that the
                                       // document was in place by then. If no dialog opens,
                                       // document stays empty and the last check fails.
                                       document = Window()->windowTitle().toStdString();
                                       const QList<QLineEdit*> fields = modal->findChildren<QLineEdit*>();
                                       if (!fields.empty()) chosen = fields.front()->text().toStdString();
                                     });
    theApp.CloseAllDocuments();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(title, c.dialog);
    EXPECT_EQ(chosen, c.chosen);
    // The switch takes just the one name after it. The other name is the document, whether it
    // stands before the switch or after the switch's file.
    EXPECT_EQ(document, "notes.txt - Quarnel");
  }
}

}  // namespace
