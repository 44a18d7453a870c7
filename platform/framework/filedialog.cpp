#include "framework/filedialog.h"

#include <QApplication>
#include <QDateTime>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QLocale>
#include <QScreen>
#include <QTreeView>
#include <algorithm>

#include "framework/busy.h"
#include "framework/qt_text.h"

namespace {

class QtFileDialogService : public FileDialogService {
 public:
  FileDialogResult Run(const FileDialogRequest& request) override { return QtFileDialog(request); }
};

/// The installed service; nullptr stands for the real one.
constinit FileDialogService* g_service = nullptr;

}  // namespace

void AfxFitFileDialogColumns(QFileDialog& dialog) {
  auto* tree = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
  if (!tree) return;
  QHeaderView* header = tree->header();
  const QFontMetrics metrics(tree->font());
  const QLocale locale = QLocale::system();
  // The longest texts of each column: a long name, a size and a date with
  // every digit there, and the column's title.
  const QString samples[] = {
      QString(28, QLatin1Char('w')),
      locale.formattedDataSize(Q_INT64_C(999) * 1024 * 1024 * 1024 + Q_INT64_C(1023) * 1024 * 1024),
      QStringLiteral("Folder"),
      locale.toString(QDateTime(QDate(2028, 12, 28), QTime(23, 58, 58)), QLocale::ShortFormat),
  };
  const int padding = metrics.height() + 12;  // the item's margins, and the icon of a name
  int columns = 0;
  for (int i = 0; i < header->count(); ++i) {
    int width = i < static_cast<int>(std::size(samples)) ? metrics.horizontalAdvance(samples[i]) + padding : 0;
    width = std::max(width, header->sectionSizeHint(i));
    header->resizeSection(i, width);
    if (!header->isSectionHidden(i)) columns += width;
  }
  // The columns, the side bar, the frames and a scroll bar.
  int wanted = columns + 2 * tree->frameWidth() + tree->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 24;
  if (auto* sidebar = dialog.findChild<QWidget*>(QStringLiteral("sidebar"))) {
    wanted += std::max(sidebar->sizeHint().width(), sidebar->minimumWidth()) + 24;
  }
  if (QScreen* screen = dialog.screen()) wanted = std::min(wanted, screen->availableGeometry().width() - 16);
  dialog.resize(std::max(dialog.width(), wanted), std::max(dialog.height(), dialog.sizeHint().height()));
}

FileDialogService& RealFileDialogService() {
  static QtFileDialogService real;
  return real;
}

FileDialogService* SetFileDialogService(FileDialogService* service) {
  FileDialogService* const previous = g_service ? g_service : &RealFileDialogService();
  g_service = service;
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
  AfxFitFileDialogColumns(dialog);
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
  const UserWaitScope waiting;
  const FileDialogResult result = (g_service ? *g_service : RealFileDialogService()).Run(request);
  if (result.result == IDOK) path_ = result.path;
  return result.result;
}
