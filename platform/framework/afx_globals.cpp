#include "framework/afx_globals.h"

#include "framework/afx_ids.h"
#include "framework/app.h"
#include "framework/resources.h"

CWnd* AfxGetMainWnd() {
  CWinApp* app = AfxGetApp();
  return app ? app->m_pMainWnd : nullptr;
}

const char* AfxGetAppName() {
  CWinApp* app = AfxGetApp();
  if (!app) return "";
  // Without a name of its own, the application is named by string AFX_IDS_APP_TITLE.
  if (app->m_pszAppName.IsEmpty()) AfxLoadString(AFX_IDS_APP_TITLE, app->m_pszAppName);
  return app->m_pszAppName;
}
