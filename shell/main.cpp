// The entry of quarnel: --help and --version are answered first, with no
// display; then Quarnel's resources, the framework's message boxes and the
// file layer's pulse are connected, a file-size limit made a write error,
// and the framework runs the application object.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "framework/app.h"
#include "framework/busy.h"
#include "framework/msgbox.h"
#include "framework/resources.h"
#include "res/quarnel_resources.h"
#include "shell/help_version.h"
#include "winfile/winfile.h"

int main(int argc, char** argv) {
  if (const std::optional<int> status = AnswerHelpOrVersion(argc, argv)) return *status;
  AfxSetResourceModule(&kQuarnelModule);
  SetMessageBoxService(&RealMessageBoxService());
  // A long copy gives the pulse before each system call; busy windows paint.
  winfile::SetIoPulse(&AfxPumpWhileBusy);
  if (!winfile::IgnoreFileSizeSignal()) {
    std::fprintf(stderr, "quarnel: cannot ignore SIGXFSZ: %s\n", std::strerror(errno));
    return 1;
  }
  return AfxWinMain(argc, argv);
}
