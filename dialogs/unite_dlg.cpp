#include "dialogs/unite_dlg.h"

#include <vector>

#include "dialogs/dialog_files.h"
#include "dialogs/progress_scale.h"
#include "engine/copy_range.h"
#include "engine/piece_names.h"
#include "res/resource.h"
#include "text/format.h"

using namespace winfile;

CUniteDlg::CUniteDlg(CWnd* parent) : CDialog(IDD_UNITE, parent) {}

CUniteDlg::~CUniteDlg() = default;

void CUniteDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_PROGRESS, m_wndProgress);
  DDX_Text(pDX, IDC_SOURCE, m_strSource);
  DDX_Text(pDX, IDC_TARGET, m_strTarget);
}

const MessageMap& CUniteDlg::GetThisMessageMap() {
  static const MessageMap map(&CDialog::GetThisMessageMap(), {
                                                                 ON_BN_CLICKED(IDOK, &CUniteDlg::OnOkClicked),
                                                                 ON_BN_CLICKED(IDC_BROWSE, &CUniteDlg::OnBrowse),
                                                             });
  return map;
}

void CUniteDlg::OnBrowse() {
  const std::optional<CString> chosen = BrowseForFile("Select file", m_strSource);
  if (!chosen) return;
  m_strSource = *chosen;
  GetDlgItem(IDC_SOURCE)->SetWindowText(m_strSource);
  GetDlgItem(IDC_TARGET)->SetWindowText(DefaultTargetName(m_strSource));
}

void CUniteDlg::OnOkClicked() {
  CString text;
  GetDlgItem(IDC_SOURCE)->GetWindowText(text);
  const CString pieceBase = PieceBaseFromName(text);
  CString output;
  GetDlgItem(IDC_TARGET)->GetWindowText(output);

  const FileProbe existing = ProbeFile(output);

  // Count the consecutive pieces from piece 1; none of them may be the output.
  std::int64_t count = 0;
  for (;;) {
    const CString name = BuildPieceName(pieceBase, count + 1);
    const FileProbe piece = ProbeFile(name);
    if (!piece.opened) {
      // Only a piece that is not there ends the pieces; one that is there
      // but cannot be read would leave a hole in the output.
      if (!FileExists(name)) break;
      ReportFailure(*this, wsprintfA("Error opening file %s", name));
      return;
    }
    if (existing.identity && piece.identity && *piece.identity == *existing.identity) {
      MessageBox(wsprintfA("The output %s is the piece %s itself: choose another output file", output, name), "Error",
                 MB_OK);
      return;
    }
    ++count;
  }

  bool confirmed = false;
  if (existing.opened) {
    if (MessageBox(wsprintfA("File %s alread exists, overwrite it ?", output), "Warning", MB_YESNOCANCEL) != IDYES) {
      return;
    }
    confirmed = true;
  }

  const ProgressScale scale(count);
  m_wndProgress.SetRange32(1, scale.High());
  m_wndProgress.SetPos(0);

  std::int64_t offset = 0;
  for (std::int64_t n = 1;; ++n) {
    const CString name = BuildPieceName(pieceBase, n);
    const FileProbe piece = ProbeFile(name);
    if (!piece.opened) {
      if (n > count && !FileExists(name)) {
        MessageBox("Uniting files finished...", "Information", MB_OK);
        m_wndProgress.SetPos(0);
        return;
      }
      // A counted piece went away, or one is there that cannot be read.
      ReportFailure(*this, wsprintfA("Error opening file %s", name));
      return;
    }
    if (piece.length < 0) {
      ReportFailure(*this, wsprintfA("Error reading file %s", name));
      return;
    }
    if (n == 1 && confirmed) {
      // Empty the confirmed output, so that it ends up holding exactly the pieces.
      const HFILE emptied = _lcreat(output, 0);
      if (emptied <= 0 || _lclose(emptied) == HFILE_ERROR) {
        ReportFailure(*this, wsprintfA("Error creating output file %s", output));
        return;
      }
    }
    const std::int64_t copied = CopyFileRange(nullptr, name, output, 0, offset, -1, false);
    if (copied == -1) {
      ReportFailure(*this);
      return;
    }
    if (copied != piece.length) {
      // The piece changed after it was measured: the next one would land in the wrong place.
      ReportFailure(*this, wsprintfA("Error reading file %s", name));
      return;
    }
    offset += piece.length;
    m_wndProgress.SetPos(scale.Position(n));
  }
}
