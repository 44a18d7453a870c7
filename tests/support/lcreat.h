// _lcreat for tests and benchmarks, which make files through the file layer
// the way the program's old create call did; the program itself never
// empties a file it has not looked at.
#pragma once

#include "winfile/winfile.h"

namespace winfile {

/// Creates path, or empties the regular file there, open for writing at 0,
/// through the current file interface: a new file (mode 0666 before the
/// umask) by CreateNew, else the existing one by OpenRegular and SetLength.
/// Only attribute 0 (a normal file) exists. Returns a positive handle, or
/// HFILE_ERROR with errno set.
HFILE _lcreat(const char* path, int attribute);

}  // namespace winfile
