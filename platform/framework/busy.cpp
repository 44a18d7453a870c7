#include "framework/busy.h"

#include <time.h>
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <chrono>
#include <new>
#include <vector>

#include "framework/blocked_close.h"
#include "framework/cwnd.h"
#include "framework/termination.h"

namespace {

bool TakesCancelWhileBusy(const QWidget* window);

/// True when event, aimed at widget of window, asks to close window: its
/// close box, Esc, or the mouse on its IDCANCEL button.
bool IsCancelRequest(const QWidget* widget, const QWidget* window, const QEvent* event) {
  switch (event->type()) {
    case QEvent::Close:
      return widget == window;
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride: {
      const auto* key = static_cast<const QKeyEvent*>(event);
      return key->key() == Qt::Key_Escape && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
      return widget != window && GetWindowId(const_cast<QWidget*>(widget)) == IDCANCEL;
    default:
      return false;
  }
}

/// Drops user input aimed at busy windows.
class InputBlocker : public QObject {
 public:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // Only what comes from the user; the program's own events pass.
    if (!event->spontaneous() || !IsUserInput(event->type())) return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget) {
      // Window-level events arrive for the QWindow; find its widget.
      if (auto* window = qobject_cast<QWindow*>(watched)) {
        for (QWidget* top : QApplication::topLevelWidgets()) {
          if (top->windowHandle() == window) {
            widget = top;
            break;
          }
        }
        // A click goes on to the control under the pointer.
        if (widget && IsMouseButton(event->type())) {
          if (QWidget* under = widget->childAt(static_cast<QMouseEvent*>(event)->position().toPoint())) {
            widget = under;
          }
        }
      }
    }
    if (!widget || !AfxIsBusy(widget->window())) return false;
    return !(TakesCancelWhileBusy(widget->window()) && IsCancelRequest(widget, widget->window(), event));
  }

  static bool IsMouseButton(QEvent::Type type) {
    return type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease ||
           type == QEvent::MouseButtonDblClick;
  }

  static bool IsUserInput(QEvent::Type type) {
    switch (type) {
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
      case QEvent::KeyPress:
      case QEvent::KeyRelease:
      case QEvent::ShortcutOverride:
      case QEvent::Shortcut:
      case QEvent::Wheel:
      case QEvent::ContextMenu:
      case QEvent::TouchBegin:
      case QEvent::TouchUpdate:
      case QEvent::TouchEnd:
      case QEvent::TabletPress:
      case QEvent::TabletRelease:
      case QEvent::Close:
      case QEvent::DragEnter:
      case QEvent::DragMove:
      case QEvent::Drop:
        return true;
      default:
        return false;
    }
  }
};

/// The monotonic time, read cheaply: the pump runs before every system call
/// of a copy, and a clock that moves in steps of a few milliseconds serves
/// slices of 20 as well as a precise one.
std::chrono::nanoseconds MonotonicNow() {
#ifdef CLOCK_MONOTONIC_COARSE
  timespec now{};
  if (::clock_gettime(CLOCK_MONOTONIC_COARSE, &now) == 0) {
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
  }
#endif
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch());
}

struct BusyState {
  std::vector<QPointer<QWidget>> windows;
  std::vector<QPointer<QWidget>> cancelling;  ///< busy windows that take their Close
  InputBlocker* blocker = nullptr;
  std::chrono::nanoseconds lastPump{};  ///< MonotonicNow of the last pump.
  bool pumping = false;
  /// The scopes that decide the cursor, innermost last: true for a busy
  /// handler, false for a wait for the user.
  std::vector<bool> cursorScopes;
  bool cursorShown = false;  ///< the wait cursor is pushed on Qt's override stack
};

BusyState& State() {
  static BusyState state;
  return state;
}

/// Puts the wait cursor up or takes it down, as the state asks.
void UpdateWaitCursor() {
  BusyState& state = State();
  const bool wanted = !state.cursorScopes.empty() && state.cursorScopes.back() &&
                      qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
  if (wanted == state.cursorShown) return;
  if (wanted) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
  } else {
    QApplication::restoreOverrideCursor();
  }
  state.cursorShown = wanted;
}

