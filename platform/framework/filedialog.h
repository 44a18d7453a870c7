// CFileDialog: the file dialog, in open mode. Every file dialog goes through
// one replaceable function, so tests can script the choice.
#pragma once

#include "framework/cwnd.h"

class QFileDialog;

/// The settings a caller may change before DoModal.
struct OPENFILENAME {
  CString lpstrTitle;
  CString lpstrInitialDir;
};

/// One file dialog to run.
struct FileDialogRequest {
  bool openFileDialog = true;
  CString title;
  CString initialDir;  ///< a folder, or a file whose folder is meant
  CString defaultExt;
  CString fileName;
  CString filter;  ///< "Description|pattern;pattern|...", the framework's form
  HWND parent = nullptr;
};

struct FileDialogResult {
  int result = IDCANCEL;  ///< IDOK when a file was chosen
  CString path;           ///< the chosen file's full path
};

/// The service that runs file dialogs: the real one runs Qt file dialogs
/// (QtFileDialog); tests install one that scripts the choice.
class FileDialogService {
 public:
  virtual ~FileDialogService() = default;
  /// Runs the dialog and returns what was chosen.
  virtual FileDialogResult Run(const FileDialogRequest& request) = 0;
};

/// The real service.
FileDialogService& RealFileDialogService();

/// Installs the service behind every file dialog and returns the previous
/// one; nullptr installs the real one.
FileDialogService* SetFileDialogService(FileDialogService* service);

/// Installs a service for the life of the object, then puts the previous one back.
class ScopedFileDialogService {
 public:
  explicit ScopedFileDialogService(FileDialogService* service) : previous_(SetFileDialogService(service)) {}
  ~ScopedFileDialogService() { SetFileDialogService(previous_); }
  ScopedFileDialogService(const ScopedFileDialogService&) = delete;
  ScopedFileDialogService& operator=(const ScopedFileDialogService&) = delete;

 private:
  FileDialogService* previous_;
};

/// The folder a file dialog opens in for initial, a folder or a file whose
/// folder is meant: the deepest folder on its way that is there and that the
/// dialog can show, which Qt's can only when its path is UTF-8; empty when
/// initial is empty or no such folder is found.
CString AfxFileDialogFolder(const CString& initial);

/// The real service's dialog: a modal Qt file dialog.
FileDialogResult QtFileDialog(const FileDialogRequest& request);

/// Sizes the columns of the file dialog's detail view for their longest
/// texts at the dialog's font (names, sizes, dates, and the types of the
/// folder shown, as they arrive), and widens the dialog, up to the screen's
/// width, so that they all show.
void AfxFitFileDialogColumns(QFileDialog& dialog);

/// The Qt name filters of a filter in the framework's bar-separated form:
/// "All files|*.*||" gives {"All files (*)"}.
QStringList QtNameFilters(const CString& filter);

class CFileDialog {
 public:
  /// A file dialog for a file to open (openFileDialog) or to save as; no
  /// flags are offered, flags is 0.
  CFileDialog(bool openFileDialog, const char* defaultExt = nullptr, const char* fileName = nullptr, DWORD flags = 0,
              const char* filter = nullptr, CWnd* parent = nullptr);

  OPENFILENAME m_ofn;

  /// Runs the dialog. Returns IDOK when a file was chosen, else IDCANCEL.
  INT_PTR DoModal();
  /// The full path of the chosen file.
  CString GetPathName() const { return path_; }

 private:
  FileDialogRequest request_;
  CString path_;
};
