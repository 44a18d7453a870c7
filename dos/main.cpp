// The entry point of KESTRO.
#include "dos/help_version.h"
#include "dos/kestro.h"
#include "dosrt/dosrt.h"

// Runs the divide only when no help or version answer has already settled the exit status.
int main(int argc, char** argv) {
  dosrt::Startup("kestro");
  if (const std::optional<int> status = AnswerHelpOrVersion(argc, argv)) return *status;
  return kestro_main(argc, argv);
}
