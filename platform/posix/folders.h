// What both file layers do with folders, names and file times, over POSIX.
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

/// Gives the file named from the name to, never replacing anything at to
/// (a link that leads nowhere included): renameat2 with RENAME_NOREPLACE;
/// where the file system cannot, a second name made with link and the
/// first one removed (both stay when that removal fails); where it cannot
/// link either, a rename once nothing is seen at to, which only another
/// program's file made in between could outrun. before_call, when given,
/// runs before each system call. Returns true, or false with errno set
/// (EEXIST when something is at to).
bool RenameWithoutReplacing(const char* from, const char* to, void (*before_call)() = nullptr);

/// time in nanoseconds since the epoch.
inline std::int64_t NanosecondsOf(const struct timespec& time) {
  return static_cast<std::int64_t>(time.tv_sec) * 1000000000 + time.tv_nsec;
}

}  // namespace posix
