// grab_window WINDOW-ID OUT.png: saves a picture of one X window as the
// server shows it. Used by scripts/screenshots; no screenshot tool needed.
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "xcb");
  QGuiApplication app(argc, argv);
  const QStringList args = QGuiApplication::arguments();
  if (args.size() != 3) {
    std::fprintf(stderr, "usage: grab_window WINDOW-ID OUT.png\n");
    return 2;
  }
  bool ok = false;
  const WId window = args[1].toULongLong(&ok, 0);
  QScreen* screen = QGuiApplication::primaryScreen();
  if (!ok || !screen) {
    std::fprintf(stderr, "grab_window: bad window id or no screen\n");
    return 2;
  }
  const QImage image = screen->grabWindow(window).toImage();
  if (image.isNull() || image.width() < 2 || image.height() < 2) {
    std::fprintf(stderr, "grab_window: nothing grabbed from window %s\n", qPrintable(args[1]));
    return 1;
  }
  // A picture of one colour only means the window was not drawn yet.
  const QRgb first = image.pixel(0, 0);
  bool varied = false;
  for (int y = 0; y < image.height() && !varied; ++y) {
    for (int x = 0; x < image.width() && !varied; ++x)
      varied = image.pixel(x, y) != first;
  }
  if (!varied) {
    std::fprintf(stderr, "grab_window: window %s is blank\n", qPrintable(args[1]));
    return 1;
  }
  if (!image.save(args[2], "PNG")) {
    std::fprintf(stderr, "grab_window: cannot write %s\n", qPrintable(args[2]));
    return 1;
  }
  return 0;
}
