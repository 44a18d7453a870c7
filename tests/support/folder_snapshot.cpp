/*
 * Records a folder tree as a map of entries and compares two such maps. TakeSnapshot starts Walk,
 * which goes down folder by folder and hands regular files to ReadBlocks. Only blocks with a
 * nonzero byte are stored, so a huge sparse file costs little, and Slice and NonzeroIn take a
 * block that is absent as zeros. OwnerAccess widens permissions for as long as a folder or file is
 * being read; the mode recorded is the one found before that.
 */
#include "support/folder_snapshot.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

/// Adds the owner's bits `needed` to path while it lives, when they are
/// missing and the tests do not run as root.
class OwnerAccess {
 public:
  // The mask 07777 drops the file type, which is no part of what chmod sets. A file of mode
  // 0100000 that needs 0400 is set to 0400, and to 0 again at the end.
  OwnerAccess(const std::string& path, mode_t mode, mode_t needed) : path_(path), mode_(mode) {
    changed_ = geteuid() != 0 && (mode & needed) != needed && chmod(path.c_str(), (mode & 07777) | needed) == 0;
  }
  ~OwnerAccess() {
    if (changed_) chmod(path_.c_str(), mode_ & 07777);
  }
  // A copy would put the mode back a second time, perhaps while the other still needs access.
  OwnerAccess(const OwnerAccess&) = delete;
  OwnerAccess& operator=(const OwnerAccess&) = delete;

 private:
  std::string path_;
  mode_t mode_;
  bool changed_ = false;
};

// A single byte leaves nothing to compare, so the test of the first byte decides alone.
bool AllZero(const std::string& bytes) {
  // Each byte equals the one after it, and the first is 0.
  return bytes.empty() || (bytes[0] == 0 && std::memcmp(bytes.data(), bytes.data() + 1, bytes.size() - 1) == 0);
}

/// Reads the blocks of the file path that hold data into entry.
void ReadBlocks(const std::string& path, SnapshotEntry& entry) {
  constexpr std::int64_t kBlock = SnapshotEntry::kBlock;
  OwnerAccess access(path, entry.mode, S_IRUSR);
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    ADD_FAILURE() << "cannot read " << path << ": " << std::strerror(errno);
    return;
  }
  std::int64_t at = 0;
  while (at < entry.size) {
    std::int64_t data = lseek(fd, at, SEEK_DATA);
    if (data < 0 && errno == ENXIO) break;  // Only a hole is left.
    if (data < 0) data = at;                // The file system does not tell: read everything.
    // The end of a file counts as a hole, so a file without holes gives its length here.
    std::int64_t hole = lseek(fd, data, SEEK_HOLE);
    if (hole < 0) hole = entry.size;
    // Blocks start at multiples of kBlock wherever the data starts: data at 70000 is read from
    // 65536.
    for (std::int64_t block = data / kBlock * kBlock; block < hole; block += kBlock) {
      // Two stretches of data can share a block, which is then stored already.
      if (entry.blocks.count(block)) continue;
      // The last block is cut at the end of the file: with a size of 70000 it holds 4464 bytes.
      std::string bytes(static_cast<std::size_t>(std::min(kBlock, entry.size - block)), '\0');
      if (pread(fd, bytes.data(), bytes.size(), block) != static_cast<ssize_t>(bytes.size())) {
        ADD_FAILURE() << "short read of " << path << " at " << block;
        break;
      }
      // Leaving out zeros makes a hole and written zeros compare equal.
      if (!AllZero(bytes)) entry.blocks.emplace(block, std::move(bytes));
    }
    // When at lies in a hole, SEEK_HOLE can give at itself; the added 1 keeps the loop moving.
    at = std::max(hole, at + 1);
  }
  close(fd);
}

