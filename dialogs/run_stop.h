// Stopping a run at the user's word: while a run goes, the dialog's Close,
// Esc and close box ask, and Yes ends the run's copy at the next block; a
// SIGTERM, SIGHUP or SIGINT stops it as Yes would, and ends the program
// once the run has undone what it began.
#pragma once

#include "engine/copy_range.h"
#include "framework/busy.h"
#include "framework/cwnd.h"
#include "framework/termination.h"

class RunStop {
 public:
  /// While alive, a run of dialog goes: its Close, Esc and close box reach
  /// the dialog's IDCANCEL handler although it is busy, which asks; and a
  /// SIGTERM, SIGHUP or SIGINT stops the run without a question, closing
  /// a box that waits, then ends the program when this goes, after the run
  /// has removed what it left unfinished.
  class Running {
   public:
    Running(RunStop& stop, const CWnd& dialog);
    ~Running();
    Running(const Running&) = delete;
    Running& operator=(const Running&) = delete;

   private:
    RunStop& stop_;
    CancelWhileBusyScope cancel_;
    SignalDeferralScope signals_;  ///< last: the program ends when it goes
  };

  /// True while a run goes.
  bool running() const { return running_; }
  /// True once the user answered Yes during the run that goes or went last.
  bool stopped() const { return stopped_; }
  /// True when the watch ended a copy of that run.
  bool endedCopy() const { return endedCopy_; }

  /// Asks question (Yes and No, caption "Warning") in a box owned by
  /// dialog at the next block the run writes, or before its next piece,
  /// whichever comes first: there, outside the file layer, the handles kept
  /// for later copies are closed before the box shows. Yes stops the run.
  /// Asks nothing while a question is up, once the run is stopped, or when
  /// no run goes.
  void Ask(const CWnd& dialog, const char* question);

  /// Asks the question that Ask left, if any. Returns stopped().
  bool AskIfAsked();

  /// The watch for every copy of the run: it asks the question that Ask
  /// left, and ends the copy at the first block written after Yes.
  CopyWatch Watch();

  /// A signal ends the program: the run stops as after Yes, without a
  /// question (one left by Ask is dropped).
  void Terminate();

 private:
  bool running_ = false;
  bool asking_ = false;
  const CWnd* dialog_ = nullptr;
  const char* question_ = nullptr;  ///< Left by Ask, not yet asked.
  bool stopped_ = false;
  bool endedCopy_ = false;
};
