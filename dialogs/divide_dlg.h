// The "Divide file" dialog: divides one file into numbered pieces.
#pragma once

#include <cstdint>

#include "dialogs/dialog_files.h"
#include "framework/dialog.h"
#include "framework/progress.h"
#include "winfile/winfile.h"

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
  /// Divides source, measured as measured, into pieces of size bytes named
  /// from pieceBase, driving the bar. Handles closed by one piece may stay
  /// open for the next while it runs; none is open when it returns.
  RunEnd RunDivide(const CString& source, const CString& pieceBase, std::int64_t size,
                   const winfile::FileStatus& measured);
};
