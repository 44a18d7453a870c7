// A small disk for a test: a tmpfs of a given size mounted on a folder; and
// a ramfs, a file system of memory that is neither tmpfs nor on a disk.
#pragma once

#include <cstddef>
#include <string>

/// Mounts a file system on a folder for the life of the object (it needs
/// the powers of root).
class ScopedMount {
 public:
  /// Mounts a file system of type with options on dir; mounted() tells
  /// whether that worked.
  ScopedMount(const std::string& dir, const char* type, const std::string& options);
  /// Unmounts what is still mounted, lazily when it is busy.
  ~ScopedMount();
  ScopedMount(const ScopedMount&) = delete;
  ScopedMount& operator=(const ScopedMount&) = delete;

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

/// A tmpfs of size bytes: a folder there is full at that size.
class TmpfsMount : public ScopedMount {
 public:
  TmpfsMount(const std::string& dir, std::size_t size);
};

/// A ramfs: a local file system that is not among those where the file
/// layers keep closed handles.
class RamfsMount : public ScopedMount {
 public:
  explicit RamfsMount(const std::string& dir);
};
