// How the framework's windows look and take keys: message boxes, dialog
// controls drawn from a template, and the wait cursor.
#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QFileDialog>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QTest>
#include <QTextLayout>
#include <QTimer>
#include <QTreeView>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "framework/busy.h"
#include "framework/button.h"
#include "framework/combobox.h"
#include "framework/dialog.h"
#include "framework/filedialog.h"
#include "framework/msgbox.h"
#include "framework/progress.h"
#include "framework/qt_text.h"
#include "support/scripted_boxes.h"
#include "support/scripted_dialogs.h"
#include "support/temp_folder.h"

namespace {

/// Runs open, which shows a modal window, and hands that window to inspect
/// once it is up; then closes it. Returns false when none came up.
bool WithModal(const std::function<void()>& open, const std::function<void(QWidget*)>& inspect) {
  // open() blocks in the modal window's own event loop, so the window is looked for by a timer
  // that this loop keeps serving.
  bool seen = false;
  QTimer poll;
  poll.setInterval(10);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    QWidget* modal = QApplication::activeModalWidget();
    // The window may be active before it is shown, and its size is of use only once it is visible.
    // seen makes sure that inspect runs once.
    if (!modal || !modal->isVisible() || seen) return;
    seen = true;
    poll.stop();
    inspect(modal);
    // A QMessageBox is a QDialog too, so it is tried first and closed by its escape button as a
    // user would do it. Without such a button it is rejected like other dialogs.
    if (auto* box = qobject_cast<QMessageBox*>(modal); box && box->escapeButton()) {
      box->escapeButton()->click();
    } else if (auto* dialog = qobject_cast<QDialog*>(modal)) {
      dialog->reject();
    }
  });
  poll.start();
  // Closes whatever modal window is active after ten seconds, so that a window the poll did not
  // deal with ends as a failed test and does not hang the run.
  QTimer::singleShot(10000, [&] {
    if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
  });
  // Returns when the window has been closed by the poll or by the ten-second timer; seen tells
  // whether inspect had its turn.
  open();
  return seen;
}

/// The bold application font that stands for the window manager's title font.
QFont TitleFont() {
  QFont font = QApplication::font("QMdiSubWindowTitleBar");
  font.setBold(true);
  return font;
}

TEST(MessageBoxLook, EachBoxIsWideEnoughForItsCaptionInTheTitleBar) {
  // The boxes the dialogs show; the shortest texts have the longest captions.
  struct Case {
    const char* text;
    const char* caption;
    UINT type;
  } cases[] = {
      {"Successful", "Information", MB_OK},
      {"Uniting files finished...", "Information", MB_OK},
      {"Error occured...", "Error", MB_OK},
      {"Sorry, error opening file ", "Error", MB_OK},
      {"File /tmp/result alread exists, overwrite it ?", "Warning", MB_YESNOCANCEL},
  };
  const QFontMetrics title(TitleFont());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Filled in while the box is up, because QtMessageBox returns only after the box has been
    // closed.
    int width = 0;
    QString shownTitle;
    ASSERT_TRUE(WithModal(
        [&] {
          QtMessageBox({nullptr, c.text, c.caption, c.type});
        },
        [&](QWidget* box) {
          width = box->width();
          shownTitle = box->windowTitle();
        }));
    EXPECT_EQ(shownTitle.toStdString(), c.caption);
    // The caption, and an icon and three buttons each at least as wide as the
    // title's line is tall.
    EXPECT_GE(width, title.horizontalAdvance(QString::fromUtf8(c.caption)) + 4 * title.height());
    // The framework's own measure for a title bar must hold as well, not just the estimate above.
    EXPECT_GE(width, AfxTitleBarWidth(QString::fromUtf8(c.caption)));
  }
}

