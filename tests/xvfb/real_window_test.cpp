// quarnel's main window on a real X server (a private Xvfb), driven with
// real X input through xdotool: what the offscreen tests cannot see.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QRegularExpression>
#include <QScreen>
#include <QSettings>
#include <QStatusBar>
#include <QStyleOptionToolBar>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QWindow>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>

#include "framework/bars.h"
#include "framework/busy.h"
#include "framework/cwnd.h"
#include "framework/lock_keys.h"
#include "framework/msgbox.h"
#include "framework/resources.h"
#include "framework/translations.h"
#include "res/quarnel_resources.h"
#include "res/resource.h"
#include "shell/main_frame.h"
#include "shell/tarvex_app.h"
#include "support/drops.h"
#include "support/scripted_boxes.h"
#include "support/temp_folder.h"
#include "winfile/winfile.h"
#include "x_server.h"

namespace {

// Generous: the machine may be busy with other tests.
constexpr int kWaitMs = 20000;

/// True when a window manager runs on the test's X server.
bool g_windowManager = false;

std::string WindowId(const QWidget* window) { return std::to_string(window->winId()); }

/// Where a widget lies in its window's coordinates.
QRect InWindow(const QWidget* widget) { return QRect(widget->mapTo(widget->window(), QPoint(0, 0)), widget->size()); }

/// What happened to the modal window a piece of real input opened.
struct ModalOutcome {
  std::string title;            ///< "" when none opened
  bool closedByEscape = false;  ///< the real Escape key closed it
  std::string problem;          ///< what went wrong on the way, if anything
};

class RealWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QString::fromStdString(dir_.Path("config")));
  }
  void TearDown() override {
    theApp.CloseAllDocuments();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  /// Starts the application and waits until the server shows its window.
  bool Start() {
    theApp.m_arguments = QStringList{QStringLiteral("quarnel")};
    if (!theApp.InitInstance()) return false;
    if (!Window()) return false;
    return QTest::qWaitForWindowExposed(Window(), kWaitMs);
  }
  CMainFrame* Frame() const { return dynamic_cast<CMainFrame*>(theApp.m_pMainWnd); }
  QMainWindow* Window() const { return Frame() ? qobject_cast<QMainWindow*>(Frame()->m_hWnd) : nullptr; }
  std::string Pane(int index) const { return Frame()->m_wndStatusBar.GetPaneText(index).str(); }

  /// Gives window the X input focus, as a window manager would, and waits
  /// until Qt has taken it as the active window.
  static bool Focus(QWidget* window, std::string& problem) {
    const XdoResult result = Xdo({"windowfocus", "--sync", WindowId(window)});
    if (!result.ok()) {
      problem = "xdotool windowfocus failed: " + result.errors;
      return false;
    }
    if (!QTest::qWaitFor([&] { return QApplication::activeWindow() == window; }, kWaitMs)) {
      problem = "the window did not become active after it got the focus";
      return false;
    }
    return true;
  }
  void FocusMain() {
    std::string problem;
    EXPECT_TRUE(Focus(Window(), problem)) << problem;
  }
  /// Presses keys for real. --clearmodifiers lifts any modifier held first;
  /// it must stay off for the lock keys, whose press it would undo.
  static void Keys(const std::string& keys, bool clearModifiers = true) {
    std::vector<std::string> args{"key"};
    if (clearModifiers) args.push_back("--clearmodifiers");
    args.push_back(keys);
    const XdoResult result = Xdo(args);
    EXPECT_TRUE(result.ok()) << "xdotool key " << keys << ": " << result.errors;
  }

  /// Runs send, which gives real input that should open a modal window;
  /// then closes that window with a real Escape. The modal loop runs nested
  /// inside the wait, so the window is watched from a timer. When Escape
  /// does not close it, it is closed here so the test goes on.
  ModalOutcome OpenedBy(const std::function<void()>& send) {
    ModalOutcome outcome;
    enum { kWaiting, kEscaped, kDone } stage = kWaiting;
    QPointer<QWidget> modal;
    bool busy = false;
    QElapsedTimer clock;
    QTimer poll;
    poll.setInterval(50);
    QObject::connect(&poll, &QTimer::timeout, [&] {
      if (busy || stage == kDone) return;
      busy = true;
      if (stage == kWaiting) {
        QWidget* active = QApplication::activeModalWidget();
        if (active && active->windowHandle() && active->windowHandle()->isExposed()) {
          modal = active;
          outcome.title = active->windowTitle().toStdString();
          std::string problem;
          if (!Focus(active, problem)) outcome.problem = problem;
          const XdoResult escape = Xdo({"key", "--clearmodifiers", "Escape"});
          if (!escape.ok()) outcome.problem += "xdotool key Escape failed: " + escape.errors;
          stage = kEscaped;
          clock.restart();
        } else if (clock.elapsed() > kWaitMs) {
          stage = kDone;  // nothing opened
        }
      } else if (!modal || !modal->isVisible()) {
        outcome.closedByEscape = true;
        stage = kDone;
      } else if (clock.elapsed() > kWaitMs) {
        outcome.problem += "Escape left the window open; closed it directly. ";
        if (auto* dialog = qobject_cast<QDialog*>(modal.data())) {
          dialog->done(IDCANCEL);
        } else {
          modal->close();
        }
        stage = kDone;
      }
      busy = false;
    });
    clock.start();
    poll.start();
    send();
    if (!QTest::qWaitFor([&] { return stage == kDone; }, 3 * kWaitMs)) outcome.problem += "no end in sight. ";
    return outcome;
  }

  TempFolder dir_;
  ScriptedMessageBoxes boxes_;
};

