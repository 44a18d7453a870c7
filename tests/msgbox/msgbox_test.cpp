// The seam every message box goes through, without the framework: what it
// hands the installed service, and what it answers when none is installed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "msgbox/msgbox.h"

namespace {

/// Records each request and gives one answer to all.
class RecordedBoxes : public MessageBoxService {
 public:
  explicit RecordedBoxes(int answer) : answer_(answer) {}
  int Show(const MessageBoxRequest& request) override {
    // Keeps a copy of the request, so a test can look at it after ShowMessageBox has returned.
    requests.push_back(request);
    return answer_;
  }
  std::vector<MessageBoxRequest> requests;

 private:
  int answer_;
};

/// A window the seam only passes on.
const CWnd* const kOwner = reinterpret_cast<const CWnd*>(&kOwner);

// IDNO is neither of the answers given without a service, IDOK and IDCANCEL, so getting it back
// shows that it came from the service. It comes back for the MB_OK box too, though such a box has
// no No button: the seam passes the answer on unjudged.
TEST(MessageBoxSeam, HandsTheInstalledServiceTheBoxAndGivesBackItsAnswer) {
  RecordedBoxes boxes(IDNO);
  // Declared after boxes and so destroyed first, which takes the service out while it still
  // exists.
  const ScopedMessageBoxService installed(&boxes);
  EXPECT_EQ(ShowMessageBox(kOwner, "question", "Warning", MB_YESNOCANCEL), IDNO);
  EXPECT_EQ(ShowMessageBox(nullptr, "no caption", nullptr, MB_OK), IDNO);
  // The checks below index both requests, so a wrong count has to end the test here.
  ASSERT_EQ(boxes.requests.size(), 2u);
  EXPECT_EQ(boxes.requests[0].owner, kOwner);
  EXPECT_EQ(boxes.requests[0].text, "question");
  EXPECT_EQ(boxes.requests[0].caption, "Warning");
  EXPECT_EQ(boxes.requests[0].type, MB_YESNOCANCEL);
  EXPECT_EQ(boxes.requests[1].owner, nullptr);
  EXPECT_EQ(boxes.requests[1].caption, "Error") << "a box without a caption is an error's";
  EXPECT_EQ(boxes.requests[1].type, MB_OK);
}

TEST(MessageBoxSeam, ScopesNestAndGiveBackTheServiceBeforeThem) {
  RecordedBoxes outer(IDOK);
  RecordedBoxes inner(IDOK);
  // Setting a service returns the one it replaces, kept here to be put back at the end.
  MessageBoxService* const before = SetMessageBoxService(&outer);
  {
    const ScopedMessageBoxService scoped(&inner);
    ShowMessageBox(nullptr, "inner", "Information", MB_OK);
  }
  ShowMessageBox(nullptr, "outer", "Information", MB_OK);
  // Does two jobs: the returned pointer proves that the inner scope put outer back, and the call
  // uninstalls outer before it goes out of scope.
  EXPECT_EQ(SetMessageBoxService(before), &outer);
  EXPECT_EQ(inner.requests.size(), 1u);
  EXPECT_EQ(outer.requests.size(), 1u);
}

TEST(MessageBoxSeam, WithNoServiceTheBoxGoesToStandardErrorAndNoQuestionIsAnsweredYes) {
  const ScopedMessageBoxService none(nullptr);
  // A null caption is written as "Error", as it is handed to a service. The question gets IDCANCEL
  // and a note of that in its line.
  const struct {
    const char* text;
    const char* caption;
    UINT type;
    int answer;
    std::string written;
  } cases[] = {
      {"Successful", "Information", MB_OK, IDOK, "Information: Successful\n"},
      {"Disk may be full", nullptr, MB_OK, IDOK, "Error: Disk may be full\n"},
      {"File /tmp/r alread exists, overwrite it ?", "Warning", MB_YESNOCANCEL, IDCANCEL,
       "Warning: File /tmp/r alread exists, overwrite it ? (no one to ask: Cancel)\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.written);
    // Captured afresh for each case, so each text is compared alone.
    testing::internal::CaptureStderr();
    const int answer = ShowMessageBox(kOwner, c.text, c.caption, c.type);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.written);
    EXPECT_EQ(answer, c.answer);
  }
}

}  // namespace