TEST(MessageBoxLook, ALongPathBreaksAtItsSlashesAndTheBoxFitsTheScreen) {
  // Names with the marks where a line may break in running text: "-" and digits.
  std::string path;
  // Thirty names in a row, far more than one line of a box can hold.
  for (int i = 0; i < 30; ++i)
    path += "/quarnel-demo_" + std::to_string(i);
  path += "/archive-2026.zip";
  struct Case {
    std::string text;
  } cases[] = {{"Sorry, error opening file " + path},
               {"File " + path + " alread exists, overwrite it ?"},
               {"Error opening file /" + std::string(300, 'n')},  // one name wider than the box
               {"Error opening file /" + [] {
                 std::string name;
                 for (int i = 0; i < 120; ++i)
                   name += "\xf0\x9f\x98\x80";  // a character beyond the basic plane
                 return name;
               }()}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    int width = 0;
    QStringList lines;
    int room = 0;
    QFont font;
    ASSERT_TRUE(WithModal(
        [&] {
          QtMessageBox({nullptr, c.text.c_str(), "Error", MB_YESNOCANCEL});
        },
        [&](QWidget* box) {
          width = box->frameGeometry().width();
          // The object name under which Qt's message box keeps its text label.
          const auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
          // Leaves only the lambda. lines then stays empty, and the check of its size below ends
          // the test.
          ASSERT_NE(label, nullptr);
          // The breaks are real newlines in the label's text, so splitting at them gives the lines
          // as they are shown.
          lines = label->text().split(QLatin1Char('\n'));
          room = label->contentsRect().width();
          font = label->font();
        }));
    EXPECT_LE(width, QGuiApplication::primaryScreen()->availableGeometry().width());
    ASSERT_GT(lines.size(), 1) << "a path this long takes several lines";
    const QFontMetrics metrics(font);
    // In these two cases a single name is wider than the box, so a break inside it cannot be
    // avoided and the rule about slashes and spaces does not apply.
    const bool oneLongName = c.text.find("nnnn") != std::string::npos || c.text.find("\xf0") != std::string::npos;
    for (qsizetype i = 0; i < lines.size(); ++i) {
      // Trimmed, because a space left at the end of a broken line may stick out without being
      // seen.
      EXPECT_LE(metrics.horizontalAdvance(lines[i].trimmed()), room) << lines[i].toStdString();
      // A character beyond the basic plane takes two units in a QString. A line that begins with
      // the second one was broken through the middle of a character.
      EXPECT_FALSE(!lines[i].isEmpty() && lines[i].front().isLowSurrogate()) << "line " << i << " starts mid-character";
      // Each line but the last ends after a "/" or a space: between two names.
      if (i + 1 < lines.size() && !oneLongName) {
        EXPECT_TRUE(lines[i].endsWith(QLatin1Char('/')) || lines[i].endsWith(QLatin1Char(' ')))
            << "line " << i << " ends inside a name: " << lines[i].toStdString();
      }
    }
    // Wrapping may add newlines but must not swallow the space or slash it breaks after, so
    // joining the lines with nothing between them gives the text back.
    EXPECT_EQ(lines.join(QString()).toStdString(), c.text) << "nothing of the text is lost";
  }
}

// A template with the kinds of controls the program's dialogs use.
constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
constexpr int kSource = 1000, kTarget = 1001, kProgress = 1003;
// The order counts for the keyboard. WS_GROUP on the label starts a new group, so the two buttons
// and the read-only edit form one group, and the editable field belongs to the next.
const DLGITEMTEMPLATE kItems[] = {
    {"BUTTON", kChild | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 100, 95, 50, 14, IDOK, "OK"},
    {"BUTTON", kChild | WS_TABSTOP, 0, 160, 95, 50, 14, IDCANCEL, "Close"},
    {"EDIT", kChild | WS_BORDER | WS_TABSTOP | ES_READONLY | ES_AUTOHSCROLL, 0, 90, 19, 100, 14, kSource, ""},
    {"STATIC", kChild | WS_GROUP, 0, 20, 39, 12, 8, IDC_STATIC, "into"},
    {"EDIT", kChild | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 0, 90, 35, 100, 14, kTarget, ""},
    {"msctls_progress32", kChild | WS_BORDER, WS_EX_CLIENTEDGE, 90, 73, 100, 14, kProgress, "Progress1"},
};
const DLGTEMPLATE kDialog{
    WS_POPUP | WS_CAPTION | DS_CENTER, WS_EX_CLIENTEDGE, 0, 0, 250, 120, "Look", 8, nullptr, kItems};
const NumberedResource<const DLGTEMPLATE*> kDialogs[] = {{900, &kDialog}};
ResourceModule Module() {
  ResourceModule module;
  module.dialogs = kDialogs;
  return module;
}
// At namespace scope because AfxSetResourceModule is handed its address, which must stay valid
// while dialogs are created from it.
const ResourceModule kModule = Module();

class DialogLook : public ::testing::Test {
 protected:
  // Keeps the module that was set before, and the destructor puts it back, so that other tests
  // find their own resources.
  DialogLook() : previous_(AfxSetResourceModule(&kModule)) {}
  ~DialogLook() override { AfxSetResourceModule(previous_); }