TEST_F(RealWindowTest, TheWindowShowsItsMenuBarToolbarAndStatusBar) {
  ASSERT_EQ(QGuiApplication::platformName().toStdString(), "xcb");
  ASSERT_TRUE(Start());
  QMainWindow* window = Window();
  EXPECT_EQ(window->windowTitle().toStdString(), "Untitled - Quarnel");
  const QRect inside = window->rect();
  ASSERT_FALSE(inside.isEmpty());

  // The server knows the window by its title, mapped, of the size Qt gave it.
  const XdoResult found = Xdo({"search", "--onlyvisible", "--name", "^Untitled - Quarnel$"});
  EXPECT_TRUE(found.ok()) << found.errors;
  EXPECT_NE(found.output.find(WindowId(window) + "\n"), std::string::npos) << "found: " << found.output;
  const XdoResult geometry = Xdo({"getwindowgeometry", WindowId(window)});
  ASSERT_TRUE(geometry.ok()) << geometry.errors;
  std::ostringstream size;
  size << "Geometry: " << window->width() << "x" << window->height();
  EXPECT_NE(geometry.output.find(size.str()), std::string::npos) << geometry.output;

  // The menu bar sits in the window (not in some global menu elsewhere).
  QMenuBar* menu = window->menuBar();
  ASSERT_NE(menu, nullptr);
  EXPECT_TRUE(menu->isVisible());
  const QRect menuRect = InWindow(menu);
  EXPECT_FALSE(menuRect.isEmpty());
  EXPECT_TRUE(inside.contains(menuRect)) << "menu bar outside the window";
  EXPECT_FALSE(menu->visibleRegion().isEmpty());
  std::vector<std::string> titles;
  for (QAction* top : menu->actions()) {
    titles.push_back(top->text().toStdString());
    const QRect title = menu->actionGeometry(top);
    EXPECT_FALSE(title.isEmpty()) << top->text().toStdString();
    EXPECT_TRUE(menu->rect().contains(title)) << top->text().toStdString() << " is not on the bar";
  }
  EXPECT_EQ(titles, (std::vector<std::string>{"&File", "&View", "&Help"}));

  // The toolbar below it, with its three buttons on it.
  QToolBar* tools = Frame()->m_wndToolBar.toolBar();
  ASSERT_NE(tools, nullptr);
  EXPECT_TRUE(tools->isVisible());
  const QRect toolsRect = InWindow(tools);
  EXPECT_FALSE(toolsRect.isEmpty());
  EXPECT_TRUE(inside.contains(toolsRect)) << "toolbar outside the window";
  EXPECT_FALSE(tools->visibleRegion().isEmpty());
  EXPECT_LE(menuRect.bottom(), toolsRect.top()) << "the toolbar is not below the menu bar";
  ASSERT_EQ(Frame()->m_wndToolBar.buttons().size(), 3u);
  for (QAction* action : Frame()->m_wndToolBar.buttons()) {
    QWidget* button = tools->widgetForAction(action);
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->isVisible());
    EXPECT_FALSE(button->geometry().isEmpty());
    EXPECT_TRUE(tools->rect().contains(button->geometry())) << action->toolTip().toStdString();
  }

  // The status bar at the bottom, with its message and its three lock panes.
  QWidget* status = Frame()->m_wndStatusBar.m_hWnd;
  ASSERT_NE(status, nullptr);
  EXPECT_TRUE(status->isVisible());
  const QRect statusRect = InWindow(status);
  EXPECT_FALSE(statusRect.isEmpty());
  EXPECT_TRUE(inside.contains(statusRect)) << "status bar outside the window";
  EXPECT_FALSE(status->visibleRegion().isEmpty());
  EXPECT_LE(toolsRect.bottom(), statusRect.top()) << "the status bar is not below the toolbar";
  EXPECT_EQ(statusRect.bottom(), inside.bottom()) << "the status bar is not at the bottom";
  EXPECT_EQ(Pane(0), "Ready");
  const auto panes = status->findChildren<QLabel*>();
  int shownPanes = 0;
  for (QLabel* pane : panes) {
    if (pane->isVisible() && !pane->geometry().isEmpty()) ++shownPanes;
  }
  EXPECT_GE(shownPanes, 4) << "message and lock panes";
  EXPECT_TRUE(boxes_.shown().empty());
}

TEST_F(RealWindowTest, CtrlDAndCtrlUOpenTheirDialogsAndEscapeClosesThem) {
  ASSERT_TRUE(Start());
  for (const auto& [keys, title] : {std::pair{"ctrl+d", "Divide file"}, std::pair{"ctrl+u", "Unite File"}}) {
    SCOPED_TRACE(keys);
    FocusMain();
    const ModalOutcome outcome = OpenedBy([keys = keys] { Keys(keys); });
    EXPECT_EQ(outcome.title, title);
    EXPECT_TRUE(outcome.closedByEscape);
    EXPECT_EQ(outcome.problem, "");
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_NE(theApp.m_pMainWnd, nullptr);
  }
  EXPECT_TRUE(boxes_.shown().empty());
}

static bool MovePointer(const QPoint& at) {
  const XdoResult move = Xdo({"mousemove", "--sync", std::to_string(at.x()), std::to_string(at.y())});
  EXPECT_TRUE(move.ok()) << move.errors;
  return move.ok();
}

TEST_F(RealWindowTest, ThePointerOverTheFirstButtonShowsItsPromptAndAClickOpensDivide) {
  ASSERT_TRUE(Start());
  FocusMain();
  QWidget* button = Frame()->m_wndToolBar.toolBar()->widgetForAction(Frame()->m_wndToolBar.buttons().at(0));
  ASSERT_NE(button, nullptr);
  ASSERT_TRUE(MovePointer(button->mapToGlobal(button->rect().center())));
  EXPECT_TRUE(QTest::qWaitFor([&] { return Pane(0) == "Divide / split file into smaller pieces"; }, kWaitMs))
      << "shows " << Pane(0);

  const ModalOutcome outcome = OpenedBy([&] {
    const XdoResult click = Xdo({"click", "1"});
    EXPECT_TRUE(click.ok()) << click.errors;
  });
  EXPECT_EQ(outcome.title, "Divide file");
  EXPECT_TRUE(outcome.closedByEscape);
  EXPECT_EQ(outcome.problem, "");

  // Off the toolbar, into the view: the prompt gives way to Ready.
  QWidget* view = Window()->centralWidget();
  ASSERT_NE(view, nullptr);
  ASSERT_TRUE(MovePointer(view->mapToGlobal(view->rect().center())));
  EXPECT_TRUE(QTest::qWaitFor([&] { return Pane(0) == "Ready"; }, kWaitMs)) << "shows " << Pane(0);
}

TEST_F(RealWindowTest, TheLockPanesFollowTheKeyboard) {
  ASSERT_TRUE(Start());
  struct Case {
    int pane;
    const char* key;
    const char* text;
    std::optional<bool> LockKeyState::*state;
  } cases[] = {{1, "Caps_Lock", "CAP", &LockKeyState::caps}, {2, "Num_Lock", "NUM", &LockKeyState::num}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    // Start from the lock off, whatever an earlier test left.
    const std::optional<bool> before = QueryLockKeys().*c.state;
    ASSERT_TRUE(before.has_value()) << "the server reports no such indicator";
    if (*before) Keys(c.key, false);
    EXPECT_TRUE(QTest::qWaitFor([&] { return Pane(c.pane).empty(); }, kWaitMs)) << "shows " << Pane(c.pane);

    Keys(c.key, false);
    EXPECT_TRUE(QTest::qWaitFor([&] { return Pane(c.pane) == c.text; }, kWaitMs)) << "shows " << Pane(c.pane);
    EXPECT_EQ(QueryLockKeys().*c.state, std::optional<bool>(true)) << "the server's state";
    EXPECT_TRUE(Frame()->m_wndStatusBar.m_hWnd->isVisible());

    Keys(c.key, false);
    EXPECT_TRUE(QTest::qWaitFor([&] { return Pane(c.pane).empty(); }, kWaitMs)) << "shows " << Pane(c.pane);
    EXPECT_EQ(QueryLockKeys().*c.state, std::optional<bool>(false)) << "the server's state";
  }
}

