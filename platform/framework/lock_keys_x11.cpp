#include <QGuiApplication>

#include "framework/lock_keys.h"

// Xlib after Qt: its macros would clash with Qt's names.
#include <X11/XKBlib.h>

namespace {

/// An indicator, with its name's atom asked of the server once.
struct Indicator {
  const char* name;
  Atom atom = None;

  std::optional<bool> State(Display* display) {
    if (atom == None) atom = XInternAtom(display, name, True);
    if (atom == None) return std::nullopt;
    Bool on = False;
    Bool real = False;
    int index = 0;
    if (!XkbGetNamedIndicator(display, atom, &index, &on, nullptr, &real)) return std::nullopt;
    return on == True;
  }
};

}  // namespace

LockKeyState QueryLockKeys() {
  LockKeyState state;
  auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
  if (!app || QGuiApplication::platformName() != QLatin1String("xcb")) return state;
  auto* x11 = app->nativeInterface<QNativeInterface::QX11Application>();
  Display* display = x11 ? x11->display() : nullptr;
  if (!display) return state;
  // Polled often, always on the application's one display.
  static Indicator caps{"Caps Lock"}, num{"Num Lock"}, scroll{"Scroll Lock"};
  state.caps = caps.State(display);
  state.num = num.State(display);
  state.scroll = scroll.State(display);
  return state;
}
