/*
 * Runs kestro in two ways: as a child process through RunChild, or as kestro_main called in this
 * process. StdoutCapture serves the second way, pointing descriptor 1 at a file until Finish puts
 * the old one back and reads the file. PipeFeed writes from its own thread, so a test can wait for
 * the reader meanwhile.
 */
#include "test_support.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>

#include <gtest/gtest.h>

#include "dos/kestro.h"

namespace kestro_test {

const char* KestroPath() { return KESTRO_BINARY; }

ChildRun RunKestro(const std::vector<std::string>& args, const ChildOptions& options) {
  return RunChild(KESTRO_BINARY, args, options);
}

int RunMain(std::vector<std::string> args) {
  args.insert(args.begin(), "kestro");
  std::vector<char*> argv;
  // Pointers are taken only after the insert, which may move the strings.
  for (std::string& arg : args)
    argv.push_back(arg.data());
  argv.push_back(nullptr);
  return kestro_main(static_cast<int>(args.size()), argv.data());
}

StdoutCapture::StdoutCapture(std::string path) : path_(std::move(path)) {
  std::fflush(stdout);
  saved_ = dup(STDOUT_FILENO);
  int file = open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  dup2(file, STDOUT_FILENO);
  close(file);
}

std::string StdoutCapture::Finish() {
  if (saved_ >= 0) {
    std::fflush(stdout);
    dup2(saved_, STDOUT_FILENO);
    close(saved_);
    // Makes a second Finish, such as the destructor's, leave standard output alone.
    saved_ = -1;
  }
  return ReadFile(path_);
}

PipeFeed::PipeFeed(std::string data, std::size_t chunk) {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) {
    ADD_FAILURE() << "no pipe";
    return;
  }
  read_end_ = ends[0];
  writer_ = std::thread([data = std::move(data), chunk, out = ends[1]] {
    // A reader that is gone gives EPIPE here, not a signal to the tests.
    sigset_t pipe_signal;
    sigemptyset(&pipe_signal);
    sigaddset(&pipe_signal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe_signal, nullptr);
    for (std::size_t at = 0; at < data.size(); at += chunk) {
      const std::size_t count = std::min(chunk, data.size() - at);
      if (::write(out, data.data() + at, count) != static_cast<ssize_t>(count)) break;
    }
    ::close(out);
  });
}

PipeFeed::~PipeFeed() {
  // Closed before the join: a writer blocked on a full pipe then gets EPIPE instead of waiting
  // forever.
  if (read_end_ >= 0) ::close(read_end_);
  if (writer_.joinable()) writer_.join();
}

}  // namespace kestro_test
