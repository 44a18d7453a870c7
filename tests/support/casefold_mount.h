// A case-folding file system for a test: casefold-fs, over FUSE, mounted
// on a folder.
#pragma once

#include <string>

/// Shows the folder backing on mount_point as a case-folding file system
/// (a FAT stick, ext4 casefold) does, for the life of the object: a name
/// finds the entry that differs from it only in case. It needs the powers
/// of root and /dev/fuse.
class CaseFoldingMount {
 public:
  /// Mounts through the casefold-fs program at program (empty when it was
  /// not built); mounted() tells whether that worked, why_not() why not.
  CaseFoldingMount(const std::string& program, const std::string& backing, const std::string& mount_point);
  /// Unmounts, lazily when it is busy.
  ~CaseFoldingMount();
  CaseFoldingMount(const CaseFoldingMount&) = delete;
  CaseFoldingMount& operator=(const CaseFoldingMount&) = delete;

  bool mounted() const { return why_not_.empty(); }
  /// Whether this machine has what the mount needs (the program, the
  /// powers of root, /dev/fuse), so that a mount that failed is a fault.
  bool possible() const { return possible_; }
  /// Why nothing is mounted, or "" when it is.
  const std::string& why_not() const { return why_not_; }

 private:
  std::string mount_point_;
  bool possible_ = false;
  std::string why_not_;
};
