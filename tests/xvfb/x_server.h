// A private X server (Xvfb) for the tests that need real windows, and
// xdotool to send it real input.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

/// Starts Xvfb on a display it picks itself, and stops it when destroyed.
/// The server dies with this process too, so a crashed test leaves none behind.
class XServer {
 public:
  XServer() = default;
  ~XServer();
  XServer(const XServer&) = delete;
  XServer& operator=(const XServer&) = delete;

  /// Starts the server with one screen of the given size ("1024x768x24")
  /// and waits until it takes connections. logPath gets its messages.
  /// Returns false with error set when it does not come up.
  bool Start(const std::string& screen, const std::string& logPath, std::string& error);
  /// Starts the openbox window manager with its default theme on the
  /// server and waits until it manages windows. Returns false with error set
  /// when openbox is not installed or does not come up.
  bool StartWindowManager(const std::string& workDir, std::string& error);
  /// Ends the window manager, then the server.
  void Stop();
  /// ":<number>", once started.
  const std::string& display() const { return display_; }
  /// True while a window manager runs on the server.
  bool hasWindowManager() const { return wmPid_ > 0; }

 private:
  pid_t pid_ = -1;
  pid_t wmPid_ = -1;
  std::string display_;
};

/// The rectangle of top-level window on the screen of $DISPLAY, with the
/// frame a window manager put round it: x, y, width and height, in Qt's
/// pixels (the server's divided by the application's scale); all zero
/// when the server does not know the window.
struct ScreenRect {
  int x = 0, y = 0, width = 0, height = 0;
};
ScreenRect FramedRect(unsigned long window);

/// Asks top-level window to close as a window manager does: the
/// WM_DELETE_WINDOW message of its close box. Returns false when it could
/// not be sent.
bool RequestClose(unsigned long window);

/// True when an openbox program is on the PATH.
bool OpenboxInstalled();

/// The outcome of one xdotool run.
struct XdoResult {
  int status = -1;  ///< the exit status; -1 when it did not finish
  std::string output;
  std::string errors;
  bool ok() const { return status == 0; }
};

/// Runs xdotool with args on $DISPLAY, killing it after timeoutMs.
XdoResult Xdo(const std::vector<std::string>& args, int timeoutMs = 20000);
