// Drops of files: a filter on the window and on its fields that take drops
// turns a drop of addresses into the window's OnDropFiles.
#include <QApplication>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QPointer>
#include <QSysInfo>
#include <QUrl>
#include <QWidget>
#include <optional>
#include <string>
#include <vector>

#include "framework/busy.h"
#include "framework/cwnd.h"
#include "framework/qt_text.h"

namespace {

/// How a drop is taken: as a copy, or else as a link, of what the source
/// offers; never as a move, after which a source may delete its file.
/// nullopt when the source offers neither.
std::optional<Qt::DropAction> TakenAction(Qt::DropActions offered) {
  if (offered & Qt::CopyAction) return Qt::CopyAction;
  if (offered & Qt::LinkAction) return Qt::LinkAction;
  return std::nullopt;
}

/// The addresses of a drop as the source wrote them, percent escapes and
/// all: the lines of its text/uri-list, else Qt's reading of them.
std::vector<QByteArray> DroppedAddresses(const QMimeData& data) {
  std::vector<QByteArray> addresses;
  const QByteArray list = data.data(QStringLiteral("text/uri-list"));
  for (QByteArray line : list.split('\n')) {
    line = line.trimmed();
    if (!line.isEmpty() && !line.startsWith('#')) addresses.push_back(line);
  }
  if (addresses.empty()) {
    for (const QUrl& url : data.urls())
      addresses.push_back(url.toEncoded());
  }
  return addresses;
}

/// Takes drops of addresses for the window it was made for.
class FileDropFilter : public QObject {
 public:
  explicit FileDropFilter(QWidget* window) : QObject(window), window_(window) {}

  bool eventFilter(QObject*, QEvent* event) override {
    // A window under a modal one takes no drop, as it takes no click; nor
    // does a busy one, whatever way the drop comes.
    const QWidget* modal = QApplication::activeModalWidget();
    const bool blocked = (modal && modal != window_->window()) || AfxIsBusy(window_->window());
    switch (event->type()) {
      case QEvent::DragEnter:
      case QEvent::DragMove: {
        auto* drag = static_cast<QDragMoveEvent*>(event);
        if (!drag->mimeData() || !drag->mimeData()->hasUrls()) return false;
        const std::optional<Qt::DropAction> action = TakenAction(drag->possibleActions());
        if (blocked || !action) {
          drag->ignore();
          return true;
        }
        drag->setDropAction(*action);
        drag->accept();
        return true;
      }
      case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        if (!drop->mimeData() || !drop->mimeData()->hasUrls()) return false;
        const std::optional<Qt::DropAction> action = TakenAction(drop->possibleActions());
        if (blocked || !action) {
          drop->ignore();
          return true;
        }
        drop->setDropAction(*action);
        drop->accept();
        std::vector<DroppedFile> files;
        for (const QByteArray& address : DroppedAddresses(*drop->mimeData()))
          files.push_back(AfxDroppedFile(address.toStdString()));
        // Told after the drop is done, so that the source of the drag does not wait for a box.
        QPointer<QWidget> window = window_;
        QMetaObject::invokeMethod(
            window_,
            [window, files] {
              // Busy meanwhile: dropped, as any input then.
              if (!window || AfxIsBusy(window->window())) return;
              if (CWnd* target = CWnd::FromHandlePermanent(window)) target->OnDropFiles(files);
            },
            Qt::QueuedConnection);
        return true;
      }
      default:
        return false;
    }
  }

 private:
  QWidget* window_;
};

}  // namespace

void CWnd::DragAcceptFiles() {
  if (!m_hWnd) return;
  auto* filter = new FileDropFilter(m_hWnd);
  m_hWnd->setAcceptDrops(true);
  m_hWnd->installEventFilter(filter);
  for (QWidget* child : m_hWnd->findChildren<QWidget*>()) {
    if (child->acceptDrops()) child->installEventFilter(filter);
  }
}

void CWnd::OnDropFiles(const std::vector<DroppedFile>&) {}

DroppedFile AfxDroppedFile(std::string_view address) {
  const std::string_view scheme = "file://";
  const auto starts = [](std::string_view text, std::string_view start) {
    return text.size() >= start.size() &&
           QByteArray(text.data(), static_cast<qsizetype>(start.size())).toLower() == QByteArray(start.data());
  };
  const CString whole{std::string(address)};
  if (!starts(address, scheme)) return {whole, false};
  const std::string_view rest = address.substr(scheme.size());
  const std::size_t slash = rest.find('/');
  if (slash == std::string_view::npos) return {whole, false};
  // An address without a host, or naming this computer, is a file here.
  const QString host = QString::fromUtf8(rest.data(), static_cast<qsizetype>(slash));
  const bool here = host.isEmpty() || host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0 ||
                    host.compare(QSysInfo::machineHostName(), Qt::CaseInsensitive) == 0;
  if (!here) return {whole, false};
  // The escapes give the name's own bytes back, whether they are UTF-8 or not.
  const std::string_view path = rest.substr(slash);
  const QByteArray bytes =
      QByteArray::fromPercentEncoding(QByteArray(path.data(), static_cast<qsizetype>(path.size())));
  if (bytes.contains('\0')) return {whole, false};
  return {CString(bytes.toStdString()), true};
}
