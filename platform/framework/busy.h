// Keeping a window alive while a command handler runs synchronously: the
// window takes no user input, but keeps painting.
#pragma once

#include <QPointer>
#include <QWidget>
#include <cstddef>
#include <vector>

#include "framework/afx_types.h"

/// While alive, user input to window (mouse, keys, closing) is dropped,
/// AfxPumpWhileBusy lets it paint, and the wait cursor shows over the whole
/// application. Boxes and dialogs opened meanwhile take input as usual.
/// Scopes nest.
class BusyScope {
 public:
  explicit BusyScope(HWND window);
  ~BusyScope();
  BusyScope(const BusyScope&) = delete;
  BusyScope& operator=(const BusyScope&) = delete;

 private:
  HWND window_;
  std::size_t cursorDepth_ = 0;
};

/// While alive, a modal box or dialog waits for the user: the wait cursor is
/// lifted. The innermost scope decides: a BusyScope inside it (a handler the
/// dialog runs) shows the cursor again, and ending it restores the outer state.
class UserWaitScope {
 public:
  UserWaitScope();
  ~UserWaitScope();
  UserWaitScope(const UserWaitScope&) = delete;
  UserWaitScope& operator=(const UserWaitScope&) = delete;

 private:
  std::size_t cursorDepth_;
};

/// While alive, the busy window takes the requests to close it, as when it
/// is not busy: a click on its IDCANCEL button, the Esc key, and the close
/// box of its frame. All other input to it stays dropped, and its buttons
/// and fields but IDCANCEL look it: disabled, as a screen reader is told
/// too, until the scope ends and gives back each its state and the focus.
/// Scopes nest.
class CancelWhileBusyScope {
 public:
  explicit CancelWhileBusyScope(HWND window);
  ~CancelWhileBusyScope();
  CancelWhileBusyScope(const CancelWhileBusyScope&) = delete;
  CancelWhileBusyScope& operator=(const CancelWhileBusyScope&) = delete;

 private:
  HWND window_;
  std::vector<QPointer<QWidget>> disabled_;  ///< the controls this scope disabled
  QPointer<QWidget> focus_;                  ///< the control that had the focus
};

/// True while window is busy and takes its close (a CancelWhileBusyScope).
bool AfxTakesCloseWhileBusy(HWND window);

/// True while window is inside a BusyScope.
bool AfxIsBusy(HWND window);

/// Lets busy windows paint and answer the window system: handles pending
/// events (user input to busy windows is dropped), at most every few
/// milliseconds. Does nothing when no window is busy. The program connects
/// it to the file layer's pulse, so that it runs during a long copy.
void AfxPumpWhileBusy();
