/*
 * Forks Xvfb, and openbox on request, as child processes for tests, then inspects, closes and
 * drives windows over separate short-lived connections. The server has to come up before the
 * window manager, which takes its display name from it, and they are ended in reverse order. The
 * pid fields tell what is running: -1 means no child, and a pid is dropped once its child has been
 * reaped. The window functions and xdotool find the server through this process's DISPLAY
 * variable, which nothing here sets, so the caller has to point it at display() first.
 */
#include "x_server.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>

// Xlib last: its macros (Bool, Status) clash with Qt's names.
#include <X11/Xlib.h>

namespace {

// Shared by both start methods; their error texts spell out "30 s", so change them together.
constexpr int kStartTimeoutMs = 30000;

// Also reaps the child when it has ended, so after a true result the pid may be reused and must
// not be signalled or waited for again.
bool Exited(pid_t pid) {
  int status = 0;
  return waitpid(pid, &status, WNOHANG) == pid;
}

/// Ends the child pid: SIGTERM, then SIGKILL after 5 s.
void EndChild(pid_t pid) {
  kill(pid, SIGTERM);
  bool gone = false;
  // 100 polls of 50 ms make up the 5 s of grace.
  for (int i = 0; i < 100 && !gone; ++i) {
    gone = Exited(pid);
    if (!gone) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  if (!gone) {
    kill(pid, SIGKILL);
    int status = 0;
    // SIGKILL cannot be ignored, so this blocking wait ends, and it leaves no zombie.
    waitpid(pid, &status, 0);
  }
}

/// In a child just forked from parent: ends with the parent, however the
/// test ends, reads nothing and writes its output into logPath.
void BecomeChildOf(pid_t parent, const std::string& logPath) {
  prctl(PR_SET_PDEATHSIG, SIGTERM);
  // Checked after prctl: had the parent died before that call, the death signal would never arrive
  // and the child would outlive the test.
  if (getppid() != parent) _exit(127);
  const int log = open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (log >= 0) {
    // The copies made by dup2 lack close-on-exec, so they survive exec while the original
    // descriptor closes.
    dup2(log, STDOUT_FILENO);
    dup2(log, STDERR_FILENO);
  }
  const int null = open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (null >= 0) dup2(null, STDIN_FILENO);
}

}  // namespace

XServer::~XServer() { Stop(); }

// Failure inside the read loop is recognised by a non-empty error, so error must be empty on
// entry.
bool XServer::Start(const std::string& screen, const std::string& logPath, std::string& error) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) {
    error = std::string("pipe: ") + std::strerror(errno);
    return false;
  }
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid < 0) {
    error = std::string("fork: ") + std::strerror(errno);
    close(fds[0]);
    close(fds[1]);
    return false;
  }
  if (pid == 0) {
    BecomeChildOf(parent, logPath);
    const int displayFd = dup(fds[1]);  // without close-on-exec: the server writes its number here
    const std::string fdText = std::to_string(displayFd);
    execlp("Xvfb", "Xvfb", "-displayfd", fdText.c_str(), "-nolisten", "tcp", "-noreset", "-screen", "0", screen.c_str(),
           static_cast<char*>(nullptr));
    // Reached only when exec fails; the exit closes the pipe, which the parent sees as end of
    // file.
    _exit(127);
  }
  // The parent must give up its write end, or read would never report end of file after the server
  // dies and the wait would run to the deadline.
  close(fds[1]);
  pid_ = pid;

  // The server writes its display number and a newline once it listens.
  std::string number;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStartTimeoutMs);
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    if (left <= 0) {
      error = "Xvfb did not report a display within 30 s (see " + logPath + ")";
      break;
    }
    pollfd p{fds[0], POLLIN, 0};
    const int ready = poll(&p, 1, static_cast<int>(left));
    if (ready < 0 && errno == EINTR) continue;
    // A timeout goes back to the top, where the deadline check sets the error.
    if (ready <= 0) continue;
    char c = 0;
    const ssize_t n = read(fds[0], &c, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error = "Xvfb ended before it reported a display (see " + logPath + ")";
      break;
    }
    // Read byte by byte up to the newline: "99\n" gives number "99" and display_ ":99".
    if (c == '\n') break;
    number += c;
  }
  close(fds[0]);
  if (!error.empty() || number.empty()) {
    if (error.empty()) error = "Xvfb reported no display number";
    Stop();
    return false;
  }
  display_ = ":" + number;
  return true;
}

bool RequestClose(unsigned long window) {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return false;
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  // With an empty event mask the event goes to the client that created the window. True means it
  // was sent, not that the window closed.
  const bool sent = XSendEvent(display, window, False, NoEventMask, &event) != 0;
  XSync(display, False);
  XCloseDisplay(display);
  return sent;
}

