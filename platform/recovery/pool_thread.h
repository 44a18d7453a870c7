// The threads of the layer's pools.
#pragma once

#include <functional>
#include <thread>

namespace recovery {

/// Starts run on a thread of a pool, which takes none of the breaks sent to
/// the process (SIGINT, SIGTERM and SIGHUP): they go to the program's own
/// threads, the one that looks for them among the rest, whatever the pool
/// does meanwhile. The caller's own signals are as they were. Returns a
/// thread that is not joinable, run not started, when the system has no
/// room for another thread (its stack past `ulimit -v`, or too many).
std::thread StartPoolThread(std::function<void()> run);

}  // namespace recovery
