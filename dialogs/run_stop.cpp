#include "dialogs/run_stop.h"

RunStop::Running::Running(RunStop& stop, const CWnd& dialog) : stop_(stop), cancel_(dialog.GetSafeHwnd()) {
  stop_.running_ = true;
  stop_.stopped_ = false;
  stop_.endedCopy_ = false;
}

RunStop::Running::~Running() { stop_.running_ = false; }

void RunStop::Ask(const CWnd& dialog, const char* question) {
  if (!running_ || asking_ || stopped_) return;
  asking_ = true;
  // Asked from inside the copy, between two of its system calls: the copy
  // waits for the answer.
  const int answer = dialog.MessageBox(question, "Warning", MB_YESNO);
  asking_ = false;
  if (answer == IDYES && running_) stopped_ = true;
}

CopyWatch RunStop::Watch() {
  return [this](const char*, std::int64_t) {
    if (stopped_) endedCopy_ = true;
    return !stopped_;
  };
}
