/*
 * Turns dialog driver steps that cannot be taken into test failures, and answers file dialogs from
 * a queue that must be empty at destruction.
 */
#include "support/scripted_dialogs.h"

#include <gtest/gtest.h>

namespace {

void FailTest(const std::string& what) { ADD_FAILURE() << what; }

}  // namespace

DialogDriver CheckedDriver(CDialog& dialog) { return DialogDriver(dialog, FailTest); }

INT_PTR RunModal(CDialog& dialog, const std::function<void(DialogDriver&)>& script) {
  return DriveModal(dialog, script, FailTest).result;
}

FileDialogResult ScriptedFileDialogs::Run(const FileDialogRequest& request) {
  requests_.push_back(request);
  if (probe_) probe_(request);
  FileDialogResult result;
  if (answers_.empty()) {
    ADD_FAILURE() << "no file scripted for the file dialog \"" << request.title.str() << "\"";
    return result;
  }
  // Copied out before pop_front destroys the element. An empty optional leaves the result as it
  // was constructed, with no path set.
  std::optional<std::string> answer = answers_.front();
  answers_.pop_front();
  if (answer) {
    result.result = IDOK;
    result.path = *answer;
  }
  return result;
}

ScriptedFileDialogs::~ScriptedFileDialogs() {
  EXPECT_TRUE(answers_.empty()) << answers_.size() << " scripted file choices were never asked for";
}
