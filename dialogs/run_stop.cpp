#include "dialogs/run_stop.h"

#include <utility>

#include "text/texts.h"
#include "winfile/winfile.h"

RunStop::Running::Running(RunStop& stop, const CWnd& dialog)
    : stop_(stop), cancel_(dialog.GetSafeHwnd()), signals_([&stop](int) { stop.Terminate(); }) {
  stop_.running_ = true;
  stop_.stopped_ = false;
  stop_.endedCopy_ = false;
}

RunStop::Running::~Running() {
  stop_.running_ = false;
  stop_.question_ = nullptr;  // A run that went through has nothing to stop.
}

void RunStop::Ask(const CWnd& dialog, const char* question) {
  if (!running_ || asking_ || stopped_) return;
  // Called from inside the file layer, between two of its system calls:
  // the question waits for the copy to come out of it.
  dialog_ = &dialog;
  question_ = question;
}

bool RunStop::AskIfAsked() {
  if (!question_ || asking_) return stopped_;
  const char* question = std::exchange(question_, nullptr);
  asking_ = true;
  winfile::CloseKeptHandles();  // Nothing kept stays open while the user thinks.
  const int answer = dialog_->MessageBox(question, Texts::Tr("Warning"), MB_YESNO);
  asking_ = false;
  if (answer == IDYES && running_) stopped_ = true;
  return stopped_;
}

void RunStop::Terminate() {
  question_ = nullptr;
  if (running_) stopped_ = true;
}

CopyWatch RunStop::Watch() {
  return [this](const char*, std::int64_t) {
    if (AskIfAsked()) endedCopy_ = true;
    return !stopped_;
  };
}
