// The start-up code: standard handles and the check of standard output.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "dosrt/dosrt.h"
#include "dosrt/retry.h"

namespace dosrt {
namespace {

const char* g_program_name = "";

/// Reports a failed standard output, as at exit: flushing or closing it
/// failed, or a write failed earlier.
void CloseStdout() {
  const bool failed_before = std::ferror(stdout) != 0;
  errno = 0;
  const bool close_failed = std::fclose(stdout) != 0;
  if (!failed_before && !close_failed) return;
  if (close_failed && errno != 0)
    std::fprintf(stderr, "%s: write error: %s\n", g_program_name, std::strerror(errno));
  else
    std::fprintf(stderr, "%s: write error\n", g_program_name);
  _exit(1);
}

/// Opens /dev/null on the closed handle fd, the lowest closed one, so that
/// any use of it fails: write only for standard input, read only for the
/// outputs.
void FillClosedHandle(int fd) {
  if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) return;
  const int got = RetryOnEintr([fd] { return ::open("/dev/null", fd == STDIN_FILENO ? O_WRONLY : O_RDONLY); });
  if (got == fd) return;
  std::fprintf(stderr, "%s: cannot open /dev/null: %s\n", g_program_name, std::strerror(errno));
  _exit(1);
}

}  // namespace

void Startup(const char* program_name) {
  g_program_name = program_name;
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd)
    FillClosedHandle(fd);
  // A write past the file-size limit fails as on a full disk, and is
  // reported, instead of ending the run without a word.
  if (std::signal(SIGXFSZ, SIG_IGN) == SIG_ERR) {
    std::fprintf(stderr, "%s: cannot ignore SIGXFSZ: %s\n", g_program_name, std::strerror(errno));
    _exit(1);
  }
  if (isatty(STDOUT_FILENO)) std::setvbuf(stdout, nullptr, _IONBF, 0);
  if (std::atexit(CloseStdout) != 0) {
    std::fprintf(stderr, "%s: cannot register the exit check\n", g_program_name);
    _exit(1);
  }
}

}  // namespace dosrt
