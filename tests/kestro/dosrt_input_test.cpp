// Standard input as the run time reads it, beside the keyboard: the data of
// a pipe through handle 0, and the keys from the terminal, never from it.
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "dosrt/dosrt.h"
#include "support/child_run.h"
#include "support/temp_folder.h"

namespace kestro_test {
namespace {

constexpr std::size_t kBlock = 24576;

/// Runs body in a child whose standard input is a pipe that a writer of
/// its own fills with data, a chunk of 1,000 bytes at a time, then closes.
ChildRun WithPipedInput(const std::string& data, const std::function<int()>& body) {
  return RunForked([&] {
    int pipe_ends[2];
    if (::pipe(pipe_ends) != 0) return 90;
    const pid_t writer = ::fork();
    if (writer == 0) {
      ::close(pipe_ends[0]);
      for (std::size_t at = 0; at < data.size(); at += 1000) {
        const std::size_t count = std::min<std::size_t>(1000, data.size() - at);
        if (::write(pipe_ends[1], data.data() + at, count) != static_cast<ssize_t>(count)) ::_exit(1);
      }
      ::_exit(0);
    }
    ::close(pipe_ends[1]);
    if (::dup2(pipe_ends[0], STDIN_FILENO) != STDIN_FILENO) return 91;
    ::close(pipe_ends[0]);
    const int status = body();
    ::close(STDIN_FILENO);  // A writer that is not done ends at once.
    int written = 0;
    ::waitpid(writer, &written, 0);
    return status;
  });
}

TEST(DosrtInput, ReadsAPipeOnHandle0InTheOrderWrittenToItsEnd) {
  const std::string data = Pattern(1 << 20, 3);
  const ChildRun run = WithPipedInput(data, [&] {
    std::string got;
    std::string block(kBlock, '\0');
    bool short_read = false;
    for (;;) {
      const std::int64_t n = dosrt::read(0, block.data(), static_cast<std::int64_t>(kBlock));
      if (n < 0) return 2;
      if (n == 0) break;
      short_read = short_read || n < static_cast<std::int64_t>(kBlock);
      got.append(block.data(), static_cast<std::size_t>(n));
    }
    if (got != data) return 3;
    return dosrt::read(0, block.data(), 1) == 0 ? 0 : 4;
  });
  EXPECT_EQ(run.status, 0);
}

TEST(DosrtInput, AClosedStandardInputFailsEveryRead) {
  // The start-up code puts /dev/null, open for writing, where handle 0 was
  // closed: a read fails as on a closed handle, never waits, never reads 0.
  ChildOptions options;
  options.close_stdin = true;
  const ChildRun run = RunForked(
      [] {
        dosrt::Startup("test");
        char byte;
        return dosrt::read(0, &byte, 1) == -1 ? 0 : 1;
      },
      options);
  EXPECT_EQ(run.status, 0);
}

TEST(DosrtInput, IsattyTellsATerminalFromAPipeAFileAndNull) {
  TempFolder dir;
  dir.Write("file", "x");
  int pipe_ends[2];
  ASSERT_EQ(::pipe(pipe_ends), 0);
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(master, 0);
  ASSERT_EQ(::grantpt(master), 0);
  ASSERT_EQ(::unlockpt(master), 0);
  const int terminal = ::open(::ptsname(master), O_RDWR | O_NOCTTY | O_CLOEXEC);
  const int file = ::open(dir.Path("file").c_str(), O_RDONLY | O_CLOEXEC);
  const int null = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  const struct {
    const char* name;
    int handle;
    int terminal;
  } cases[] = {{"a terminal", terminal, 1},
               {"a pipe", pipe_ends[0], 0},
               {"a file", file, 0},
               {"/dev/null", null, 0},
               {"no handle", 999, 0}};
  for (const auto& c : cases)
    EXPECT_EQ(dosrt::isatty(c.handle), c.terminal) << c.name;
  for (const int fd : {pipe_ends[0], pipe_ends[1], master, terminal, file, null})
    ::close(fd);
}

/// How the child of KeyBesidePipedData is placed.
enum class Keyboard { kTerminal, kNone };

/// Runs bioskey in a child whose standard input is a pipe holding "y",
/// with a new pseudo-terminal as its controlling terminal (kTerminal), on
/// which the test types "n" once the child waits, or with none (kNone).
/// Returns the child's status: 0 when the key was N (or, without a
/// terminal, none), with the pipe's "y" still unread.
int KeyBesidePipedData(Keyboard keyboard) {
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) return 80;
  const std::string slave = ::ptsname(master);
  int pipe_ends[2];
  if (::pipe(pipe_ends) != 0 || ::write(pipe_ends[1], "y", 1) != 1) return 81;
  ::close(pipe_ends[1]);
  const pid_t child = ::fork();
  if (child == 0) {
    ::setsid();
    if (keyboard == Keyboard::kTerminal) {
      const int terminal = ::open(slave.c_str(), O_RDWR);  // The controlling terminal.
      if (terminal < 0 || ::ioctl(terminal, TIOCSCTTY, 0) != 0) ::_exit(82);
    }
    ::dup2(pipe_ends[0], STDIN_FILENO);
    ::alarm(60);
    const int key = dosrt::bioskey(0);
    char left = 0;
    const bool unread = ::read(STDIN_FILENO, &left, 1) == 1 && left == 'y';
    const int expected = keyboard == Keyboard::kTerminal ? 0x316E : -1;
    ::_exit(key == expected && unread ? 0 : 1);
  }
  ::close(pipe_ends[0]);
  if (keyboard == Keyboard::kTerminal) {
    // Typed once the child has the terminal without echo: waits for a key.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    termios mode{};
    const int watch = ::open(slave.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    while (std::chrono::steady_clock::now() < deadline) {
      if (::tcgetattr(watch, &mode) == 0 && !(mode.c_lflag & (ECHO | ICANON))) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (::write(master, "n", 1) != 1) return 83;
    ::close(watch);
  }
  const int status = WaitStatus(child);
  ::close(master);
  return status;
}

TEST(DosrtInput, TheKeyComesFromTheTerminalAndLeavesTheDataOnStandardInput) {
  EXPECT_EQ(KeyBesidePipedData(Keyboard::kTerminal), 0);
}

TEST(DosrtInput, WithoutATerminalNoKeyComesAndTheDataStays) { EXPECT_EQ(KeyBesidePipedData(Keyboard::kNone), 0); }

}  // namespace
}  // namespace kestro_test
