// A file interface for tests: forwards to another one (the real one by
// default), injects a full disk or a bad spot, and logs every call.
#pragma once

#include <cerrno>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "winfile/winfile.h"

namespace winfile {

/// One call that reached the fake, with its result.
struct FileCall {
  enum class Op {
    kOpen,
    kCreate,
    kRead,
    kWrite,
    kSeek,
    kClose,
    kSetLength,
    kStatus,
    kLookUp,
    kRemove,
    kRename,
    kList,
    kFlush,
    kDurable
  };
  Op op;
  HFILE file;          ///< The handle (for Open and Create: the result).
  std::string path;    ///< The path the handle was opened with; Rename: the name given up; List: the folder.
  std::int64_t count;  ///< Read/Write: count asked; Seek, SetLength: offset; Open, OpenRegular: the mode;
                       ///< CreateNew: -1.
  std::int64_t result;
};

/// Forwards every call and injects faults in the manner of the real layer:
/// a full disk makes the write that meets it come up short, later writes of
/// that handle accept 0 bytes, and its Close returns HFILE_ERROR; a bad spot
/// makes every read that needs its byte return -1.
class FaultWinFile : public FileInterface {
 public:
  /// Matches every path in FailWritesAfter and FailReadAt.
  static constexpr const char* kAnyFile = "*";

  explicit FaultWinFile(FileInterface& inner = RealFileInterface()) : inner_(inner) {}

  /// From now on, writes to path (or to any file) accept `bytes` more bytes
  /// in all, then the disk is full: the failed writes give errno error,
  /// ENOSPC, or ENOMEM for a file layer that found no memory to write with.
  void FailWritesAfter(const std::string& path, std::int64_t bytes, int error = ENOSPC);
  /// Reads of path (or of any file) that need the byte at offset return -1
  /// with errno error: EIO, or ENOMEM for a file layer that found no memory
  /// to read with.
  void FailReadAt(const std::string& path, std::int64_t offset, int error = EIO);
  /// Reads of path (or of any file) give the byte at offset changed (all
  /// its bits turned), as a disk that lost what it was given.
  void ChangeReadAt(const std::string& path, std::int64_t offset) { changed_spots_.emplace_back(path, offset); }
  /// MakeDurable of path (or of any file) fails with error (ENOSPC, EIO),
  /// as a disk that cannot take what the file holds.
  void FailMakingDurable(const std::string& path, int error) { failed_durables_.emplace_back(path, error); }
  /// path (or any file) cannot be opened in any mode (EACCES), and LookUp
  /// says that it cannot be read, as for a user that mode 0000 keeps out.
  void RefuseOpening(const std::string& path) { refused_.push_back(path); }
  /// The Close of a handle of path (or of any file) closes it and then
  /// reports a failure (EIO), as a close that met a deferred error does.
  void FailClosing(const std::string& path) { failed_closes_.push_back(path); }
  /// From now on, every status of path (a look-up's, an open's or a
  /// handle's) gives the version that the first of them found, as on a file
  /// system whose times are too coarse to tell one change from the next
  /// (FAT keeps them to 2 seconds): only lengths and contents tell.
  void StillTimes(const std::string& path) { still_times_.emplace(path, std::nullopt); }
  /// Removes every injected fault; handles that failed stay failed.
  void Heal();

  /// Runs hook after every call from now on, with the call as logged: a
  /// test changes the files there, between two steps of the code under test.
  void AfterEachCall(std::function<void(const FileCall&)> hook) { after_ = std::move(hook); }

  /// Every call so far, in order.
  const std::vector<FileCall>& calls() const { return calls_; }
  /// The number of logged calls of one kind.
  int CountOf(FileCall::Op op) const;

  HFILE Open(const char* path, int mode) override;
  std::int64_t Read(HFILE file, void* buffer, std::int64_t count) override;
  std::int64_t Write(HFILE file, const void* buffer, std::int64_t count) override;
  std::int64_t Seek(HFILE file, std::int64_t offset, int origin) override;
  HFILE Close(HFILE file) override;
  HFILE OpenRegular(const char* path, int mode, FileStatus* status) override;
  HFILE CreateNew(const char* path, FileStatus* status) override;
  bool SetLength(HFILE file, std::int64_t length) override;
  bool Status(HFILE file, FileStatus* status) override;
  bool Flush(HFILE file) override;
  /// Logged with result 1 for true, 0 for false.
  bool LookUp(const char* path, FileStatus* status, bool readable) override;
  bool Remove(const char* path, const FileIdentity& file) override;
  /// Rename, MakeDurable and ListFolder are logged with result 1 for true,
  /// 0 for false.
  bool Rename(const char* from, const char* to) override;
  bool MakeDurable(const char* path, const FileIdentity& file) override;
  bool ListFolder(const char* folder, const std::function<bool(const char* name)>& each) override;

 private:
  struct Handle {
    std::string path;
    std::int64_t position = 0;
    bool failed = false;
  };
  static bool Matches(const std::string& pattern, const std::string& path) {
    return pattern == kAnyFile || pattern == path;
  }
  HFILE Track(HFILE file, const char* path);
  void Record(FileCall call);
  void Log(FileCall::Op op, HFILE file, std::int64_t count, std::int64_t result);

  FileInterface& inner_;
  std::map<HFILE, Handle> handles_;
  std::optional<std::string> full_path_;
  std::int64_t space_left_ = 0;
  int write_error_ = ENOSPC;
  int read_error_ = EIO;
  std::vector<std::pair<std::string, std::int64_t>> bad_spots_;
  std::vector<std::pair<std::string, std::int64_t>> changed_spots_;
  std::vector<std::pair<std::string, int>> failed_durables_;
  std::vector<std::string> refused_;
  std::vector<std::string> failed_closes_;
  std::map<std::string, std::optional<FileVersion>> still_times_;
  bool Refused(const char* path) const;
  /// With StillTimes(path): gives status the version that path's first status had.
  void Stamp(const std::string& path, FileStatus* status);
  std::vector<FileCall> calls_;
  std::function<void(const FileCall&)> after_;
};

}  // namespace winfile
