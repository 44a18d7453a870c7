// The overwrite question, answered through a real pseudo-terminal.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "test_support.h"

namespace kestro_test {
namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kPatience = std::chrono::seconds(30);

/// kestro with a new pseudo-terminal as its controlling terminal, standard
/// output (unless sent to /dev/full) and standard error; standard input is
/// /dev/null, so that any key it takes comes from the terminal.
class PtyKestro {
 public:
  PtyKestro(const std::vector<std::string>& args, bool stdout_full = false) {
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) {
      ADD_FAILURE() << "no pseudo-terminal: " << std::strerror(errno);
      return;
    }
    char name[128];
    ptsname_r(master_, name, sizeof name);
    int slave = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    termios mode;
    tcgetattr(slave, &mode);
    mode.c_oflag &= ~OPOST;  // The program's bytes as written.
    tcsetattr(slave, TCSANOW, &mode);
    initial_ = mode;

    std::vector<std::string> words{"kestro"};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& word : words)
      argv.push_back(word.data());
    argv.push_back(nullptr);
    pid_ = fork();
    if (pid_ == 0) {
      setsid();
      ioctl(slave, TIOCSCTTY, 0);
      int null = open("/dev/null", O_RDONLY);
      dup2(null, STDIN_FILENO);
      if (stdout_full)
        dup2(open("/dev/full", O_WRONLY), STDOUT_FILENO);
      else
        dup2(slave, STDOUT_FILENO);
      dup2(slave, STDERR_FILENO);
      alarm(60);
      execv(KestroPath(), argv.data());
      _exit(127);
    }
    close(slave);
  }

  ~PtyKestro() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      WaitStatus(pid_);
    }
    if (master_ >= 0) close(master_);
  }

  PtyKestro(const PtyKestro&) = delete;
  PtyKestro& operator=(const PtyKestro&) = delete;

  /// Reads the terminal until text has been shown. Returns false when it
  /// does not come.
  bool WaitForOutput(const std::string& text) {
    const auto deadline = Clock::now() + kPatience;
    while (output_.find(text) == std::string::npos) {
      if (Clock::now() > deadline || !ReadSome(100)) return false;
    }
    return true;
  }

  /// Waits until the program has the terminal without echo and canonical
  /// mode, that is, waits for a key. Returns false when that does not come.
  bool WaitForKeyWait() {
    const auto deadline = Clock::now() + kPatience;
    while (Clock::now() < deadline) {
      termios now = Mode();
      if (!(now.c_lflag & (ECHO | ICANON))) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
  }

  /// The terminal's present mode.
  termios Mode() const {
    termios now{};
    tcgetattr(master_, &now);
    return now;
  }

  const termios& initial() const { return initial_; }

  void Type(const std::string& keys) {
    ASSERT_EQ(write(master_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  }

  /// Closes the terminal's master side: the terminal hangs up.
  void HangUp() {
    close(master_);
    master_ = -1;
  }

  /// Reads what else is shown and waits for the end. Returns the status.
  int Finish() {
    const auto deadline = Clock::now() + kPatience;
    while (master_ >= 0 && Clock::now() < deadline && ReadSome(100)) {
    }
    const int status = WaitStatus(pid_);
    pid_ = -1;
    return status;
  }

  /// Everything shown on the terminal so far.
  const std::string& output() const { return output_; }

 private:
  /// Reads what is there within timeout_ms. Returns false once the program
  /// has closed the terminal.
  bool ReadSome(int timeout_ms) {
    pollfd wait{master_, POLLIN, 0};
    if (poll(&wait, 1, timeout_ms) <= 0) return true;
    char chunk[512];
    ssize_t got = read(master_, chunk, sizeof chunk);
    if (got <= 0) return got < 0 && errno == EINTR;
    output_.append(chunk, static_cast<std::size_t>(got));
    return true;
  }

  int master_ = -1;
  pid_t pid_ = -1;
  termios initial_{};
  std::string output_;
};

std::string Question(const std::string& piece) { return "\nFile " + piece + " exists, Overwrite it (Y/N) ?..."; }

/// A 1,500-byte source in 1 KB pieces with the first pieces already there.
struct OverwriteCase {
  const char* name;
  std::vector<std::string> answers;  ///< Keys typed at each question in turn.
  int status;
  std::vector<bool> refilled;  ///< Per existing piece: overwritten or left.
};

void PrintTo(const OverwriteCase& c, std::ostream* os) { *os << c.name; }

const OverwriteCase kOverwriteCases[] = {
    {"LowerY", {"y"}, 0, {true}},
    {"UpperY", {"Y"}, 0, {true}},
    {"LowerN", {"n"}, 1, {false}},
    {"UpperN", {"N"}, 1, {false}},
    {"OtherKeysThenY", {"q\r\t\x7f \x1b[A\x1b[15~\x1bOP\xc3\xa9y"}, 0, {true}},
    {"OtherKeysThenN", {"a1!\x1b[1;5C\xe2\x82\xac\x1b\r N"}, 1, {false}},
    {"EachPieceAskedAnew", {"y", "n"}, 1, {true, false}},
    {"YesToBoth", {"Y", "y"}, 0, {true, true}},
};

class OverwriteTest : public testing::TestWithParam<OverwriteCase> {
 protected:
  void SetUp() override {
    source_ = Pattern(1500, 17);
    WriteFile(dir_.Path("source"), source_);
    for (std::size_t k = 1; k <= GetParam().refilled.size(); ++k)
      WriteFile(Piece(k), OldContent(k));
  }

  std::string Piece(std::size_t k) const { return dir_.Path("PART_" + std::to_string(k)); }
  static std::string OldContent(std::size_t k) { return "old piece " + std::to_string(k) + "\n"; }

  TempFolder dir_;
  std::string source_;
};

TEST_P(OverwriteTest, AnsweredFromTheTerminal) {
  const OverwriteCase& c = GetParam();
  PtyKestro kestro({dir_.Path("source"), dir_.Path("PART"), "1"});
  std::string shown;
  for (std::size_t k = 1; k <= c.answers.size(); ++k) {
    shown += Question(Piece(k));
    ASSERT_TRUE(kestro.WaitForOutput(shown)) << kestro.output();
    ASSERT_TRUE(kestro.WaitForKeyWait());
    kestro.Type(c.answers[k - 1]);
  }

  EXPECT_EQ(kestro.Finish(), c.status);
  EXPECT_EQ(kestro.output(), shown) << "nothing echoed, no line end after";
  EXPECT_EQ(kestro.Mode().c_lflag, kestro.initial().c_lflag);
  EXPECT_EQ(kestro.Mode().c_iflag, kestro.initial().c_iflag);
  for (std::size_t k = 1; k <= c.refilled.size(); ++k) {
    EXPECT_EQ(ReadFile(Piece(k)), c.refilled[k - 1] ? source_.substr((k - 1) * 1024, 1024) : OldContent(k)) << Piece(k);
  }
}

INSTANTIATE_TEST_SUITE_P(Kestro, OverwriteTest, testing::ValuesIn(kOverwriteCases),
                         [](const auto& test) { return test.param.name; });

/// One existing piece and a question that is never answered by a key.
class UnansweredTest : public testing::Test {
 protected:
  void SetUp() override {
    WriteFile(dir_.Path("source"), Pattern(1500, 19));
    WriteFile(dir_.Path("PART_1"), "old");
  }
  std::vector<std::string> Args() const { return {dir_.Path("source"), dir_.Path("PART"), "1"}; }
  TempFolder dir_;
};

TEST_F(UnansweredTest, CtrlCEndsTheRunWithTheTerminalRestored) {
  PtyKestro kestro(Args());
  ASSERT_TRUE(kestro.WaitForOutput(Question(dir_.Path("PART_1"))));
  ASSERT_TRUE(kestro.WaitForKeyWait());
  kestro.Type("\x03");
  EXPECT_EQ(kestro.Finish(), 128 + SIGINT);
  EXPECT_EQ(kestro.Mode().c_lflag, kestro.initial().c_lflag);
  EXPECT_EQ(kestro.Mode().c_iflag, kestro.initial().c_iflag);
  EXPECT_EQ(ReadFile(dir_.Path("PART_1")), "old");
}

TEST_F(UnansweredTest, TerminalHangUpAnswersN) {
  PtyKestro kestro(Args());
  ASSERT_TRUE(kestro.WaitForOutput(Question(dir_.Path("PART_1"))));
  ASSERT_TRUE(kestro.WaitForKeyWait());
  kestro.HangUp();
  EXPECT_EQ(kestro.Finish(), 1);
  EXPECT_EQ(ReadFile(dir_.Path("PART_1")), "old");
}

TEST_F(UnansweredTest, NoTerminalAnswersNAtOnce) {
  ChildRun run = RunKestro(Args());
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, Question(dir_.Path("PART_1")));
  EXPECT_EQ(ReadFile(dir_.Path("PART_1")), "old");
  EXPECT_EQ(access(dir_.Path("PART_2").c_str(), F_OK), -1);
}

TEST_F(UnansweredTest, FailedStandardOutputEndsWithStatus1) {
  PtyKestro kestro(Args(), /*stdout_full=*/true);
  ASSERT_TRUE(kestro.WaitForKeyWait());
  kestro.Type("y");
  EXPECT_EQ(kestro.Finish(), 1);
  EXPECT_EQ(kestro.output().rfind("kestro: write error", 0), 0u) << kestro.output();
}

}  // namespace
}  // namespace kestro_test
