// Driving a modal dialog headless through its real widgets, as a user
// would: typing into fields key by key, clicking buttons with the mouse.
// Shared by the dialog tests and quarnel-bench; it knows nothing of a test
// framework: a step that cannot be taken is told to the driver's complaint.
#pragma once

#include <QWidget>
#include <functional>
#include <ostream>
#include <string>

#include "framework/dialog.h"

/// The state of a progress bar control.
struct ProgressState {
  int low = 0, high = 0, position = 0;
  bool operator==(const ProgressState&) const = default;
};
void PrintTo(const ProgressState& state, std::ostream* os);

/// Told what could not be done, e.g. "no control 1001".
using DriverComplaint = std::function<void(const std::string& what)>;

class DialogDriver {
 public:
  explicit DialogDriver(CDialog& dialog, DriverComplaint complain = {})
      : dialog_(dialog), complain_(std::move(complain)) {}

  /// The widget of control id in the running dialog, or nullptr (complained).
  QWidget* Control(int id) const;
  /// Empties field id and types text into it, one character at a time. text
  /// is in the file system's bytes, as the fields hold them: any character
  /// arrives, those beyond ASCII and stand-ins for bytes that are not UTF-8
  /// included. Returns false when there is no such field.
  bool Type(int id, const std::string& text);
  /// Clicks button id with the mouse. Returns false when there is no such button.
  bool Click(int id);
  /// Presses key on the widget that has the focus.
  void Press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
  /// The text control id shows, in the file system's bytes.
  std::string Text(int id) const;
  /// The progress bar id.
  ProgressState Progress(int id) const;
  /// Whether the dialog is still running.
  bool Running() const { return dialog_.m_hWnd != nullptr && dialog_.m_hWnd->isVisible(); }

 private:
  CDialog& dialog_;
  DriverComplaint complain_;
};

/// Types text into widget, one character (one code point) at a time: a
/// character a keyboard gives is a key press carrying it; any other (a tab,
/// a control character, a stand-in for a byte) is committed the way an
/// input method or a paste delivers it.
void TypeText(QWidget* widget, const QString& text);

/// What DriveModal did.
struct ModalRun {
  bool ran = false;    ///< The script ran inside the dialog's modal loop.
  INT_PTR result = 0;  ///< DoModal's result.
};

/// Runs dialog.DoModal() and, inside its modal loop once the dialog is the
/// active window, script; ends the dialog with Close if the script left it
/// running. A dialog that does not become active is complained about.
ModalRun DriveModal(CDialog& dialog, const std::function<void(DialogDriver&)>& script,
                    const DriverComplaint& complain = {});
