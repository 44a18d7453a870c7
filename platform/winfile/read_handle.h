// A handle that is only read from, closed when its owner goes.
#pragma once

#include "winfile/winfile.h"

namespace winfile {

/// Owns a handle opened only to be read and closes it when it goes, whichever
/// way the reading ends: a close that fails loses nothing of such a handle.
/// A handle of 0 or less is no handle and is left alone.
class ReadHandle {
 public:
  explicit ReadHandle(HFILE file) : file_(file) {}
  ~ReadHandle() {
    if (file_ > 0) _lclose(file_);
  }
  ReadHandle(const ReadHandle&) = delete;
  ReadHandle& operator=(const ReadHandle&) = delete;
  HFILE get() const { return file_; }

 private:
  HFILE file_;
};

}  // namespace winfile
