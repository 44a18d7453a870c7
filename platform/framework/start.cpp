#include "framework/start.h"

#include <stdlib.h>

#include <QByteArray>
#include <QMessageLogContext>
#include <QString>
#include <QtGlobal>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

/// A message of the toolkit, held while the toolkit starts.
struct HeldMessage {
  QtMsgType type;
  std::string file;
  int line;
  std::string function;
  std::string category;
  QString text;
};

std::vector<HeldMessage> g_held;
std::string g_noDisplay;  ///< The line that a fatal message of the start becomes.

void HoldMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (type == QtFatalMsg) {
    // The toolkit found no platform to show windows on, and would abort.
    std::fputs(g_noDisplay.c_str(), stderr);
    std::fflush(stdout);
    std::_Exit(1);
  }
  g_held.push_back({type, context.file ? context.file : "", context.line, context.function ? context.function : "",
                    context.category ? context.category : "", text});
}

std::string Variable(const char* name) {
  const char* value = getenv(name);
  return value ? value : "";
}

/// Why no window could be shown: the platform asked for, else the displays
/// named by the environment, else that none is.
std::string Why(int argc, char** argv) {
  std::string platform = Variable("QT_QPA_PLATFORM");
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "-platform") == 0) platform = argv[i + 1];
  }
  if (!platform.empty()) return "the platform \"" + platform + "\" cannot be started";
  const std::string display = Variable("DISPLAY");
  const std::string wayland = Variable("WAYLAND_DISPLAY");
  if (display.empty() && wayland.empty()) return "DISPLAY is not set";
  std::string why = "cannot open";
  if (!display.empty()) why += " the display \"" + display + "\"";
  if (!display.empty() && !wayland.empty()) why += " nor";
  if (!wayland.empty()) why += " the Wayland display \"" + wayland + "\"";
  return why;
}

std::string ProgramName(int argc, char** argv) {
  if (argc < 1 || !argv[0] || !*argv[0]) return "program";
  const char* slash = std::strrchr(argv[0], '/');
  return slash ? slash + 1 : argv[0];
}

}  // namespace

std::unique_ptr<QApplication> AfxStartApplication(int& argc, char** argv) {
  g_noDisplay = ProgramName(argc, argv) + ": no display to show windows on: " + Why(argc, argv) + "\n";
  const QtMessageHandler before = qInstallMessageHandler(&HoldMessage);
  auto application = std::make_unique<QApplication>(argc, argv);
  qInstallMessageHandler(before);
  for (const HeldMessage& held : g_held) {
    const QMessageLogContext context(held.file.c_str(), held.line, held.function.c_str(), held.category.c_str());
    qt_message_output(held.type, context, held.text);
  }
  g_held.clear();
  return application;
}
