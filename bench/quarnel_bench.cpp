// quarnel-bench: one divide or one unite through the real dialog, headless,
// for timing. Browse is answered with the given file, the fields are typed
// key by key (any text: the names are the file system's bytes), OK is
// clicked with the mouse, all through the dialog tests' driver, so the dialog's message map runs
// OnOkClicked and every byte moves through CopyFileRange and the file layer.
// Every message box shown is printed as "[caption] text"; questions are
// answered Yes (an existing piece or output is replaced), other boxes OK.
//
//   quarnel-bench divide SOURCE PIECE_BASE SIZE_KB [RECOVERY_PIECES]
//   quarnel-bench unite PIECE OUTPUT
//
// QUARNEL_BENCH_BUFFERS=READ,WRITE (bytes) runs the file layer with that read
// window and write buffer instead of its own sizes, for measuring them.
// QUARNEL_BENCH_SAY_OK=1 prints "OK at NS" (CLOCK_MONOTONIC, nanoseconds)
// just before OK is clicked, so that a watcher of the folder can time the
// way from OK to the first file the run makes.
// QUARNEL_BENCH_ROOM=BYTES, just before OK is clicked, limits the memory the
// program may map (RLIMIT_AS, as `ulimit -v` does) to what it maps then and
// BYTES more: the run has that room and no more, whatever the start took.
// QUARNEL_BENCH_WAIT_AT=N shows the Nth box (1 is the first) as the program
// does, on the screen, once it is printed, and waits for its answer there,
// which no one gives: a test acts while the box waits.
//
// Exits 0 when the run ended with its success message ("Successful", or a
// box that begins "Uniting files finished..."), 1 otherwise, 2 on wrong
// arguments.
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "dialogs/divide_dlg.h"
#include "dialogs/unite_dlg.h"
#include "framework/busy.h"
#include "framework/dialog.h"
#include "framework/filedialog.h"
#include "framework/msgbox.h"
#include "framework/resources.h"
#include "res/quarnel_resources.h"
#include "res/resource.h"
#include "support/dialog_driver.h"
#include "winfile/posix_file.h"
#include "winfile/winfile.h"

namespace {

/// Prints every box as "[caption] text" and answers Yes to a question, under
/// the wait for the user that the program's boxes have; the box numbered
/// waitAt (1 is the first; 0: none) is shown on the screen and waits.
class PrintedBoxes : public AfxMessageBoxService {
 public:
  explicit PrintedBoxes(int waitAt) : waitAt_(waitAt) {}

  /// The text of the last box shown.
  const std::string& last() const { return last_; }

 private:
  int Answer(const MessageBoxRequest& box) override {
    last_ = box.text.str();
    std::printf("[%s] %s\n", box.caption.c_str(), box.text.c_str());
    std::fflush(stdout);
    if (++shown_ == waitAt_) return QtMessageBox(box);
    return (box.type & MB_TYPEMASK) == MB_OK ? IDOK : IDYES;
  }

  int waitAt_;
  int shown_ = 0;
  std::string last_;
};

/// Chooses the same file in every file dialog.
class ChosenFile : public FileDialogService {
 public:
  explicit ChosenFile(std::string path) : path_(std::move(path)) {}
  FileDialogResult Run(const FileDialogRequest&) override { return {IDOK, CString(path_)}; }

 private:
  std::string path_;
};

/// Prints the time of the click on OK when the environment asks for it.
void SayOk() {
  if (qEnvironmentVariableIsEmpty("QUARNEL_BENCH_SAY_OK")) return;
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  std::printf("OK at %lld\n", static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
  std::fflush(stdout);
}

/// Leaves the run the room in bytes that the environment asks for, above
/// what the program maps now. Returns false when it cannot be set.
bool LimitRoom() {
  const char* room = std::getenv("QUARNEL_BENCH_ROOM");
  if (!room) return true;
  char* rest = nullptr;
  const unsigned long long bytes = std::strtoull(room, &rest, 10);
  unsigned long long pages = 0;
  std::FILE* statm = std::fopen("/proc/self/statm", "r");
  const bool measured = statm && std::fscanf(statm, "%llu", &pages) == 1;
  if (statm) std::fclose(statm);
  const rlim_t mapped = static_cast<rlim_t>(pages) * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE));
  const rlimit limit{mapped + bytes, mapped + bytes};
  return *rest == '\0' && measured && ::setrlimit(RLIMIT_AS, &limit) == 0;
}