  /// Runs a dialog on the template and script inside its modal loop.
  static void Run(const std::function<void(CDialog&)>& script) {
    CDialog dialog(900);
    // Queued before DoModal and run by its event loop. A failing ASSERT inside script leaves
    // script only, so EndDialog is still reached and DoModal returns.
    QTimer::singleShot(0, [&] {
      // Keys and focus need an active window, which the window system grants some time after
      // showing it.
      EXPECT_TRUE(QTest::qWaitForWindowActive(dialog.m_hWnd));
      script(dialog);
      dialog.EndDialog(IDCANCEL);
    });
    ASSERT_EQ(dialog.DoModal(), IDCANCEL);
  }
  // Gives null for an unknown id; the casts made by the callers turn that, and a control of the
  // wrong kind, into a failed assertion.
  static QWidget* Control(CDialog& dialog, int id) {
    CWnd* wnd = dialog.GetDlgItem(id);
    return wnd ? wnd->m_hWnd : nullptr;
  }

 private:
  const ResourceModule* previous_;
};

TEST_F(DialogLook, ReadOnlyEditsOnTheWindowBackgroundAndASetTextShowsItsEnd) {
  Run([](CDialog& dialog) {
    auto* source = qobject_cast<QLineEdit*>(Control(dialog, kSource));
    auto* target = qobject_cast<QLineEdit*>(Control(dialog, kTarget));
    ASSERT_TRUE(source && target);
    // Both colours come from the same widget's palette, so the check holds under whatever theme
    // the tests run.
    EXPECT_EQ(source->palette().color(QPalette::Base), source->palette().color(QPalette::Window));
    EXPECT_NE(target->palette().color(QPalette::Base), target->palette().color(QPalette::Window))
        << "an editable field keeps the edit background";

    const std::string path = "/home/someone/a rather long folder name/another long folder/archive.zip";
    for (QLineEdit* edit : {source, target}) {
      // Set through the framework as the program does it; QLineEdit::setText would bypass the code
      // that is to place the caret.
      CWnd::FromHandle(edit)->SetWindowText(path.c_str());
      EXPECT_EQ(FromQString(edit->text()).str(), path) << "the whole text stays in the field";
      EXPECT_EQ(edit->cursorPosition(), edit->text().size());
      // The field shows the end: the caret at the end is in view once drawn.
      ASSERT_GT(QFontMetrics(edit->font()).horizontalAdvance(edit->text()), edit->contentsRect().width())
          << "the text is longer than the field";
      // The line edit works out its scroll position when it paints, so it is drawn once before the
      // caret's rectangle is asked for.
      edit->grab();
      EXPECT_TRUE(edit->contentsRect().contains(edit->inputMethodQuery(Qt::ImCursorRectangle).toRect().center()));
    }
  });
}

TEST_F(DialogLook, ArrowKeysMoveAmongButtonsAndStayInAnEdit) {
  Run([](CDialog& dialog) {
    QWidget* ok = Control(dialog, IDOK);
    QWidget* close = Control(dialog, IDCANCEL);
    QWidget* target = Control(dialog, kTarget);
    // OK and Close are the only buttons in their group: Down on OK gives Close, and Down on Close
    // goes round to OK. An edit keeps Up and Down to itself.
    struct Case {
      QWidget* from;
      Qt::Key key;
      QWidget* to;
    } cases[] = {
        {ok, Qt::Key_Down, close},    {ok, Qt::Key_Right, close},
        {close, Qt::Key_Up, ok},      {close, Qt::Key_Down, ok},  // round the group's buttons, past the edit in it
        {target, Qt::Key_Up, target}, {target, Qt::Key_Down, target},
    };
    for (const Case& c : cases) {
      // Focus is set anew for each case, so that a wrong move in one does not spoil the next.
      c.from->setFocus(Qt::OtherFocusReason);
      ASSERT_TRUE(c.from->hasFocus());
      QTest::keyClick(c.from, c.key);
      EXPECT_TRUE(c.to->hasFocus()) << "key " << c.key << " from the " << c.from->metaObject()->className();
    }
    // Left and Right in the edit move its caret.
    auto* edit = qobject_cast<QLineEdit*>(target);
    // setText leaves the caret after the last character, at position 3, so one Left gives 2.
    edit->setText(QStringLiteral("abc"));
    edit->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(edit, Qt::Key_Left);
    EXPECT_EQ(edit->cursorPosition(), 2);
    EXPECT_TRUE(edit->hasFocus());
  });
}

