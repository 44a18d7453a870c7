// The "Divide file" dialog: divides one file into numbered pieces.
#pragma once

#include <cstdint>

#include "framework/dialog.h"
#include "framework/progress.h"

class CDivideDlg : public CDialog {
 public:
  explicit CDivideDlg(CWnd* parent = nullptr);
  ~CDivideDlg() override;

  CProgressCtrl m_wndProgress;
  CString m_strSource;               ///< the file chosen with Browse
  CString m_strTarget;               ///< the proposal after Browse; the piece base after OK
  std::int64_t m_nPieceSize = 1024;  ///< KB at first; the piece size in bytes after OK

  static const MessageMap& GetThisMessageMap();
  const MessageMap* GetMessageMap() const override { return &GetThisMessageMap(); }

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  /// OK: divides the source into pieces named from the piece base.
  void OnOkClicked();
  /// Browse...: chooses the source and proposes the piece base.
  void OnBrowse();
};
