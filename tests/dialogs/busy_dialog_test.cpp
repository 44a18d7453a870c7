/*
 * Runs the divide dialog on real files and observes it from within the copy. The script given to
 * RunModal chooses the source, sets the size and clicks OK, and that click comes back only when
 * the run is over. What happens in between is therefore seen by the function given to HookedFiles,
 * which is called during the writes, and by the callbacks of the scripted boxes. Answers and
 * callbacks must be set before the click on OK that needs them.
 */
#include <gtest/gtest.h>
#include <QApplication>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <thread>

#include "dialogs/divide_dlg.h"
#include "res/resource.h"
#include "support/hooked_files.h"
#include "support/scripted_boxes.h"
#include "support/scripted_dialogs.h"
#include "support/temp_folder.h"
#include "winfile/winfile.h"

namespace {

using winfile::HookedFiles;

// The source of 4 MiB makes four pieces of 1024 KB. At 512 writes a piece, the first piece lasts
// long enough to tell events handled during the copy from events handled after it.
TEST(BusyDialog, WhileOkRunsTheDialogTakesOnlyItsCloseButKeepsHandlingEvents) {
  TempFolder dir;
  ScriptedMessageBoxes boxes;
  boxes.Answer(IDNO);  // to the one question of the click on Close and of Esc
  ScriptedFileDialogs files;
  dir.Write("source", Pattern(4 * 1024 * 1024));

  CDivideDlg dialog;
  int writes = 0;
  bool eventRan = false;
  // -1 means that no write has yet seen the event done.
  int writesUntilEvent = -1;
  HookedFiles hooked([&] {
    ++writes;
    // Only the first write plays the user; otherwise every later write would click Close again and
    // need another answer.
    if (writes == 1) {
      // The user tries to close the dialog and to type while it divides:
      // Close and Esc, both before the copy comes out of the file layer,
      // ask once whether to stop; the typing is dropped.
      QTimer::singleShot(0, [&] { eventRan = true; });
      DialogDriver d = CheckedDriver(dialog);
      QTest::mouseClick(d.Control(IDCANCEL), Qt::LeftButton);
      QTest::keyClick(dialog.m_hWnd, Qt::Key_Escape);
      QTest::keyClicks(d.Control(IDC_TARGET), QStringLiteral("typed while busy"));
    }
    // Waits at most 1 ms in each of the first 399 writes or so, until the event has run. The bound
    // lets the test end even if events are never handled, and lies below the 512 writes of the
    // first piece.
    if (!eventRan && writes < 400) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));  // let time pass, as a slow disk would
    } else if (writesUntilEvent < 0 && eventRan) {
      writesUntilEvent = writes;
    }
  });

  // Both are read inside the script, because RunModal closes the dialog once the script is done.
  std::string targetAfter;
  bool runningAfter = false;
  RunModal(dialog, [&](DialogDriver& d) {
    files.Choose(dir.Path("source"));
    d.Click(IDC_BROWSE);
    d.Type(IDC_PIECE_SIZE, "1024");
    d.Click(IDOK);
    targetAfter = d.Text(IDC_TARGET);
    runningAfter = d.Running();
  });
  // One question for two attempts to close, then the success box, since the answer No lets the run
  // go on to its end.
  EXPECT_EQ(boxes.texts(), (std::vector<std::string>{"Stop dividing?", "Successful"}));
  EXPECT_EQ(boxes.unused_answers(), 0U);
  EXPECT_TRUE(runningAfter) << "No to the question kept the dialog open";
  // The test never typed a target: "result" is what Browse proposed.
  EXPECT_EQ(targetAfter, dir.Path("result")) << "typing during the run was dropped";
  EXPECT_TRUE(eventRan);
  EXPECT_GT(writesUntilEvent, 0) << "events were handled while the copy ran, not only after it";
  EXPECT_LT(writesUntilEvent, 512) << "before the first piece (512 writes) was done";
  EXPECT_TRUE(dir.Exists("result_4"));
}

