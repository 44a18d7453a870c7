#include "dialogs/unite_dlg.h"

#include <optional>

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

namespace {

/// What looking at piece n found.
enum class Piece {
  kPiece,       ///< a regular file that may be read: *status tells which
  kMissing,     ///< nothing there, or a name the file system cannot hold: the pieces end
  kUnreadable,  ///< there, but it will not open for reading: "Error opening file %s"
};

Piece LookAtPiece(const CString& name, FileStatus* status) {
  if (!LookUpFile(name, status, true)) return Piece::kUnreadable;  // There, as far as can be told.
  if (status->kind == FileKind::kMissing) return Piece::kMissing;
  return status->kind == FileKind::kRegular && status->readable ? Piece::kPiece : Piece::kUnreadable;
}

}  // namespace

void CUniteDlg::OnOkClicked() {
  CString text;
  GetDlgItem(IDC_SOURCE)->GetWindowText(text);
  const CString pieceBase = PieceBaseFromName(text);
  CString output;
  GetDlgItem(IDC_TARGET)->GetWindowText(output);

  // An output named as a piece of this run would be united into itself.
  if (PieceNumberOf(output, pieceBase)) {
    MessageBox(wsprintfA("The output %s is the piece %s itself: choose another output file", output, output), "Error",
               MB_OK);
    return;
  }
  FileStatus existing;
  if (!LookUpFile(output, &existing) || existing.kind == FileKind::kFolder || existing.kind == FileKind::kOther) {
    ReportFailure(*this, wsprintfA("Error creating output file %s", output));
    return;
  }
  const bool outputExists = existing.kind == FileKind::kRegular;

  // Count the consecutive pieces from piece 1; none of them may be the output.
  std::int64_t count = 0;
  for (;;) {
    const CString name = BuildPieceName(pieceBase, count + 1);
    FileStatus piece;
    const Piece found = LookAtPiece(name, &piece);
    if (found == Piece::kMissing) break;
    // A piece that is there but cannot be read would leave a hole in the output.
    if (found == Piece::kUnreadable) {
      ReportFailure(*this, wsprintfA("Error opening file %s", name));
      return;
    }
    if (outputExists && piece.identity == existing.identity) {
      MessageBox(wsprintfA("The output %s is the piece %s itself: choose another output file", output, name), "Error",
                 MB_OK);
      return;
    }
    ++count;
  }
  // Without piece 1, or without the pieces up to the chosen one, the output
  // could never be the divided file.
  const std::optional<std::int64_t> chosen = PieceNumberOf(text, pieceBase);
  if (count == 0 || (chosen && *chosen > count)) {
    ReportFailure(*this, wsprintfA("Error opening file %s", BuildPieceName(pieceBase, count + 1)));
    return;
  }

  bool confirmed = false;
  if (outputExists) {
    if (MessageBox(wsprintfA("File %s alread exists, overwrite it ?", output), "Warning", MB_YESNOCANCEL) != IDYES) {
      return;
    }
    confirmed = true;
  }

  const ProgressScale scale(count);
  m_wndProgress.SetRange32(1, scale.High());
  m_wndProgress.SetPos(0);

  // Piece 1 goes into a new output, or into the confirmed one once emptied;
  // every later piece into that same file, right behind the one before.
  CopyChecks checks;
  checks.targetRule = CopyChecks::Target::kNew;
  if (confirmed) {
    FileStatus emptied;
    const HFILE file = OpenRegularFile(output, OF_WRITE, &emptied);
    // Only the file the question was about is emptied.
    const bool ok = file > 0 && emptied.identity == existing.identity && SetFileLength(file, 0);
    if ((file > 0 && _lclose(file) == HFILE_ERROR) || !ok) {
      ReportFailure(*this, wsprintfA("Error creating output file %s", output));
      return;
    }
    checks.targetRule = CopyChecks::Target::kSame;
    checks.target = emptied.identity;
  }
  std::int64_t offset = 0;
  ScopedHandleKeeping keeping;  // The output is opened again for every piece.
  for (std::int64_t n = 1;; ++n) {
    const CString name = BuildPieceName(pieceBase, n);
    if (n > count) {
      // Past the count, the pieces go on as long as they are there.
      FileStatus piece;
      const Piece found = LookAtPiece(name, &piece);
      if (found == Piece::kMissing) {
        keeping.End();  // Nothing of the run stays open once it is told done.
        MessageBox("Uniting files finished...", "Information", MB_OK);
        m_wndProgress.SetPos(0);
        return;
      }
      if (found == Piece::kUnreadable) {
        keeping.End();
        ReportFailure(*this, wsprintfA("Error opening file %s", name));
        return;
      }
    }
    CopyFound copy;
    const std::int64_t copied = CopyFileRange(nullptr, name, output, 0, offset, -1, false, checks, &copy);
    if (copied == -1) {
      keeping.End();
      ReportFailure(*this);
      return;
    }
    if (copied != copy.sourceLength) {
      // The piece changed while it was read: the next one would land in the wrong place.
      keeping.End();
      ReportFailure(*this, wsprintfA("Error reading file %s", name));
      return;
    }
    checks.targetRule = CopyChecks::Target::kSame;
    checks.target = copy.target;
    offset += copied;
    m_wndProgress.SetPos(scale.Position(n));
  }
}