TEST_F(DialogLook, ClientEdgesAreDrawnSunken) {
  Run([](CDialog& dialog) {
    QWidget* window = dialog.m_hWnd;
    auto* bar = dynamic_cast<ProgressBarWidget*>(Control(dialog, kProgress));
    ASSERT_NE(bar, nullptr);
    // In the template both the dialog and the progress bar carry WS_EX_CLIENTEDGE.
    for (QWidget* widget : {window, static_cast<QWidget*>(bar)}) {
      SCOPED_TRACE(widget->metaObject()->className());
      const QImage image = widget->grab().toImage();
      const QPalette palette = widget->palette();
      // A sunken edge: dark at the top left, light at the bottom right.
      EXPECT_EQ(image.pixel(0, image.height() / 2), palette.color(QPalette::Dark).rgb());
      EXPECT_EQ(image.pixel(image.width() / 2, 0), palette.color(QPalette::Dark).rgb());
      EXPECT_EQ(image.pixel(image.width() - 1, image.height() / 2), palette.color(QPalette::Light).rgb());
      EXPECT_EQ(image.pixel(image.width() / 2, image.height() - 1), palette.color(QPalette::Light).rgb());
    }
  });
}

TEST_F(DialogLook, AnEmptyBarDrawsNoChunkAndAStartedOneDoes) {
  Run([](CDialog& dialog) {
    auto* bar = dynamic_cast<ProgressBarWidget*>(Control(dialog, kProgress));
    ASSERT_NE(bar, nullptr);
    CProgressCtrl control;
    control.Attach(bar);
    // The pixels of the bar's progress: in colour, where its groove, its
    // edges and its empty inside are grey.
    const auto filled = [&] {
      // A pixel counts as coloured when its red, green and blue differ. The comparison gives 0 or
      // 1, which is added to the count.
      const QImage image = bar->grab().toImage();
      int count = 0;
      for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
          const QRgb pixel = image.pixel(x, y);
          count += qRed(pixel) != qGreen(pixel) || qGreen(pixel) != qBlue(pixel);
        }
      }
      return count;
    };
    control.SetRange32(0, 100);
    control.SetPos(0);
    // Set a second time on purpose: a call that changes nothing must not bring up a chunk either.
    control.SetPos(0);
    EXPECT_EQ(filled(), 0) << "an empty bar shows a sliver";
    control.SetPos(50);
    EXPECT_GT(filled(), 0);
    // The upper end is below the lower one. The position of 50 set before must not leave anything
    // drawn in such a range.
    control.SetRange32(1, 0);  // no pieces: an empty range
    EXPECT_EQ(filled(), 0);
    // The control is a local wrapper around a widget that belongs to the dialog, so it lets go of
    // it before it goes out of scope.
    control.Detach();
  });
}

/// Counts the paint events of a widget and the value each one drew.
class PaintCounter : public QObject {
 public:
  // Watches from outside as an event filter, so the bar needs no change for the test. Qt drops the
  // filter by itself when this object is destroyed.
  explicit PaintCounter(QProgressBar* bar) : bar_(bar) { bar->installEventFilter(this); }
  int paints = 0;
  int lastValue = -1;

 private:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == bar_ && event->type() == QEvent::Paint) {
      // The filter sees the event before the bar does, so the value noted is the one that the
      // paint about to follow will draw.
      ++paints;
      lastValue = bar_->value();
    }
    // False lets the event go on to the bar, which paints as usual.
    return false;
  }
  QProgressBar* bar_;
};

TEST_F(DialogLook, ABusyWindowsProgressIsPaintedAtTheNextPumpNotAtEachStep) {
  Run([](CDialog& dialog) {
    auto* bar = dynamic_cast<ProgressBarWidget*>(Control(dialog, kProgress));
    ASSERT_NE(bar, nullptr);
    CWnd* control = dialog.GetDlgItem(kProgress);
    // Handles the paints still pending from showing the dialog, so that the counter starts with
    // none outstanding.
    QCoreApplication::processEvents();
    PaintCounter counter(bar);
    BusyScope busy(dialog.m_hWnd);
    control->SendMessage(PBM_SETRANGE32, 1, 4);
    for (int position = 1; position <= 3; ++position) {
      control->SendMessage(PBM_SETPOS, static_cast<WPARAM>(position));
      // No event is handled inside this loop, so a paint seen here could come only from SetPos
      // drawing directly.
      EXPECT_EQ(counter.paints, 0) << "SetPos " << position << " painted before any event was handled";
    }
    // Past the pump's interval, the next pump paints the last position once.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    AfxPumpWhileBusy();
    EXPECT_GE(counter.paints, 1) << "a busy window's bar shows where the copy is";
    // Compares the value drawn with the value held now: the steps for 1 and 2 are skipped, and the
    // paint shows the last one.
    EXPECT_EQ(counter.lastValue, bar->value());
    // position() answers in the range set by PBM_SETRANGE32, where the last position sent was 3.
    EXPECT_EQ(bar->position(), 3);
  });
}

