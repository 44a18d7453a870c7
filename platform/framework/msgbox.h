// Message boxes. Every message box of the program goes through
// ShowMessageBox, so tests can script the answers and read what was shown.
#pragma once

#include <QFontMetrics>
#include <QMargins>
#include <QString>

#include "framework/afx_types.h"
#include "text/cstring.h"

class QWidget;

class CWnd;

// Buttons. The program's boxes show no icon.
inline constexpr UINT MB_OK = 0x0;
inline constexpr UINT MB_YESNOCANCEL = 0x3;
inline constexpr UINT MB_TYPEMASK = 0xF;

/// One message box to show.
struct MessageBoxRequest {
  const CWnd* owner = nullptr;  ///< the owner window, or none
  CString text;
  CString caption;
  UINT type = MB_OK;
};

/// The service that shows message boxes: the real one shows Qt boxes
/// (QtMessageBox); tests install one that scripts the answers.
class MessageBoxService {
 public:
  virtual ~MessageBoxService() = default;
  /// Shows the box and returns the answer (IDOK, IDYES, IDNO, IDCANCEL).
  virtual int Show(const MessageBoxRequest& request) = 0;
};

/// Shows text and caption with the buttons of type, owned by owner's window
/// or by none; the first button is the default. Returns the button chosen.
int ShowMessageBox(const CWnd* owner, const char* text, const char* caption, UINT type);

/// The real service.
MessageBoxService& RealMessageBoxService();

/// Installs the service behind ShowMessageBox and returns the previous one;
/// nullptr installs the real one.
MessageBoxService* SetMessageBoxService(MessageBoxService* service);

/// Installs a service for the life of the object, then puts the previous one back.
class ScopedMessageBoxService {
 public:
  explicit ScopedMessageBoxService(MessageBoxService* service) : previous_(SetMessageBoxService(service)) {}
  ~ScopedMessageBoxService() { SetMessageBoxService(previous_); }
  ScopedMessageBoxService(const ScopedMessageBoxService&) = delete;
  ScopedMessageBoxService& operator=(const ScopedMessageBoxService&) = delete;

 private:
  MessageBoxService* previous_;
};

/// The real service's box: a modal Qt message box, at least as wide as its caption
/// needs in the title bar and at most as wide as the screen. A path in the
/// text breaks at its "/" when it must break.
int QtMessageBox(const MessageBoxRequest& request);

/// The frame the window manager puts round a top-level window, as it framed
/// the main window; none while there is no main window on the screen.
QMargins AfxFrameMargins();

/// Moves window so that, frame and all, it stands centred on owner's window
/// when owner is shown, else on the screen, and never off the screen.
void AfxCentreWindow(QWidget* window, const QWidget* owner);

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
