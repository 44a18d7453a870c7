// The "Divide file" dialog: divides one file into numbered pieces.
#pragma once

#include <cstdint>
#include <optional>

#include "dialogs/dialog_files.h"
#include "dialogs/run_stop.h"
#include "framework/combobox.h"
#include "framework/dialog.h"
#include "framework/progress.h"
#include "winfile/winfile.h"

class CDivideDlg : public CDialog {
 public:
  explicit CDivideDlg(CWnd* parent = nullptr);
  ~CDivideDlg() override;

  CProgressCtrl m_wndProgress;
  CString m_strSource;                 ///< the file chosen with Browse
  CString m_strTarget;                 ///< the proposal after Browse; the piece base after OK
  std::int64_t m_nPieceSize = 1024;    ///< KB at first; the piece size in bytes after OK
  CComboBox m_wndCommonSizes;          ///< the common sizes beside the size field
  std::int64_t m_nRecoveryPieces = 0;  ///< the recovery pieces asked for at OK; 0: none

  static const MessageMap& GetThisMessageMap();
  const MessageMap* GetMessageMap() const override { return &GetThisMessageMap(); }

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  /// Fills the fields and the common sizes, and accepts dropped files.
  bool OnInitDialog() override;
  /// Close, Esc, the close box: while a run goes, asks whether to stop it;
  /// else ends the dialog.
  void OnCancel() override;
  /// OK: divides the source into pieces named from the piece base (Divide);
  /// when no memory is left, says so ("Error allocating memory...").
  void OnOkClicked();
  /// What OK does.
  void Divide();
  /// A file dropped on the dialog is chosen as Browse... chooses it; any
  /// other drop is refused with a box.
  void OnDropFiles(const std::vector<DroppedFile>& files) override;
  /// Takes path as the chosen file, as Browse... takes it.
  void Choose(const CString& path);
  /// Browse...: chooses the source and proposes the piece base.
  void OnBrowse();
  /// The size field changed: the common size it holds, if any, shows as
  /// chosen, and the count follows.
  void OnSizeChanged();
  /// A common size chosen: the size field takes its number of KB.
  void OnCommonSize();
  /// Shows beside the size how many pieces it makes of the chosen file,
  /// measured by its length alone (nothing is opened); nothing while the
  /// size or the file is not usable.
  void ShowPieceCount();
  /// The same for size, the size field read already (nullopt: not usable);
  /// and beside the recovery pieces, what they buy of those pieces.
  void ShowPieceCountFor(const std::optional<std::int64_t>& size);
  /// Divides source, measured as measured, into pieces of size bytes named
  /// from pieceBase, driving the bar. Handles closed by one piece may stay
  /// open for the next while it runs; none is open when it returns.
  RunEnd RunDivide(const CString& source, const CString& pieceBase, std::int64_t size,
                   const winfile::FileStatus& measured);
  /// The end of a run the user stopped: pieces 1 … kept stay, and piece
  /// kept + 1, whose copy the stop cut short, is removed when it is still
  /// the file unfinished (none: no copy was cut short).
  RunEnd StoppedDivide(const CString& pieceBase, std::int64_t kept,
                       const std::optional<winfile::FileIdentity>& unfinished);

 private:
  RunStop m_stop;
};