TEST_F(RealWindowTest, AltXEndsTheProgram) {
  ASSERT_TRUE(Start());
  QPointer<QMainWindow> window = Window();
  FocusMain();
  Keys("alt+x");
  EXPECT_TRUE(QTest::qWaitFor(
      [&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return window.isNull() || !window->isVisible();
      },
      kWaitMs));
  EXPECT_EQ(theApp.m_pMainWnd, nullptr);
  EXPECT_TRUE(boxes_.shown().empty()) << "no question first";
}

/// The caption's width in openbox's default title font (sans, 8 points, bold).
int WindowManagerTextWidthHere(const std::string& caption) {
  QFont font(QStringLiteral("Sans"));
  font.setPointSize(8);
  font.setBold(true);
  return QFontMetrics(font).horizontalAdvance(QString::fromStdString(caption));
}

/// The window's frame as the server shows it.
QRect Framed(const QWidget* window) {
  const ScreenRect framed = FramedRect(window->winId());
  return QRect(framed.x, framed.y, framed.width, framed.height);
}

TEST_F(RealWindowTest, ADialogOpenedFromTheCommandLineStandsCentredOnTheMainWindow) {
  // Started from a shell or a file manager, the dialog comes up before the
  // window manager has placed the main window.
  const std::string file = dir_.Path("a.bin");
  std::ofstream(file) << "some bytes";
  for (const char* option : {"-divide", "-unite"}) {
    SCOPED_TRACE(option);
    theApp.m_arguments =
        QStringList{QStringLiteral("quarnel"), QString::fromLatin1(option), QString::fromStdString(file)};
    QRect dialog, main;
    std::string title;
    bool centred = false;
    QElapsedTimer clock;
    QTimer poll;
    poll.setInterval(50);
    QObject::connect(&poll, &QTimer::timeout, [&] {
      QWidget* modal = QApplication::activeModalWidget();
      if (!modal || !modal->windowHandle() || !modal->windowHandle()->isExposed() || !Window()) return;
      title = modal->windowTitle().toStdString();
      dialog = Framed(modal);
      main = Framed(Window());
      const bool decorated = !g_windowManager || (dialog.top() < modal->mapToGlobal(QPoint(0, 0)).y() &&
                                                  main.top() < Window()->mapToGlobal(QPoint(0, 0)).y());
      centred = decorated && (dialog.center() - main.center()).manhattanLength() <= 4;
      // Settled: centred, or not after a while.
      if (centred || clock.elapsed() > 5000) {
        const QByteArray dir = qgetenv("QUARNEL_SCREENSHOTS_DIR");
        if (centred && !dir.isEmpty()) {
          const QString path = QString::fromUtf8(dir) + QStringLiteral("/command-line") + QString::fromLatin1(option) +
                               QStringLiteral(".png");
          EXPECT_TRUE(modal->screen()->grabWindow(0, main.x(), main.y(), main.width(), main.height()).save(path))
              << "cannot write " << path.toStdString();
        }
        if (auto* box = qobject_cast<QDialog*>(modal)) box->done(IDCANCEL);
      }
    });
    clock.start();
    poll.start();
    ASSERT_TRUE(theApp.InitInstance());  // runs the dialog
    poll.stop();
    EXPECT_EQ(title, std::string(option) == "-divide" ? "Divide file" : "Unite File");
    EXPECT_TRUE(centred) << "the dialog at " << dialog.x() << "," << dialog.y() << " " << dialog.width() << "x"
                         << dialog.height() << ", the main window at " << main.x() << "," << main.y() << " "
                         << main.width() << "x" << main.height();
    theApp.CloseAllDocuments();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

TEST_F(RealWindowTest, ADialogOpenedByItsKeysOrByADropStandsCentredOnTheMainWindow) {
  ASSERT_TRUE(Start());
  Window()->move(120, 90);
  ASSERT_TRUE(QTest::qWaitFor([&] { return Framed(Window()).x() == 120; }, kWaitMs));
  const std::string file = dir_.Path("a.bin");
  std::ofstream(file) << "some bytes";
  struct Opening {
    const char* how;
    std::function<void()> open;
    const char* title;
  } openings[] = {
      {"ctrl+d", [] { Keys("ctrl+d"); }, "Divide file"},
      {"ctrl+u", [] { Keys("ctrl+u"); }, "Unite File"},
      {"a drop on the main window", [&] { DropOn(Window(), {"file://" + file}); }, "Divide file"},
  };
  for (const Opening& opening : openings) {
    SCOPED_TRACE(opening.how);
    FocusMain();
    QRect dialog, main;
    std::string title;
    QElapsedTimer clock;
    clock.start();
    QTimer poll;
    poll.setInterval(50);
    QObject::connect(&poll, &QTimer::timeout, [&] {
      QWidget* modal = QApplication::activeModalWidget();
      if (!modal || !modal->windowHandle() || !modal->windowHandle()->isExposed()) return;
      title = modal->windowTitle().toStdString();
      dialog = Framed(modal);
      main = Framed(Window());
      const bool decorated = !g_windowManager || dialog.top() < modal->mapToGlobal(QPoint(0, 0)).y();
      // Settled: decorated and placed, or not after a while.
      if ((decorated && clock.elapsed() > 600) || clock.elapsed() > 5000) {
        if (auto* box = qobject_cast<QDialog*>(modal)) box->done(IDCANCEL);
      }
    });
    poll.start();
    QTimer::singleShot(0, opening.open);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !title.empty() && !QApplication::activeModalWidget(); }, kWaitMs));
    poll.stop();
    EXPECT_EQ(title, opening.title);
    EXPECT_LE((dialog.center() - main.center()).manhattanLength(), 4)
        << "the dialog at " << dialog.x() << "," << dialog.y() << " " << dialog.width() << "x" << dialog.height()
        << ", the main window at " << main.x() << "," << main.y() << " " << main.width() << "x" << main.height();
  }
}

