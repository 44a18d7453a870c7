// A scripted stand-in for the message boxes: records every box shown and
// gives the answers a test queued.
#pragma once

#include <deque>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "framework/msgbox.h"

/// One box as the user would have seen it.
struct ShownBox {
  std::string text;
  std::string caption;
  UINT type = MB_OK;
  const CWnd* owner = nullptr;

  bool operator==(const ShownBox& other) const {
    return text == other.text && caption == other.caption && type == other.type && owner == other.owner;
  }
};
void PrintTo(const ShownBox& box, std::ostream* os);

/// While alive, every message box goes here instead of the screen, under the
/// framework's wait for the user as a real box. A box with only an OK button
/// is answered IDOK; any other box takes the next queued answer, and without
/// one fails the test and gets IDCANCEL.
class ScriptedMessageBoxes : public AfxMessageBoxService {
 public:
  ScriptedMessageBoxes() = default;
  ~ScriptedMessageBoxes() override;
  ScriptedMessageBoxes(const ScriptedMessageBoxes&) = delete;
  ScriptedMessageBoxes& operator=(const ScriptedMessageBoxes&) = delete;

  /// Queues the answer to the next box that has more than an OK button.
  void Answer(int result) { answers_.push_back(result); }
  /// Runs probe at each box, before it is answered (to look at the program's
  /// state while the box is up).
  void OnEachBox(std::function<void(const ShownBox&)> probe) { probe_ = std::move(probe); }

  const std::vector<ShownBox>& shown() const { return shown_; }
  std::vector<std::string> texts() const;
  void clear() { shown_.clear(); }
  std::size_t unused_answers() const { return answers_.size(); }

 private:
  int Answer(const MessageBoxRequest& request) override;

  std::deque<int> answers_;
  std::vector<ShownBox> shown_;
  std::function<void(const ShownBox&)> probe_;
  ScopedMessageBoxService installed_{this};  ///< last, so that it goes first
};
