// Driving a modal dialog through its real widgets: typing into fields,
// clicking buttons, and choosing files in a scripted file dialog.
#pragma once

#include <QWidget>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "framework/dialog.h"
#include "framework/filedialog.h"

/// The state of a progress bar control.
struct ProgressState {
  int low = 0, high = 0, position = 0;
  bool operator==(const ProgressState&) const = default;
};
void PrintTo(const ProgressState& state, std::ostream* os);

class DialogDriver {
 public:
  explicit DialogDriver(CDialog& dialog) : dialog_(dialog) {}

  /// The control id of the running dialog; fails the test when missing.
  QWidget* Control(int id) const;
  /// Empties field id and types text into it, key by key.
  void Type(int id, const std::string& text);
  /// Clicks button id with the mouse.
  void Click(int id);
  /// Presses key on the widget that has the focus.
  void Press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
  /// The text control id shows.
  std::string Text(int id) const;
  /// The progress bar id.
  ProgressState Progress(int id) const;
  /// Whether the dialog is still running.
  bool Running() const { return dialog_.m_hWnd != nullptr && dialog_.m_hWnd->isVisible(); }

 private:
  CDialog& dialog_;
};

/// Runs dialog.DoModal() and, inside its modal loop, script. Ends the
/// dialog with Close if the script left it running. Returns DoModal's result.
INT_PTR RunModal(CDialog& dialog, const std::function<void(DialogDriver&)>& script);

/// While alive, file dialogs are answered from a queue: a path is chosen,
/// nullopt cancels. Every request is recorded.
class ScriptedFileDialogs {
 public:
  ScriptedFileDialogs();
  ~ScriptedFileDialogs();
  void Choose(std::optional<std::string> path) { answers_.push_back(std::move(path)); }
  const std::vector<FileDialogRequest>& requests() const { return requests_; }

 private:
  FileDialogHandler previous_;
  std::deque<std::optional<std::string>> answers_;
  std::vector<FileDialogRequest> requests_;
};
