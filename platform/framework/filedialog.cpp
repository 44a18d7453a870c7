#include "framework/filedialog.h"

#include <QApplication>
#include <QDateTime>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QLocale>
#include <QScreen>
#include <QSplitter>
#include <QTimer>
#include <QTreeView>
#include <algorithm>
#include <filesystem>
#include <string>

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

namespace {

/// The room a column's text needs beside it: the item's margins, and the
/// icon of a name.
int ColumnPadding(const QFontMetrics& metrics) { return metrics.height() + 12; }

/// Widens dialog, up to the screen's width, so that every shown column of
/// tree, the side bar, the frames and a scroll bar fit. Returns how many
/// pixels the columns lack even so.
int WidenForColumns(QFileDialog& dialog, const QTreeView& tree) {
  const QHeaderView* header = tree.header();
  int columns = 0;
  for (int i = 0; i < header->count(); ++i) {
    if (!header->isSectionHidden(i)) columns += header->sectionSize(i);
  }
  int wanted = columns;
  if (dialog.isVisible()) {
    wanted += dialog.width() - tree.viewport()->width();  // as laid out
  } else {
    wanted += 2 * tree.frameWidth() + tree.style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 24;
    if (auto* sidebar = dialog.findChild<QWidget*>(QStringLiteral("sidebar"))) {
      wanted += std::max(sidebar->sizeHint().width(), sidebar->minimumWidth()) + 24;
    }
  }
  int lack = 0;
  if (QScreen* screen = dialog.screen()) {
    const int room = screen->availableGeometry().width() - 16;
    lack = std::max(0, wanted - room);
    wanted = std::min(wanted, room);
  }
  dialog.resize(std::max(dialog.width(), wanted), std::max(dialog.height(), dialog.sizeHint().height()));
  return lack;
}

/// The Type column's texts are known only once the folder has been read, in
/// the language of the system's file types ("Tar archive (gzip-compressed)"):
/// widens the column to the widest of the folder shown (up to kRows rows) and
/// the dialog with it. Where the screen is too narrow for that, the Name
/// column gives up its room beyond the longest name shown.
void FitTypeColumn(QFileDialog& dialog, QTreeView& tree) {
  constexpr int kName = 0;
  constexpr int kType = 2;
  constexpr int kRows = 4096;
  const QAbstractItemModel* model = tree.model();
  const QModelIndex root = tree.rootIndex();
  const QFontMetrics metrics(tree.font());
  QHeaderView* header = tree.header();
  int widestType = header->sectionSize(kType);
  int widestName = 0;
  const int rows = std::min(model->rowCount(root), kRows);
  for (int row = 0; row < rows; ++row) {
    const QString type = model->index(row, kType, root).data(Qt::DisplayRole).toString();
    widestType = std::max(widestType, metrics.horizontalAdvance(type) + ColumnPadding(metrics));
    const QString name = model->index(row, kName, root).data(Qt::DisplayRole).toString();
    widestName = std::max(widestName, metrics.horizontalAdvance(name) + ColumnPadding(metrics));
  }
  if (widestType > header->sectionSize(kType)) header->resizeSection(kType, widestType);
  if (const int lack = WidenForColumns(dialog, tree); lack > 0) {
    header->resizeSection(kName, std::max(widestName, header->sectionSize(kName) - lack));
  }
}

}  // namespace

void AfxFitFileDialogColumns(QFileDialog& dialog) {
  auto* tree = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
  if (!tree) return;
  QHeaderView* header = tree->header();
  const QFontMetrics metrics(tree->font());
  const QLocale locale = QLocale::system();
  // The longest texts of each column: a long name, a size and a date with
  // every digit there, and the column's title; the types follow the folder.
  const QString samples[] = {
      QString(28, QLatin1Char('w')),
      locale.formattedDataSize(Q_INT64_C(999) * 1024 * 1024 * 1024 + Q_INT64_C(1023) * 1024 * 1024),
      QStringLiteral("Folder"),
      locale.toString(QDateTime(QDate(2028, 12, 28), QTime(23, 58, 58)), QLocale::ShortFormat),
  };
  for (int i = 0; i < header->count(); ++i) {
    int width =
        i < static_cast<int>(std::size(samples)) ? metrics.horizontalAdvance(samples[i]) + ColumnPadding(metrics) : 0;
    width = std::max(width, header->sectionSizeHint(i));
    header->resizeSection(i, width);
  }
  // A dialog widened once shown gives the room to the files, not the side bar.
  if (auto* splitter = dialog.findChild<QSplitter*>(QStringLiteral("splitter")); splitter && splitter->count() == 2) {
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 1);
  }
  WidenForColumns(dialog, *tree);
  // Whenever rows come or their texts arrive, once the events of the moment
  // are handled.
  auto* refit = new QTimer(&dialog);
  refit->setSingleShot(true);
  refit->setInterval(0);
  QObject::connect(refit, &QTimer::timeout, &dialog, [&dialog, tree] { FitTypeColumn(dialog, *tree); });
  const QAbstractItemModel* model = tree->model();
  const auto start = [refit] { refit->start(); };
  QObject::connect(model, &QAbstractItemModel::rowsInserted, refit, start);
  QObject::connect(model, &QAbstractItemModel::dataChanged, refit, start);
  QObject::connect(model, &QAbstractItemModel::layoutChanged, refit, start);
  QObject::connect(model, &QAbstractItemModel::modelReset, refit, start);
}

CString AfxFileDialogFolder(const CString& initial) {
  if (initial.IsEmpty()) return CString();
  std::error_code error;
  std::filesystem::path at = std::filesystem::absolute(std::filesystem::path(initial.str()), error);
  if (error) return CString();
  // Qt lists, enters and returns only names that are UTF-8.
  const auto shown = [](const std::string& bytes) {
    return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size())).toUtf8().toStdString() == bytes;
  };
  at = at.lexically_normal();
  for (;;) {
    std::string bytes = at.string();
    while (bytes.size() > 1 && bytes.back() == '/')
      bytes.pop_back();
    if (shown(bytes) && std::filesystem::is_directory(bytes, error)) return CString(bytes);
    if (!at.has_relative_path()) return CString();
    at = std::filesystem::path(bytes).parent_path();
  }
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
  // The initial folder: the one named, or the folder of a file named, or
  // the nearest folder above them that the dialog can show.
  if (const CString folder = AfxFileDialogFolder(request.initialDir); !folder.IsEmpty()) {
    dialog.setDirectory(ToQString(folder));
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
