#include "dialogs/dialog_files.h"

#include "framework/filedialog.h"

using namespace winfile;

bool MeasureFile(const CString& path, FileStatus* status) {
  const HFILE file = OpenRegularFile(path, OF_READ, status);
  if (file <= 0) return false;
  bool measured = status->length >= 0;
  if (status->length == 0) {
    // An empty file reads nothing; one that only says so cannot be divided by its length.
    char byte = 0;
    measured = _lread(file, &byte, 1) == 0;
  }
  _lclose(file);
  return measured;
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
