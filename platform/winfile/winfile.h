// The integer-handle file interface (_lopen, _lread, _lwrite, _llseek,
// _lclose) over POSIX, with one replaceable implementation behind it.
#pragma once

#include <cstdint>
#include <functional>

namespace winfile {

/// A file handle: positive when valid.
using HFILE = int;
inline constexpr HFILE HFILE_ERROR = -1;

/// Open modes of _lopen.
inline constexpr int OF_READ = 0;
inline constexpr int OF_WRITE = 1;
inline constexpr int OF_READWRITE = 2;

/// Origins of _llseek.
inline constexpr int FILE_BEGIN = 0;
inline constexpr int FILE_CURRENT = 1;
inline constexpr int FILE_END = 2;

/// Names one file on one device: two handles with equal identities are open
/// on the same file, whatever paths reached it.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  bool operator==(const FileIdentity&) const = default;
};

/// What a name or a handle leads to.
enum class FileKind {
  kMissing,  ///< nothing: no such name, a path through a non-folder, or a name too long to exist
  kRegular,  ///< a regular file
  kFolder,   ///< a directory
  kOther,    ///< a FIFO, a socket or a device
};

/// When a file's bytes and its inode last changed, in nanoseconds since
/// the epoch: a file rewritten in place, even to the same length, or
/// touched back to its old time, has another version.
struct FileVersion {
  std::int64_t modified = 0;  ///< st_mtim
  std::int64_t changed = 0;   ///< st_ctim
  bool operator==(const FileVersion&) const = default;
};

/// One look at a file: what it is, which it is and how long it is.
struct FileStatus {
  FileKind kind = FileKind::kMissing;
  FileIdentity identity;     ///< unless kMissing
  std::int64_t length = -1;  ///< bytes, for a regular file
  FileVersion version;       ///< unless kMissing
  bool readable = false;     ///< LookUp with readable asked: a regular file this process may open for reading
};

/// What Lend returns when it lends nothing.
inline constexpr std::int64_t kNotLent = -2;

/// The file service. The real implementation works on the disk; tests
/// install fakes that inject faults.
class FileInterface {
 public:
  virtual ~FileInterface() = default;

  /// Opens an existing file (not a directory) with OF_READ, OF_WRITE or
  /// OF_READWRITE, never emptying it, positioned at its start.
  /// Returns a positive handle, or HFILE_ERROR.
  virtual HFILE Open(const char* path, int mode) = 0;

  /// Reads up to count bytes. Returns the count read, fewer than asked
  /// only at the end of the file, 0 at the end, or -1 on any error.
  virtual std::int64_t Read(HFILE file, void* buffer, std::int64_t count) = 0;

  /// Reads as Read does, but lends the bytes instead of copying them:
  /// *bytes points at them in the handle's own buffer, valid until the next
  /// call on that handle. Returns what Read would, or kNotLent, with nothing
  /// read, where the implementation lends nothing (this one) or not count
  /// bytes at once: then the caller reads them with Read.
  virtual std::int64_t Lend(HFILE file, std::int64_t count, const char** bytes);

  /// Tells the layer that the reads of file from now on need no byte at or
  /// past the offset end, so that it reads no further ahead than that: a
  /// file copied range by range then has each byte read once. A read that
  /// asks for more still gets it. Only a hint: this implementation, and so
  /// every one that does not read ahead, ignores it.
  virtual void LimitReadAhead(HFILE file, std::int64_t end);

  /// Writes count bytes. Returns the count accepted; fewer than asked means
  /// the write, or an earlier deferred write, failed.
  virtual std::int64_t Write(HFILE file, const void* buffer, std::int64_t count) = 0;

  /// Moves to offset from origin. Returns the new position, or HFILE_ERROR.
  virtual std::int64_t Seek(HFILE file, std::int64_t offset, int origin) = 0;

  /// Writes what is pending and releases the handle: no call may use it
  /// again. Returns 0, or HFILE_ERROR when a write of this handle failed at
  /// any time. The real implementation may keep the descriptor open behind
  /// the released handle while a ScopedHandleKeeping lives (see there).
  virtual HFILE Close(HFILE file) = 0;

  /// Opens an existing regular file as Open does, never waiting: a folder
  /// (EISDIR), a FIFO, a socket or a device (EINVAL) is refused at once.
  /// status, when given, receives the file's kind, identity and length as
  /// found by the open. Returns a positive handle, or HFILE_ERROR.
  virtual HFILE OpenRegular(const char* path, int mode, FileStatus* status) = 0;

  /// Creates a new empty regular file open for writing at 0, mode 0666
  /// before the umask. Fails with EEXIST when anything is at path, a
  /// dangling symbolic link included: nothing that exists is emptied.
  /// status, when given, receives the new file's identity and length 0.
  /// Returns a positive handle, or HFILE_ERROR.
  virtual HFILE CreateNew(const char* path, FileStatus* status) = 0;

  /// Writes what is pending, then cuts (or extends) the file to length.
  /// Returns false on error.
  virtual bool SetLength(HFILE file, std::int64_t length) = 0;

  /// The kind, identity and length of the file the handle is open on now
  /// (a write still pending is not counted). Returns false on error.
  virtual bool Status(HFILE file, FileStatus* status) = 0;

  /// Writes what is pending now, as Close would, and keeps the handle open:
  /// a Status after it tells what the writes made of the file. Returns
  /// false (errno) when a write of this handle failed, now or before.
  virtual bool Flush(HFILE file) = 0;

