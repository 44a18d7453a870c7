// The close request of the window manager is a WM_DELETE_WINDOW client
// message, which Qt drops for a window under a modal dialog before any
// widget sees it; this filter sees it first.
#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QWidget>

#include "framework/blocked_close.h"
#include "framework/busy.h"

// Xlib and xcb after Qt: their macros would clash with Qt's names.
#include <X11/Xlib.h>
#include <xcb/xcb.h>

namespace {

class BlockedCloseFilter : public QAbstractNativeEventFilter {
 public:
  BlockedCloseFilter(xcb_atom_t protocols, xcb_atom_t deleteWindow)
      : protocols_(protocols), deleteWindow_(deleteWindow) {}

  bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
    if (type != "xcb_generic_event_t") return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7F) != XCB_CLIENT_MESSAGE) return false;
    const auto* client = static_cast<const xcb_client_message_event_t*>(message);
    if (client->format != 32 || client->type != protocols_ || client->data.data32[0] != deleteWindow_) return false;
    QWidget* modal = QApplication::activeModalWidget();
    QWidget* closed = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets()) {
      if (top->internalWinId() == client->window) closed = top;
    }
    if (!closed || !modal || closed == modal || !AfxTakesCloseWhileBusy(modal)) return false;
    // Asked from the event loop, not from inside this filter.
    QPointer<QWidget> dialog = modal;
    QMetaObject::invokeMethod(
        modal,
        [dialog] {
          if (!dialog) return;
          QCloseEvent close;
          QApplication::sendEvent(dialog, &close);
        },
        Qt::QueuedConnection);
    return true;
  }

 private:
  xcb_atom_t protocols_;
  xcb_atom_t deleteWindow_;
};

}  // namespace

void AfxWatchBlockedCloses() {
  static bool installed = false;
  if (installed) return;
  auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
  auto* x11 = app ? app->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  Display* display = x11 ? x11->display() : nullptr;
  if (!display) return;  // another platform: offscreen, Wayland
  installed = true;
  const Atom protocols = XInternAtom(display, "WM_PROTOCOLS", False);
  const Atom deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
  // Lives as long as the program: the application keeps a pointer to it.
  static BlockedCloseFilter filter(static_cast<xcb_atom_t>(protocols), static_cast<xcb_atom_t>(deleteWindow));
  app->installNativeEventFilter(&filter);
}
