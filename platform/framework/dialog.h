// CDialog: a modal dialog box built from a dialog template, and the data
// exchange that fills its fields.
#pragma once

#include <cstdint>
#include <memory>

#include "framework/cwnd.h"
#include "framework/resources.h"

class CDialog;
class DialogWindow;

/// One run of data exchange: it fills the controls from the members.
class CDataExchange {
 public:
  explicit CDataExchange(CDialog* dialog) : m_pDlgWnd(dialog) {}
  CDialog* m_pDlgWnd;
};

/// Binds control id to control (attaches the window once).
void DDX_Control(CDataExchange* pDX, int id, CWnd& control);
/// Shows value as the text of control id.
void DDX_Text(CDataExchange* pDX, int id, const CString& value);
/// Shows value in decimal as the text of control id.
void DDX_Text(CDataExchange* pDX, int id, std::int64_t value);

class CDialog : public CWnd {
 public:
  static const CRuntimeClass runtimeClass;
  const CRuntimeClass* GetRuntimeClass() const override { return &runtimeClass; }

  /// A dialog on template templateId; with no parent, the main window owns it.
  explicit CDialog(UINT templateId, CWnd* parent = nullptr);
  ~CDialog() override;

  /// Shows the dialog and runs until EndDialog. Returns the value given to
  /// EndDialog, or -1 when the dialog could not be made.
  virtual INT_PTR DoModal();
  /// Ends the modal run with result.
  void EndDialog(int result);

  /// Fills the fields (runs DoDataExchange). Returns true to give the focus
  /// to the first tab stop.
  virtual bool OnInitDialog();
  /// IDOK: ends with IDOK.
  virtual void OnOK();
  /// IDCANCEL: ends with IDCANCEL.
  virtual void OnCancel();

  /// A command runs with the dialog busy: it takes no input but keeps
  /// painting. A control's notification runs as it is.
  bool OnCommand(WPARAM wParam, LPARAM lParam) override;

  static const MessageMap& GetThisMessageMap();
  const MessageMap* GetMessageMap() const override { return &GetThisMessageMap(); }

 protected:
  virtual void DoDataExchange(CDataExchange*) {}

  UINT m_nIDTemplate;
  CWnd* m_pParentWnd;

 private:
  std::unique_ptr<DialogWindow> window_;
  int result_ = -1;
  bool ended_ = false;
};
