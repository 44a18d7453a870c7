// What both file layers do with folders and file times, over POSIX.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <functional>

namespace posix {

/// Calls each with the name of every entry of folder ("." and ".." among
/// them), opening none of them, as long as each returns true. Never waits:
/// what is not a folder is refused (ENOTDIR). before_call, when given, runs
/// before each system call. Returns true when every entry was told, else
/// false with errno set (ECANCELED when each ended the listing).
bool ListFolder(const char* folder, const std::function<bool(const char* name)>& each, void (*before_call)() = nullptr);

/// time in nanoseconds since the epoch.
inline std::int64_t NanosecondsOf(const struct timespec& time) {
  return static_cast<std::int64_t>(time.tv_sec) * 1000000000 + time.tv_nsec;
}

}  // namespace posix