TEST(BusyDialog, DuringARunItsFieldsAndButtonsLookDisabledButClose) {
  TempFolder dir;
  ScriptedMessageBoxes boxes;
  ScriptedFileDialogs files;
  dir.Write("source", Pattern(64 * 1024));
  // enabled() reports in this order, and the comparisons below depend on it.
  const int controls[] = {IDC_SOURCE, IDC_BROWSE, IDC_TARGET, IDC_PIECE_SIZE, IDC_COMMON_SIZES, IDOK, IDCANCEL};
  CDivideDlg dialog;
  const auto enabled = [&] {
    std::vector<int> ids;
    for (const int id : controls) {
      if (dialog.GetDlgItem(id)->m_hWnd->isEnabled()) ids.push_back(id);
    }
    return ids;
  };
  std::vector<int> during;
  std::vector<int> after;
  HookedFiles hooked([&] {
    // Keeps the state at the first write: Close is still enabled then, so the list is no longer
    // empty and later writes leave it alone.
    if (during.empty()) during = enabled();
  });
  RunModal(dialog, [&](DialogDriver& d) {
    files.Choose(dir.Path("source"));
    d.Click(IDC_BROWSE);
    d.Type(IDC_PIECE_SIZE, "8");
    d.Click(IDOK);
    after = enabled();
  });
  EXPECT_EQ(during, std::vector<int>{IDCANCEL});
  EXPECT_EQ(after, std::vector<int>(std::begin(controls), std::end(controls)));
  EXPECT_EQ(boxes.texts(), std::vector<std::string>{"Successful"});
}

/// True while Qt shows the wait cursor over the whole application.
bool WaitCursorShown() {
  // Qt returns the top of its cursor stack, or null when no override is set.
  const QCursor* cursor = QGuiApplication::overrideCursor();
  return cursor && cursor->shape() == Qt::WaitCursor;
}

TEST(BusyDialog, TheWaitCursorShowsWhileBytesMoveAndNeverWhileTheUserIsAsked) {
  TempFolder dir;
  ScriptedMessageBoxes boxes;
  dir.Write("source", Pattern(3 * 1024 * 1024));
  // 3 MiB at 1024 KB makes result_1 to result_3, so this file is in the way of the second piece
  // and forces a question.
  dir.Write("result_2", "an old piece");
  // Every box records whether the wait cursor showed while it waited.
  std::vector<std::pair<std::string, bool>> asked;
  boxes.OnEachBox([&](const ShownBox& box) { asked.emplace_back(box.text, WaitCursorShown()); });
  boxes.Answer(IDYES);
  // Starts as true so that the check below fails if the file dialog never opened and the callback
  // never ran.
  bool cursorInFileDialog = true;
  ScriptedFileDialogs files;
  files.OnEachDialog([&](const FileDialogRequest&) { cursorInFileDialog = WaitCursorShown(); });
  files.Choose(dir.Path("source"));
  int writes = 0;
  int writesWithWaitCursor = 0;
  HookedFiles hooked([&] {
    ++writes;
    if (WaitCursorShown()) ++writesWithWaitCursor;
  });

  CDivideDlg dialog;
  bool cursorBeforeOk = true;
  RunModal(dialog, [&](DialogDriver& d) {
    d.Click(IDC_BROWSE);
    d.Type(IDC_PIECE_SIZE, "1024");
    cursorBeforeOk = WaitCursorShown();
    d.Click(IDOK);
  });

  EXPECT_FALSE(cursorInFileDialog) << "the file dialog waited under the wait cursor";
  EXPECT_FALSE(cursorBeforeOk);
  const std::string question = "File " + dir.Path("result_2") + " alread exists, overwrite it ?";
  EXPECT_EQ(asked, (std::vector<std::pair<std::string, bool>>{{question, false}, {"Successful", false}}));
  // Without this, a run with no writes would pass the next check as 0 == 0.
  EXPECT_GT(writes, 0);
  EXPECT_EQ(writesWithWaitCursor, writes) << "every write ran under the wait cursor";
  // Override cursors stack up, so one that was set but not restored would still show here after
  // the run.
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << "nothing left on the cursor stack";
}

}  // namespace
