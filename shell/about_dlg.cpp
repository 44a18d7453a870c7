/*
 * A modal dialog made from the template IDD_ABOUTBOX, with no message handlers or data exchange of
 * its own.
 */
#include "shell/about_dlg.h"

#include "res/resource.h"

CAboutDlg::CAboutDlg() : CDialog(IDD_ABOUTBOX) {}
CAboutDlg::~CAboutDlg() = default;

void CAboutDlg::DoDataExchange(CDataExchange* pDX) { CDialog::DoDataExchange(pDX); }

const MessageMap& CAboutDlg::GetThisMessageMap() {
  static const MessageMap map(&CDialog::GetThisMessageMap(), {});
  return map;
}
