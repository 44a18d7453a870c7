// quarnel's main window on a real X server (a private Xvfb), driven with
// real X input through xdotool: what the offscreen tests cannot see.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QSettings>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QWindow>

#include <functional>
#include <sstream>
#include <string>

#include "framework/bars.h"
#include "framework/lock_keys.h"
#include "res/resource.h"
#include "shell/main_frame.h"
#include "shell/tarvex_app.h"
#include "support/scripted_boxes.h"
#include "support/temp_folder.h"
#include "x_server.h"

namespace {

// Generous: the machine may be busy with other tests.
constexpr int kWaitMs = 20000;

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
  if (!server.Start("1024x768x24", home.Path("xvfb.log"), error)) {
    std::fprintf(stderr, "real_window_test: %s\n", error.c_str());
    return 1;
  }
  setenv("DISPLAY", server.display().c_str(), 1);
  setenv("QT_QPA_PLATFORM", "xcb", 1);

  int result = 0;
  {
    QApplication app(argc, argv);
    result = RUN_ALL_TESTS();
  }
  server.Stop();
  return result;
}