TEST_F(DialogLook, AMarqueeShowsTheBusyBarAndThenThePositionKeptMeanwhile) {
  Run([](CDialog& dialog) {
    auto* bar = dynamic_cast<ProgressBarWidget*>(Control(dialog, kProgress));
    ASSERT_NE(bar, nullptr);
    CProgressCtrl control;
    control.Attach(bar);
    control.SetRange32(1, 4);
    control.SetPos(2);
    const int half = bar->value();
    // Position 2 of 1 to 4 must lie strictly inside the bar; only then does the later check that
    // the value has passed half show a move.
    ASSERT_GT(half, bar->minimum());
    ASSERT_LT(half, bar->maximum());

    EXPECT_TRUE(control.SetMarquee(true, 0));
    EXPECT_TRUE(bar->marquee());
    // Qt draws a progress bar as busy when its minimum and maximum are both 0.
    EXPECT_EQ(bar->minimum(), 0) << "the toolkit's busy bar";
    EXPECT_EQ(bar->maximum(), 0);
    // SetPos returns the position it replaces. The 2 set before the marquee began is therefore
    // still known, and 3 takes its place.
    EXPECT_EQ(control.SetPos(3), 2) << "the position is kept meanwhile";
    EXPECT_EQ(bar->maximum(), 0) << "and not shown";

    control.SetMarquee(false, 0);
    EXPECT_FALSE(bar->marquee());
    EXPECT_GT(bar->maximum(), 0);
    EXPECT_GT(bar->value(), half) << "the position set meanwhile shows at once";
    EXPECT_EQ(bar->position(), 3);
    // Position 1 is the lower end of the range 1 to 4, so the bar is back at its minimum.
    control.SetPos(1);
    EXPECT_EQ(bar->value(), bar->minimum());
    control.Detach();
  });
}

TEST(WaitCursor, ShowsWhileBusyAndNotWhileABoxOrFileDialogWaits) {
  // Looks at the top of Qt's stack of override cursors. With an empty stack there is no cursor to
  // look at, and the answer is false.
  const auto shown = [] {
    const QCursor* cursor = QGuiApplication::overrideCursor();
    return cursor && cursor->shape() == Qt::WaitCursor;
  };
  QWidget window;
  EXPECT_FALSE(shown());
  // Each flag starts as the opposite of what is expected at the end, so a callback that is never
  // run fails the test.
  bool inBox = true;
  bool inFileDialog = true;
  bool inNested = false;
  ScriptedMessageBoxes boxes;
  // Asks for the cursor while the box is up, since the scopes have put it back by the time
  // ShowMessageBox returns.
  boxes.OnEachBox([&](const ShownBox&) { inBox = shown(); });
  ScriptedFileDialogs files;
  files.OnEachDialog([&](const FileDialogRequest&) { inFileDialog = shown(); });
  // Scripts a file dialog that is closed without choosing a file.
  files.Choose(std::nullopt);
  {
    BusyScope busy(&window);
    EXPECT_TRUE(shown());
    ShowMessageBox(nullptr, "Successful", "Information", MB_OK);
    EXPECT_TRUE(shown()) << "back on after the box";
    CFileDialog(true).DoModal();
    EXPECT_TRUE(shown()) << "back on after the file dialog";
    {
      BusyScope nested(&window);
      inNested = shown();
    }
    // The end of the inner scope must not take away the wait cursor that the outer one still
    // needs.
    EXPECT_TRUE(shown());
  }
  EXPECT_FALSE(shown());
  {
    // A dialog waits for the user; the handler it runs is busy again.
    UserWaitScope dialogWaits;
    EXPECT_FALSE(shown());
    {
      BusyScope handler(&window);
      EXPECT_TRUE(shown());
    }
    // When the handler ends, the cursor goes back to that of the waiting dialog, not to the wait
    // cursor.
    EXPECT_FALSE(shown());
  }
  EXPECT_FALSE(inBox);
  EXPECT_FALSE(inFileDialog);
  EXPECT_TRUE(inNested);
  // Qt keeps override cursors on a stack for the whole application, so a scope that put on one
  // more than it took off would show in later tests.
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << "nothing left on the cursor stack";
}

