// The controlling terminal as the keyboard: raw mode while one key is read.
#include "dosrt/keyboard.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "dosrt/keymap.h"
#include "dosrt/retry.h"

namespace dosrt {
namespace {

/// How long the rest of one key's sequence may take to arrive.
constexpr int kFollowingMs = 100;

/// How often a wait looks whether its process group has the terminal.
constexpr int kLookMs = 100;

/// Signals that end or stop the run: passed on with the terminal restored.
constexpr int kPassedSignals[] = {SIGINT, SIGTERM, SIGQUIT, SIGTSTP};

// What the handlers use; set before they are installed.
int g_tty = -1;
termios g_saved;
termios g_raw;
volatile sig_atomic_t g_hung_up = 0;
volatile sig_atomic_t g_raw_on = 0;  ///< Raw mode set by us and not put back.
struct sigaction g_previous[NSIG];
bool g_ours[NSIG];

/// Whether this process group has the terminal.
enum class Place { kForeground, kBackground, kGone };

Place WhereWeAre() {
  const pid_t owner = tcgetpgrp(g_tty);
  if (owner < 0) return Place::kGone;
  return owner == getpgrp() ? Place::kForeground : Place::kBackground;
}

/// Sets the terminal's mode with SIGTTOU blocked, so that the call never
/// stops the process. Safe in a signal handler.
void SetMode(const termios& mode) {
  sigset_t only;
  sigset_t saved;
  sigemptyset(&only);
  sigaddset(&only, SIGTTOU);
  sigprocmask(SIG_BLOCK, &only, &saved);
  tcsetattr(g_tty, TCSANOW, &mode);
  sigprocmask(SIG_SETMASK, &saved, nullptr);
}

/// Puts back the mode found, unless another process group has the terminal
/// now: its mode is its own.
void RestoreTerminal() {
  if (!g_raw_on) return;
  if (WhereWeAre() == Place::kForeground) SetMode(g_saved);
  g_raw_on = 0;
}

/// Raw mode, when this process group has the terminal.
void ApplyRaw() {
  if (g_hung_up || WhereWeAre() != Place::kForeground) return;
  SetMode(g_raw);
  g_raw_on = 1;
}

/// Installs handler for sig unless sig is ignored; no SA_RESTART, so that a
/// hang-up ends the wait.
void Install(int sig, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  sigaction(sig, &action, nullptr);
}

void InstallUnlessIgnored(int sig, void (*handler)(int)) {
  if (sigaction(sig, nullptr, &g_previous[sig]) != 0) return;
  if (!(g_previous[sig].sa_flags & SA_SIGINFO) && g_previous[sig].sa_handler == SIG_IGN) return;
  Install(sig, handler);
  g_ours[sig] = true;
}

/// Puts back the handlers found. After a hang-up the terminal also sends
/// SIGHUP, perhaps only now: as the hang-up is answered already, it is
/// ignored from then on.
void RestoreHandlers() {
  for (int sig = 1; sig < NSIG; ++sig) {
    if (!g_ours[sig]) continue;
    if (sig == SIGHUP && g_hung_up) {
      struct sigaction ignore {};
      ignore.sa_handler = SIG_IGN;
      sigemptyset(&ignore.sa_mask);
      sigaction(sig, &ignore, nullptr);
    } else {
      sigaction(sig, &g_previous[sig], nullptr);
    }
    g_ours[sig] = false;
  }
}

/// Lets sig do what it did before, with the terminal as found; when the run
/// goes on (continued after a stop, or a handler returned), raw mode again.
void OnPassedSignal(int sig) {
  const int saved_errno = errno;
  RestoreTerminal();
  sigaction(sig, &g_previous[sig], nullptr);
  raise(sig);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, sig);
  sigprocmask(SIG_UNBLOCK, &only, nullptr);
  Install(sig, OnPassedSignal);
  ApplyRaw();
  errno = saved_errno;
}

/// The terminal hung up: no key will come.
void OnHangUp(int) {
  const int saved_errno = errno;
  g_hung_up = 1;
  RestoreTerminal();
  errno = saved_errno;
}

/// Continued after a stop that we did not see: the shell may have reset
/// the terminal.
void OnContinue(int) {
  const int saved_errno = errno;
  ApplyRaw();
  errno = saved_errno;
}

/// The controlling terminal in raw mode for the life of the object, while
/// this process group has it.
class RawTerminal : public KeyBytes {
 public:
  RawTerminal() {
    fd_ = RetryOnEintr([] { return ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC); });
    if (fd_ < 0) return;
    if (tcgetattr(fd_, &g_saved) != 0) {
      ::close(fd_);
      fd_ = -1;
      return;
    }
    g_tty = fd_;
    g_raw = g_saved;
    g_raw.c_lflag &= ~(ICANON | ECHO | ECHOE | ECHOK | ECHONL | IEXTEN);
    g_raw.c_iflag &= ~(ICRNL | INLCR | IGNCR | IXON | ISTRIP);
    g_raw.c_cc[VMIN] = 1;
    g_raw.c_cc[VTIME] = 0;
    g_hung_up = 0;
    g_raw_on = 0;
    for (int sig : kPassedSignals)
      InstallUnlessIgnored(sig, OnPassedSignal);
    InstallUnlessIgnored(SIGHUP, OnHangUp);
    InstallUnlessIgnored(SIGCONT, OnContinue);
    ApplyRaw();
  }

  ~RawTerminal() {
    if (fd_ < 0) return;
    RestoreTerminal();
    RestoreHandlers();
    ::close(fd_);
    g_tty = -1;
  }

  RawTerminal(const RawTerminal&) = delete;
  RawTerminal& operator=(const RawTerminal&) = delete;

  /// True when keys can be read.
  bool ready() const { return fd_ >= 0; }

  /// True when the terminal hung up meanwhile.
  bool hung_up() const { return g_hung_up != 0; }

  int Next() override { return ReadByte(-1); }
  int Following() override { return ReadByte(kFollowingMs); }

 private:
  /// Returns one byte, or -1 when the terminal is gone or, with a timeout,
  /// when none comes in time. In the background it reads nothing (a read
  /// there would stop the process) and waits for the terminal.
  int ReadByte(int timeout_ms) {
    for (;;) {
      if (g_hung_up) return -1;
      const Place place = WhereWeAre();
      if (place == Place::kGone) return HungUp();
      if (place == Place::kBackground) {
        if (timeout_ms >= 0) return -1;  // The rest of a key does not wait for the terminal.
        poll(nullptr, 0, kLookMs);
        continue;
      }
      if (!g_raw_on) ApplyRaw();
      pollfd wait{fd_, POLLIN, 0};
      const int ready = poll(&wait, 1, timeout_ms < 0 ? kLookMs : timeout_ms);
      if (ready < 0 && errno == EINTR) continue;
      if (ready == 0 && timeout_ms < 0) continue;
      if (ready <= 0) return -1;
      if (WhereWeAre() != Place::kForeground) continue;
      unsigned char byte;
      ssize_t got = ::read(fd_, &byte, 1);
      if (got == 1) return byte;
      if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      return HungUp();  // End of file or EIO: the terminal is gone.
    }
  }

  /// The terminal is gone, whether its SIGHUP came yet or not. Returns -1.
  static int HungUp() {
    g_hung_up = 1;
    return -1;
  }

  int fd_ = -1;
};

}  // namespace

int ReadTerminalKey() {
  RawTerminal terminal;
  if (!terminal.ready()) return -1;
  int key = ReadKeystroke(terminal);
  return terminal.hung_up() ? -1 : key;
}

}  // namespace dosrt
