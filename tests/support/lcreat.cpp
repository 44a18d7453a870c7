/*
 * Tries the exclusive create first and falls back to opening and emptying only when errno says the
 * name is taken.
 */
#include "support/lcreat.h"

#include <cerrno>

namespace winfile {

HFILE _lcreat(const char* path, int attribute) {
  if (attribute != 0) {
    errno = EINVAL;
    return HFILE_ERROR;
  }
  if (!path) {
    errno = EFAULT;
    return HFILE_ERROR;
  }
  const HFILE created = CreateNewFile(path);
  if (created > 0 || errno != EEXIST) return created;
  const HFILE existing = OpenRegularFile(path, OF_WRITE);
  if (existing <= 0) return existing;
  if (!SetFileLength(existing, 0)) {
    // Closing may change errno, so the truncation's error is kept across it.
    const int error = errno;
    _lclose(existing);
    errno = error;
    return HFILE_ERROR;
  }
  return existing;
}

}  // namespace winfile
