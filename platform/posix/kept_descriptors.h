// The descriptors that a file layer has closed for its program but keeps
// open for the next open of the same path, as both file layers keep them:
// two at most, the oldest closed first, only on a local file system whose
// close reports nothing, and given back only when the path still names
// that file and a fresh open would be allowed now.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "posix/file_checks.h"

namespace posix {

class KeptDescriptors {
 public:
  /// What the open of a descriptor was and found.
  struct Opened {
    std::string path;  ///< the path it was opened by
    int access = 0;    ///< O_RDONLY, O_WRONLY or O_RDWR, as it was opened
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::optional<std::uint64_t> mount;  ///< the mount the open found it on, when told
  };

  /// Descriptors kept at most: the two files of one copy.
  static constexpr std::size_t kMost = 2;

  /// pulse, when given, runs before each system call made here.
  explicit KeptDescriptors(void (*pulse)() = nullptr) : pulse_(pulse) {}
  /// Closes every kept descriptor.
  ~KeptDescriptors() { CloseAll(); }
  KeptDescriptors(const KeptDescriptors&) = delete;
  KeptDescriptors& operator=(const KeptDescriptors&) = delete;

  /// With keep true, descriptors may be kept; with keep false, every kept
  /// one is closed, none is kept any more, and the file systems are asked
  /// again once keeping starts again (a device number may name another
  /// file system then).
  void SetKeeping(bool keep);
  bool keeping() const { return keeping_; }

  /// Keeps fd, which its program has closed, when keeping is on and fd is
  /// on a local file system whose close reports nothing (asked once per
  /// device); the oldest kept one is closed for good when two are kept.
  /// The caller tells only a descriptor that has nothing left to report.
  /// Returns true when fd is kept, and then owns it; false when the caller
  /// closes it.
  bool Offer(int fd, Opened opened);

  /// The descriptor kept of path opened with access, for a new open of
  /// path that asks for asked (O_RDONLY, O_WRONLY or O_RDWR): given back
  /// only when a look at path (one statx) finds that same regular file and
  /// a fresh open asking for asked would be allowed now (MayOpenAgainNow,
  /// on the mount the first open found). Fills *now with that look and
  /// *opened with what the open of the descriptor was. Returns the
  /// descriptor, or -1: none is kept for it, or the one kept is closed for
  /// good.
  int Take(const char* path, int access, int asked, Looked* now, Opened* opened);

  /// Whether fd is kept: closed for its program.
  bool Holds(int fd) const;

  /// Closes every kept descriptor; keeping goes on as it was.
  void CloseAll();

 private:
  struct Kept {
    int fd;
    Opened opened;
  };

  /// Whether fd, on device, is on a local file system whose close reports nothing.
  bool OnQuietDevice(int fd, std::uint64_t device);
  void Close(int fd) const;

  void (*pulse_)();
  bool keeping_ = false;
  std::deque<Kept> kept_;                                      ///< Oldest first.
  std::vector<std::pair<std::uint64_t, bool>> quiet_devices_;  ///< Device, and whether it is quiet.
};

}  // namespace posix
