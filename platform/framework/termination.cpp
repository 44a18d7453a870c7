#include "framework/termination.h"

#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <QMessageBox>
#include <QSocketNotifier>
#include <QWidget>
#include <array>
#include <cerrno>
#include <csignal>
#include <memory>

namespace {

/// The signals that end a program where it stands.
constexpr std::array<int, 3> kEnds = {SIGTERM, SIGHUP, SIGINT};

/// The pipe the handler writes to: [0] is read by the event loop.
int g_pipe[2] = {-1, -1};
/// Set by the handler, so that the pulse of a copy hands a signal over at
/// its next call without waiting for its next look at the event loop.
volatile sig_atomic_t g_arrived = 0;

struct Deferral {
  bool alive = false;
  std::function<void(int)> onSignal;
  struct sigaction before[kEnds.size()] = {};
  bool installed[kEnds.size()] = {};
  int handed = 0;  ///< the signal handed over, 0 until then
  std::unique_ptr<QSocketNotifier> notifier;
};

Deferral& State() {
  static Deferral state;
  return state;
}

void RealEnd(int signal) {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, nullptr);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  sigprocmask(SIG_UNBLOCK, &only, nullptr);
  raise(signal);
  _exit(128 + signal);  // Only if the signal did not end the program.
}

SignalEnd g_end = &RealEnd;

/// Writes the signal's number to the pipe; nothing else is safe here.
void OnSignal(int signal) {
  const int saved = errno;
  g_arrived = 1;
  const auto byte = static_cast<unsigned char>(signal);
  [[maybe_unused]] const ssize_t written = ::write(g_pipe[1], &byte, 1);
  errno = saved;
}

/// Moves fd above the standard streams, which may be closed at the start.
int AboveStandardStreams(int fd) {
  if (fd > STDERR_FILENO) return fd;
  const int high = ::fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
  ::close(fd);
  return high;
}

bool MakePipe() {
  if (g_pipe[0] >= 0) return true;
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) return false;
  g_pipe[0] = AboveStandardStreams(ends[0]);
  g_pipe[1] = AboveStandardStreams(ends[1]);
  return g_pipe[0] >= 0 && g_pipe[1] >= 0;
}

/// The pipe is made as the program starts, so that a run opens nothing
/// for it: the descriptors open during a run are the run's own files.
const bool g_pipeMade = MakePipe();

/// The first signal in the pipe, or 0; empties it.
int Drain() {
  g_arrived = 0;
  int first = 0;
  unsigned char bytes[16];
  for (;;) {
    const ssize_t got = ::read(g_pipe[0], bytes, sizeof bytes);
    if (got <= 0) {
      if (got < 0 && errno == EINTR) continue;
      break;
    }
    if (first == 0) first = bytes[0];
  }
  return first;
}

/// Closes every message box that waits for the user, as Esc would.
void CloseWaitingBoxes() {
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return;
  for (QWidget* top : QApplication::topLevelWidgets()) {
    if (auto* box = qobject_cast<QMessageBox*>(top); box && box->isVisible()) box->reject();
  }
}

}  // namespace

SignalDeferralScope::SignalDeferralScope(std::function<void(int signal)> onSignal) {
  Deferral& state = State();
  state.alive = true;
  state.onSignal = std::move(onSignal);
  state.handed = 0;
  if (!MakePipe()) return;
  Drain();  // Nothing of an earlier scope is handed to this one.
  for (std::size_t i = 0; i < kEnds.size(); ++i) {
    state.installed[i] = false;
    if (sigaction(kEnds[i], nullptr, &state.before[i]) != 0) continue;
    // A signal ignored, as nohup leaves SIGHUP, stays ignored.
    if (!(state.before[i].sa_flags & SA_SIGINFO) && state.before[i].sa_handler == SIG_IGN) continue;
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    state.installed[i] = sigaction(kEnds[i], &action, nullptr) == 0;
  }
  if (QCoreApplication::instance() && !state.notifier) {
    state.notifier = std::make_unique<QSocketNotifier>(g_pipe[0], QSocketNotifier::Read);
    QObject::connect(state.notifier.get(), &QSocketNotifier::activated, [] { AfxHandSignalOver(); });
  }
  if (state.notifier) state.notifier->setEnabled(true);
}

SignalDeferralScope::~SignalDeferralScope() {
  Deferral& state = State();
  AfxHandSignalOver();  // One that came at the very end ends the program all the same.
  for (std::size_t i = 0; i < kEnds.size(); ++i) {
    if (state.installed[i]) sigaction(kEnds[i], &state.before[i], nullptr);
    state.installed[i] = false;
  }
  if (state.notifier) state.notifier->setEnabled(false);
  state.alive = false;
  state.onSignal = nullptr;
  if (state.handed != 0) g_end(state.handed);
}

int AfxSignalHanded() { return State().handed; }

void AfxHandSignalOver() {
  Deferral& state = State();
  if (!state.alive || g_pipe[0] < 0) return;
  const int signal = Drain();
  if (signal == 0 || state.handed != 0) return;
  state.handed = signal;
  if (state.onSignal) state.onSignal(signal);
  CloseWaitingBoxes();
}

bool AfxSignalArrived() { return g_arrived != 0; }

SignalEnd AfxSetSignalEnd(SignalEnd end) {
  const SignalEnd before = g_end;
  g_end = end ? end : &RealEnd;
  State().handed = 0;
  return before;
}
