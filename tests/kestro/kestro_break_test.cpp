// A break (SIGINT, SIGTERM, SIGHUP) in the middle of a piece, or right
// after it is made: the piece that this run made or emptied goes, the whole
// pieces before it stay with the mark of a divide that did not finish, and
// the run ends by the signal as before. A break that kestro was started to ignore
// does nothing at all.
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/ptrace.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fake_runtime.h"
#include "support/check_lines.h"
#include "support/watched_child.h"
#include "test_support.h"

namespace kestro_test {
namespace {

constexpr std::size_t kPiece = 64 * 1024;  // kestro's size 64: three reads and writes a piece
constexpr int kKeyY = 0x15 << 8 | 'y';

/// How the run meets the signal.
enum class When {
  kInNewPiece,        ///< in the middle of piece 3, which this run made
  kInReplacedPiece,   ///< in the middle of piece 3, there before and emptied after Y
  kAtTheQuestion,     ///< while kestro asks about piece 3, there before
  kAfterRenamedOver,  ///< in the middle of piece 3, after another file took its name
  kRightAfterMaking,  ///< as soon as piece 3 is made, before a byte is in it
};

struct Break {
  const char* name;
  int signal;
  When when;
};

void PrintTo(const Break& c, std::ostream* os) { *os << c.name; }

class KestroBreakTest : public ::testing::TestWithParam<Break> {
 protected:
  /// Runs kestro_main in a child process, which meets the signal of c.
  /// Returns the child's wait status.
  int RunUntilBreak(const Break& c) {
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
      std::freopen("/dev/null", "w", stdout);
      FakeRuntime runtime(dir_.Path("source"));
      runtime.keys = {kKeyY};
      const std::string third = dir_.Path("p_3");
      runtime.before_key = [&] {
        if (c.when == When::kAtTheQuestion) raise(c.signal);
      };
      runtime.after_create = [&](const std::string& path) {
        if (c.when == When::kRightAfterMaking && path == third) raise(c.signal);
      };
      runtime.before_piece_write = [&](const std::string& piece, std::int64_t held) {
        if (c.when == When::kRightAfterMaking || piece != third || held == 0) return;
        if (c.when == When::kAfterRenamedOver) std::rename(dir_.Path("other").c_str(), third.c_str());
        if (c.when != When::kAtTheQuestion) raise(c.signal);
      };
      InstalledFake installed(&runtime);
      _exit(RunMain({dir_.Path("source"), dir_.Path("p"), "64"}));
    }
    int status = 0;
    EXPECT_EQ(waitpid(child, &status, 0), child);
    return status;
  }