int Usage() {
  std::fprintf(stderr,
               "usage: quarnel-bench divide SOURCE PIECE_BASE SIZE_KB [RECOVERY_PIECES]\n"
               "       quarnel-bench unite PIECE OUTPUT\n");
  return 2;
}

/// Runs dialog modally: Browse, the fields, OK, then Close. Returns false
/// when a step could not be taken; says which on standard error.
bool Drive(CDialog& dialog, const std::string& target, const std::string* sizeKb,
           const std::string* recovery = nullptr) {
  bool driven = true;
  const auto complain = [&](const std::string& what) {
    std::fprintf(stderr, "quarnel-bench: %s\n", what.c_str());
    driven = false;
  };
  const ModalRun run = DriveModal(
      dialog,
      [&](DialogDriver& d) {
        driven = driven && d.Click(IDC_BROWSE) && d.Type(IDC_TARGET, target) &&
                 (!sizeKb || d.Type(IDC_PIECE_SIZE, *sizeKb)) &&
                 (!recovery || d.Type(IDC_RECOVERY_PIECES, *recovery)) &&
                 (SayOk(), LimitRoom() || (complain("cannot limit the room"), false)) && d.Click(IDOK);
      },
      complain);
  return driven && run.ran;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  const std::vector<std::string> args(argv + 1, argv + argc);
  const bool divide = (args.size() == 4 || args.size() == 5) && args[0] == "divide";
  const bool unite = args.size() == 3 && args[0] == "unite";
  if (!divide && !unite) return Usage();

  std::unique_ptr<winfile::PosixFileInterface> files;
  if (const char* sizes = std::getenv("QUARNEL_BENCH_BUFFERS")) {
    char* rest = nullptr;
    const unsigned long long read = std::strtoull(sizes, &rest, 10);
    const unsigned long long write = *rest == ',' ? std::strtoull(rest + 1, &rest, 10) : 0;
    if (read == 0 || write == 0 || *rest != '\0') return Usage();
    files = std::make_unique<winfile::PosixFileInterface>(winfile::BufferSizes{read, write});
    winfile::SetFileInterface(files.get());
  }

  QApplication app(argc, argv);
  AfxSetResourceModule(&kQuarnelModule);
  SetMessageBoxService(&RealMessageBoxService());
  winfile::SetIoPulse(&AfxPumpWhileBusy);
  // As quarnel's main: a file-size limit is a write error, not the end.
  if (!winfile::IgnoreFileSizeSignal()) {
    std::fprintf(stderr, "quarnel-bench: cannot ignore SIGXFSZ\n");
    return 1;
  }
  const char* waitAt = std::getenv("QUARNEL_BENCH_WAIT_AT");
  PrintedBoxes boxes(waitAt ? std::atoi(waitAt) : 0);
  const ScopedMessageBoxService showBoxes(&boxes);
  ChosenFile chosen(args[1]);
  const ScopedFileDialogService chooseFile(&chosen);

  bool driven = false;
  if (divide) {
    CDivideDlg dialog;
    driven = Drive(dialog, args[2], &args[3], args.size() == 5 ? &args[4] : nullptr);
  } else {
    CUniteDlg dialog;
    driven = Drive(dialog, args[2], nullptr);
  }
  if (!driven) std::fprintf(stderr, "quarnel-bench: the dialog could not be driven\n");
  const bool succeeded =
      divide ? boxes.last() == "Successful" : boxes.last().starts_with("Uniting files finished...\n");
  return driven && succeeded ? 0 : 1;
}