TEST(FileDialogLook, NameSizeAndDateColumnsShowTheirTextsWhole) {
  TempFolder dir;
  dir.Write("a holiday video with a long name.mkv", std::string(3 * 1024 * 1024 + 12345, 'x'));
  dir.Write("backup_1", std::string(1400 * 1024, 'x'));
  QFileDialog dialog(nullptr, QStringLiteral("Open file"));
  // Qt's own dialog is needed here: a native one has no QTreeView child to look into.
  dialog.setOption(QFileDialog::DontUseNativeDialog, true);
  dialog.setDirectory(QString::fromStdString(dir.Path("")));
  AfxFitFileDialogColumns(dialog);
  dialog.show();
  auto* tree = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
  ASSERT_NE(tree, nullptr);
  QAbstractItemModel* model = tree->model();
  // Qt reads the folder in the background, so the two rows appear some time after the dialog is
  // shown.
  ASSERT_TRUE(QTest::qWaitFor([&] { return model->rowCount(tree->rootIndex()) == 2; }, 10000));
  QTest::qWait(50);  // sizes and dates come in after the names
  const QFontMetrics metrics(tree->font());
  QHeaderView* header = tree->header();
  for (int row = 0; row < 2; ++row) {
    // Name, size and date. Column 2, the type, has a test of its own further down, because its
    // texts arrive later and change its width.
    for (int column : {0, 1, 3}) {
      const QModelIndex index = model->index(row, column, tree->rootIndex());
      const QString text = index.data().toString();
      const int needed = metrics.horizontalAdvance(text) + (column == 0 ? 16 + 8 : 8);
      EXPECT_GE(header->sectionSize(column), needed) << text.toStdString();
      // The right edge of the column must lie inside the viewport, so that its text is seen
      // without scrolling sideways.
      EXPECT_LE(header->sectionViewportPosition(column) + header->sectionSize(column), tree->viewport()->width())
          << "column " << column << " is in view";
    }
  }
  // Room for the columns may be gained by widening the dialog, but not beyond the screen.
  EXPECT_LE(dialog.frameGeometry().width(), dialog.screen()->availableGeometry().width());
}

// A dialog that records the notifications of an edit and a drop-down list.
constexpr int kEdit = 1000, kList = 1001;
const DLGITEMTEMPLATE kNotifyingItems[] = {
    {"EDIT", kChild | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 0, 10, 10, 60, 14, kEdit, ""},
    {"COMBOBOX", kChild | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST, 0, 80, 10, 80, 80, kList, ""},
};
const DLGTEMPLATE kNotifyingDialog{
    WS_POPUP | WS_CAPTION | DS_CENTER, 0, 0, 0, 200, 60, "Notes", 8, nullptr, kNotifyingItems};
const NumberedResource<const DLGTEMPLATE*> kNotifyingDialogs[] = {{901, &kNotifyingDialog}};
ResourceModule NotifyingModule() {
  ResourceModule module;
  module.dialogs = kNotifyingDialogs;
  return module;
}
const ResourceModule kNotifyingModule = NotifyingModule();

class NotifyingDialog : public CDialog {
 public:
  NotifyingDialog() : CDialog(901) {}
  CComboBox m_list;
  std::vector<std::string> notes;  ///< "change" per EN_CHANGE, "choice N" per CBN_SELCHANGE
  // Once true it stays true, so a single notification sent while the dialog was busy is enough to
  // fail the test.
  bool busyInNote = false;

  static const MessageMap& GetThisMessageMap() {
    // Built at the first call and linked to the map of CDialog, so that messages not listed here
    // are still looked up in the base class.
    static const MessageMap map(&CDialog::GetThisMessageMap(), {
                                                                   ON_EN_CHANGE(kEdit, &NotifyingDialog::OnChange),
                                                                   ON_CBN_SELCHANGE(kList, &NotifyingDialog::OnChoice),
                                                               });
    return map;
  }
  const MessageMap* GetMessageMap() const override { return &GetThisMessageMap(); }

 protected:
  // Ties m_list to the control made from the template; the script below works on the list through
  // this member.
  void DoDataExchange(CDataExchange* pDX) override { DDX_Control(pDX, kList, m_list); }
  void OnChange() {
    notes.push_back("change");
    busyInNote = busyInNote || AfxIsBusy(m_hWnd);
  }
  void OnChoice() { notes.push_back("choice " + std::to_string(m_list.GetCurSel())); }
};

