/*
 * Runs kestro as a child process or through kestro_main in this process, and for the latter can
 * redirect descriptor 1 to a file. A capture must start before RunMain and finish before its text
 * is compared.
 */
#include "test_support.h"

#include <fcntl.h>
#include <unistd.h>

#include "dos/kestro.h"

namespace kestro_test {

const char* KestroPath() { return KESTRO_BINARY; }

ChildRun RunKestro(const std::vector<std::string>& args, const ChildOptions& options) {
  return RunChild(KESTRO_BINARY, args, options);
}

int RunMain(std::vector<std::string> args) {
  args.insert(args.begin(), "kestro");
  std::vector<char*> argv;
  for (std::string& arg : args)
    argv.push_back(arg.data());
  // main's argv ends with a null pointer that argc does not count.
  argv.push_back(nullptr);
  return kestro_main(static_cast<int>(args.size()), argv.data());
}

StdoutCapture::StdoutCapture(std::string path) : path_(std::move(path)) {
  // Text still buffered from before would otherwise land in the capture file.
  std::fflush(stdout);
  saved_ = dup(STDOUT_FILENO);
  int file = open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  dup2(file, STDOUT_FILENO);
  close(file);
}

std::string StdoutCapture::Finish() {
  // After the first call saved_ is -1, so the destructor's call restores nothing twice.
  if (saved_ >= 0) {
    std::fflush(stdout);
    dup2(saved_, STDOUT_FILENO);
    close(saved_);
    saved_ = -1;
  }
  return ReadFile(path_);
}

}  // namespace kestro_test