TEST_F(RealWindowTest, AToolbarDraggedOffTheFrameFloatsWithACaptionACloseBoxAndEdges) {
  ASSERT_TRUE(Start());
  Window()->resize(560, 360);
  Window()->move(20, 20);
  ASSERT_TRUE(QTest::qWaitFor([&] { return Framed(Window()).right() < 620; }, kWaitMs));
  FocusMain();
  QToolBar* bar = Frame()->m_wndToolBar.toolBar();
  QStyleOptionToolBar option;
  option.initFrom(bar);
  option.features = QStyleOptionToolBar::Movable;
  if (bar->orientation() == Qt::Horizontal) option.state |= QStyle::State_Horizontal;
  const QRect handle = bar->style()->subElementRect(QStyle::SE_ToolBarHandle, &option, bar);
  ASSERT_FALSE(handle.isEmpty());
  // A real drag by the handle, off the frame and down into the screen.
  const QPoint from = bar->mapToGlobal(handle.center());
  const QRect main = Framed(Window());
  const QPoint to(main.right() + 100, main.bottom() + 80);
  ASSERT_FALSE(main.contains(to)) << "no room beside the main window";
  ASSERT_TRUE(MovePointer(from));
  QTest::qWait(100);
  ASSERT_TRUE(Xdo({"mousedown", "1"}).ok());
  QTest::qWait(100);  // the press reaches the bar before the pointer moves
  for (int step = 1; step <= 10; ++step) {
    ASSERT_TRUE(MovePointer(from + (to - from) * step / 10));
    QTest::qWait(60);
  }
  // Off the frame, Qt floats the bar under the pointer; then the drop.
  EXPECT_TRUE(QTest::qWaitFor([&] { return bar->isWindow(); }, kWaitMs)) << "the drag did not take the bar off";
  ASSERT_TRUE(Xdo({"mouseup", "1"}).ok());
  const auto framed = [&] {
    if (!bar->isWindow() || !bar->isVisible() || !bar->windowHandle() || !bar->windowHandle()->isExposed())
      return false;
    if (bar->windowFlags() & Qt::FramelessWindowHint) return false;
    return !g_windowManager || Framed(bar).top() < bar->mapToGlobal(QPoint(0, 0)).y();
  };
  ASSERT_TRUE(QTest::qWaitFor(framed, kWaitMs))
      << "floating " << bar->isWindow() << ", flags " << std::hex << bar->windowFlags().toInt();
  // The caption names the bar; the close box and the edges are the window manager's.
  EXPECT_EQ(bar->windowTitle().toStdString(), "Toolbar");
  const XdoResult name = Xdo({"getwindowname", WindowId(bar)});
  EXPECT_EQ(name.output, "Toolbar\n");
  EXPECT_TRUE(bar->windowFlags() & Qt::WindowCloseButtonHint);
  EXPECT_NE(bar->minimumSize(), bar->maximumSize()) << "a bar of one fixed size cannot be reshaped at its edges";
  if (g_windowManager) {
    const QRect frame = Framed(bar);
    const int titleBar = bar->mapToGlobal(QPoint(0, 0)).y() - frame.top();
    EXPECT_GT(titleBar, 8) << "no caption";
    EXPECT_GE(frame.width(), WindowManagerTextWidthHere("Toolbar") + 3 * titleBar) << "no room for the caption";
    EXPECT_TRUE(bar->screen()->availableGeometry().contains(frame)) << "off the screen";
    const QByteArray dir = qgetenv("QUARNEL_SCREENSHOTS_DIR");
    if (!dir.isEmpty()) {
      const QRect around = frame.united(Framed(Window()));
      bar->screen()
          ->grabWindow(0, around.x(), around.y(), around.width(), around.height())
          .save(QString::fromUtf8(dir) + QStringLiteral("/floating-toolbar.png"));
    }
  }
  // Taller than wide through its frame, its buttons stand in a column.
  ASSERT_TRUE(Xdo({"windowsize", WindowId(bar), "40", "160"}).ok());
  EXPECT_TRUE(QTest::qWaitFor([&] { return bar->orientation() == Qt::Vertical; }, kWaitMs));
  // The close box hides it, as View > Toolbar does.
  std::string problem;
  if (g_windowManager) {
    ASSERT_TRUE(Focus(bar, problem)) << problem;
    Keys("alt+F4");
    EXPECT_TRUE(QTest::qWaitFor([&] { return !bar->isVisible(); }, kWaitMs)) << "the close box left it";
  }
  EXPECT_NE(theApp.m_pMainWnd, nullptr) << "closing the bar closes nothing else";
  // Shown again, it floats framed, and its handle drags it back onto the frame.
  bar->show();
  ASSERT_TRUE(QTest::qWaitFor(framed, kWaitMs));
  QStyleOptionToolBar floating;
  floating.initFrom(bar);
  floating.features = QStyleOptionToolBar::Movable;
  if (bar->orientation() == Qt::Horizontal) floating.state |= QStyle::State_Horizontal;
  const QPoint back = bar->mapToGlobal(bar->style()->subElementRect(QStyle::SE_ToolBarHandle, &floating, bar).center());
  const QPoint dock =
      Window()->mapToGlobal(QPoint(Window()->width() / 2, Window()->menuBar()->geometry().bottom() + 6));
  ASSERT_TRUE(MovePointer(back));
  QTest::qWait(100);
  ASSERT_TRUE(Xdo({"mousedown", "1"}).ok());
  QTest::qWait(100);
  for (int step = 1; step <= 10; ++step) {
    ASSERT_TRUE(MovePointer(back + (dock - back) * step / 10));
    QTest::qWait(60);
  }
  ASSERT_TRUE(Xdo({"mouseup", "1"}).ok());
  EXPECT_TRUE(QTest::qWaitFor([&] { return !bar->isWindow(); }, kWaitMs)) << "the bar stayed afloat";
  EXPECT_EQ(Window()->toolBarArea(bar), Qt::TopToolBarArea);
}

// --- a script of real input, run beside the modal loops ---------------------

/// Runs fn on the user-interface thread and waits until it has run.
void OnGui(const std::function<void()>& fn) { QMetaObject::invokeMethod(qApp, fn, Qt::BlockingQueuedConnection); }

