#include "afx_globals.h"

#include "afx_ids.h"
#include "app.h"
#include "resources.h"

namespace {
CWnd* g_mainWnd = nullptr;
CString& AppName() {
  static CString name;
  return name;
}
}  // namespace

CWnd* AfxGetMainWnd() {
  if (CWinApp* app = AfxGetApp(); app && app->m_pMainWnd) return app->m_pMainWnd;
  return g_mainWnd;
}
void AfxSetMainWnd(CWnd* wnd) { g_mainWnd = wnd; }
const char* AfxGetAppName() {
  if (CWinApp* app = AfxGetApp()) {
    // Without a name of its own, the application is named by string AFX_IDS_APP_TITLE.
    if (app->m_pszAppName.IsEmpty()) AfxLoadString(AFX_IDS_APP_TITLE, app->m_pszAppName);
    return app->m_pszAppName;
  }
  return AppName();
}
void AfxSetAppName(const CString& name) { AppName() = name; }
