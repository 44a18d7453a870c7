#include "recovery/pool_thread.h"

#include <pthread.h>
#include <signal.h>

#include <system_error>
#include <utility>

namespace recovery {

std::thread StartPoolThread(std::function<void()> run) {
  sigset_t breaks;
  sigemptyset(&breaks);
  for (const int signal : {SIGINT, SIGTERM, SIGHUP})
    sigaddset(&breaks, signal);
  // A new thread starts with the signals of the thread that makes it.
  sigset_t before;
  pthread_sigmask(SIG_BLOCK, &breaks, &before);
  struct Restore {
    const sigset_t& signals;
    ~Restore() { pthread_sigmask(SIG_SETMASK, &signals, nullptr); }
  } restore{before};
  try {
    return std::thread(std::move(run));
  } catch (const std::system_error&) {
    return {};
  }
}

}  // namespace recovery