/// Waits (on the script's thread) until condition, run on the user-interface
/// thread, holds; false after kWaitMs.
bool WaitOnGui(const std::function<bool()>& condition) {
  QElapsedTimer clock;
  clock.start();
  for (;;) {
    bool met = false;
    OnGui([&] { met = condition(); });
    if (met) return true;
    if (clock.elapsed() > kWaitMs) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

/// What a modal window looked like while it waited for the user.
struct WaitingWindow {
  QPointer<QWidget> window;
  std::string title;
  QRect frame;             ///< with the window manager's decoration
  int titleBarHeight = 0;  ///< the decoration above the window
  bool waitCursor = true;  ///< Qt's wait cursor was on
  bool hasIcon = false;
  bool owned = false;  ///< it has an owner window
  QRect screen;        ///< the screen's room for windows
};

/// The modal window titled title, once shown, drawn and (under a window
/// manager) decorated; fails the test when none comes.
WaitingWindow WaitForModal(const std::string& title) {
  WaitingWindow out;
  std::string seen = "none";
  const bool found = WaitOnGui([&] {
    QWidget* modal = QApplication::activeModalWidget();
    seen = modal ? "\"" + modal->windowTitle().toStdString() + "\"" : "none";
    if (!modal || modal->windowTitle().toStdString() != title || !modal->windowHandle() ||
        !modal->windowHandle()->isExposed()) {
      return false;
    }
    // Where the server shows it, with the window manager's frame.
    const ScreenRect framed = FramedRect(modal->winId());
    const QRect frame(framed.x, framed.y, framed.width, framed.height);
    const QRect inside(modal->mapToGlobal(QPoint(0, 0)), modal->size());
    if (g_windowManager && frame.top() >= inside.top()) return false;  // not decorated yet
    out.window = modal;
    out.title = title;
    out.frame = frame;
    out.titleBarHeight = inside.top() - frame.top();
    const QCursor* cursor = QGuiApplication::overrideCursor();
    out.waitCursor = cursor && cursor->shape() == Qt::WaitCursor;
    out.hasIcon = !modal->windowIcon().isNull();
    out.owned = modal->parentWidget() != nullptr;
    out.screen = modal->screen()->availableGeometry();
    return true;
  });
  EXPECT_TRUE(found) << "no window \"" << title << "\" came up; the modal window is " << seen;
  return out;
}

/// Waits until window has gone.
void WaitGone(const WaitingWindow& window) {
  EXPECT_TRUE(WaitOnGui([&] { return window.window.isNull() || !window.window->isVisible(); }))
      << "\"" << window.title << "\" stayed open";
}

/// Gives window the X input focus and waits until Qt has it active.
void FocusOn(const QPointer<QWidget>& window) {
  WId id = 0;
  OnGui([&] { id = window ? window->winId() : 0; });
  ASSERT_NE(id, 0u);
  const XdoResult result = Xdo({"windowfocus", "--sync", std::to_string(id)});
  EXPECT_TRUE(result.ok()) << result.errors;
  EXPECT_TRUE(WaitOnGui([&] { return window && QApplication::activeWindow() == window; }));
}

/// Lets the GUI thread run until script has set done, within 20 waits;
/// when it does not, closes whatever modal window is left so that the
/// script is unblocked. Joins script either way. Returns whether it ended in time.
bool FinishScript(std::thread& script, const std::atomic<bool>& done) {
  const bool finished = QTest::qWaitFor([&] { return done.load(); }, 20 * kWaitMs);
  if (!finished) {
    while (QWidget* modal = QApplication::activeModalWidget()) {
      modal->close();
      QCoreApplication::processEvents();
    }
  }
  while (!done && script.joinable()) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    if (QTest::qWaitFor([&] { return done.load(); }, 100)) break;
  }
  script.join();
  return finished;
}

/// Presses keys, one key name (such as "shift+Tab") after the other.
void Press(const std::string& keys) {
  std::vector<std::string> args{"key", "--clearmodifiers", "--delay", "40"};
  std::istringstream names(keys);
  for (std::string name; names >> name;)
    args.push_back(name);
  const XdoResult result = Xdo(args);
  EXPECT_TRUE(result.ok()) << "xdotool key " << keys << ": " << result.errors;
}

void TypeText(const std::string& text) {
  const XdoResult result = Xdo({"type", "--clearmodifiers", "--delay", "10", text});
  EXPECT_TRUE(result.ok()) << "xdotool type: " << result.errors;
}

/// Saves what the screen shows of window, its decoration included, as
/// name in $QUARNEL_SCREENSHOTS_DIR (when set); checks that it was drawn.
void Picture(const QPointer<QWidget>& window, const std::string& name) {
  std::this_thread::sleep_for(std::chrono::milliseconds(400));  // let it paint
  OnGui([&] {
    ASSERT_TRUE(window);
    const ScreenRect framed = FramedRect(window->winId());
    const QRect frame(framed.x, framed.y, framed.width, framed.height);
    const QImage image = window->screen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height()).toImage();
    ASSERT_FALSE(image.isNull()) << name;
    bool varied = false;
    for (int y = 0; y < image.height() && !varied; y += 3) {
      for (int x = 0; x < image.width() && !varied; x += 3)
        varied = image.pixel(x, y) != image.pixel(0, 0);
    }
    EXPECT_TRUE(varied) << name << " is blank";
    const QByteArray dir = qgetenv("QUARNEL_SCREENSHOTS_DIR");
    if (dir.isEmpty()) return;
    const QString path = QString::fromUtf8(dir) + QLatin1Char('/') + QString::fromStdString(name);
    EXPECT_TRUE(image.save(path, "PNG")) << "cannot write " << path.toStdString();
  });
}

/// The caption's width in the window manager's title font (openbox's
/// default theme: sans, 8 points, bold).
int WindowManagerTextWidth(const std::string& caption) {
  int width = 0;
  OnGui([&] {
    QFont font(QStringLiteral("Sans"));
    font.setPointSize(8);
    font.setBold(true);
    width = QFontMetrics(font).horizontalAdvance(QString::fromStdString(caption));
  });
  return width;
}

/// What the window manager draws in the middle of window's title bar: the
/// bar's rows, halfWidth pixels to either side of the frame's centre.
QImage TitleBarMiddle(const QWidget* window, int titleBarHeight, int halfWidth) {
  const ScreenRect framed = FramedRect(window->winId());
  const int centre = framed.x + framed.width / 2;
  return window->screen()->grabWindow(0, centre - halfWidth, framed.y, 2 * halfWidth, titleBarHeight).toImage();
}

/// A message box's caption shows whole in its title bar: as it does once the
/// box is made wider than any caption needs. The window manager draws the
/// caption centred on the bar and cuts it with "..." where it does not fit,
/// so only a caption that fits shows the same at both widths.
void ExpectCaptionWhole(const WaitingWindow& box) {
  if (!qobject_cast<QMessageBox*>(box.window.data())) return;
  constexpr int kWider = 200;  // even: the centre moves by whole pixels
  const int halfWidth = WindowManagerTextWidth(box.title) / 2 + 8;
  const auto grab = [&](QImage& into, int width) {
    ASSERT_TRUE(WaitOnGui([&] { return box.window && FramedRect(box.window->winId()).width == width; }))
        << "the frame did not take the width " << width;
    // Once the window manager has drawn the bar: two looks in a row the same.
    QImage before;
    QElapsedTimer clock;
    clock.start();
    do {
      before = into;
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      OnGui([&] { into = TitleBarMiddle(box.window, box.titleBarHeight, halfWidth); });
    } while ((before.isNull() || before != into) && clock.elapsed() < kWaitMs);
  };
  QImage shown, wide;
  QSize size;
  OnGui([&] { size = box.window ? box.window->size() : QSize(); });
  ASSERT_TRUE(size.isValid());
  grab(shown, box.frame.width());
  OnGui([&] { box.window->setFixedSize(size + QSize(kWider, 0)); });
  grab(wide, box.frame.width() + kWider);
  OnGui([&] { box.window->setFixedSize(size); });
  ASSERT_TRUE(WaitOnGui([&] { return box.window && FramedRect(box.window->winId()).width == box.frame.width(); }));
  EXPECT_TRUE(!shown.isNull() && shown == wide)
      << "the caption is cut in a title bar " << box.frame.width() << " pixels wide";
  const QByteArray dir = qgetenv("QUARNEL_SCREENSHOTS_DIR");
  if (!dir.isEmpty() && shown != wide) {
    shown.save(QString::fromUtf8(dir) + QStringLiteral("/caption-shown.png"));
    wide.save(QString::fromUtf8(dir) + QStringLiteral("/caption-whole.png"));
  }
}