  /// Looks path up, following links, without opening it. Returns true with
  /// kind kMissing when nothing is there, true with the status when
  /// something is, false (errno) when that cannot be told. With readable,
  /// a regular file's readable tells whether it may be opened for reading.
  virtual bool LookUp(const char* path, FileStatus* status, bool readable) = 0;

  /// Removes the name path when it is the regular file `file` itself (not
  /// a link to it): a name that leads elsewhere now is left alone. Returns
  /// true when the name was removed, false (errno; ESTALE for a name that
  /// leads elsewhere or nowhere) when it was not.
  virtual bool Remove(const char* path, const FileIdentity& file) = 0;

  /// Gives the file named from the name to, never replacing anything that
  /// is at to, a link that leads nowhere included (posix::RenameWithoutReplacing).
  /// Returns false (errno; EEXIST when something is at to) on error.
  virtual bool Rename(const char* from, const char* to) = 0;

  /// Makes the regular file `file`, which path names, durable: writes its
  /// bytes and the folder that holds its name to the disk (fsync of both),
  /// then lets go of the file's pages in memory where the system allows it
  /// (POSIX_FADV_DONTNEED), so that a read that follows comes from the disk
  /// rather than from what was written. Never waits on a FIFO. Returns
  /// true, or false (errno; ESTALE when path names another file now,
  /// ENOENT when it names none, EIO or ENOSPC when the disk did not take
  /// it) when either could not be written.
  virtual bool MakeDurable(const char* path, const FileIdentity& file) = 0;

  /// Calls each with the name of every entry of folder ("." and ".." may
  /// be among them), without opening any of them, as long as each returns
  /// true. Never waits: what is not a folder is refused. Returns false
  /// (errno; ECANCELED when each ended it) when not every entry was told.
  virtual bool ListFolder(const char* folder, const std::function<bool(const char* name)>& each) = 0;
};

/// The implementation over POSIX.
FileInterface& RealFileInterface();

/// Installs the implementation behind the _l calls and returns the previous
/// one; nullptr installs the real one.
FileInterface* SetFileInterface(FileInterface* files);

/// The implementation behind the _l calls.
FileInterface& CurrentFileInterface();

/// Installs an implementation for the life of the object, then puts the previous one back.
class ScopedFileInterface {
 public:
  explicit ScopedFileInterface(FileInterface* service) : previous_(SetFileInterface(service)) {}
  ~ScopedFileInterface() { SetFileInterface(previous_); }
  ScopedFileInterface(const ScopedFileInterface&) = delete;
  ScopedFileInterface& operator=(const ScopedFileInterface&) = delete;

 private:
  FileInterface* previous_;
};

HFILE _lopen(const char* path, int mode);
std::int64_t _lread(HFILE file, void* buffer, std::int64_t count);
/// Reads up to count bytes of file, lent where the layer can (see
/// FileInterface::Lend), else read into block, which holds count bytes at
/// least. Returns what _lread would, with *bytes at the bytes read.
std::int64_t ReadLent(HFILE file, char* block, std::int64_t count, const char** bytes);
/// See FileInterface::LimitReadAhead.
void LimitReadAhead(HFILE file, std::int64_t end);
std::int64_t _lwrite(HFILE file, const void* buffer, std::int64_t count);
std::int64_t _llseek(HFILE file, std::int64_t offset, int origin);
HFILE _lclose(HFILE file);
HFILE OpenRegularFile(const char* path, int mode, FileStatus* status = nullptr);
HFILE CreateNewFile(const char* path, FileStatus* status = nullptr);
bool SetFileLength(HFILE file, std::int64_t length);
bool GetFileStatus(HFILE file, FileStatus* status);
bool FlushFile(HFILE file);
bool LookUpFile(const char* path, FileStatus* status, bool readable = false);
bool RemoveFile(const char* path, const FileIdentity& file);
bool RenameFile(const char* from, const char* to);
bool MakeFileDurable(const char* path, const FileIdentity& file);
bool ListFolder(const char* folder, const std::function<bool(const char* name)>& each);

/// Keeps closed handles open for a run of copies that opens the same files
/// again and again, from its making to its end; one at a time. Meanwhile
/// the real implementation (and only it) may keep the descriptor behind a
/// handle of OpenRegular after its Close, when nothing is left that the
/// close could report, and give it back to the next OpenRegular of the same
/// path and mode, when the path still names that file and a fresh open of
/// it with that mode would be allowed now. At its end every kept descriptor
/// is closed: nothing of the run stays open.
class ScopedHandleKeeping {
 public:
  ScopedHandleKeeping();
  ~ScopedHandleKeeping();
  ScopedHandleKeeping(const ScopedHandleKeeping&) = delete;
  ScopedHandleKeeping& operator=(const ScopedHandleKeeping&) = delete;
};

/// Closes every descriptor kept so far, before the user is asked or told
/// anything in the middle of a run; keeping goes on for later closes.
void CloseKeptHandles();

/// A pulse: a plain function that the real implementation calls before each
/// system call it makes, so that a user interface waiting on a long copy can
/// keep painting. The layer knows nothing of what it does; the program
/// connects it. It must not call back into this interface.
using IoPulse = void (*)();

/// Sets the pulse (nullptr: none, the start) and returns the previous one.
IoPulse SetIoPulse(IoPulse pulse);

/// Ignores SIGXFSZ for the whole process, so that a write past the
/// file-size limit (`ulimit -f`, RLIMIT_FSIZE) fails (EFBIG) as on a full
/// disk and is reported, where the signal would end the program without a
/// word. For a program's main. Returns false (errno set) when refused.
bool IgnoreFileSizeSignal();

}  // namespace winfile
