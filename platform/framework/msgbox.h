// Message boxes on the screen: the framework's MessageBoxService behind the
// seam of "msgbox/msgbox.h", and how its boxes are laid out and placed.
#pragma once

#include <QFontMetrics>
#include <QMargins>
#include <QString>

#include "framework/afx_types.h"
#include "msgbox/msgbox.h"

class QWidget;

/// The framework's message boxes: each waits for the user, with the wait
/// cursor lifted (UserWaitScope), while Answer gives the answer; Answer
/// shows a modal Qt box (QtMessageBox). A class that answers otherwise (a
/// test's script) derives from it and overrides Answer, under the same wait.
/// Once a signal ends the program (SignalDeferralScope), a box is answered
/// at once as its Esc would answer it, and neither shown nor asked.
class AfxMessageBoxService : public MessageBoxService {
 public:
  int Show(const MessageBoxRequest& request) final;

 protected:
  /// Gives the answer to the box: shows it on the screen.
  virtual int Answer(const MessageBoxRequest& request);
};

/// The real service, boxes on the screen. Each program's main installs it
/// (SetMessageBoxService), as it connects the file layer's pulse.
AfxMessageBoxService& RealMessageBoxService();

/// The real service's box: a modal Qt message box, at least as wide as its caption
/// needs in the title bar and at most as wide as the screen. A path in the
/// text breaks at its "/" when it must break.
int QtMessageBox(const MessageBoxRequest& request);

/// The answer of a box of type closed by Esc or its close box: Cancel where
/// there is one, No where that is the other choice, else OK.
int EscapeAnswer(UINT type);

/// The frame the window manager puts round a top-level window, as it framed
/// the main window; none while there is no main window on the screen.
QMargins AfxFrameMargins();

/// Moves window so that, frame and all, it stands centred on owner's window
/// when owner is shown, else on the screen, and never off the screen. When
/// the window manager has not yet framed and placed owner's window, window
/// is centred again once it has, unless it was moved meanwhile.
void AfxCentreWindow(QWidget* window, const QWidget* owner);

/// Moves window so that its frame's top left corner stands at at, whether
/// or not the window manager has framed it yet (taken to frame it as it
/// framed the main window).
void AfxMoveFrameTo(QWidget* window, QPoint at);

/// The width in pixels that a window needs to show caption whole in its title
/// bar: the caption in the title font (the window manager's, taken to be the
/// application's bold font), the window's icon and its three buttons, and the
/// bar's margins.
int AfxTitleBarWidth(const QString& caption);

/// text broken into lines of at most width pixels in metrics' font, breaking
/// only after a space or a "/" (so a path breaks between its names), and
/// inside a word only when the word alone is wider than a line. The lines,
/// put together without their added line breaks, are text.
QString AfxWrapText(const QString& text, const QFontMetrics& metrics, int width);
