// The file interface over POSIX descriptors, with one buffer per handle.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "winfile/winfile.h"

namespace posix {
class KeptDescriptors;
}

namespace winfile {

/// Read window of each handle of RealFileInterface(): the smallest within 5%
/// of the fastest in bench_winfile (see bench/README.md).
inline constexpr std::size_t kDefaultReadWindow = 256 * 1024;
/// Write buffer of each handle of RealFileInterface(): the size split writes
/// in (see bench/README.md, "The write buffer: 128 KiB").
inline constexpr std::size_t kDefaultWriteBuffer = 128 * 1024;

/// How much a handle buffers, each rounded up to whole pages (at least one).
struct BufferSizes {
  std::size_t read_window = kDefaultReadWindow;    ///< Most one read-ahead window holds.
  std::size_t write_buffer = kDefaultWriteBuffer;  ///< Bytes that writes collect before they go.
};

/// The real file interface. A handle is its file's descriptor, always above 2
/// so that no file lands on a standard stream, and opened close-on-exec.
///
/// Each handle buffers: reads fill its buffer ahead and writes collect in it,
/// so a read or write smaller than the buffer is a memory copy. The read
/// window grows with what the handle reads: a fill takes what the read asks
/// for or as much as the handle has read in one run before it, whichever is
/// more, in whole pages, from one page up to the read window size. So a
/// handle that reads 1 KiB reads one page, and a long run of reads soon
/// fills whole windows. A seek out of the window starts a new run. Below
/// the end that LimitReadAhead gave, a fill stops at that end (unless its
/// read asks for more): a 1 KiB range is read as 1 KiB, not as a page.
/// A closed handle's buffer is spared (two at most) for the next handles,
/// carrying nothing of its file. Reads of a whole window or more and writes
/// of a whole write buffer or more bypass the buffer. A seek inside the
/// read-ahead window keeps the window; any other seek writes what is pending
/// first.
///
/// OpenRegular opens with O_NONBLOCK, so that a FIFO or a device cannot
/// make it wait; the flag stays, and changes nothing for a regular file.
///
/// A handle opened with OF_READ tells the system that its bytes are read
/// once (POSIX_FADV_NOREUSE) when it reads from the file a second time; a
/// file that refuses the hint is read as usual.
///
/// On a regular file every transfer names its offset (pread, pwrite), so a
/// seek makes no system call; elsewhere the descriptor's offset follows.
///
/// A failure sets errno. A read returns -1 when any byte it needs cannot be
/// read. A failed write (also a deferred one) sticks to its handle: the write
/// that meets it returns only the count of its own bytes that reached the
/// file, later writes return 0 and Close returns HFILE_ERROR.
///
/// While closed handles are kept (KeepClosedHandles), the Close of a handle
/// of OpenRegular on a local file system whose close reports nothing (tmpfs,
/// ext2/3/4, XFS), with no failed write, keeps its descriptor (two at
/// most, the oldest closed first); an OpenRegular of the same path and mode
/// takes it when a stat of the path finds that same file and a fresh open
/// with that mode would be allowed now, positioned at its start: one look at
/// the path instead of an open, an fstat and a close. That look tells the
/// owner's bits, so an access check follows only for a file that is not
/// this process's user's (or not by those bits, or write-locked by an
/// attribute, or for writing found through another mount). A kept handle is
/// closed for the program: any call on it fails with EBADF.
///
/// One thread only; the I/O pulse must not call back into this interface.
class PosixFileInterface : public FileInterface {
 public:
  /// With the read window and the write buffer of RealFileInterface().
  PosixFileInterface() : PosixFileInterface(BufferSizes{}) {}
  /// buffer_size, the read window size and the write buffer size alike, is
  /// rounded up to whole pages (at least one).
  explicit PosixFileInterface(std::size_t buffer_size);
  explicit PosixFileInterface(BufferSizes sizes);
  /// Writes what is pending and closes the handles left open.
  ~PosixFileInterface() override;
  PosixFileInterface(const PosixFileInterface&) = delete;
  PosixFileInterface& operator=(const PosixFileInterface&) = delete;

