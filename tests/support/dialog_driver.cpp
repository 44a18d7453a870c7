/*
 * Plays the user of a CDialog by sending Qt events to the widgets behind its control ids.
 * DriveModal arms a timer and then enters DoModal, whose event loop fires the timer and so runs
 * the script while DoModal is still blocking. Type, Click and Progress find their widget through
 * Control, which complains about a missing one, so they merely return early.
 */
#include "support/dialog_driver.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QTest>
#include <QTimer>

#include "framework/progress.h"
#include "framework/qt_text.h"

void PrintTo(const ProgressState& state, std::ostream* os) {
  *os << "{range " << state.low << ".." << state.high << ", position " << state.position << "}";
}

QWidget* DialogDriver::Control(int id) const {
  CWnd* item = dialog_.GetDlgItem(id);
  if (!item && complain_) complain_("no control " + std::to_string(id));
  return item ? item->m_hWnd : nullptr;
}

namespace {

/// The key a keyboard reports for character code: Qt's key codes are the
/// upper-case Latin-1 codes; beyond Latin-1 there is no key of its own.
Qt::Key KeyOf(char32_t code) {
  // Code 0x61 ('a') becomes 0x41, which is Qt::Key_A.
  if (code < 0x100) return static_cast<Qt::Key>(QChar::toUpper(code));
  return Qt::Key_unknown;
}

}  // namespace

void TypeText(QWidget* widget, const QString& text) {
  for (qsizetype at = 0; at < text.size();) {
    // One code point: a surrogate pair goes as one character.
    const qsizetype length =
        text.at(at).isHighSurrogate() && at + 1 < text.size() && text.at(at + 1).isLowSurrogate() ? 2 : 1;
    // U+1F600 is stored as D83D DE00, so both units go together and at moves by 2. A lone
    // surrogate has length 1, is not printable and is committed below.
    const QString character = text.mid(at, length);
    at += length;
    const char32_t code =
        length == 2 ? QChar::surrogateToUcs4(character.at(0), character.at(1)) : character.at(0).unicode();
    if (QChar::isPrint(code)) {
      const Qt::Key key = KeyOf(code);
      QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, character);
      QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, character);
      QApplication::sendEvent(widget, &press);
      QApplication::sendEvent(widget, &release);
    } else {
      QInputMethodEvent commit;
      commit.setCommitString(character);
      QApplication::sendEvent(widget, &commit);
    }
  }
  // Lets events queued by the typing run before the caller looks at the widget.
  QApplication::processEvents();
}

bool DialogDriver::Type(int id, const std::string& text) {
  QWidget* control = Control(id);
  if (!control) return false;
  control->setFocus();
  // Selecting everything and deleting it clears the old text through the same key events a user
  // would cause.
  QTest::keyClick(control, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(control, Qt::Key_Delete);
  TypeText(control, ToQString(text));
  return true;
}

bool DialogDriver::Click(int id) {
  QWidget* control = Control(id);
  if (!control) return false;
  QTest::mouseClick(control, Qt::LeftButton);
  return true;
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
  // A missing control and one of another kind both give a null bar, and so a state of zeros.
  auto* bar = dynamic_cast<ProgressBarWidget*>(Control(id));
  if (!bar) return {};
  return {bar->low(), bar->high(), bar->position()};
}

ModalRun DriveModal(CDialog& dialog, const std::function<void(DialogDriver&)>& script,
                    const DriverComplaint& complain) {
  DialogDriver driver(dialog, complain);
  ModalRun run;
  QTimer timer;
  timer.setSingleShot(true);
  QObject::connect(&timer, &QTimer::timeout, [&] {
    run.ran = true;
    if (dialog.m_hWnd) {
      dialog.m_hWnd->activateWindow();
      if (!QTest::qWaitForWindowActive(dialog.m_hWnd, 2000) && complain) complain("the dialog did not become active");
    }
    script(driver);
    // The script may have closed the dialog itself, so m_hWnd is looked at again.
    if (dialog.m_hWnd) dialog.EndDialog(IDCANCEL);
  });
  // Must come before DoModal, which returns only when the dialog has ended. The callback refers to
  // run and driver, which outlive that call.
  timer.start(0);
  run.result = dialog.DoModal();
  // ran is still false when DoModal came back before its loop could fire the timer.
  if (!run.ran && complain) complain("the dialog did not run (DoModal gave " + std::to_string(run.result) + ")");
  return run;
}
