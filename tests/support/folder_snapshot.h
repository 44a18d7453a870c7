// What a folder holds, taken before and after a run to tell what changed.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

/// One entry of a folder: a file, a folder or a symbolic link.
struct SnapshotEntry {
  mode_t mode = 0;        ///< Type and permission bits.
  std::int64_t size = 0;  ///< Length of a file.
  std::string link;       ///< Target of a symbolic link.
  /// The bytes of a file in blocks of kBlock, keyed by offset; blocks of
  /// zeros (holes included) are left out.
  std::map<std::int64_t, std::string> blocks;

  static constexpr std::int64_t kBlock = 64 * 1024;

  /// The bytes of a file from offset on, size of them.
  std::string Slice(std::int64_t offset, std::int64_t size) const;
  /// The bytes that are not zero among those Slice gives, keyed by their
  /// offset from offset.
  std::map<std::int64_t, unsigned char> NonzeroIn(std::int64_t offset, std::int64_t size) const;

  bool operator==(const SnapshotEntry&) const = default;
};

/// Every entry below a folder, keyed by its path relative to the folder;
/// symbolic links are not followed.
using Snapshot = std::map<std::string, SnapshotEntry>;

/// Takes the snapshot of root. Entries the owner may not read are made
/// readable while they are read, and put back as they were. Fails the
/// test when an entry cannot be read.
Snapshot TakeSnapshot(const std::filesystem::path& root);

/// Describes how after differs from before beyond what is allowed: entries
/// that were there and are gone or changed, unless may_change names them,
/// and entries that are new, unless may_appear names them. Empty when none.
std::vector<std::string> Differences(const Snapshot& before, const Snapshot& after,
                                     const std::set<std::string>& may_change, const std::set<std::string>& may_appear);

/// Gives the owner every permission on root and on every folder below it,
/// so that it can be removed.
void OpenUp(const std::filesystem::path& root);
