#include "afx_globals.h"

namespace {
CWnd* g_mainWnd = nullptr;
CString& AppName() {
  static CString name;
  return name;
}
}  // namespace

CWnd* AfxGetMainWnd() { return g_mainWnd; }
void AfxSetMainWnd(CWnd* wnd) { g_mainWnd = wnd; }
const char* AfxGetAppName() { return AppName(); }
void AfxSetAppName(const CString& name) { AppName() = name; }