TEST(DialogNotifications, AnEditTellsEveryChangeAndAListOnlyTheUsersChoice) {
  const ResourceModule* previous = AfxSetResourceModule(&kNotifyingModule);
  NotifyingDialog dialog;
  // Runs inside the modal loop that DoModal starts below. The dialog has no window or controls
  // before that.
  QTimer::singleShot(0, [&] {
    EXPECT_TRUE(QTest::qWaitForWindowActive(dialog.m_hWnd));
    CComboBox& list = dialog.m_list;
    // Items added choose none; the program's own choice tells nothing.
    EXPECT_EQ(list.AddString("first"), 0);
    EXPECT_EQ(list.AddString("second"), 1);
    EXPECT_EQ(list.AddString("third"), 2);
    EXPECT_EQ(list.GetCount(), 3);
    // Adding items must not select the first one by itself, which a plain QComboBox does.
    EXPECT_EQ(list.GetCurSel(), CB_ERR);
    EXPECT_EQ(list.SetCurSel(1), 1);
    EXPECT_EQ(list.GetCurSel(), 1);
    CString text;
    list.GetWindowText(text);
    EXPECT_EQ(text.str(), "second");
    list.GetLBText(2, text);
    EXPECT_EQ(text.str(), "third");
    // text still holds "third" here, so an index past the end must empty it and not leave it
    // alone.
    list.GetLBText(3, text);
    EXPECT_EQ(text.str(), "");
    EXPECT_EQ(list.SetCurSel(3), CB_ERR);
    EXPECT_EQ(list.GetCurSel(), CB_ERR) << "an index past the last chooses none";
    EXPECT_EQ(list.SetCurSel(0), 0);
    // Clearing the choice also returns CB_ERR, although it has done what was asked; GetCurSel
    // below shows the effect.
    EXPECT_EQ(list.SetCurSel(-1), CB_ERR);
    EXPECT_EQ(list.GetCurSel(), CB_ERR);
    EXPECT_TRUE(list.SetCueBanner("Pick one"));
    EXPECT_EQ(qobject_cast<QComboBox*>(list.m_hWnd)->placeholderText().toStdString(), "Pick one");
    // Covers the whole block above: adding items, choosing, clearing and setting the cue banner
    // have sent no notification.
    EXPECT_TRUE(dialog.notes.empty());
    // The user's choices, by the arrow keys.
    list.m_hWnd->setFocus();
    // Nothing is chosen at this point, so the first Down goes to item 0, the second to item 1, and
    // Up goes back to 0.
    QTest::keyClick(list.m_hWnd, Qt::Key_Down);
    QTest::keyClick(list.m_hWnd, Qt::Key_Down);
    QTest::keyClick(list.m_hWnd, Qt::Key_Up);
    // The edit: a key typed and a text set are both changes.
    CWnd* edit = dialog.GetDlgItem(kEdit);
    QTest::keyClick(edit->m_hWnd, Qt::Key_7);
    // Unlike SetCurSel on the list, setting an edit's text from the program does send a
    // notification.
    edit->SetWindowText("12");
    edit->SetWindowText("12");  // the same text again is no change
    // Five notes: three choices, one change for the typed 7 and one for the first "12".
    EXPECT_EQ(dialog.notes, (std::vector<std::string>{"choice 0", "choice 1", "choice 0", "change", "change"}));
    EXPECT_FALSE(dialog.busyInNote) << "a notification does not make the dialog busy";
    dialog.EndDialog(IDCANCEL);
  });
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  // Restored after DoModal has returned, since the dialog is created from kNotifyingModule.
  AfxSetResourceModule(previous);
}

// A dialog with a check box, which records its clicks.
constexpr int kBox = 1002;
const DLGITEMTEMPLATE kBoxItems[] = {
    {"BUTTON", kChild | WS_TABSTOP | BS_AUTOCHECKBOX, 0, 10, 10, 20, 10, kBox, "&Take the longer way round"},
};
const DLGTEMPLATE kBoxDialog{WS_POPUP | WS_CAPTION | DS_CENTER, 0, 0, 0, 200, 40, "Box", 8, nullptr, kBoxItems};
const NumberedResource<const DLGTEMPLATE*> kBoxDialogs[] = {{902, &kBoxDialog}};
ResourceModule BoxModule() {
  ResourceModule module;
  module.dialogs = kBoxDialogs;
  return module;
}
const ResourceModule kBoxModule = BoxModule();

class BoxDialog : public CDialog {
 public:
  BoxDialog() : CDialog(902) {}
  std::vector<UINT> clicks;  ///< the box's state at each click

  static const MessageMap& GetThisMessageMap() {
    static const MessageMap map(&CDialog::GetThisMessageMap(), {ON_BN_CLICKED(kBox, &BoxDialog::OnBox)});
    return map;
  }
  const MessageMap* GetMessageMap() const override { return &GetThisMessageMap(); }

 private:
  // The box has already changed when the click is told, so the state noted is the new one.
  void OnBox() { clicks.push_back(IsDlgButtonChecked(kBox)); }
};