ScreenRect FramedRect(unsigned long window) {
  ScreenRect out;
  Display* display = XOpenDisplay(nullptr);
  if (!display) return out;
  // Up from the window to the child of the root: the frame, or the window itself.
  Window current = window;
  for (;;) {
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, current, &root, &parent, &children, &count)) {
      current = 0;
      break;
    }
    if (children) XFree(children);
    // A parent of 0 means current is the root itself.
    if (parent == root || parent == 0) break;
    current = parent;
  }
  XWindowAttributes attributes;
  // The loop stopped just below the root, so x and y, which are relative to the parent, are screen
  // positions. The border lies outside width and height, hence twice its width: 800 pixels with a
  // border of 1 at ratio 2 give 802 / 2 = 401.
  if (current && XGetWindowAttributes(display, current, &attributes)) {
    // The server counts its own pixels; Qt, scaled, counts fewer.
    const double ratio = qApp ? qApp->devicePixelRatio() : 1.0;
    const auto scaled = [ratio](int pixels) { return static_cast<int>(std::lround(pixels / ratio)); };
    out = {scaled(attributes.x), scaled(attributes.y), scaled(attributes.width + 2 * attributes.border_width),
           scaled(attributes.height + 2 * attributes.border_width)};
  }
  XCloseDisplay(display);
  return out;
}

bool OpenboxInstalled() { return !QStandardPaths::findExecutable(QStringLiteral("openbox")).isEmpty(); }

bool XServer::StartWindowManager(const std::string& workDir, std::string& error) {
  if (pid_ <= 0 || display_.empty()) {
    error = "no X server to manage";
    return false;
  }
  if (!OpenboxInstalled()) {
    error = "openbox is not installed";
    return false;
  }
  // openbox runs its start-up command once it manages the screen.
  const std::string ready = workDir + "/openbox.ready";
  const std::string logPath = workDir + "/openbox.log";
  // A marker left by an earlier run would end the wait below at once.
  unlink(ready.c_str());
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid < 0) {
    error = std::string("fork: ") + std::strerror(errno);
    return false;
  }
  if (pid == 0) {
    BecomeChildOf(parent, logPath);
    // Set after the fork, so only openbox sees it and the test's own environment stays as it was.
    setenv("DISPLAY", display_.c_str(), 1);
    const std::string startup = "touch '" + ready + "'";
    execlp("openbox", "openbox", "--sm-disable", "--startup", startup.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  wmPid_ = pid;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStartTimeoutMs);
  while (access(ready.c_str(), F_OK) != 0) {
    // Exited has already reaped the child, so the pid is just cleared; on a timeout it still runs
    // and needs EndChild. Either way the X server stays up.
    if (Exited(wmPid_)) {
      wmPid_ = -1;
      error = "openbox ended before it managed the screen (see " + logPath + ")";
      return false;
    }
    if (std::chrono::steady_clock::now() > deadline) {
      error = "openbox did not manage the screen within 30 s (see " + logPath + ")";
      EndChild(wmPid_);
      wmPid_ = -1;
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

void XServer::Stop() {
  // The guards allow repeated calls, such as the destructor's after an explicit Stop, and keep -1
  // away from kill, where it would address every process the user may signal.
  if (wmPid_ > 0) {
    EndChild(wmPid_);
    wmPid_ = -1;
  }
  if (pid_ <= 0) return;
  EndChild(pid_);
  pid_ = -1;
  display_.clear();
}

// The timeout applies to starting and to finishing separately, so a call can take longer than
// timeoutMs.
XdoResult Xdo(const std::vector<std::string>& args, int timeoutMs) {
  XdoResult result;
  QStringList arguments;
  for (const std::string& arg : args)
    arguments << QString::fromStdString(arg);
  QProcess process;
  process.setStandardInputFile(QProcess::nullDevice());
  process.start(QStringLiteral("xdotool"), arguments);
  if (!process.waitForStarted(timeoutMs)) {
    result.errors = "xdotool did not start: " + process.errorString().toStdString();
    return result;
  }
  if (!process.waitForFinished(timeoutMs)) {
    process.kill();
    // Reaps the killed process before QProcess is destroyed; status keeps its initial -1.
    process.waitForFinished(5000);
    result.errors = "xdotool did not finish within " + std::to_string(timeoutMs) + " ms";
    return result;
  }
  result.output = process.readAllStandardOutput().toStdString();
  result.errors = process.readAllStandardError().toStdString();
  // A crash has no meaningful exit code, so it too becomes -1 and ok() is false.
  result.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
  return result;
}
