// The dialog driver as the tests use it: a step that cannot be taken fails
// the test; file dialogs are answered from a script.
#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "framework/filedialog.h"
#include "support/dialog_driver.h"

/// A driver of dialog whose steps that cannot be taken fail the test.
DialogDriver CheckedDriver(CDialog& dialog);

/// Runs dialog.DoModal() and, inside its modal loop, script. Ends the
/// dialog with Close if the script left it running. Returns DoModal's result.
/// A missing control, or a dialog that does not run, fails the test.
INT_PTR RunModal(CDialog& dialog, const std::function<void(DialogDriver&)>& script);

/// While alive, file dialogs are answered from a queue: a path is chosen,
/// nullopt cancels. Every request is recorded; a request with nothing
/// queued, or a queued choice never asked for, fails the test.
class ScriptedFileDialogs : public FileDialogService {
 public:
  ScriptedFileDialogs() = default;
  ~ScriptedFileDialogs() override;
  ScriptedFileDialogs(const ScriptedFileDialogs&) = delete;
  ScriptedFileDialogs& operator=(const ScriptedFileDialogs&) = delete;

  void Choose(std::optional<std::string> path) { answers_.push_back(std::move(path)); }
  /// Runs probe at each file dialog, before it is answered.
  void OnEachDialog(std::function<void(const FileDialogRequest&)> probe) { probe_ = std::move(probe); }
  const std::vector<FileDialogRequest>& requests() const { return requests_; }

 private:
  FileDialogResult Run(const FileDialogRequest& request) override;

  std::deque<std::optional<std::string>> answers_;
  std::vector<FileDialogRequest> requests_;
  std::function<void(const FileDialogRequest&)> probe_;
  ScopedFileDialogService installed_{this};  ///< last, so that it goes first
};
