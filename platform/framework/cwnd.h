// CWnd: a window of the program, over a Qt widget.
#pragma once

#include <QMetaObject>
#include <string_view>
#include <vector>

#include "framework/afx_types.h"
#include "framework/cmdtarget.h"
#include "framework/msgbox.h"
#include "text/cstring.h"

// ShowWindow commands.
inline constexpr int SW_HIDE = 0;
inline constexpr int SW_SHOW = 5;

/// One item of a drop on a window that accepts files.
struct DroppedFile {
  CString path;        ///< the local path, or the whole address when not local
  bool local = false;  ///< a file of this computer (a file: address)
};

/// The item of a drop that address names, as a file manager writes it
/// ("file:///home/me/na%EFve.bin"): a file of this computer (a file:
/// address with no host, "localhost" or this computer's name) by the bytes
/// its escapes stand for, as the file system names it; anything else as
/// the whole address, not local.
DroppedFile AfxDroppedFile(std::string_view address);

/// Creation parameters handed to PreCreateWindow and OnCreate.
struct CREATESTRUCT {
  DWORD style = 0;
  void* lpCreateParams = nullptr;  ///< the CCreateContext* of a frame
};

/// A widget that has a window procedure of its own (a window class), such as
/// the progress bar. Messages a CWnd does not handle end up here.
class WindowProcedure {
 public:
  virtual ~WindowProcedure() = default;
  /// Handles message; returns true and sets *result when it did.
  virtual bool ClassProc(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) = 0;
};

/// Sends message to window hwnd and returns its result: to the window's
/// CWnd when it has one, else to its window class.
LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam = 0, LPARAM lParam = 0);

/// Hands a message nobody else handled to the window's class. Returns its
/// result, or 0 when the window has no class of its own or it ignores message.
LRESULT DefWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

/// The control id of a child window, 0 when it has none.
int GetWindowId(HWND hwnd);
void SetWindowId(HWND hwnd, int id);

class CWnd : public CCmdTarget {
 public:
  static const CRuntimeClass runtimeClass;
  const CRuntimeClass* GetRuntimeClass() const override { return &runtimeClass; }

  CWnd() = default;
  ~CWnd() override;

  /// The window, or nullptr when none is attached.
  HWND m_hWnd = nullptr;
  HWND GetSafeHwnd() const { return m_hWnd; }

  /// The CWnd attached to hwnd; when none is, a wrapper of the framework's
  /// that goes with the window. nullptr for nullptr.
  static CWnd* FromHandle(HWND hwnd);
  /// The CWnd attached to hwnd, or nullptr.
  static CWnd* FromHandlePermanent(HWND hwnd);

  /// Binds this object to hwnd until Detach or the window's end.
  bool Attach(HWND hwnd);
  HWND Detach();
  /// Binds this object to the child control id of parent.
  bool SubclassDlgItem(UINT id, CWnd* parent);

  /// A message box owned by this window. Returns the button chosen.
  int MessageBox(const char* text, const char* caption = nullptr, UINT type = MB_OK) const;

  /// The child control id, or nullptr.
  CWnd* GetDlgItem(int id) const;
  int GetDlgCtrlID() const { return GetWindowId(m_hWnd); }

  /// The whole text of the window (an edit's contents, a button's label, a
  /// label's text, a combo box's chosen item, else the window title); empty
  /// without a window.
  void GetWindowText(CString& text) const;
  /// Sets that text; a label with a name of its own for a screen reader
  /// (DLGITEMTEMPLATE::name) tells it as its description too.
  void SetWindowText(const char* text);

  LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const {
    return ::SendMessage(m_hWnd, message, wParam, lParam);
  }
  /// Paints what is invalid at once.
  void UpdateWindow() const;
  /// Lets the window take input (enable) or not, as a screen reader is told
  /// too. Returns true when it did not take any before.
  bool EnableWindow(bool enable = true) const;
  /// Whether the window takes input.
  bool IsWindowEnabled() const;
  /// Ticks (BST_CHECKED) or clears (BST_UNCHECKED) the check box id.
  void CheckDlgButton(int id, UINT check) const;
  /// BST_CHECKED when the check box id is ticked, else BST_UNCHECKED.
  UINT IsDlgButtonChecked(int id) const;
  /// Shows (any command but SW_HIDE) or hides the window; returns whether
  /// it was visible.
  bool ShowWindow(int command) const;

  /// From now on, addresses dragged anywhere onto the window go to
  /// OnDropFiles when dropped; a field that takes dragged text still takes
  /// text. A busy window takes no drop.
  void DragAcceptFiles();
  /// The items dropped on a window that accepts files, in their order.
  virtual void OnDropFiles(const std::vector<DroppedFile>& files);

  /// The window procedure: the message map first, then DefWindowProc.
  virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  /// WM_COMMAND: id in the low word of wParam, notification code in the high word.
  virtual bool OnCommand(WPARAM wParam, LPARAM lParam);
  virtual bool PreCreateWindow(CREATESTRUCT& cs);
  virtual bool DestroyWindow();

  static const MessageMap& GetThisMessageMap();
  const MessageMap* GetMessageMap() const override { return &GetThisMessageMap(); }

 protected:
  /// Finds and runs the message-map entry of message; true when one ran.
  virtual bool OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
  /// Called when the window has gone.
  virtual void PostNcDestroy() {}

 private:
  QMetaObject::Connection destroyed_;
};
