// Message boxes, without any toolkit. Every message box of the program goes
// through ShowMessageBox to the installed MessageBoxService: the program's
// main installs the framework's, which shows the box on the screen
// (RealMessageBoxService in "framework/msgbox.h"); tests install one that
// scripts the answers and records what was shown.
#pragma once

#include "text/cstring.h"

class CWnd;

/// The framework's unsigned word, here the buttons of a box.
using UINT = unsigned int;

// Buttons. The program's boxes show no icon.
inline constexpr UINT MB_OK = 0x0;
inline constexpr UINT MB_YESNOCANCEL = 0x3;
inline constexpr UINT MB_YESNO = 0x4;
inline constexpr UINT MB_TYPEMASK = 0xF;

// Answers: the button chosen. A dialog ends with IDOK or IDCANCEL as well.
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

/// One message box to show.
struct MessageBoxRequest {
  const CWnd* owner = nullptr;  ///< the owner window, or none; passed on as it is
  CString text;
  CString caption;
  UINT type = MB_OK;
};

/// The service that shows message boxes and gives the user's answers.
class MessageBoxService {
 public:
  virtual ~MessageBoxService() = default;
  /// Shows the box and returns the answer (IDOK, IDYES, IDNO, IDCANCEL).
  virtual int Show(const MessageBoxRequest& request) = 0;
};

/// Shows text and caption ("Error" when caption is nullptr) with the buttons
/// of type, owned by owner's window or by none, through the installed
/// service; the first button is the default. Returns the button chosen.
/// With no service installed nothing can ask the user: the box is written to
/// standard error and answered as if it had been closed, IDOK when OK is its
/// only button and IDCANCEL otherwise, never IDYES or IDNO.
int ShowMessageBox(const CWnd* owner, const char* text, const char* caption, UINT type);

/// Installs the service behind ShowMessageBox and returns the previous one,
/// nullptr when there was none; nullptr installs none.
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
