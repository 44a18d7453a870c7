#include "dialogs/dialog_files.h"

#include "framework/filedialog.h"

using namespace winfile;

FileProbe ProbeFile(const CString& path) {
  FileProbe probe;
  const HFILE file = _lopen(path, OF_READ);
  if (file <= 0) return probe;
  probe.opened = true;
  probe.length = _llseek(file, 0, FILE_END);
  FileIdentity identity;
  if (GetFileIdentity(file, &identity)) probe.identity = identity;
  _lclose(file);
  return probe;
}

std::optional<CString> BrowseForFile(const char* title, const CString& initialPath) {
  CFileDialog dialog(true, "*.*", "", 0, "All files|*.*||", nullptr);
  dialog.m_ofn.lpstrTitle = title;
  dialog.m_ofn.lpstrInitialDir = initialPath;
  if (dialog.DoModal() != IDOK) return std::nullopt;
  return dialog.GetPathName();
}

void ReportFailure(const CWnd& dialog) { dialog.MessageBox("Error occured...", "Error", MB_OK); }

void ReportFailure(const CWnd& dialog, const CString& why) {
  dialog.MessageBox(why, "Error", MB_OK);
  ReportFailure(dialog);
}
