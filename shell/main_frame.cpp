/*
 * Builds the main window's bars and leads its commands and dropped files to two modal dialogs. The
 * menu commands, a drop and the application's command line all end in DivideFile or UniteFile.
 * Each call makes its dialog on the stack and fills it before DoModal, so the frame keeps nothing
 * of a dialog once it closes.
 */
#include "shell/main_frame.h"

#include <optional>

#include "dialogs/dialog_files.h"
#include "dialogs/divide_dlg.h"
#include "dialogs/unite_dlg.h"
#include "engine/piece_names.h"
#include "res/resource.h"

const CRuntimeClass CMainFrame::runtimeClass{"CMainFrame", &CreateObjectOf<CMainFrame>, &CFrameWnd::runtimeClass};

namespace {

constexpr UINT indicators[] = {
    ID_SEPARATOR,
    ID_INDICATOR_CAPS,
    ID_INDICATOR_NUM,
    ID_INDICATOR_SCRL,
};

}  // namespace

CMainFrame::CMainFrame() = default;
CMainFrame::~CMainFrame() = default;

// CTarvexApp's map has ID_FILE_OPEN too; by MFC's command routing the frame is asked before the
// application, so the command divides.
const MessageMap& CMainFrame::GetThisMessageMap() {
  static const MessageMap map(&CFrameWnd::GetThisMessageMap(), {
                                                                   ON_WM_CREATE(&CMainFrame::OnCreate),
                                                                   ON_COMMAND(ID_FILE_OPEN, &CMainFrame::OnDivide),
                                                                   ON_COMMAND(ID_FILE_UNITE, &CMainFrame::OnUnite),
                                                               });
  return map;
}

int CMainFrame::OnCreate(CREATESTRUCT* cs) {
  if (CFrameWnd::OnCreate(cs) == -1) return -1;
  if (!m_wndToolBar.Create(this, WS_CHILD | WS_VISIBLE | CBRS_TOP, AFX_IDW_TOOLBAR)) return -1;
  if (!m_wndToolBar.LoadToolBar(IDR_MAINFRAME)) return -1;
  if (!m_wndStatusBar.Create(this, WS_CHILD | WS_VISIBLE | CBRS_BOTTOM, AFX_IDW_STATUS_BAR)) return -1;
  if (!m_wndStatusBar.SetIndicators(indicators, static_cast<int>(std::size(indicators)))) return -1;
  // Added to the present style, so that bits already set, such as CBRS_TOP, are kept.
  m_wndToolBar.SetBarStyle(m_wndToolBar.GetBarStyle() | CBRS_TOOLTIPS | CBRS_FLYBY | CBRS_SIZE_DYNAMIC);
  m_wndToolBar.EnableDocking(CBRS_ALIGN_ANY);
  EnableDocking(CBRS_ALIGN_ANY);
  // Docking is enabled on the bar and on the frame before the bar is docked.
  DockControlBar(&m_wndToolBar);
  DragAcceptFiles();
  return 0;
}

bool CMainFrame::PreCreateWindow(CREATESTRUCT& cs) { return CFrameWnd::PreCreateWindow(cs); }

void CMainFrame::OnDivide() { DivideFile(CString()); }

void CMainFrame::OnUnite() { UniteFile(CString()); }

void CMainFrame::DivideFile(const CString& source) {
  CDivideDlg dialog;
  if (!source.IsEmpty()) {
    dialog.m_strSource = source;
    dialog.m_strTarget = DefaultTargetName(source);
  }
  dialog.DoModal();
}

void CMainFrame::OnDropFiles(const std::vector<DroppedFile>& files) {
  // A refused drop yields no value, and then no dialog opens.
  if (const std::optional<CString> dropped = TakeDroppedFile(*this, files)) DivideFile(*dropped);
}

void CMainFrame::UniteFile(const CString& piece) {
  CUniteDlg dialog;
  if (!piece.IsEmpty()) {
    dialog.m_strSource = piece;
    dialog.m_strTarget = DefaultTargetName(piece);
  }
  dialog.DoModal();
}