/// A box waits for the user: no wait cursor, the program's icon, and room
/// in the title bar for the caption, the icon and three buttons.
void ExpectWaitingBox(const WaitingWindow& box) {
  if (!box.window) return;  // it never came; already a failure
  SCOPED_TRACE(box.title);
  EXPECT_FALSE(box.waitCursor) << "the wait cursor shows while the box waits";
  EXPECT_TRUE(box.hasIcon);
  if (g_windowManager) {
    ASSERT_GT(box.titleBarHeight, 0);
    EXPECT_GE(box.frame.width(), WindowManagerTextWidth(box.title) + 4 * box.titleBarHeight)
        << "the title bar, " << box.titleBarHeight << " pixels tall, has no room for the caption";
    ExpectCaptionWhole(box);
  }
}

TEST_F(RealWindowTest, DivideAndUniteAsAUserDoesWithTheirBoxesAndPictures) {
  ASSERT_TRUE(Start());
  // Sample files at a short, plain path when the pictures are for the README.
  const QByteArray demoEnv = qgetenv("QUARNEL_DEMO_DIR");
  const std::string demo = demoEnv.isEmpty() ? dir_.Path("demo") : demoEnv.toStdString();
  std::filesystem::create_directories(demo + "/Videos");
  const auto write = [](const std::string& path, std::size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    const std::string bytes(size, 'q');
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(out.good()) << path;
  };
  write(demo + "/Videos/holiday.mkv", 3 * 1024 * 1024 + 12345);
  for (int n = 1; n <= 3; ++n)
    write(demo + "/Videos/backup_" + std::to_string(n), 1400 * 1024);
  for (const char* old : {"result", "result_1", "result_2", "result_3"})
    std::filesystem::remove(demo + "/Videos/" + old);
  // The file dialogs open in the current folder.
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(demo);
  // The real boxes, as the user sees them.
  const ScopedMessageBoxService real(&RealMessageBoxService());

  QPointer<QWidget> main = Window();
  std::atomic<bool> done = false;
  std::thread script([&] {
    OnGui([&] {
      main->resize(560, 360);
      main->move(200, 150);
    });
    FocusOn(main);
    const XdoResult away = Xdo({"mousemove", "--sync", "1000", "740"});  // no button looks hovered
    EXPECT_TRUE(away.ok()) << away.errors;
    Picture(main, "main-window.png");

    // Divide: Browse... chooses the file, the size is typed, OK divides.
    Press("ctrl+d");
    const WaitingWindow divide = WaitForModal("Divide file");
    FocusOn(divide.window);
    Press("alt+b");  // Browse...
    const WaitingWindow open = WaitForModal("Open file");
    ExpectWaitingBox(open);
    Picture(open.window, "open-file-dialog.png");
    FocusOn(open.window);
    TypeText(demo + "/Videos/holiday.mkv");
    Press("Return");
    WaitGone(open);
    FocusOn(divide.window);
    OnGui([&] {
      // The source field shows the end of the path: the file's name.
      auto* source = qobject_cast<QLineEdit*>(CWnd::FromHandle(divide.window)->GetDlgItem(IDC_SOURCE)->m_hWnd);
      ASSERT_NE(source, nullptr);
      EXPECT_EQ(source->text().toStdString(), demo + "/Videos/holiday.mkv");
      EXPECT_EQ(source->cursorPosition(), source->text().size());
    });
    Press("alt+s ctrl+a");  // the size
    TypeText("1400");
    OnGui([&] {
      // The count follows the size typed: 3,158,073 bytes in pieces of 1,433,600.
      CWnd* count = CWnd::FromHandle(divide.window)->GetDlgItem(IDC_PIECE_COUNT);
      ASSERT_NE(count, nullptr);
      CString shown;
      count->GetWindowText(shown);
      EXPECT_EQ(shown.str(), "= 3 pieces");
    });
    Picture(divide.window, "divide-dialog.png");
    Press("Return");
    const WaitingWindow divided = WaitForModal("Information");
    ExpectWaitingBox(divided);
    Picture(divided.window, "divide-successful.png");
    FocusOn(divided.window);
    Press("Return");
    WaitGone(divided);
    // Again: the first piece is there, so the first question comes.
    FocusOn(divide.window);
    Press("Return");
    const WaitingWindow question = WaitForModal("Warning");
    ExpectWaitingBox(question);
    Picture(question.window, "divide-question.png");
    FocusOn(question.window);
    Press("Escape");  // Cancel
    WaitGone(question);
    const WaitingWindow stopped = WaitForModal("Error");
    ExpectWaitingBox(stopped);
    Picture(stopped.window, "divide-stopped.png");
    FocusOn(stopped.window);
    Press("Return");
    WaitGone(stopped);
    FocusOn(divide.window);
    Press("Escape");
    WaitGone(divide);

    // Unite: Browse... chooses the first piece, OK unites into the proposal.
    FocusOn(main);
    Press("ctrl+u");
    const WaitingWindow unite = WaitForModal("Unite File");
    FocusOn(unite.window);
    Press("alt+b");
    const WaitingWindow select = WaitForModal("Select file");
    ExpectWaitingBox(select);
    FocusOn(select.window);
    TypeText(demo + "/Videos/backup_1");
    Press("Return");
    WaitGone(select);
    FocusOn(unite.window);
    Press("alt+i");  // the output
    Picture(unite.window, "unite-dialog.png");
    Press("Return");
    // These pieces have no check file: Yes, the default, unites them anyway.
    const WaitingWindow unchecked = WaitForModal("Warning");
    ExpectWaitingBox(unchecked);
    FocusOn(unchecked.window);
    Press("Return");
    WaitGone(unchecked);
    const WaitingWindow united = WaitForModal("Information");
    ExpectWaitingBox(united);
    Picture(united.window, "unite-finished.png");
    FocusOn(united.window);
    Press("Return");
    WaitGone(united);
    // No output named: the copy's own box, which has no owner, then the dialog's.
    FocusOn(unite.window);
    Press("ctrl+a BackSpace Return");
    const WaitingWindow askedAgain = WaitForModal("Warning");
    FocusOn(askedAgain.window);
    Press("Return");
    WaitGone(askedAgain);
    const WaitingWindow cannotCreate = WaitForModal("Error");
    ExpectWaitingBox(cannotCreate);
    EXPECT_FALSE(cannotCreate.owned);
    // Centred on the screen, as a box without an owner is.
    EXPECT_LE((cannotCreate.frame.center() - cannotCreate.screen.center()).manhattanLength(), 4)
        << "at " << cannotCreate.frame.x() << "," << cannotCreate.frame.y() << " size " << cannotCreate.frame.width()
        << "x" << cannotCreate.frame.height() << " screen " << cannotCreate.screen.width() << "x"
        << cannotCreate.screen.height();
    Picture(cannotCreate.window, "unite-cannot-create.png");
    FocusOn(cannotCreate.window);
    Press("Return");
    WaitGone(cannotCreate);
    const WaitingWindow failed = WaitForModal("Error");
    ExpectWaitingBox(failed);
    EXPECT_TRUE(failed.owned);
    FocusOn(failed.window);
    Press("Return");
    WaitGone(failed);
    FocusOn(unite.window);
    Press("Escape");
    WaitGone(unite);
    done = true;
  });
  const bool finished = FinishScript(script, done);
  std::filesystem::current_path(before);
  EXPECT_TRUE(finished) << "the script did not end";
  // What the user was told, and the result.
  EXPECT_EQ(boxes_.shown().size(), 0u) << "the real boxes were shown, not scripted ones";
  EXPECT_EQ(std::filesystem::file_size(demo + "/Videos/result"), 3u * 1400 * 1024);
}

