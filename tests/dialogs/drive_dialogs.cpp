// Runs the real divide or unite dialog headless, as a person would use it:
// Browse chooses the file, the fields are typed, OK is clicked, and every
// question is answered Yes (or No with --no). Prints each message box shown.
//
//   drive_dialogs [--no] divide SOURCE PIECE_BASE SIZE_KB
//   drive_dialogs [--no] unite PIECE OUTPUT
//
// Exits 0 when the run ended with its success message, 1 otherwise, 2 on
// wrong arguments.
#include <QApplication>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "dialog_driver.h"
#include "divide_dlg.h"
#include "resource.h"
#include "unite_dlg.h"

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: drive_dialogs [--no] divide SOURCE PIECE_BASE SIZE_KB\n"
               "       drive_dialogs [--no] unite PIECE OUTPUT\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  std::vector<std::string> args(argv + 1, argv + argc);
  bool answerNo = false;
  if (!args.empty() && args.front() == "--no") {
    answerNo = true;
    args.erase(args.begin());
  }
  const bool divide = args.size() == 4 && args[0] == "divide";
  const bool unite = args.size() == 3 && args[0] == "unite";
  if (!divide && !unite) return Usage();

  QApplication app(argc, argv);
  std::vector<std::string> shown;
  SetMessageBoxHandler([&](const MessageBoxRequest& box) {
    shown.push_back(box.text.str());
    std::printf("[%s] %s\n", box.caption.c_str(), box.text.c_str());
    std::fflush(stdout);
    if ((box.type & MB_TYPEMASK) == MB_OK) return IDOK;
    return answerNo ? IDNO : IDYES;
  });
  const std::string chosen = args[1];
  SetFileDialogHandler([&](const FileDialogRequest&) { return FileDialogResult{IDOK, chosen}; });

  const auto run = [&](CDialog& dialog, const std::string& second, const std::string* size) {
    RunModal(dialog, [&](DialogDriver& d) {
      d.Click(IDC_BROWSE);
      d.Type(IDC_TARGET, second);
      if (size) d.Type(IDC_PIECE_SIZE, *size);
      d.Click(IDOK);
    });
  };
  if (divide) {
    CDivideDlg dialog;
    run(dialog, args[2], &args[3]);
  } else {
    CUniteDlg dialog;
    run(dialog, args[2], nullptr);
  }
  const char* success = divide ? "Successful" : "Uniting files finished...";
  return !shown.empty() && shown.back() == success ? 0 : 1;
}
