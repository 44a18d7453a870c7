// The overwrite question, answered through a real pseudo-terminal.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/wait.h>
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

#include "support/check_lines.h"
#include "test_support.h"

namespace kestro_test {
namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kPatience = std::chrono::seconds(30);

/// Where kestro's standard output goes.
enum class Stdout { kTerminal, kFull, kFile };

/// Where kestro is in the session of its terminal.
enum class Session {
  kLeader,  ///< It leads the session.
  /// In a process group of its own beside the one that has the terminal,
  /// as `timeout` or `&` leave it, under a stand-in for the shell.
  kBackground,
  /// In the process group that has the terminal, under a stand-in for the
  /// shell that leads the session; the terminal's hang-up signals only the
  /// stand-in, which passes SIGHUP on to kestro late: just after kestro
  /// has set what SIGHUP does a third time, at the end of its wait (the
  /// first is when a break is to remove its check file's temporary name,
  /// before piece 1; the second when its wait begins).
  kForegroundSighupLate,
};

/// How kestro is started on its terminal.
struct PtyOptions {
  Stdout out = Stdout::kTerminal;
  std::string out_path;  ///< For Stdout::kFile.
  Session session = Session::kLeader;
  /// Standard input from this descriptor (close-on-exec in the test), else /dev/null.
  int stdin_fd = -1;
};

/// Waits for the end or stop of the child pid. Returns false on an error.
bool WaitChild(pid_t pid, int* status) {
  while (waitpid(pid, status, 0) < 0) {
    if (errno != EINTR) return false;
  }
  return true;
}

/// Waits for program, which stops itself under this process's trace before
/// its exec, to stop, and makes it stop at each system call from then on.
/// Returns false when it cannot be traced.
bool TraceFromItsStop(pid_t program) {
  int got = 0;
  return WaitChild(program, &got) && WIFSTOPPED(got) &&
         ptrace(PTRACE_SETOPTIONS, program, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_TRACEEXEC | PTRACE_O_EXITKILL) ==
             0;
}

/// Runs the traced program until its third change of what SIGHUP does has
/// been made; sends it SIGHUP right then, and lets it go on untraced.
/// Returns true when it did; false when the program ended first (its wait
/// status in *status) or the trace failed (*status -1).
bool SighupAfterItsThirdChange(pid_t program, int* status) {
  *status = -1;
  int got = 0;
  int changes = 0;
  bool third = false;
  int passed = 0;
  for (;;) {
    if (ptrace(PTRACE_SYSCALL, program, nullptr, passed) != 0 || !WaitChild(program, &got)) return false;
    passed = 0;
    if (!WIFSTOPPED(got)) {
      *status = got;
      return false;
    }
    if (WSTOPSIG(got) != (SIGTRAP | 0x80)) {
      if (got >> 16 == 0) passed = WSTOPSIG(got);  // A signal for it, not the stop at its exec.
      continue;
    }
    __ptrace_syscall_info call{};
    if (ptrace(PTRACE_GET_SYSCALL_INFO, program, sizeof call, &call) <= 0) return false;
    if (call.op == PTRACE_SYSCALL_INFO_ENTRY) {
      third = call.entry.nr == SYS_rt_sigaction && call.entry.args[0] == SIGHUP && call.entry.args[1] != 0 &&
              ++changes == 3;
    } else if (call.op == PTRACE_SYSCALL_INFO_EXIT && third) {
      kill(program, SIGHUP);  // Pending until it runs again, untraced.
      return ptrace(PTRACE_DETACH, program, nullptr, 0) == 0;
    }
  }
}

/// kestro with a new pseudo-terminal as its controlling terminal, standard
/// output (unless sent elsewhere) and standard error; standard input is
/// /dev/null, so that any key it takes comes from the terminal.
class PtyKestro {
 public:
  explicit PtyKestro(const std::vector<std::string>& args, const PtyOptions& options = {}) {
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
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) {
      ADD_FAILURE() << "pipe: " << std::strerror(errno);
      return;
    }
    pid_ = fork();
    if (pid_ == 0) {
      close(master_);  // The stand-in for the shell holds no master side: the hang-up is the test's.
      setsid();
      ioctl(slave, TIOCSCTTY, 0);
      int null = open("/dev/null", O_RDONLY);
      dup2(options.stdin_fd >= 0 ? options.stdin_fd : null, STDIN_FILENO);
      if (options.out == Stdout::kFull)
        dup2(open("/dev/full", O_WRONLY), STDOUT_FILENO);
      else if (options.out == Stdout::kFile)
        dup2(open(options.out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), STDOUT_FILENO);
      else
        dup2(slave, STDOUT_FILENO);
      dup2(slave, STDERR_FILENO);
      alarm(60);
      if (options.session == Session::kLeader) {
        execv(KestroPath(), argv.data());
        _exit(127);
      }
      const bool late = options.session == Session::kForegroundSighupLate;
      if (late) {
        // The stand-in outlives the hang-up, as a shell does; kestro's exec
        // puts SIGHUP back to its default.
        struct sigaction noted {};
        noted.sa_handler = +[](int) {};
        sigaction(SIGHUP, &noted, nullptr);
      }
      const pid_t program = fork();
      if (program == 0) {
        if (!late) setpgid(0, 0);
        if (late && (ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0 || raise(SIGSTOP) != 0)) _exit(kUntraced);
        execv(KestroPath(), argv.data());
        _exit(127);
      }
      if (!late) setpgid(program, program);
      if (late && !TraceFromItsStop(program)) {
        kill(program, SIGKILL);
        _exit(kUntraced);
      }
      if (write(report[1], &program, sizeof program) != sizeof program) _exit(126);
      int status = -1;
      const bool passed = !late || SighupAfterItsThirdChange(program, &status);
      if (!passed && status == -1) _exit(124);  // The trace broke off.
      while (passed && waitpid(program, &status, 0) < 0 && errno == EINTR) {
      }
      _exit(WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status));
    }
    close(slave);
    close(report[1]);
    program_ = pid_;
    if (options.session != Session::kLeader && read(report[0], &program_, sizeof program_) != sizeof program_) {
      program_ = pid_;
      if (options.session != Session::kForegroundSighupLate || Finish() != kUntraced)
        ADD_FAILURE() << "the stand-in for the shell did not start kestro";
      untraced_ = true;
    }
    close(report[0]);
  }

  ~PtyKestro() {
    if (pid_ > 0) {
      if (program_ != pid_) kill(program_, SIGKILL);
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

  /// Waits until kestro handles sig, that is, until it waits for a key.
  /// Returns false when that does not come.
  bool WaitForHandler(int sig) {
    const std::string path = "/proc/" + std::to_string(program_) + "/status";
    const auto deadline = Clock::now() + kPatience;
    while (Clock::now() < deadline) {
      const std::string status = ReadFile(path);
      const auto at = status.find("SigCgt:\t");
      if (at != std::string::npos && (std::stoull(status.substr(at + 8, 16), nullptr, 16) >> (sig - 1) & 1))
        return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
  }

  /// Sends sig to kestro, then SIGCONT, as `timeout` does.
  void Signal(int sig) {
    kill(program_, sig);
    kill(program_, SIGCONT);
  }

  /// Reads what is shown until the end, at most for patience. Returns the
  /// status, or -1 after ending the run when it did not end in time.
  int FinishWithin(std::chrono::milliseconds patience) {
    const auto deadline = Clock::now() + patience;
    while (Clock::now() < deadline) {
      ReadSome(10);
      int status = 0;
      const pid_t ended = waitpid(pid_, &status, WNOHANG);
      if (ended == pid_) {
        pid_ = -1;
        return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
      }
    }
    kill(program_, SIGKILL);
    return -1;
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

  /// True when Session::kForegroundSighupLate was asked for and the
  /// stand-in could not trace kestro: kestro did not run.
  bool untraced() const { return untraced_; }

  /// The stand-in's status when it cannot trace kestro.
  static constexpr int kUntraced = 125;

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
  pid_t pid_ = -1;      ///< The child: kestro, or the stand-in for the shell.
  pid_t program_ = -1;  ///< kestro.
  termios initial_{};
  std::string output_;
  bool untraced_ = false;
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

// kestro - BASE: the data comes from a pipe, the answers from the terminal,
// and neither takes the other's bytes: asked before piece 1 and again
// between two pieces, while the rest of the data waits in the pipe.
struct PipedCase {
  const char* name;
  std::vector<std::string> answers;  ///< to the questions about p_1, p_2
  int status;
  std::vector<std::string> left;  ///< the folder afterwards
};
void PrintTo(const PipedCase& c, std::ostream* os) { *os << c.name; }

class PipedAnswerTest : public testing::TestWithParam<PipedCase> {
 protected:
  TempFolder dir_;
};

TEST_P(PipedAnswerTest, TheKeysComeFromTheTerminalAndTheDataFromThePipe) {
  const PipedCase& c = GetParam();
  constexpr std::size_t kPieceSize = 100 * 1024;
  const std::string data = Pattern(3 * kPieceSize + 99, 23);
  WriteFile(dir_.Path("p_1"), "old piece 1\n");
  WriteFile(dir_.Path("p_2"), "old piece 2\n");
  PipeFeed feed(data, 4096);
  PtyOptions options;
  options.stdin_fd = feed.read_end();
  PtyKestro kestro({"-", dir_.Path("p"), "100"}, options);
  std::string shown;
  for (std::size_t k = 1; k <= c.answers.size(); ++k) {
    shown += Question(dir_.Path("p_" + std::to_string(k)));
    ASSERT_TRUE(kestro.WaitForOutput(shown)) << kestro.output();
    ASSERT_TRUE(kestro.WaitForKeyWait());
    kestro.Type(c.answers[k - 1]);
  }
  EXPECT_EQ(kestro.Finish(), c.status);
  EXPECT_EQ(kestro.output(), shown);
  EXPECT_EQ(ListDir(dir_.path()), c.left);
  EXPECT_EQ(ReadFile(dir_.Path("p_1")), data.substr(0, kPieceSize)) << "the key was not taken from the data";
  if (c.status == 0) {
    std::string united;
    for (int n = 1; n <= 4; ++n)
      united += ReadFile(dir_.Path("p_" + std::to_string(n)));
    EXPECT_TRUE(united == data) << "every byte of the pipe, in order";
    EXPECT_EQ(ReadFile(dir_.Path("p.xxh128")), CheckLinesOf(dir_.Path("p_"), 4));
  } else {
    EXPECT_EQ(ReadFile(dir_.Path("p_2")), "old piece 2\n");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Kestro, PipedAnswerTest,
    testing::Values(PipedCase{"YesToBoth", {"y", "Y"}, 0, {"p.xxh128", "p_1", "p_2", "p_3", "p_4"}},
                    // The run ends with its mark, the rest of the data unread.
                    PipedCase{"NoToTheSecond", {"y", "n"}, 1, {"p.xxh128.tmp", "p_1", "p_2"}}),
    [](const auto& test) { return std::string(test.param.name); });

/// A file at a name of the recovery set of -r 2, asked about before piece 1.
struct RecoveryFileCase {
  const char* name;
  const char* there;
  const char* answer;
};

void PrintTo(const RecoveryFileCase& c, std::ostream* os) { *os << c.name; }

class RecoveryFileTest : public testing::TestWithParam<RecoveryFileCase> {
 protected:
  TempFolder dir_;
};

TEST_P(RecoveryFileTest, AnsweredFromTheTerminalBeforePiece1) {
  const RecoveryFileCase& c = GetParam();
  WriteFile(dir_.Path("source"), Pattern(2500, 21));
  WriteFile(dir_.Path(c.there), "old");
  PtyKestro kestro({"-r", "2", dir_.Path("source"), dir_.Path("PART"), "1"});
  ASSERT_TRUE(kestro.WaitForOutput(Question(dir_.Path(c.there)))) << kestro.output();
  ASSERT_TRUE(kestro.WaitForKeyWait());
  for (const std::string& name : ListDir(dir_.path())) {
    EXPECT_TRUE(name == "source" || name == c.there || name.ends_with(".tmp")) << name << " before the answer";
  }
  kestro.Type(c.answer);
  const bool yes = std::string(c.answer) == "y" || std::string(c.answer) == "Y";
  EXPECT_EQ(kestro.Finish(), yes ? 0 : 1);
  if (yes) {
    EXPECT_EQ(ListDir(dir_.path()),
              (std::vector<std::string>{"PART.par2", "PART.vol000+001.par2", "PART.vol001+001.par2", "PART.xxh128",
                                        "PART_1", "PART_2", "PART_3", "source"}));
    EXPECT_EQ(ReadFile(dir_.Path(c.there)).rfind("PAR2", 0), 0u) << "the set's file replaced it";
  } else {
    EXPECT_EQ(ListDir(dir_.path()), (std::vector<std::string>{c.there, "source"})) << "nothing written or left";
    EXPECT_TRUE(ReadFile(dir_.Path(c.there)) == "old") << "left as it was";
  }
}

const RecoveryFileCase kRecoveryFileCases[] = {
    {"TheIndexReplaced", "PART.par2", "y"},
    {"AVolumeReplaced", "PART.vol001+001.par2", "Y"},
    {"TheIndexKept", "PART.par2", "n"},
    {"AVolumeKept", "PART.vol000+001.par2", "N"},
};

INSTANTIATE_TEST_SUITE_P(Kestro, RecoveryFileTest, testing::ValuesIn(kRecoveryFileCases),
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

TEST_F(UnansweredTest, ASighupLaterThanTheHangUpLeavesTheAnswerN) {
  PtyKestro kestro(Args(), {.out = Stdout::kTerminal, .out_path = "", .session = Session::kForegroundSighupLate});
  if (kestro.untraced()) GTEST_SKIP() << "no trace of kestro here, which the late SIGHUP needs";
  ASSERT_TRUE(kestro.WaitForOutput(Question(dir_.Path("PART_1")))) << kestro.output();
  ASSERT_TRUE(kestro.WaitForKeyWait());
  kestro.HangUp();
  EXPECT_EQ(kestro.Finish(), 1) << "not ended by the SIGHUP";
  EXPECT_EQ(ReadFile(dir_.Path("PART_1")), "old");
}

TEST_F(UnansweredTest, NoTerminalAnswersNAtOnce) {
  ChildRun run = RunKestro(Args());
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, Question(dir_.Path("PART_1")) + "\nNo terminal to answer, so N\n");
  EXPECT_EQ(ReadFile(dir_.Path("PART_1")), "old");
  EXPECT_EQ(access(dir_.Path("PART_2").c_str(), F_OK), -1);
}

TEST_F(UnansweredTest, FailedStandardOutputEndsWithStatus1) {
  PtyKestro kestro(Args(), {.out = Stdout::kFull, .out_path = "", .session = Session::kLeader});
  ASSERT_TRUE(kestro.WaitForKeyWait());
  kestro.Type("y");
  EXPECT_EQ(kestro.Finish(), 1);
  // The question on the terminal, as standard output does not reach it.
  EXPECT_EQ(kestro.output().rfind(Question(dir_.Path("PART_1")) + "kestro: write error", 0), 0u) << kestro.output();
}

TEST_F(UnansweredTest, QuestionShownWhereTheKeyIsTyped) {
  const std::string out = dir_.Path("../kestro-out");
  PtyKestro kestro(Args(), {.out = Stdout::kFile, .out_path = out, .session = Session::kLeader});
  ASSERT_TRUE(kestro.WaitForOutput(Question(dir_.Path("PART_1"))));
  ASSERT_TRUE(kestro.WaitForKeyWait());
  kestro.Type("y");
  EXPECT_EQ(kestro.Finish(), 0);
  EXPECT_EQ(kestro.output(), Question(dir_.Path("PART_1"))) << "on the terminal";
  EXPECT_EQ(ReadFile(out), Question(dir_.Path("PART_1"))) << "on standard output";
  EXPECT_EQ(ReadFile(dir_.Path("PART_1")).size(), 1024u);
  unlink(out.c_str());
}

/// A signal that comes while kestro waits for the answer.
struct SignalCase {
  const char* name;
  Session session;
  int sig;
  int status;
};

void PrintTo(const SignalCase& c, std::ostream* os) { *os << c.name; }

const SignalCase kSignalCases[] = {
    {"TermInTheForeground", Session::kLeader, SIGTERM, 128 + SIGTERM},
    {"IntInTheForeground", Session::kLeader, SIGINT, 128 + SIGINT},
    {"HupInTheForegroundAnswersN", Session::kLeader, SIGHUP, 1},
    {"TermInTheBackground", Session::kBackground, SIGTERM, 128 + SIGTERM},
    {"IntInTheBackground", Session::kBackground, SIGINT, 128 + SIGINT},
    {"HupInTheBackgroundAnswersN", Session::kBackground, SIGHUP, 1},
};

class SignalTest : public UnansweredTest, public testing::WithParamInterface<SignalCase> {};

TEST_P(SignalTest, EndsTheWaitWithTheTerminalRestored) {
  const SignalCase& c = GetParam();
  PtyKestro kestro(Args(), {.out = Stdout::kTerminal, .out_path = "", .session = c.session});
  ASSERT_TRUE(kestro.WaitForOutput(Question(dir_.Path("PART_1"))));
  ASSERT_TRUE(kestro.WaitForHandler(SIGHUP));
  if (c.session == Session::kLeader) {
    ASSERT_TRUE(kestro.WaitForKeyWait());
  }
  kestro.Signal(c.sig);
  // A bound on a hang, far above the prompt end expected.
  EXPECT_EQ(kestro.FinishWithin(std::chrono::seconds(5)), c.status);
  EXPECT_EQ(kestro.Mode().c_lflag, kestro.initial().c_lflag);
  EXPECT_EQ(kestro.Mode().c_iflag, kestro.initial().c_iflag);
  EXPECT_EQ(ReadFile(dir_.Path("PART_1")), "old");
  EXPECT_EQ(access(dir_.Path("PART_2").c_str(), F_OK), -1);
}

INSTANTIATE_TEST_SUITE_P(Kestro, SignalTest, testing::ValuesIn(kSignalCases),
                         [](const auto& test) { return test.param.name; });

}  // namespace
}  // namespace kestro_test
