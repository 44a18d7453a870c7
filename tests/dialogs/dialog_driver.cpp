/*
 * Runs a modal dialog by firing the test's script inside the dialog's own event loop. RunModal
 * starts a zero timer and then calls DoModal, which blocks; the timer fires within it and hands
 * the script a driver that sends key and mouse events to the widgets. File choices take another
 * path: a replaced handler answers them from a queue, so an answer must be queued before the click
 * that asks for it.
 */
#include "dialog_driver.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include "framework/progress.h"
#include "framework/qt_text.h"

void PrintTo(const ProgressState& state, std::ostream* os) {
  *os << "{range " << state.low << ".." << state.high << ", position " << state.position << "}";
}

// A missing control is a non-fatal failure: the script goes on, so callers must cope with null.
QWidget* DialogDriver::Control(int id) const {
  CWnd* item = dialog_.GetDlgItem(id);
  EXPECT_NE(item, nullptr) << "no control " << id;
  return item ? item->m_hWnd : nullptr;
}

void DialogDriver::Type(int id, const std::string& text) {
  QWidget* control = Control(id);
  if (!control) return;
  control->setFocus();
  // Selecting all and deleting first means an empty text still empties the field, since keyClicks
  // then sends nothing.
  QTest::keyClick(control, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(control, Qt::Key_Delete);
  QTest::keyClicks(control, ToQString(text));
}

void DialogDriver::Click(int id) {
  QWidget* control = Control(id);
  if (control) QTest::mouseClick(control, Qt::LeftButton);
}

void DialogDriver::Press(Qt::Key key, Qt::KeyboardModifiers modifiers) {
  QWidget* target = dialog_.m_hWnd ? dialog_.m_hWnd->focusWidget() : nullptr;
  if (!target) target = dialog_.m_hWnd;
  QTest::keyClick(target, key, modifiers);
}

std::string DialogDriver::Text(int id) const {
  CString text;
  if (CWnd* item = dialog_.GetDlgItem(id)) item->GetWindowText(text);
  return text.str();
}

ProgressState DialogDriver::Progress(int id) const {
  auto* bar = dynamic_cast<ProgressBarWidget*>(Control(id));
  if (!bar) return {};
  return {bar->low(), bar->high(), bar->position()};
}

INT_PTR RunModal(CDialog& dialog, const std::function<void(DialogDriver&)>& script) {
  DialogDriver driver(dialog);
  bool ran = false;
  QTimer timer;
  timer.setSingleShot(true);
  QObject::connect(&timer, &QTimer::timeout, [&] {
    ran = true;
    if (dialog.m_hWnd) {
      dialog.m_hWnd->activateWindow();
      EXPECT_TRUE(QTest::qWaitForWindowActive(dialog.m_hWnd, 2000));
    }
    script(driver);
    // Without this a script that leaves the dialog open would keep DoModal from returning.
    if (dialog.m_hWnd) dialog.EndDialog(IDCANCEL);
  });
  timer.start(0);
  const INT_PTR result = dialog.DoModal();
  EXPECT_TRUE(ran) << "the dialog did not run (DoModal gave " << result << ")";
  return result;
}

ScriptedFileDialogs::ScriptedFileDialogs() {
  // The handler captures this, so the destructor has to put the previous one back.
  previous_ = SetFileDialogHandler([this](const FileDialogRequest& request) {
    requests_.push_back(request);
    FileDialogResult result;
    if (answers_.empty()) {
      ADD_FAILURE() << "no file scripted for the file dialog \"" << request.title.str() << "\"";
      return result;
    }
    std::optional<std::string> answer = answers_.front();
    answers_.pop_front();
    if (answer) {
      result.result = IDOK;
      result.path = *answer;
    }
    return result;
  });
}

ScriptedFileDialogs::~ScriptedFileDialogs() {
  SetFileDialogHandler(std::move(previous_));
  EXPECT_TRUE(answers_.empty()) << answers_.size() << " scripted file choices were never asked for";
}
