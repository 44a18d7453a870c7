// Drops of files: a filter on the window and on its fields that take drops
// turns a drop of addresses into the window's OnDropFiles.
#include <QApplication>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QPointer>
#include <QUrl>
#include <QWidget>

#include "framework/busy.h"
#include "framework/cwnd.h"
#include "framework/qt_text.h"

namespace {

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
        if (blocked) {
          drag->ignore();
          return true;
        }
        drag->setDropAction(Qt::CopyAction);
        drag->accept();
        return true;
      }
      case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        if (!drop->mimeData() || !drop->mimeData()->hasUrls()) return false;
        if (blocked) {
          drop->ignore();
          return true;
        }
        drop->setDropAction(Qt::CopyAction);
        drop->accept();
        std::vector<DroppedFile> files;
        for (const QUrl& url : drop->mimeData()->urls()) {
          const bool local = url.isLocalFile() && url.host().isEmpty();
          files.push_back({FromQString(local ? url.toLocalFile() : url.toString()), local});
        }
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
