/*
 * Stands in for the user at message boxes: each request is recorded, passed to the probe, then
 * answered from the queue, and answers left over at destruction fail the test.
 */
#include "support/scripted_boxes.h"

#include <gtest/gtest.h>

void PrintTo(const ShownBox& box, std::ostream* os) {
  *os << "{\"" << box.text << "\", \"" << box.caption << "\", type " << box.type << ", owner " << box.owner << "}";
}

ScriptedMessageBoxes::~ScriptedMessageBoxes() {
  EXPECT_TRUE(answers_.empty()) << answers_.size() << " scripted answers were never asked for";
}

std::vector<std::string> ScriptedMessageBoxes::texts() const {
  std::vector<std::string> out;
  for (const ShownBox& box : shown_)
    out.push_back(box.text);
  return out;
}

int ScriptedMessageBoxes::Answer(const MessageBoxRequest& request) {
  ShownBox box{request.text.str(), request.caption.str(), request.type, request.owner};
  shown_.push_back(box);
  if (probe_) probe_(box);
  // Tested before the queue, so a box with only OK never uses up an answer meant for a later
  // question.
  if ((request.type & MB_TYPEMASK) == MB_OK) return IDOK;
  if (!answers_.empty()) {
    const int answer = answers_.front();
    answers_.pop_front();
    return answer;
  }
  ADD_FAILURE() << "no answer scripted for the box \"" << box.text << "\"";
  return IDCANCEL;
}
