#include "afx_globals.h"

#include "app.h"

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
const char* AfxGetAppName() { return AppName(); }
void AfxSetAppName(const CString& name) { AppName() = name; }
