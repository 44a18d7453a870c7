// A small disk for a test: a tmpfs of a given size mounted on a folder.
#pragma once

#include <cstddef>
#include <string>

/// Mounts a tmpfs of size bytes on a folder for the life of the object (it
/// needs the powers of root); a folder there is full at that size.
class TmpfsMount {
 public:
  /// Mounts on dir; mounted() tells whether that worked.
  TmpfsMount(const std::string& dir, std::size_t size);
  /// Unmounts what is still mounted, lazily when it is busy.
  ~TmpfsMount();
  TmpfsMount(const TmpfsMount&) = delete;
  TmpfsMount& operator=(const TmpfsMount&) = delete;

  bool mounted() const { return mounted_; }
  /// The errno of a mount that failed, else 0.
  int error() const { return error_; }
  /// Unmounts now. Returns false when it was not mounted or the unmount failed.
  bool Unmount();

 private:
  std::string dir_;
  bool mounted_ = false;
  int error_ = 0;
};
