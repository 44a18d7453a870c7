// The real console service of the DOS calls: the controlling terminal.
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "dosrt/dosrt.h"
#include "dosrt/keyboard.h"
#include "dosrt/retry.h"

namespace dosrt {
namespace {

/// SIGTTOU blocked for the life of the object, so that a process in the
/// background writes to its terminal, or fails, instead of being stopped.
class NoTerminalStop {
 public:
  NoTerminalStop() {
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, SIGTTOU);
    sigprocmask(SIG_BLOCK, &only, &saved_);
  }
  ~NoTerminalStop() { sigprocmask(SIG_SETMASK, &saved_, nullptr); }
  NoTerminalStop(const NoTerminalStop&) = delete;
  NoTerminalStop& operator=(const NoTerminalStop&) = delete;

 private:
  sigset_t saved_;
};

/// Writes all of text to fd. Returns false when a write failed.
bool WriteWhole(int fd, const char* text, std::size_t length) {
  std::size_t done = 0;
  while (done < length) {
    const ssize_t put = ::write(fd, text + done, length - done);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    done += static_cast<std::size_t>(put);
  }
  return true;
}

class PosixConsole : public DosConsole {
 public:
  int ReadKey() override { return ReadTerminalKey(); }

  Console FindConsole() override {
    const int tty = RetryOnEintr([] { return ::open("/dev/tty", O_RDWR | O_CLOEXEC | O_NOCTTY | O_NONBLOCK); });
    if (tty < 0) return Console::kNone;
    ::close(tty);
    // Only the controlling terminal tells the session of this process.
    return tcgetsid(STDOUT_FILENO) == getsid(0) ? Console::kStdout : Console::kApart;
  }

  int ShowOnConsole(const char* text) override {
    const int tty = RetryOnEintr([] { return ::open("/dev/tty", O_WRONLY | O_CLOEXEC | O_NOCTTY); });
    if (tty < 0) return -1;
    bool shown;
    {
      NoTerminalStop no_stop;
      shown = WriteWhole(tty, text, std::strlen(text));
    }
    ::close(tty);
    return shown ? 0 : -1;
  }
};

}  // namespace

DosConsole& RealDosConsole() {
  static PosixConsole console;
  return console;
}

}  // namespace dosrt
