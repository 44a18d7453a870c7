#include "dialogs/divide_dlg.h"

#include <algorithm>

#include "dialogs/dialog_files.h"
#include "dialogs/progress_scale.h"
#include "dialogs/size_text.h"
#include "engine/copy_range.h"
#include "engine/piece_names.h"
#include "res/resource.h"
#include "text/format.h"

CDivideDlg::CDivideDlg(CWnd* parent) : CDialog(IDD_DIVIDE, parent) {}

CDivideDlg::~CDivideDlg() = default;

void CDivideDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_PROGRESS, m_wndProgress);
  DDX_Text(pDX, IDC_SOURCE, m_strSource);
  DDX_Text(pDX, IDC_TARGET, m_strTarget);
  DDX_Text(pDX, IDC_PIECE_SIZE, m_nPieceSize);
}

const MessageMap& CDivideDlg::GetThisMessageMap() {
  static const MessageMap map(&CDialog::GetThisMessageMap(), {
                                                                 ON_BN_CLICKED(IDOK, &CDivideDlg::OnOkClicked),
                                                                 ON_BN_CLICKED(IDC_BROWSE, &CDivideDlg::OnBrowse),
                                                             });
  return map;
}

void CDivideDlg::OnBrowse() {
  const std::optional<CString> chosen = BrowseForFile("Open file", m_strSource);
  if (!chosen) return;
  m_strSource = *chosen;
  GetDlgItem(IDC_SOURCE)->SetWindowText(m_strSource);
  m_strTarget = DefaultTargetName(m_strSource);
  GetDlgItem(IDC_TARGET)->SetWindowText(m_strTarget);
}

void CDivideDlg::OnOkClicked() {
  CString text;
  GetDlgItem(IDC_TARGET)->GetWindowText(text);
  const CString pieceBase = text + "_";
  m_strTarget = pieceBase;

  GetDlgItem(IDC_PIECE_SIZE)->GetWindowText(text);
  const std::optional<std::int64_t> size = PieceSizeFromText(text.view());
  if (!size) {
    MessageBox(wsprintfA("The piece size \"%s\" cannot divide: type a whole number of KB, from 1 up", text), "Error",
               MB_OK);
    return;
  }
  m_nPieceSize = *size;

  const CString source = m_strSource;
  const FileProbe measured = ProbeFile(source);
  if (!measured.opened || measured.length < 0) {
    MessageBox(wsprintfA("Sorry, error opening file %s", source), "Error", MB_OK);
    return;
  }
  const std::int64_t total = measured.length;
  const std::int64_t count = total / *size + (total % *size != 0 ? 1 : 0);

  // No piece may be the file being divided, under any name.
  for (std::int64_t n = 1; n <= count && measured.identity; ++n) {
    const CString name = BuildPieceName(pieceBase, n);
    const FileProbe piece = ProbeFile(name);
    if (piece.identity && *piece.identity == *measured.identity) {
      MessageBox(wsprintfA("Piece %s would be the file being divided itself: choose another name", name), "Error",
                 MB_OK);
      return;
    }
  }

  const ProgressScale scale(count);
  m_wndProgress.SetRange32(1, scale.High());
  m_wndProgress.SetPos(0);

  std::int64_t offset = 0;
  std::int64_t remaining = total;
  for (std::int64_t n = 1; remaining > 0; ++n) {
    const std::int64_t copied = CopyFileRange(this, source, BuildPieceName(pieceBase, n), offset, 0, *size, true);
    if (copied == -1) {
      ReportFailure(*this);
      return;
    }
    if (copied != std::min(*size, remaining)) {
      // The source shrank after it was measured: these pieces would not give it back.
      ReportFailure(*this, wsprintfA("Error reading file %s", source));
      return;
    }
    offset += *size;
    remaining -= *size;
    m_wndProgress.SetPos(scale.Position(n));
  }

  MessageBox("Successful", "Information", MB_OK);
  m_wndProgress.SetPos(0);
}
