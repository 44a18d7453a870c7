#include "shell/tarvex_app.h"

#include "framework/doc.h"
#include "res/resource.h"
#include "shell/about_dlg.h"
#include "shell/main_frame.h"
#include "shell/tarvex_doc.h"
#include "shell/tarvex_view.h"

CTarvexApp theApp;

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
  AddDocTemplate(new CSingleDocTemplate(IDR_MAINFRAME, RUNTIME_CLASS<CTarvexDoc>(), RUNTIME_CLASS<CMainFrame>(),
                                        RUNTIME_CLASS<CTarvexView>()));
  CCommandLineInfo cmdInfo;
  ParseCommandLine(cmdInfo);
  if (!ProcessShellCommand(cmdInfo)) return false;
  m_pMainWnd->ShowWindow(SW_SHOW);
  m_pMainWnd->UpdateWindow();
  return true;
}

void CTarvexApp::OnAppAbout() {
  CAboutDlg aboutDlg;
  aboutDlg.DoModal();
}
