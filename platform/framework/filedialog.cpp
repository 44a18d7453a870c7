#include "framework/filedialog.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>

#include "framework/qt_text.h"

namespace {

FileDialogHandler& CurrentHandler() {
  static FileDialogHandler handler;
  return handler;
}

}  // namespace

FileDialogHandler SetFileDialogHandler(FileDialogHandler handler) {
  FileDialogHandler previous = std::move(CurrentHandler());
  CurrentHandler() = std::move(handler);
  return previous;
}

QStringList QtNameFilters(const CString& filter) {
  QStringList filters;
  const QStringList parts = ToQString(filter).split(QLatin1Char('|'));
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    if (parts[i].isEmpty()) break;
    QStringList patterns = parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (QString& pattern : patterns) {
      if (pattern == QLatin1String("*.*")) pattern = QStringLiteral("*");  // every file, dotted or not
    }
    filters << parts[i] + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QStringLiteral(")");
  }
  return filters;
}

FileDialogResult QtFileDialog(const FileDialogRequest& request) {
  FileDialogResult out;
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return out;
  QFileDialog dialog(request.parent, ToQString(request.title));
  dialog.setOption(QFileDialog::DontUseNativeDialog, true);
  dialog.setAcceptMode(request.openFileDialog ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
  dialog.setFileMode(request.openFileDialog ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
  const QStringList filters = QtNameFilters(request.filter);
  if (!filters.isEmpty()) dialog.setNameFilters(filters);
  const QString ext = ToQString(request.defaultExt);
  if (!ext.isEmpty() && !ext.contains(QLatin1Char('*')) && !ext.contains(QLatin1Char('?'))) {
    dialog.setDefaultSuffix(ext);
  }
  // The initial folder: the one named, or the folder of a file named.
  const QFileInfo initial(ToQString(request.initialDir));
  if (!request.initialDir.IsEmpty()) {
    if (initial.isDir()) {
      dialog.setDirectory(initial.absoluteFilePath());
    } else if (initial.dir().exists()) {
      dialog.setDirectory(initial.dir().absolutePath());
    }
  }
  if (!request.fileName.IsEmpty()) dialog.selectFile(ToQString(request.fileName));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return out;
  out.result = IDOK;
  out.path = FromQString(dialog.selectedFiles().front());
  return out;
}

CFileDialog::CFileDialog(bool openFileDialog, const char* defaultExt, const char* fileName, DWORD, const char* filter,
                         CWnd* parent) {
  request_.openFileDialog = openFileDialog;
  request_.defaultExt = defaultExt;
  request_.fileName = fileName;
  request_.filter = filter;
  request_.parent = parent ? parent->GetSafeHwnd() : nullptr;
}

INT_PTR CFileDialog::DoModal() {
  FileDialogRequest request = request_;
  request.title = m_ofn.lpstrTitle;
  request.initialDir = m_ofn.lpstrInitialDir;
  const FileDialogHandler& handler = CurrentHandler();
  const FileDialogResult result = handler ? handler(request) : QtFileDialog(request);
  if (result.result == IDOK) path_ = result.path;
  return result.result;
}