void Walk(const fs::path& root, const std::string& relative, Snapshot& snapshot) {
  const std::string dir = relative.empty() ? root.string() : (root / relative).string();
  struct stat info;
  if (lstat(dir.c_str(), &info) != 0) {
    ADD_FAILURE() << "cannot look at " << dir << ": " << std::strerror(errno);
    return;
  }
  // Lasts until the function returns, because the entries below need the search bit for lstat and
  // open, also during the recursion.
  OwnerAccess access(dir, info.st_mode, S_IRUSR | S_IXUSR);
  DIR* stream = opendir(dir.c_str());
  if (!stream) {
    ADD_FAILURE() << "cannot list " << dir << ": " << std::strerror(errno);
    return;
  }
  // The names are gathered and the stream closed before going deeper, so depth does not add open
  // streams.
  std::vector<std::string> names;
  while (const dirent* item = readdir(stream)) {
    const std::string name = item->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  closedir(stream);
  for (const std::string& name : names) {
    const std::string key = relative.empty() ? name : relative + "/" + name;
    const std::string path = (root / key).string();
    if (lstat(path.c_str(), &info) != 0) {
      ADD_FAILURE() << "cannot look at " << path << ": " << std::strerror(errno);
      continue;
    }
    SnapshotEntry& entry = snapshot[key];
    // Pipes, sockets and devices get no more than their mode; opening a pipe to read could block.
    entry.mode = info.st_mode;
    if (S_ISLNK(info.st_mode)) {
      std::error_code error;
      entry.link = fs::read_symlink(path, error).string();
    } else if (S_ISREG(info.st_mode)) {
      // ReadBlocks relies on the mode and the size in entry, so both are set before it.
      entry.size = info.st_size;
      ReadBlocks(path, entry);
    } else if (S_ISDIR(info.st_mode)) {
      Walk(root, key, snapshot);
    }
  }
}

}  // namespace

std::string SnapshotEntry::Slice(std::int64_t offset, std::int64_t count) const {
  // At size 100, offset 90 and count 20 this gives 10, and past the end it gives 0. The count
  // passed in must not be negative, as clamp needs ordered bounds.
  count = std::clamp<std::int64_t>(size - offset, 0, count);
  std::string bytes(static_cast<std::size_t>(count), '\0');
  // Finds the first block that can reach offset: for 70000 the bound is 4464, which skips block 0
  // and gives block 65536.
  for (auto it = blocks.upper_bound(offset - kBlock); it != blocks.end(); ++it) {
    const auto& [block, data] = *it;
    if (block >= offset + count) break;
    const std::int64_t from = std::max(block, offset);
    const std::int64_t to = std::min(block + static_cast<std::int64_t>(data.size()), offset + count);
    // The short last block may end before offset, which leaves nothing to copy.
    if (from < to)
      bytes.replace(static_cast<std::size_t>(from - offset), static_cast<std::size_t>(to - from), data,
                    static_cast<std::size_t>(from - block), static_cast<std::size_t>(to - from));
  }
  return bytes;
}

std::map<std::int64_t, unsigned char> SnapshotEntry::NonzeroIn(std::int64_t offset, std::int64_t count) const {
  std::map<std::int64_t, unsigned char> nonzero;
  for (auto it = blocks.upper_bound(offset - kBlock); it != blocks.end(); ++it) {
    const auto& [block, data] = *it;
    if (block >= offset + count) break;
    for (std::size_t i = 0; i < data.size(); ++i) {
      const std::int64_t at = block + static_cast<std::int64_t>(i);
      // Keys count from offset: with offset 70000, the byte at 70005 gets key 5.
      if (data[i] != 0 && at >= offset && at < offset + count)
        nonzero[at - offset] = static_cast<unsigned char>(data[i]);
    }
  }
  return nonzero;
}

Snapshot TakeSnapshot(const fs::path& root) {
  Snapshot snapshot;
  Walk(root, "", snapshot);
  return snapshot;
}

void OpenUp(const fs::path& root) {
  std::error_code error;
  // The root comes first, since it must be listable for the walk to begin. Folders below are
  // opened up when visited, before the increment that enters them.
  fs::permissions(root, fs::perms::owner_all, fs::perm_options::add, error);
  for (auto it = fs::recursive_directory_iterator(root, error); !error && it != fs::recursive_directory_iterator();
       it.increment(error)) {
    // is_directory follows links, so the second test keeps a linked folder's target from being
    // changed.
    if (it->is_directory(error) && !it->is_symlink(error))
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, error);
  }
}

// may_change excuses a removal too, but not a new entry. A folder's own entry holds just its mode,
// so a file added inside does not mark the folder as changed.
std::vector<std::string> Differences(const Snapshot& before, const Snapshot& after,
                                     const std::set<std::string>& may_change, const std::set<std::string>& may_appear) {
  std::vector<std::string> differences;
  for (const auto& [key, entry] : before) {
    if (may_change.count(key)) continue;
    auto found = after.find(key);
    if (found == after.end())
      differences.push_back(key + " was removed");
    else if (!(found->second == entry))
      differences.push_back(key + " was changed");
  }
  for (const auto& [key, entry] : after) {
    if (!before.count(key) && !may_appear.count(key)) differences.push_back(key + " is new");
  }
  return differences;
}
