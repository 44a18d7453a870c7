// A program of ours that a test watches while it runs: what it prints as
// it prints it, and, traced, the moment it first writes into a given file,
// where the test acts on it (sends it a signal, say) at a known point.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "support/child_run.h"

class WatchedChild {
 public:
  /// Starts program with args (the program name excluded) as RunChild
  /// starts one: in a session of its own, without a terminal, with
  /// QT_QPA_PLATFORM=offscreen and options' limits. traced: it stops before
  /// its start under this process's trace, for RunUntilWriteInto.
  WatchedChild(const std::string& program, const std::vector<std::string>& args, bool traced,
               const ChildOptions& options = {});
  /// Ends the program when it still runs.
  ~WatchedChild();
  WatchedChild(const WatchedChild&) = delete;
  WatchedChild& operator=(const WatchedChild&) = delete;

  /// Whether it runs traced; false when the trace was refused here.
  bool traced() const { return traced_; }

  /// Reads what it prints until text has been printed. Returns false when
  /// it ends first, or after a minute.
  bool WaitForOutput(const std::string& text);
  /// Traced: lets it run until it is about to write into a file whose path
  /// ends with name, and keeps it stopped there. Returns false when it
  /// ends first.
  bool RunUntilWriteInto(const std::string& name);
  /// Sends it sig (to a traced program that is stopped, it comes when it
  /// runs again).
  void Signal(int sig);
  /// Lets a traced program go on untraced.
  void Release();
  /// Waits for its end, reading the rest of what it prints. Returns the run.
  ChildRun Finish();

 private:
  /// Reads what is there of both outputs, waiting up to timeout_ms. Returns
  /// false once both have ended.
  bool ReadSome(int timeout_ms);

  pid_t pid_ = -1;
  bool traced_ = false;
  bool stopped_ = false;  ///< traced and stopped by this process
  int out_ = -1;
  int err_ = -1;
  std::string outText_;
  std::string errText_;
};
