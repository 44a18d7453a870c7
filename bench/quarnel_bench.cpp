// quarnel-bench: one divide or one unite through the real dialog, headless,
// for timing. Browse is answered with the given file, the fields are typed
// key by key, OK is clicked with the mouse, so the dialog's message map runs
// OnOkClicked and every byte moves through CopyFileRange and the file layer.
// Every message box shown is printed as "[caption] text"; questions are
// answered Yes (an existing piece or output is replaced), other boxes OK.
//
//   quarnel-bench divide SOURCE PIECE_BASE SIZE_KB
//   quarnel-bench unite PIECE OUTPUT
//
// Exits 0 when the run ended with its success message ("Successful",
// "Uniting files finished..."), 1 otherwise, 2 on wrong arguments.
#include <QApplication>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <string>
#include <vector>

#include "dialogs/divide_dlg.h"
#include "dialogs/unite_dlg.h"
#include "framework/dialog.h"
#include "framework/filedialog.h"
#include "framework/msgbox.h"
#include "framework/qt_text.h"
#include "res/resource.h"

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: quarnel-bench divide SOURCE PIECE_BASE SIZE_KB\n"
               "       quarnel-bench unite PIECE OUTPUT\n");
  return 2;
}

/// The widget of control id in the running dialog, or nullptr.
QWidget* Control(CDialog& dialog, int id) {
  CWnd* item = dialog.GetDlgItem(id);
  return item ? item->m_hWnd : nullptr;
}

/// Empties field id and types text into it, key by key. Returns false when
/// the dialog has no such field.
bool Type(CDialog& dialog, int id, const std::string& text) {
  QWidget* field = Control(dialog, id);
  if (!field) return false;
  field->setFocus();
  QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(field, Qt::Key_Delete);
  QTest::keyClicks(field, ToQString(text));
  return true;
}

/// Clicks button id with the mouse. Returns false when there is no such button.
bool Click(CDialog& dialog, int id) {
  QWidget* button = Control(dialog, id);
  if (!button) return false;
  QTest::mouseClick(button, Qt::LeftButton);
  return true;
}

/// Runs dialog modally: Browse, the fields, OK, then Close. Returns false
/// when a step could not be taken.
bool Drive(CDialog& dialog, const std::string& target, const std::string* sizeKb) {
  bool driven = false;
  QTimer::singleShot(0, [&] {
    if (dialog.m_hWnd) {
      dialog.m_hWnd->activateWindow();
      driven = QTest::qWaitForWindowActive(dialog.m_hWnd, 2000) && Click(dialog, IDC_BROWSE) &&
               Type(dialog, IDC_TARGET, target) && (!sizeKb || Type(dialog, IDC_PIECE_SIZE, *sizeKb)) &&
               Click(dialog, IDOK);
    }
    if (dialog.m_hWnd) dialog.EndDialog(IDCANCEL);
  });
  dialog.DoModal();
  return driven;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  const std::vector<std::string> args(argv + 1, argv + argc);
  const bool divide = args.size() == 4 && args[0] == "divide";
  const bool unite = args.size() == 3 && args[0] == "unite";
  if (!divide && !unite) return Usage();

  QApplication app(argc, argv);
  std::string last;
  SetMessageBoxHandler([&](const MessageBoxRequest& box) {
    last = box.text.str();
    std::printf("[%s] %s\n", box.caption.c_str(), box.text.c_str());
    std::fflush(stdout);
    return (box.type & MB_TYPEMASK) == MB_OK ? IDOK : IDYES;
  });
  const std::string chosen = args[1];
  SetFileDialogHandler([&](const FileDialogRequest&) { return FileDialogResult{IDOK, chosen}; });

  bool driven = false;
  if (divide) {
    CDivideDlg dialog;
    driven = Drive(dialog, args[2], &args[3]);
  } else {
    CUniteDlg dialog;
    driven = Drive(dialog, args[2], nullptr);
  }
  if (!driven) std::fprintf(stderr, "quarnel-bench: the dialog could not be driven\n");
  const char* success = divide ? "Successful" : "Uniting files finished...";
  return driven && last == success ? 0 : 1;
}
