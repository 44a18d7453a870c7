#include <QGuiApplication>

#include "lock_keys.h"

// Xlib after Qt: its macros would clash with Qt's names.
#include <X11/XKBlib.h>

namespace {

std::optional<bool> NamedIndicator(Display* display, const char* name) {
  const Atom atom = XInternAtom(display, name, True);
  if (atom == None) return std::nullopt;
  Bool on = False;
  Bool real = False;
  int index = 0;
  if (!XkbGetNamedIndicator(display, atom, &index, &on, nullptr, &real)) return std::nullopt;
  return on == True;
}

}  // namespace

LockKeyState QueryLockKeys() {
  LockKeyState state;
  auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
  if (!app || QGuiApplication::platformName() != QLatin1String("xcb")) return state;
  auto* x11 = app->nativeInterface<QNativeInterface::QX11Application>();
  Display* display = x11 ? x11->display() : nullptr;
  if (!display) return state;
  state.caps = NamedIndicator(display, "Caps Lock");
  state.num = NamedIndicator(display, "Num Lock");
  state.scroll = NamedIndicator(display, "Scroll Lock");
  return state;
}
