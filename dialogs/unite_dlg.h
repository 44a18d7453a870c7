// The "Unite File" dialog: joins numbered pieces back into one file.
#pragma once

#include "framework/dialog.h"
#include "framework/progress.h"

class CUniteDlg : public CDialog {
 public:
  explicit CUniteDlg(CWnd* parent = nullptr);
  ~CUniteDlg() override;

  CProgressCtrl m_wndProgress;
  CString m_strSource;  ///< the piece last chosen with Browse
  CString m_strTarget;  ///< the output field's text when the dialog opens

  static const MessageMap& GetThisMessageMap();
  const MessageMap* GetMessageMap() const override { return &GetThisMessageMap(); }

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  /// OK: copies piece 1, 2, 3, … into the output until a piece is missing.
  void OnOkClicked();
  /// Browse...: chooses a piece and proposes the output.
  void OnBrowse();
};