bool TakesCancelWhileBusy(const QWidget* window) {
  const auto& cancelling = State().cancelling;
  return std::any_of(cancelling.begin(), cancelling.end(),
                     [window](const QPointer<QWidget>& w) { return w == window; });
}

}  // namespace

BusyScope::BusyScope(HWND window) : window_(window) {
  BusyState& state = State();
  if (state.windows.empty()) {
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) {
      state.blocker = new InputBlocker;
      app->installEventFilter(state.blocker);
    }
    state.lastPump = MonotonicNow();
  }
  state.windows.emplace_back(window);
  cursorDepth_ = state.cursorScopes.size();
  state.cursorScopes.push_back(true);
  UpdateWaitCursor();
}

BusyScope::~BusyScope() {
  BusyState& state = State();
  auto it = std::find(state.windows.begin(), state.windows.end(), QPointer<QWidget>(window_));
  if (it != state.windows.end()) state.windows.erase(it);
  state.cursorScopes.resize(std::min(state.cursorScopes.size(), cursorDepth_));
  UpdateWaitCursor();
  if (state.windows.empty()) {
    delete state.blocker;
    state.blocker = nullptr;
  }
}

UserWaitScope::UserWaitScope() : cursorDepth_(State().cursorScopes.size()) {
  State().cursorScopes.push_back(false);
  UpdateWaitCursor();
}

UserWaitScope::~UserWaitScope() {
  std::vector<bool>& scopes = State().cursorScopes;
  scopes.resize(std::min(scopes.size(), cursorDepth_));
  UpdateWaitCursor();
}

CancelWhileBusyScope::CancelWhileBusyScope(HWND window) : window_(window) {
  State().cancelling.emplace_back(window);
  AfxWatchBlockedCloses();
  if (!window) return;
  focus_ = window->focusWidget();
  for (QWidget* control : window->findChildren<QWidget*>()) {
    const bool takesInput = qobject_cast<QAbstractButton*>(control) || qobject_cast<QLineEdit*>(control) ||
                            qobject_cast<QComboBox*>(control);
    if (!takesInput || control->window() != window || GetWindowId(control) == IDCANCEL || !control->isEnabled()) {
      continue;
    }
    control->setEnabled(false);
    disabled_.emplace_back(control);
  }
}

CancelWhileBusyScope::~CancelWhileBusyScope() {
  auto& cancelling = State().cancelling;
  auto it = std::find(cancelling.begin(), cancelling.end(), QPointer<QWidget>(window_));
  if (it != cancelling.end()) cancelling.erase(it);
  // With no memory left, the toolkit may fail to note what changed once a
  // control is enabled again or takes the focus back: the change is made by
  // then, and a throw out of here would end the program.
  for (const QPointer<QWidget>& control : disabled_) {
    try {
      if (control) control->setEnabled(true);
    } catch (const std::bad_alloc&) {
    }
  }
  try {
    if (focus_ && focus_->isEnabled()) focus_->setFocus(Qt::OtherFocusReason);
  } catch (const std::bad_alloc&) {
  }
}

bool AfxTakesCloseWhileBusy(HWND window) { return AfxIsBusy(window) && TakesCancelWhileBusy(window); }

bool AfxIsBusy(HWND window) {
  if (!window) return false;
  const auto& windows = State().windows;
  return std::any_of(windows.begin(), windows.end(), [window](const QPointer<QWidget>& w) { return w == window; });
}

void AfxPumpWhileBusy() {
  // A signal that came is handed over at once, however often the pump runs.
  if (AfxSignalArrived()) AfxHandSignalOver();
  BusyState& state = State();
  if (state.windows.empty() || state.pumping || !state.blocker) return;
  const auto now = MonotonicNow();
  if (now - state.lastPump < std::chrono::milliseconds(20)) return;
  state.pumping = true;
  QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  state.lastPump = MonotonicNow();
  state.pumping = false;
}
