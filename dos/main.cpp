// The entry point of KESTRO.
#include "dos/kestro.h"
#include "dosrt/dosrt.h"

int main(int argc, char** argv) {
  dosrt::Startup("kestro");
  return kestro_main(argc, argv);
}