  HFILE Open(const char* path, int mode) override;
  std::int64_t Read(HFILE file, void* buffer, std::int64_t count) override;
  /// Lends from the read window: count bytes that it holds from the
  /// position, or after a fill from the position; kNotLent for a count of
  /// more than the read window.
  std::int64_t Lend(HFILE file, std::int64_t count, const char** bytes) override;
  void LimitReadAhead(HFILE file, std::int64_t end) override;
  std::int64_t Write(HFILE file, const void* buffer, std::int64_t count) override;
  std::int64_t Seek(HFILE file, std::int64_t offset, int origin) override;
  HFILE Close(HFILE file) override;
  HFILE OpenRegular(const char* path, int mode, FileStatus* status) override;
  HFILE CreateNew(const char* path, FileStatus* status) override;
  bool SetLength(HFILE file, std::int64_t length) override;
  bool Status(HFILE file, FileStatus* status) override;
  bool Flush(HFILE file) override;
  bool LookUp(const char* path, FileStatus* status, bool readable) override;
  bool Remove(const char* path, const FileIdentity& file) override;
  bool Rename(const char* from, const char* to) override;
  bool MakeDurable(const char* path, const FileIdentity& file) override;
  bool ListFolder(const char* folder, const std::function<bool(const char* name)>& each) override;

  /// With keep true, closed handles may be kept as the class says; with
  /// keep false, every kept one is closed and none is kept any more.
  void KeepClosedHandles(bool keep);
  /// Closes every kept handle; keeping goes on as it was.
  void CloseKeptHandles();

 private:
  struct OpenFile;

  /// Keeps file, closed by the program, when nothing is left to report of
  /// it. Returns true when it was kept.
  bool Keep(std::unique_ptr<OpenFile>& file);
  /// A kept handle of path and mode that path still names, made ready as a
  /// new open; its status in *found. Returns the handle, or HFILE_ERROR.
  HFILE Reopen(const char* path, int mode, FileStatus* found);
  /// Records that handle, opened by path with mode on the file identity
  /// while handles are kept, may be kept at its close.
  void MarkReopenable(HFILE handle, const char* path, int mode, const FileIdentity& identity,
                      std::optional<std::uint64_t> mount);

  /// Takes over fd (closing it on failure); regular_length: the length of the
  /// regular file fd is open on, or -1 for any other file. Returns the
  /// handle or HFILE_ERROR.
  HFILE Adopt(int fd, bool readable, bool writable, std::int64_t regular_length);
  /// Bytes the next fill of file's read window asks for, for a read that
  /// wants wanted bytes more.
  std::int64_t NextWindow(const OpenFile& file, std::int64_t wanted) const;
  /// Fills file's read window from its position for a read that wants
  /// wanted bytes more (at most the read window); the kept bytes from the
  /// position that the window holds already (fewer than wanted) stay, and
  /// are not read again. Returns the count the window holds (*at_end set
  /// when the end was met), or -1.
  std::int64_t Fill(OpenFile& file, std::int64_t wanted, bool* at_end, std::int64_t kept = 0);
  /// The open file of a handle, or nullptr (errno EBADF).
  OpenFile* Find(HFILE file);
  /// The open file of a handle that may write (or read) count bytes from (or
  /// into) buffer, or nullptr (errno EBADF or EINVAL).
  OpenFile* FindForTransfer(HFILE file, bool writing, const void* buffer, std::int64_t count);

  struct FreeBytes {
    void operator()(std::byte* bytes) const;
  };
  using Buffer = std::unique_ptr<std::byte[], FreeBytes>;
  /// Buffers of closed handles spared for new ones: as many as one copy uses.
  static constexpr std::size_t kSpareBuffers = 2;

  std::int64_t page_;                             ///< Bytes of a memory page.
  std::int64_t read_window_;                      ///< Most bytes of one read-ahead fill.
  std::int64_t write_buffer_;                     ///< Bytes writes collect before they go.
  std::int64_t buffer_size_;                      ///< Bytes of each handle's buffer: the larger.
  std::vector<std::unique_ptr<OpenFile>> files_;  ///< Indexed by handle.
  std::vector<Buffer> spares_;
  /// Handles closed for the program, kept open for the next open of their
  /// path and mode.
  struct FreeKept {
    void operator()(posix::KeptDescriptors* kept) const;
  };
  using Kept = std::unique_ptr<posix::KeptDescriptors, FreeKept>;
  Kept kept_ = MakeKeptDescriptors();
  static Kept MakeKeptDescriptors();
};

/// Gives the I/O pulse, if one is set; called before each system call.
void GiveIoPulse();

}  // namespace winfile
