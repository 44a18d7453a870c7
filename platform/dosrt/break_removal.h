// The unfinished file that a break (SIGINT, SIGTERM or SIGHUP) removes
// before the run ends as that signal ends it.
#pragma once

#include "dosrt/dosrt.h"

namespace dosrt {

/// From now on, until the next call, SIGINT, SIGTERM and SIGHUP remove path when
/// it still names the file `file` itself, then end the run as they would
/// have (their handler before, or the system's action); nullptr for path:
/// nothing is removed. The handlers are installed at the first path, except
/// for a signal that is ignored, and stay. Returns 0, or -1 (errno
/// ENAMETOOLONG, nothing to remove then) for a path longer than the system's
/// longest.
int SetBreakRemoval(const char* path, const FileStat* file);

/// Removes now the file that a break would remove, by the same rule, and
/// forgets it. Returns 0 when it was removed; -1 with errno ENOENT when no
/// file is named, ESTALE when the name leads elsewhere now, or that of the
/// failed unlink.
int RemoveBreakFile();

/// From now on, until the next call, the same signals also remove each of
/// files, by the same rule, after the file of SetBreakRemoval. Returns 0,
/// or -1 (errno ENAMETOOLONG, and none is removed then) for a path longer
/// than the system's longest.
int SetBreakFiles(const std::vector<BreakFile>& files);

}  // namespace dosrt