/// Every text of window shows whole: each label and button is wide enough
/// for its text, stands inside the window, and a label ends before the
/// control right of it.
void ExpectNothingCut(const QPointer<QWidget>& window, const std::string& name) {
  OnGui([&] {
    ASSERT_TRUE(window);
    const QRect inside = window->rect();
    std::vector<QWidget*> controls;
    for (QWidget* child : window->findChildren<QWidget*>()) {
      if (child->isVisible() && (qobject_cast<QLabel*>(child) || qobject_cast<QAbstractButton*>(child)))
        controls.push_back(child);
    }
    for (QWidget* control : controls) {
      QString text;
      int room = control->width();
      if (auto* label = qobject_cast<QLabel*>(control)) {
        text = label->text();
        room = label->contentsRect().width();
      } else if (auto* button = qobject_cast<QAbstractButton*>(control)) {
        auto* tool = qobject_cast<QToolButton*>(button);
        if (tool && tool->toolButtonStyle() == Qt::ToolButtonIconOnly) continue;  // its text is its tooltip
        text = button->text();
        room -= 2 * button->style()->pixelMetric(QStyle::PM_ButtonMargin);
        if (!button->icon().isNull()) room -= button->iconSize().width() + 4;
      }
      text.remove(QRegularExpression(QStringLiteral("&(?!&)")));
      if (text.isEmpty()) continue;
      const QRect at(control->mapTo(window, QPoint(0, 0)), control->size());
      SCOPED_TRACE(name + ": " + text.toStdString());
      for (const QString& line : text.split(QLatin1Char('\n'))) {
        EXPECT_LE(control->fontMetrics().horizontalAdvance(line), room) << "the text is cut";
      }
      EXPECT_TRUE(inside.contains(at)) << "outside the window";
      if (!qobject_cast<QLabel*>(control)) continue;
      for (QWidget* other : window->findChildren<QWidget*>()) {
        if (other == control || !other->isVisible() || other->parentWidget() != control->parentWidget()) continue;
        const QRect there(other->mapTo(window, QPoint(0, 0)), other->size());
        const bool sameRow = there.top() < at.bottom() && there.bottom() > at.top();
        if (sameRow && there.left() > at.left()) {
          EXPECT_LT(at.left() + control->fontMetrics().horizontalAdvance(text), there.left())
              << "runs into " << other->metaObject()->className();
        }
      }
    }
  });
}

TEST_F(RealWindowTest, InGermanEveryWindowAndBoxShowsItsTextsWhole) {
  AfxLoadTranslations(QLocale(QLocale::German));
  const std::string scale =
      qEnvironmentVariableIsSet("QT_SCALE_FACTOR") ? qgetenv("QT_SCALE_FACTOR").toStdString() : "1";
  const auto picture = [&](const QPointer<QWidget>& window, const std::string& name) {
    Picture(window, "de-" + name + "-" + scale + "x.png");
  };
  ASSERT_TRUE(Start());
  const std::string file = dir_.Path("urlaub.mkv");
  std::ofstream(file) << std::string(3 * 1024 * 1024 + 12345, 'q');
  const ScopedMessageBoxService real(&RealMessageBoxService());
  QPointer<QWidget> main = Window();
  std::atomic<bool> done = false;
  std::thread script([&] {
    OnGui([&] { main->resize(main->sizeHint().expandedTo(QSize(560, 360))); });
    FocusOn(main);
    picture(main, "main-window");
    ExpectNothingCut(main, "main window");
    Press("alt+d");  // the File menu, in German "Datei"
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    QPointer<QWidget> menu;
    OnGui([&] { menu = QApplication::activePopupWidget(); });
    if (menu) {
      picture(menu, "file-menu");
      ExpectNothingCut(menu, "file menu");
    }
    Press("Escape Escape");
    QMetaObject::invokeMethod(
        qApp, [&] { Frame()->DivideFile(CString(file.c_str())); }, Qt::QueuedConnection);
    const WaitingWindow divide = WaitForModal("Datei teilen");
    FocusOn(divide.window);
    Press("alt+g ctrl+a");
    TypeText("1400");
    picture(divide.window, "divide-dialog");
    ExpectNothingCut(divide.window, "Datei teilen");
    Press("Return");
    const WaitingWindow divided = WaitForModal("Information");
    ExpectWaitingBox(divided);
    picture(divided.window, "divide-successful");
    ExpectNothingCut(divided.window, "Erfolgreich");
    FocusOn(divided.window);
    Press("Return");
    WaitGone(divided);
    FocusOn(divide.window);
    Press("Return");  // again: piece 1 is there
    const WaitingWindow question = WaitForModal("Warnung");
    ExpectWaitingBox(question);
    picture(question.window, "divide-question");
    ExpectNothingCut(question.window, "Warnung");
    FocusOn(question.window);
    Press("Escape");
    WaitGone(question);
    const WaitingWindow stopped = WaitForModal("Fehler");
    ExpectWaitingBox(stopped);
    picture(stopped.window, "divide-stopped");
    FocusOn(stopped.window);
    Press("Return");
    WaitGone(stopped);
    FocusOn(divide.window);
    Press("Escape");
    WaitGone(divide);

    FocusOn(main);
    Press("ctrl+u");
    const WaitingWindow unite = WaitForModal("Datei vereinen");
    picture(unite.window, "unite-dialog");
    ExpectNothingCut(unite.window, "Datei vereinen");
    FocusOn(unite.window);
    Press("Escape");
    WaitGone(unite);

    QMetaObject::invokeMethod(
        qApp, [&] { theApp.OnCmdMsg(ID_APP_ABOUT, CN_COMMAND, nullptr); }, Qt::QueuedConnection);
    const WaitingWindow about = WaitForModal("Info über Quarnel");
    picture(about.window, "about");
    ExpectNothingCut(about.window, "Info über Quarnel");
    FocusOn(about.window);
    Press("Escape");
    WaitGone(about);
    done = true;
  });
  const bool finished = FinishScript(script, done);
  AfxLoadTranslations(QLocale(QLocale::English));
  EXPECT_TRUE(finished) << "the script did not end";
}