  TempFolder dir_;
};

TEST_P(KestroBreakTest, TheUnfinishedPieceGoesAndTheWholeOnesStay) {
  const Break& c = GetParam();
  const std::string source = Pattern(5 * kPiece + 100);
  dir_.Write("source", source);
  const bool thereBefore = c.when == When::kInReplacedPiece || c.when == When::kAtTheQuestion;
  if (thereBefore) dir_.Write("p_3", "an old third piece");
  if (c.when == When::kAfterRenamedOver) dir_.Write("other", "someone else's file");

  const int status = RunUntilBreak(c);

  ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
  EXPECT_EQ(WTERMSIG(status), c.signal) << "the run ends by the signal, as before";
  EXPECT_EQ(dir_.Read("p_1"), source.substr(0, kPiece));
  EXPECT_EQ(dir_.Read("p_2"), source.substr(kPiece, kPiece));
  switch (c.when) {
    case When::kInNewPiece:
    case When::kInReplacedPiece:
    case When::kRightAfterMaking:
      EXPECT_FALSE(dir_.Exists("p_3")) << "the unfinished piece is removed";
      break;
    case When::kAtTheQuestion:
      EXPECT_EQ(dir_.Read("p_3"), "an old third piece") << "a piece not yet emptied stays";
      break;
    case When::kAfterRenamedOver:
      EXPECT_EQ(dir_.Read("p_3"), "someone else's file") << "only the file kestro made goes";
      break;
  }
  EXPECT_FALSE(dir_.Exists("p_4"));
  EXPECT_FALSE(dir_.Exists("p.xxh128"));
  EXPECT_TRUE(dir_.Exists("p.xxh128.tmp")) << "the mark of a divide that did not finish";
}

INSTANTIATE_TEST_SUITE_P(Breaks, KestroBreakTest,
                         ::testing::Values(Break{"InterruptInANewPiece", SIGINT, When::kInNewPiece},
                                           Break{"TerminateInANewPiece", SIGTERM, When::kInNewPiece},
                                           Break{"InterruptInAReplacedPiece", SIGINT, When::kInReplacedPiece},
                                           Break{"InterruptAtTheQuestion", SIGINT, When::kAtTheQuestion},
                                           Break{"TerminateAtTheQuestion", SIGTERM, When::kAtTheQuestion},
                                           Break{"InterruptAfterTheNameWasTaken", SIGINT, When::kAfterRenamedOver},
                                           Break{"HangUpInANewPiece", SIGHUP, When::kInNewPiece},
                                           Break{"HangUpInAReplacedPiece", SIGHUP, When::kInReplacedPiece},
                                           Break{"InterruptRightAfterThePieceIsMade", SIGINT, When::kRightAfterMaking},
                                           Break{"HangUpRightAfterThePieceIsMade", SIGHUP, When::kRightAfterMaking}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(KestroBreak, AWholePieceIsNoLongerRemovedByABreak) {
  TempFolder dir;
  const std::string source = Pattern(2 * kPiece + 10);
  dir.Write("source", source);
  FakeRuntime runtime(dir.Path("source"));
  std::vector<std::string> named;
  runtime.before_piece_write = [&](const std::string&, std::int64_t) { named.push_back(runtime.removed_on_break); };
  {
    InstalledFake installed(&runtime);
    StdoutCapture quiet(dir.Path("out"));
    EXPECT_EQ(RunMain({dir.Path("source"), dir.Path("p"), "64"}), 0);
  }
  ASSERT_FALSE(named.empty());
  for (const std::string& name : named)
    EXPECT_TRUE(name == dir.Path("p_1") || name == dir.Path("p_2") || name == dir.Path("p_3")) << name;
  EXPECT_EQ(named.front(), dir.Path("p_1"));
  EXPECT_EQ(named.back(), dir.Path("p_3"));
  EXPECT_EQ(runtime.removed_on_break, "") << "after the run, a break removes nothing";
}

/// A break sent to the kestro program, started with some signals ignored
/// as `nohup` or the background job of a script starts it.
struct IgnoredBreak {
  const char* name;
  std::vector<int> ignored;  ///< The signals ignored from the start.
  int signal;                ///< Sent right after the first write into piece 1.
};

void PrintTo(const IgnoredBreak& c, std::ostream* os) { *os << c.name; }

/// Status of the traced child when it cannot be traced here.
constexpr int kUntraced = 125;

/// Waits for pid to end or stop. Returns false on an error.
bool WaitTraced(pid_t pid, int* status) {
  while (waitpid(pid, status, 0) < 0) {
    if (errno != EINTR) return false;
  }
  return true;
}

/// Whether the descriptor fd of pid is open on the file at path.
bool OpenOn(pid_t pid, long fd, const std::string& path) {
  struct stat file {};
  struct stat opened {};
  const std::string link = "/proc/" + std::to_string(pid) + "/fd/" + std::to_string(fd);
  return stat(path.c_str(), &file) == 0 && stat(link.c_str(), &opened) == 0 && file.st_dev == opened.st_dev &&
         file.st_ino == opened.st_ino;
}

class KestroIgnoredBreakTest : public ::testing::TestWithParam<IgnoredBreak> {
 protected:
  /// Runs the kestro program with args and its standard output in the file
  /// out, with c's signals ignored, traced up to its first write into piece:
  /// there it is sent c's signal and goes on untraced. Returns its status
  /// (128 + the signal that ended it); *sent tells whether the signal went.
  int RunBrokenInto(const IgnoredBreak& c, std::vector<std::string> args, const std::string& out,
                    const std::string& piece, bool* sent) {
    *sent = false;
    args.insert(args.begin(), "kestro");
    std::vector<char*> argv;
    for (std::string& arg : args)
      argv.push_back(arg.data());
    argv.push_back(nullptr);
    const int in = open("/dev/null", O_RDONLY | O_CLOEXEC);
    const int printed = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
      if (dup2(in, STDIN_FILENO) < 0 || dup2(printed, STDOUT_FILENO) < 0) _exit(126);
      struct sigaction ignore {};
      ignore.sa_handler = SIG_IGN;
      for (const int sig : c.ignored)
        sigaction(sig, &ignore, nullptr);  // Kept through the exec, as a shell leaves it.
      sigset_t none;
      sigemptyset(&none);
      sigprocmask(SIG_SETMASK, &none, nullptr);
      alarm(60);
      if (ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0 || raise(SIGSTOP) != 0) _exit(kUntraced);
      execv(KestroPath(), argv.data());
      _exit(127);
    }
    close(in);
    close(printed);
    int got = 0;
    if (child < 0 || !WaitTraced(child, &got)) return -1;
    if (!WIFSTOPPED(got)) return WIFSIGNALED(got) ? 128 + WTERMSIG(got) : WEXITSTATUS(got);
    if (ptrace(PTRACE_SETOPTIONS, child, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_TRACEEXEC | PTRACE_O_EXITKILL) !=
        0) {
      kill(child, SIGKILL);
      WaitStatus(child);
      return kUntraced;
    }
    long writing = -1;  // The descriptor of the write that the child is in.
    int passed = 0;
    while (!*sent) {
      if (ptrace(PTRACE_SYSCALL, child, nullptr, passed) != 0 || !WaitTraced(child, &got)) {
        kill(child, SIGKILL);
        break;
      }
      passed = 0;
      if (!WIFSTOPPED(got)) return WIFSIGNALED(got) ? 128 + WTERMSIG(got) : WEXITSTATUS(got);
      if (WSTOPSIG(got) != (SIGTRAP | 0x80)) {
        if (got >> 16 == 0) passed = WSTOPSIG(got);  // A signal for it, not the stop at its exec.
        continue;
      }
      __ptrace_syscall_info call{};
      if (ptrace(PTRACE_GET_SYSCALL_INFO, child, sizeof call, &call) <= 0) {
        kill(child, SIGKILL);
        break;
      }
      if (call.op == PTRACE_SYSCALL_INFO_ENTRY) {
        writing = call.entry.nr == SYS_write ? static_cast<long>(call.entry.args[0]) : -1;
      } else if (call.op == PTRACE_SYSCALL_INFO_EXIT && writing >= 0 && call.exit.rval > 0 &&
                 OpenOn(child, writing, piece)) {
        kill(child, c.signal);  // Pending until it runs again, untraced: inside piece 1.
        *sent = ptrace(PTRACE_DETACH, child, nullptr, 0) == 0;
        if (!*sent) kill(child, SIGKILL);
      }
    }
    return WaitStatus(child);
  }

  TempFolder dir_;
  TempFolder scratch_;  ///< Outside the pieces' folder: the output.
};

TEST_P(KestroIgnoredBreakTest, AnIgnoredBreakKeepsEveryPiece) {
  const IgnoredBreak& c = GetParam();
  const std::string source = Pattern(3 * kPiece + 100);
  dir_.Write("source", source);
  bool sent = false;
  const int status =
      RunBrokenInto(c, {dir_.Path("source"), dir_.Path("p"), "64"}, scratch_.Path("out"), dir_.Path("p_1"), &sent);
  if (status == kUntraced) GTEST_SKIP() << "no trace of kestro here, which sends the signal inside piece 1";
  ASSERT_TRUE(sent) << "kestro wrote no piece 1; status " << status;
  EXPECT_EQ(ReadFile(scratch_.Path("out")), "");

  bool ignored = false;
  for (const int sig : c.ignored)
    ignored = ignored || sig == c.signal;
  if (ignored) {
    EXPECT_EQ(status, 0) << "the run goes on to its end, as if nothing came";
    for (std::size_t k = 1; k <= 4; ++k) {
      const std::string name = "p_" + std::to_string(k);
      ASSERT_TRUE(dir_.Exists(name)) << name << " is lost";
      EXPECT_TRUE(dir_.Read(name) == source.substr((k - 1) * kPiece, kPiece)) << name;
    }
    EXPECT_EQ(ReadFile(CheckPathOf(dir_.Path("p_"))), CheckLinesOf(dir_.Path("p_"), 4));
  } else {
    // Beside: the signal is met inside piece 1, where a break removes it.
    EXPECT_EQ(status, 128 + c.signal) << "the run ends by the signal";
    EXPECT_FALSE(dir_.Exists("p_1")) << "the unfinished piece is removed";
    EXPECT_FALSE(dir_.Exists("p_2"));
    EXPECT_FALSE(dir_.Exists("p.xxh128"));
  }
}

INSTANTIATE_TEST_SUITE_P(Breaks, KestroIgnoredBreakTest,
                         ::testing::Values(IgnoredBreak{"InterruptWhileInterruptIsIgnored", {SIGINT}, SIGINT},
                                           IgnoredBreak{"TerminateWhileTerminateIsIgnored", {SIGTERM}, SIGTERM},
                                           IgnoredBreak{"InterruptWhileBothAreIgnored", {SIGINT, SIGTERM}, SIGINT},
                                           IgnoredBreak{"TerminateWhileInterruptIsIgnored", {SIGINT}, SIGTERM},
                                           IgnoredBreak{"InterruptWhileNoneIsIgnored", {}, SIGINT}),
                         [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace kestro_test

namespace kestro_test {
namespace {

// The same through the kestro program, the signal sent from outside at its
// first write into piece 3, as a logout, a kill or a Ctrl+C sends it.
class KestroProgramBreakTest : public testing::TestWithParam<int> {
 protected:
  TempFolder dir_;
};

TEST_P(KestroProgramBreakTest, TheUnfinishedPieceGoesAndTheRunEndsByTheSignal) {
  const int signal = GetParam();
  constexpr std::size_t kBig = 1024 * 1024;  // more than the run time holds back at a time
  const std::string source = Pattern(4 * kBig, 3);
  dir_.Write("source", source);
  WatchedChild kestro(KestroPath(), {dir_.Path("source"), dir_.Path("p"), "1024"}, true);
  if (!kestro.traced()) GTEST_SKIP() << "no trace of kestro here, which the point of the signal needs";
  ASSERT_TRUE(kestro.RunUntilWriteInto("/p_3"));
  kestro.Signal(signal);
  const ChildRun run = kestro.Finish();
  EXPECT_EQ(run.status, 128 + signal);
  EXPECT_EQ(run.out, "");
  EXPECT_TRUE(dir_.Read("p_1") == source.substr(0, kBig));
  EXPECT_TRUE(dir_.Read("p_2") == source.substr(kBig, kBig));
  EXPECT_FALSE(dir_.Exists("p_3")) << "the unfinished piece is removed";
  EXPECT_FALSE(dir_.Exists("p_4"));
  EXPECT_FALSE(dir_.Exists("p.xxh128"));
  EXPECT_TRUE(dir_.Exists("p.xxh128.tmp")) << "the mark of a divide that did not finish";
}

INSTANTIATE_TEST_SUITE_P(Breaks, KestroProgramBreakTest, testing::Values(SIGINT, SIGTERM, SIGHUP),
                         [](const auto& row) { return std::string(sigabbrev_np(row.param)); });

}  // namespace
}  // namespace kestro_test