TEST(DialogNotifications, ACheckBoxIsTickedByTheUserOrTheProgramAndOnlyTheUserIsHeard) {
  const ResourceModule* previous = AfxSetResourceModule(&kBoxModule);
  BoxDialog dialog;
  QTimer::singleShot(0, [&] {
    EXPECT_TRUE(QTest::qWaitForWindowActive(dialog.m_hWnd));
    CWnd* box = dialog.GetDlgItem(kBox);
    auto* widget = qobject_cast<QCheckBox*>(box->m_hWnd);
    ASSERT_NE(widget, nullptr);
    EXPECT_GE(widget->width(), widget->sizeHint().width()) << "as wide as its text needs";
    EXPECT_EQ(dialog.IsDlgButtonChecked(kBox), BST_UNCHECKED);
    dialog.CheckDlgButton(kBox, BST_CHECKED);
    EXPECT_EQ(dialog.IsDlgButtonChecked(kBox), BST_CHECKED);
    EXPECT_TRUE(dialog.clicks.empty()) << "the program's own tick tells nothing";
    // Starting from the tick set by the program, the mouse clears the box, the space bar sets it,
    // and Alt with the letter clears it again. This is the sequence expected below.
    QTest::mouseClick(widget, Qt::LeftButton);
    QTest::keyClick(widget, Qt::Key_Space);
    // Alt and the letter, as typed: the toolkit clicks a moment later.
    QTest::keyClick(dialog.m_hWnd->focusWidget(), 't', Qt::AltModifier);
    // Waits for the third click, because the one made by the shortcut comes from a timer and not
    // within keyClick.
    EXPECT_TRUE(QTest::qWaitFor([&] { return dialog.clicks.size() == 3; }));
    EXPECT_EQ(dialog.clicks, (std::vector<UINT>{BST_UNCHECKED, BST_CHECKED, BST_UNCHECKED}));
    // Disabled, it takes no click and keeps its state.
    EXPECT_FALSE(box->EnableWindow(false));
    EXPECT_FALSE(box->IsWindowEnabled());
    QTest::mouseClick(widget, Qt::LeftButton);
    EXPECT_EQ(dialog.IsDlgButtonChecked(kBox), BST_UNCHECKED);
    EXPECT_TRUE(box->EnableWindow(true));
    EXPECT_TRUE(box->IsWindowEnabled());
    // Still the three from before: neither the click on the disabled box nor the switching off and
    // on was told.
    EXPECT_EQ(dialog.clicks.size(), 3U);
    dialog.EndDialog(IDCANCEL);
  });
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  AfxSetResourceModule(previous);
}

// The types come from the system's file types once the folder is read; the
// column grows to the longest of them.
TEST(FileDialogLook, TheTypeColumnShowsTheTypesOfTheFolderWhole) {
  TempFolder dir;
  for (const char* name : {"pictures.zip", "backup.tar.gz", "disc.iso", "holiday.mp4", "notes.txt"})
    dir.Write(name, "some bytes");
  QFileDialog dialog(nullptr, QStringLiteral("Open file"));
  dialog.setOption(QFileDialog::DontUseNativeDialog, true);
  dialog.setDirectory(QString::fromStdString(dir.Path("")));
  // Called before the folder has been read, so the column has to follow the types as they come in.
  AfxFitFileDialogColumns(dialog);
  dialog.show();
  auto* tree = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
  ASSERT_NE(tree, nullptr);
  QAbstractItemModel* model = tree->model();
  constexpr int kType = 2;
  const QFontMetrics metrics(tree->font());
  QStringList types;
  int needed = 0;
  // Every type known, and the column as wide as the widest.
  const bool fitted = QTest::qWaitFor(
      [&] {
        // Each poll starts over, because rows are added and types filled in between two polls.
        types.clear();
        needed = 0;
        for (int row = 0; row < model->rowCount(tree->rootIndex()); ++row) {
          const QString text = model->index(row, kType, tree->rootIndex()).data().toString();
          types << text;
          needed = std::max(needed, metrics.horizontalAdvance(text) + 8);
        }
        // An empty QString among the types means that a row has no type yet; the width is not
        // judged until all five are there.
        return types.size() == 5 && !types.contains(QString()) && tree->header()->sectionSize(kType) >= needed;
      },
      10000);
  // Prints the types and both widths, since a timeout alone would not tell whether a type was
  // missing or the column was too narrow.
  EXPECT_TRUE(fitted) << "types " << types.join(QStringLiteral(", ")).toStdString() << " need " << needed
                      << " pixels; the column has " << tree->header()->sectionSize(kType);
  // Makes sure the folder put the column to the test: had no type been longer than "Folder", a
  // column that did not grow would have passed.
  EXPECT_GT(needed, metrics.horizontalAdvance(QStringLiteral("Folder")) + 8) << "a type longer than the sample";
  EXPECT_LE(tree->header()->sectionViewportPosition(kType) + tree->header()->sectionSize(kType),
            tree->viewport()->width())
      << "the column is in view";
}

}  // namespace
