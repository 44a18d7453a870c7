/*
 * Starts the application and turns its command line into an opened dialog. InitInstance registers
 * the document template, has CTarvexCommandLineInfo collect the switches, lets ProcessShellCommand
 * act on them and shows the main window. Only then does OpenCommandLineDialog hand the recorded
 * file to CMainFrame, as the parser itself opens nothing.
 */
#include "shell/tarvex_app.h"

#include <filesystem>
#include <system_error>

#include "framework/doc.h"
#include "res/resource.h"
#include "shell/about_dlg.h"
#include "shell/main_frame.h"
#include "shell/tarvex_doc.h"
#include "shell/tarvex_view.h"

CTarvexApp theApp;

namespace {

/// path made absolute against the current folder, the way the file dialog
/// returns it; as given when it is empty or the current folder cannot be read.
CString AbsolutePath(const char* path) {
  if (*path == '\0') return path;
  std::error_code error;
  // With the error argument an unreadable current folder is reported and not thrown;
  // lexically_normal then resolves "." and ".." by text alone, without following links.
  const std::filesystem::path absolute = std::filesystem::absolute(path, error);
  if (error) return path;
  return CString(absolute.lexically_normal().string());
}

}  // namespace

// "-divide a.bin" comes as two calls: the switch sets m_nDialog and expectFile_, and the plain
// argument after it becomes the file and is kept from the base class. Any other switch in between
// clears expectFile_.
void CTarvexCommandLineInfo::ParseParam(const char* param, bool isSwitch, bool isLast) {
  if (isSwitch) {
    const CString name(param);
    if (name == "divide" || name == "unite") {
      m_nDialog = name == "divide" ? DivideDialog : UniteDialog;
      // Forgets the file of an earlier switch: "-divide a -unite" ends as UniteDialog with no
      // file.
      m_strDialogFile.Empty();
      expectFile_ = true;
      return;
    }
  } else if (expectFile_) {
    expectFile_ = false;
    m_strDialogFile = AbsolutePath(param);
    return;
  }
  expectFile_ = false;
  CCommandLineInfo::ParseParam(param, isSwitch, isLast);
}

CTarvexApp::CTarvexApp() = default;
CTarvexApp::~CTarvexApp() = default;

const MessageMap& CTarvexApp::GetThisMessageMap() {
  static const MessageMap map(&CWinApp::GetThisMessageMap(), {
                                                                 ON_COMMAND(ID_APP_ABOUT, &CTarvexApp::OnAppAbout),
                                                                 ON_COMMAND(ID_FILE_NEW, &CWinApp::OnFileNew),
                                                                 ON_COMMAND(ID_FILE_OPEN, &CWinApp::OnFileOpen),
                                                             });
  return map;
}

bool CTarvexApp::InitInstance() {
  Enable3dControls();
  SetRegistryKey("Local AppWizard-Generated Applications");
  LoadStdProfileSettings(4);
  AddDocTemplate(std::make_unique<CSingleDocTemplate>(IDR_MAINFRAME, RUNTIME_CLASS<CTarvexDoc>(),
                                                      RUNTIME_CLASS<CMainFrame>(), RUNTIME_CLASS<CTarvexView>()));
  CTarvexCommandLineInfo cmdInfo;
  ParseCommandLine(cmdInfo);
  if (!ProcessShellCommand(cmdInfo)) return false;
  m_pMainWnd->ShowWindow(SW_SHOW);
  m_pMainWnd->UpdateWindow();
  // An opened dialog is modal and holds InitInstance here until it closes, so the window is shown
  // and updated first.
  OpenCommandLineDialog(cmdInfo);
  return true;
}

void CTarvexApp::OpenCommandLineDialog(const CTarvexCommandLineInfo& info) {
  auto* frame = dynamic_cast<CMainFrame*>(m_pMainWnd);
  if (!frame) return;
  switch (info.m_nDialog) {
    case CTarvexCommandLineInfo::DivideDialog:
      frame->DivideFile(info.m_strDialogFile);
      break;
    case CTarvexCommandLineInfo::UniteDialog:
      frame->UniteFile(info.m_strDialogFile);
      break;
    case CTarvexCommandLineInfo::NoDialog:
      break;
  }
}

void CTarvexApp::OnAppAbout() {
  CAboutDlg aboutDlg;
  aboutDlg.DoModal();
}