/// The text of the message box window without its line breaks.
std::string BoxText(const QPointer<QWidget>& window) {
  std::string text;
  OnGui([&] {
    if (auto* box = qobject_cast<QMessageBox*>(window.data())) text = box->text().toStdString();
  });
  text.erase(std::remove(text.begin(), text.end(), '\n'), text.end());
  return text;
}

TEST_F(RealWindowTest, ARealCloseEscAndMainWindowCloseStopALongDivide) {
  ASSERT_TRUE(Start());
  // Long enough in 1 KB pieces that each request comes while it runs; sparse,
  // so that making it costs nothing.
  const std::string source = dir_.Path("big.iso");
  { std::ofstream out(source, std::ios::binary); }
  std::filesystem::resize_file(source, 512 * 1024 * 1024);
  const ScopedMessageBoxService real(&RealMessageBoxService());

  QPointer<QWidget> main = Window();
  std::atomic<bool> done = false;
  struct Round {
    std::string base;
    std::string question;
    std::string told;
  };
  std::vector<Round> rounds;
  std::thread script([&] {
    QMetaObject::invokeMethod(
        qApp, [&] { Frame()->DivideFile(CString(source.c_str())); }, Qt::QueuedConnection);
    const WaitingWindow divide = WaitForModal("Divide file");
    for (const char* how : {"click", "escape", "main window"}) {
      SCOPED_TRACE(how);
      const std::string base = dir_.Path(std::string("piece ") + how);
      QPoint close;
      OnGui([&] {
        CWnd* dialog = CWnd::FromHandle(divide.window);
        dialog->GetDlgItem(IDC_TARGET)->SetWindowText(base.c_str());
        dialog->GetDlgItem(IDC_PIECE_SIZE)->SetWindowText("1");
        QWidget* button = dialog->GetDlgItem(IDCANCEL)->m_hWnd;
        close = button->mapToGlobal(button->rect().center());
        dialog->GetDlgItem(IDOK)->m_hWnd->setFocus();  // not Close, clicked the round before
      });
      FocusOn(divide.window);
      Press("Return");  // OK: the division runs
      // Some pieces are written: the run goes.
      EXPECT_TRUE(WaitOnGui([&] { return std::filesystem::exists(base + "_20"); }));
      if (std::string(how) == "click") {
        const XdoResult clicked =
            Xdo({"mousemove", "--sync", std::to_string(close.x()), std::to_string(close.y()), "click", "1"});
        EXPECT_TRUE(clicked.ok()) << clicked.errors;
      } else if (std::string(how) == "escape") {
        Press("Escape");
      } else {
        WId id = 0;
        OnGui([&] { id = main ? main->winId() : 0; });
        EXPECT_TRUE(RequestClose(id));
      }
      const WaitingWindow question = WaitForModal("Warning");
      ExpectWaitingBox(question);
      const std::string asked = BoxText(question.window);
      FocusOn(question.window);
      Press("Return");  // Yes, the default
      WaitGone(question);
      const WaitingWindow stopped = WaitForModal("Information");
      ExpectWaitingBox(stopped);
      rounds.push_back({base, asked, BoxText(stopped.window)});
      FocusOn(stopped.window);
      Press("Return");
      WaitGone(stopped);
    }
    // After the run, Close ends the dialog as before.
    FocusOn(divide.window);
    Press("Escape");
    WaitGone(divide);
    done = true;
  });
  const bool finished = FinishScript(script, done);
  EXPECT_TRUE(finished) << "the script did not end";
  EXPECT_TRUE(main) << "the main window stays";
  ASSERT_EQ(rounds.size(), 3u);
  for (const Round& round : rounds) {
    SCOPED_TRACE(round.base);
    EXPECT_EQ(round.question, "Stop dividing?");
    EXPECT_EQ(round.told.rfind("Dividing stopped.", 0), 0u) << round.told;
    // The pieces left are 1 … n, each whole; the unfinished one is gone.
    std::int64_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir_.path())) {
      const std::string name = entry.path().string();
      if (name.rfind(round.base + "_", 0) != 0) continue;
      ++count;
      EXPECT_EQ(entry.file_size(), 1024u) << name;
    }
    EXPECT_GE(count, 20);
    EXPECT_LT(count, 512 * 1024) << "stopped before the end";
    EXPECT_TRUE(std::filesystem::exists(round.base + "_" + std::to_string(count)));
    // Stopped in a piece, which went; or between two, with none to remove.
    const std::string kept =
        "Dividing stopped.Kept: " + round.base + "_1 to " + round.base + "_" + std::to_string(count) + ".";
    const std::string removed = "Removed: " + round.base + "_" + std::to_string(count + 1) + ", unfinished.";
    EXPECT_TRUE(round.told == kept || round.told == kept + removed) << round.told;
  }
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);

  // Nothing of the user's: settings, runtime files, session bus.
  TempFolder home;
  const std::string runtime = home.Path("runtime");
  mkdir(runtime.c_str(), 0700);
  setenv("XDG_CONFIG_HOME", home.Path("config").c_str(), 1);
  setenv("XDG_CACHE_HOME", home.Path("cache").c_str(), 1);
  setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + home.Path("no-bus")).c_str(), 1);
  unsetenv("SESSION_MANAGER");
  unsetenv("XDG_CURRENT_DESKTOP");
  unsetenv("DESKTOP_SESSION");
  unsetenv("QT_QPA_PLATFORMTHEME");

  XServer server;
  std::string error;
  // Twice as many pixels for a scale of 2 (QT_SCALE_FACTOR=2), so that the
  // windows have the same room.
  const bool doubled = qgetenv("QT_SCALE_FACTOR") == "2";
  if (!server.Start(doubled ? "2048x1536x24" : "1024x768x24", home.Path("xvfb.log"), error)) {
    std::fprintf(stderr, "real_window_test: %s\n", error.c_str());
    return 1;
  }
  // A window manager, where one is installed, decorates the windows as on a desktop.
  if (OpenboxInstalled()) {
    if (!server.StartWindowManager(home.Path(""), error)) {
      std::fprintf(stderr, "real_window_test: %s\n", error.c_str());
      return 1;
    }
    g_windowManager = true;
  } else {
    std::fprintf(stderr, "real_window_test: no openbox; the windows have no title bars\n");
  }
  setenv("DISPLAY", server.display().c_str(), 1);
  setenv("QT_QPA_PLATFORM", "xcb", 1);

  int result = 0;
  {
    QApplication app(argc, argv);
    AfxSetResourceModule(&kQuarnelModule);
    SetMessageBoxService(&RealMessageBoxService());
    winfile::SetIoPulse(&AfxPumpWhileBusy);
    result = RUN_ALL_TESTS();
  }
  server.Stop();
  return result;
}
