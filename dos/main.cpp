// The entry point of KESTRO.
#include "dosrt/dosrt.h"
#include "dos/kestro.h"

int main(int argc, char** argv) {
  dosrt::Startup("kestro");
  return kestro_main(argc, argv);
}
