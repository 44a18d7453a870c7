#include "winfile/posix_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <optional>
#include <string>

#include "posix/file_checks.h"
#include "posix/folders.h"
#include "posix/kept_descriptors.h"

namespace winfile {

static_assert(sizeof(off_t) == 8, "offsets must be 64-bit");

namespace {

/// The most one read or write call moves (Linux's own limit).
constexpr std::int64_t kMaxTransfer = 0x7ffff000;

/// The offset of a transfer that goes where the descriptor's own offset is.
constexpr std::int64_t kOwnOffset = -1;

std::size_t PageSize() {
  const long page = ::sysconf(_SC_PAGESIZE);
  return page > 0 ? static_cast<std::size_t>(page) : 4096;
}

/// Runs call after the pulse, again while it fails with EINTR.
template <typename Call>
auto Retrying(Call call) {
  for (;;) {
    GiveIoPulse();
    const auto result = call();
    if (result >= 0 || errno != EINTR) return result;
  }
}

/// The system calls this file makes, each after the pulse; open, reads,
/// writes, ftruncate, stat and faccessat retry EINTR.
int SysOpen(const char* path, int flags, mode_t mode) {
  return Retrying([&] { return ::open(path, flags, mode); });
}

/// Reads at offset, or at the descriptor's own offset when offset is kOwnOffset.
ssize_t SysRead(int fd, void* buffer, std::int64_t count, std::int64_t offset) {
  const auto size = static_cast<std::size_t>(std::min(count, kMaxTransfer));
  if (offset == kOwnOffset) return Retrying([&] { return ::read(fd, buffer, size); });
  return Retrying([&] { return ::pread(fd, buffer, size, static_cast<off_t>(offset)); });
}

/// Writes at offset, or at the descriptor's own offset when offset is kOwnOffset.
ssize_t SysWrite(int fd, const void* buffer, std::int64_t count, std::int64_t offset) {
  const auto size = static_cast<std::size_t>(std::min(count, kMaxTransfer));
  if (offset == kOwnOffset) return Retrying([&] { return ::write(fd, buffer, size); });
  return Retrying([&] { return ::pwrite(fd, buffer, size, static_cast<off_t>(offset)); });
}

off_t SysSeek(int fd, off_t offset, int whence) {
  GiveIoPulse();
  return ::lseek(fd, offset, whence);
}

bool SysStat(int fd, struct stat* status) {
  GiveIoPulse();
  return ::fstat(fd, status) == 0;
}

/// Tells the system that what fd reads is read once, so that pages read
/// again by a later handle (the read-ahead past the end of a piece) are not
/// promoted in the page cache, which costs a lock per page. Returns false
/// when the system refused the hint (ESPIPE on a pipe, EINVAL); that changes
/// nothing but speed, so callers go on.
bool HintReadOnce(int fd) {
  GiveIoPulse();
  return ::posix_fadvise(fd, 0, 0, POSIX_FADV_NOREUSE) == 0;  // Sets no errno.
}

/// Closes fd. Not retried on EINTR: Linux has released fd by then.
bool SysClose(int fd) {
  GiveIoPulse();
  return ::close(fd) == 0;
}

/// Closes fd on a path that already fails, keeping that failure's errno.
void CloseAfterFailure(int fd) {
  const int failure = errno;
  SysClose(fd);
  errno = failure;
}

/// The access flags of an open mode, or -1 (errno EINVAL).
int AccessOf(int mode) {
  switch (mode) {
    case OF_READ:
      return O_RDONLY;
    case OF_WRITE:
      return O_WRONLY;
    case OF_READWRITE:
      return O_RDWR;
    default:
      errno = EINVAL;
      return -1;
  }
}

/// Fills status from what the system told of a file.
void Describe(const struct stat& found, FileStatus* status) {
  if (S_ISREG(found.st_mode)) {
    status->kind = FileKind::kRegular;
  } else if (S_ISDIR(found.st_mode)) {
    status->kind = FileKind::kFolder;
  } else {
    status->kind = FileKind::kOther;
  }
  status->identity.device = static_cast<std::uint64_t>(found.st_dev);
  status->identity.inode = static_cast<std::uint64_t>(found.st_ino);
  status->length = S_ISREG(found.st_mode) ? static_cast<std::int64_t>(found.st_size) : -1;
  status->version.modified = posix::NanosecondsOf(found.st_mtim);
  status->version.changed = posix::NanosecondsOf(found.st_ctim);
  status->readable = false;
}

/// Moves fd above the standard streams. Returns the descriptor to use, or -1
/// with fd closed.
int AboveStandardStreams(int fd) {
  if (fd > STDERR_FILENO) return fd;
  GiveIoPulse();
  const int high = ::fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
  if (high < 0) {
    CloseAfterFailure(fd);
    return -1;
  }
  if (!SysClose(fd)) {
    CloseAfterFailure(high);
    return -1;
  }
  return high;
}

/// Reads until count bytes, the end of the file or an error, from offset
/// (kOwnOffset: from the descriptor's offset). A read of a regular file
/// that comes short at or past known_end, the length it had when opened,
/// has met the end: a second read would only tell so. known_end is -1 when
/// not known, and not trusted when 0, the length of files in /proc that
/// hold bytes all the same.
/// Returns the count read (with *at_end set when the end was seen), or -1
/// when an error came before any byte.
std::int64_t ReadFully(int fd, std::byte* buffer, std::int64_t count, std::int64_t offset, std::int64_t known_end,
                       bool* at_end) {
  std::int64_t done = 0;
  *at_end = false;
  while (done < count) {
    const ssize_t got = SysRead(fd, buffer + done, count - done, offset == kOwnOffset ? offset : offset + done);
    if (got < 0) return done > 0 ? done : -1;
    if (got == 0) {
      *at_end = true;
      break;
    }
    done += got;
    if (done < count && known_end > 0 && offset != kOwnOffset && offset + done >= known_end) {
      *at_end = true;
      break;
    }
  }
  return done;
}

/// Writes count bytes at offset (kOwnOffset: at the descriptor's offset).
/// Returns the count written, fewer on error (errno set). A write that
/// comes up short is not followed by another (errno ENOSPC): the file took
/// no more, and the next write could only fail, or at the file-size limit
/// raise SIGXFSZ. Only a transfer past the system's largest goes on.
std::int64_t WriteFully(int fd, const std::byte* buffer, std::int64_t count, std::int64_t offset) {
  std::int64_t done = 0;
  while (done < count) {
    const std::int64_t asked = std::min(count - done, kMaxTransfer);
    const ssize_t put = SysWrite(fd, buffer + done, asked, offset == kOwnOffset ? offset : offset + done);
    if (put < 0) break;
    if (put == 0) {
      errno = EIO;
      break;
    }
    done += put;
    if (put < asked) {
      errno = ENOSPC;
      break;
    }
  }
  return done;
}

}  // namespace

void PosixFileInterface::FreeBytes::operator()(std::byte* bytes) const { std::free(bytes); }

/// One open handle. Its buffer, made at the first transfer that needs it,
/// holds either read-ahead bytes of the file from window_start
/// (window_length of them) or bytes still to be written at window_start
/// (pending of them), never both.
struct PosixFileInterface::OpenFile {
  int fd = -1;
  bool readable = false;
  bool writable = false;
  /// A regular file: each transfer names its offset, so a seek costs no call.
  bool positioned = false;
  std::int64_t opened_length = -1;  ///< A regular file's length at the open, -1 when not known.
  /// Opened for reading only, and not yet told that its bytes are read once.
  bool hint_due = false;
  bool filled = false;  ///< Has read from the file at least once.
  Buffer buffer;
  std::int64_t position = 0;  ///< Where the next read or write happens.
  /// Where the next system transfer goes: the descriptor's own offset, or for
  /// a positioned file the offset that transfer names.
  std::int64_t system_offset = 0;
  std::int64_t window_start = 0;
  std::int64_t window_length = 0;
  std::int64_t pending = 0;
  std::int64_t streak = 0;     ///< Bytes read in one run up to position.
  std::int64_t read_end = -1;  ///< The reads need no byte from here on (LimitReadAhead); -1: none told.
  int failure = 0;             ///< errno of the first failed write; sticks.
  /// Opened by OpenRegular while handles are kept, with that open's path,
  /// mode and file: its Close may keep it for the next such open.
  bool reopenable = false;
  std::string path;
  int mode = OF_READ;
  FileIdentity identity;
  std::optional<std::uint64_t> mount;  ///< The mount the open found it on, when told.

  /// Makes the buffer of size bytes unless it is there, taking a spare one
  /// first. Returns false (errno ENOMEM) when no memory is left.
  bool EnsureBuffer(std::vector<Buffer>* spares, std::int64_t size) {
    if (buffer) return true;
    if (!spares->empty()) {
      buffer = std::move(spares->back());
      spares->pop_back();
      return true;
    }
    buffer.reset(static_cast<std::byte*>(std::aligned_alloc(PageSize(), static_cast<std::size_t>(size))));
    if (buffer) return true;
    errno = ENOMEM;
    return false;
  }

  /// Moves the next system transfer to offset. Returns false on error.
  bool SeekSystem(std::int64_t offset) {
    if (system_offset == offset) return true;
    if (positioned && offset >= 0) {
      system_offset = offset;
      return true;
    }
    const off_t moved = SysSeek(fd, offset, SEEK_SET);
    if (moved < 0) return false;
    system_offset = moved;
    return true;
  }

  /// Before each read from the file: only a handle that reads more than one
  /// fill is worth the read-once hint's call; a file that refuses the hint
  /// (a pipe) is read without it.
  void BeforeFill() {
    if (hint_due && filled) {
      static_cast<void>(HintReadOnce(fd));
      hint_due = false;
    }
    filled = true;
  }

  /// Records a failed write; later writes accept nothing.
  void Fail() {
    if (failure == 0) failure = errno != 0 ? errno : EIO;
    position = system_offset;
  }

  /// Writes what is pending. Returns the count of pending bytes written
  /// (through *written) and false when not all of them were.
  bool Flush(std::int64_t* written = nullptr) {
    std::int64_t put = 0;
    const std::int64_t count = pending;
    pending = 0;
    if (count > 0 && SeekSystem(window_start)) {
      put = WriteFully(fd, buffer.get(), count, At());
      system_offset += put;
    }
    if (written) *written = put;
    if (put == count) return true;
    Fail();
    return false;
  }

  /// The offset the next system transfer names: system_offset for a positioned
  /// file, else kOwnOffset.
  std::int64_t At() const { return positioned ? system_offset : kOwnOffset; }

  bool InWindow(std::int64_t offset) const {
    return window_length > 0 && offset >= window_start && offset <= window_start + window_length;
  }
};

PosixFileInterface::PosixFileInterface(std::size_t buffer_size)
    : PosixFileInterface(BufferSizes{buffer_size, buffer_size}) {}

PosixFileInterface::PosixFileInterface(BufferSizes sizes) {
  const std::size_t page = PageSize();
  const auto whole_pages = [page](std::size_t size) {
    return static_cast<std::int64_t>(std::max<std::size_t>(1, (size + page - 1) / page) * page);
  };
  page_ = static_cast<std::int64_t>(page);
  read_window_ = whole_pages(sizes.read_window);
  write_buffer_ = whole_pages(sizes.write_buffer);
  buffer_size_ = std::max(read_window_, write_buffer_);
}

std::int64_t PosixFileInterface::NextWindow(const OpenFile& file, std::int64_t wanted) const {
  const std::int64_t reach = std::max(wanted, file.streak);
  const std::int64_t pages = (reach + page_ - 1) / page_ * page_;
  const std::int64_t window = std::clamp(pages, page_, read_window_);
  // Nothing past the end the reads need, unless this read asks for it.
  if (file.read_end > file.position) return std::min(window, std::max(wanted, file.read_end - file.position));
  return window;
}

PosixFileInterface::~PosixFileInterface() {
  for (std::size_t handle = 0; handle < files_.size(); ++handle) {
    if (files_[handle]) Close(static_cast<HFILE>(handle));
  }
  KeepClosedHandles(false);
}

PosixFileInterface::Kept PosixFileInterface::MakeKeptDescriptors() {
  return Kept(new posix::KeptDescriptors(&GiveIoPulse));
}

void PosixFileInterface::FreeKept::operator()(posix::KeptDescriptors* kept) const { delete kept; }

void PosixFileInterface::KeepClosedHandles(bool keep) { kept_->SetKeeping(keep); }

void PosixFileInterface::CloseKeptHandles() { kept_->CloseAll(); }

bool PosixFileInterface::Keep(std::unique_ptr<OpenFile>& file) {
  if (!file->reopenable || file->failure != 0) return false;
  return kept_->Offer(file->fd,
                      {file->path, AccessOf(file->mode), file->identity.device, file->identity.inode, file->mount});
}

HFILE PosixFileInterface::Reopen(const char* path, int mode, FileStatus* found) {
  posix::Looked looked;
  posix::KeptDescriptors::Opened opened;
  const int fd = kept_->Take(path, AccessOf(mode), AccessOf(mode), &looked, &opened);
  if (fd < 0) return HFILE_ERROR;
  FileStatus named;
  Describe(looked.st, &named);
  // Taken as a new open of the same descriptor: nothing of the handle before
  // its close is left but the file.
  const HFILE handle = Adopt(fd, mode != OF_WRITE, mode != OF_READ, named.length);
  if (handle == HFILE_ERROR) return handle;
  MarkReopenable(handle, path, mode, named.identity, opened.mount);
  if (found) *found = named;
  return handle;
}

void PosixFileInterface::MarkReopenable(HFILE handle, const char* path, int mode, const FileIdentity& identity,
                                        std::optional<std::uint64_t> mount) {
  OpenFile& file = *files_[static_cast<std::size_t>(handle)];
  file.reopenable = true;
  file.path = path;
  file.mode = mode;
  file.identity = identity;
  file.mount = mount;
}

HFILE PosixFileInterface::Adopt(int fd, bool readable, bool writable, std::int64_t regular_length) {
  fd = AboveStandardStreams(fd);
  if (fd < 0) return HFILE_ERROR;
  try {
    auto file = std::make_unique<OpenFile>();
    file->fd = fd;
    file->readable = readable;
    file->writable = writable;
    file->positioned = regular_length >= 0;
    file->opened_length = regular_length;
    file->hint_due = readable && !writable;
    const auto slot = static_cast<std::size_t>(fd);
    if (files_.size() <= slot) files_.resize(slot + 1);
    files_[slot] = std::move(file);
  } catch (const std::bad_alloc&) {
    SysClose(fd);  // Not left open behind a handle that was never made.
    throw;
  }
  return fd;
}

PosixFileInterface::OpenFile* PosixFileInterface::Find(HFILE file) {
  if (file < 0 || static_cast<std::size_t>(file) >= files_.size() || !files_[static_cast<std::size_t>(file)]) {
    errno = EBADF;
    return nullptr;
  }
  return files_[static_cast<std::size_t>(file)].get();
}

PosixFileInterface::OpenFile* PosixFileInterface::FindForTransfer(HFILE handle, bool writing, const void* buffer,
                                                                  std::int64_t count) {
  OpenFile* file = Find(handle);
  if (!file) return nullptr;
  if (!(writing ? file->writable : file->readable)) {
    errno = EBADF;
    return nullptr;
  }
  if (count < 0 || (count > 0 && !buffer)) {
    errno = EINVAL;
    return nullptr;
  }
  return file;
}

HFILE PosixFileInterface::Open(const char* path, int mode) {
  const int access = AccessOf(mode);
  if (access < 0) return HFILE_ERROR;
  if (!path) {
    errno = EFAULT;
    return HFILE_ERROR;
  }
  const int fd = SysOpen(path, access | O_CLOEXEC | O_NOCTTY, 0);
  if (fd < 0) return HFILE_ERROR;
  struct stat status {};
  if (!SysStat(fd, &status)) {
    CloseAfterFailure(fd);
    return HFILE_ERROR;
  }
  if (S_ISDIR(status.st_mode)) {
    errno = EISDIR;
    CloseAfterFailure(fd);
    return HFILE_ERROR;
  }
  return Adopt(fd, mode != OF_WRITE, mode != OF_READ, S_ISREG(status.st_mode) ? status.st_size : -1);
}

HFILE PosixFileInterface::OpenRegular(const char* path, int mode, FileStatus* status) {
  const int access = AccessOf(mode);
  if (access < 0) return HFILE_ERROR;
  if (!path) {
    errno = EFAULT;
    return HFILE_ERROR;
  }
  if (const HFILE again = Reopen(path, mode, status); again != HFILE_ERROR) return again;
  // O_NONBLOCK: a FIFO opens (or fails) at once instead of waiting for its
  // other end, and is then refused like any other file that is not regular.
  const int fd = SysOpen(path, access | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0);
  if (fd < 0) return HFILE_ERROR;
  posix::Looked looked;
  GiveIoPulse();
  if (!posix::LookAtDescriptor(fd, &looked)) {
    CloseAfterFailure(fd);
    return HFILE_ERROR;
  }
  const struct stat& found = looked.st;
  if (!S_ISREG(found.st_mode)) {
    errno = S_ISDIR(found.st_mode) ? EISDIR : EINVAL;
    CloseAfterFailure(fd);
    return HFILE_ERROR;
  }
  const HFILE handle = Adopt(fd, mode != OF_WRITE, mode != OF_READ, found.st_size);
  if (handle == HFILE_ERROR) return handle;
  if (status) Describe(found, status);
  if (kept_->keeping()) {
    MarkReopenable(handle, path, mode,
                   {static_cast<std::uint64_t>(found.st_dev), static_cast<std::uint64_t>(found.st_ino)},
                   looked.mount_known ? std::optional<std::uint64_t>(looked.mount) : std::nullopt);
  }
  return handle;
}

HFILE PosixFileInterface::CreateNew(const char* path, FileStatus* status) {
  if (!path) {
    errno = EFAULT;
    return HFILE_ERROR;
  }
  const int fd = SysOpen(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
  if (fd < 0) return HFILE_ERROR;
  struct stat found {};
  if (!SysStat(fd, &found)) {
    CloseAfterFailure(fd);
    return HFILE_ERROR;
  }
  // O_EXCL made it: a new regular file.
  HFILE handle = HFILE_ERROR;
  try {
    handle = Adopt(fd, false, true, 0);
  } catch (const std::bad_alloc&) {
    // No memory for its handle: the file made for nothing goes, when its
    // name is still that file.
    struct stat named {};
    if (::lstat(path, &named) == 0 && named.st_dev == found.st_dev && named.st_ino == found.st_ino) ::unlink(path);
    throw;
  }
  if (handle != HFILE_ERROR && status) Describe(found, status);
  return handle;
}

std::int64_t PosixFileInterface::Read(HFILE handle, void* buffer, std::int64_t count) {
  OpenFile* file = FindForTransfer(handle, false, buffer, count);
  if (!file) return -1;
  if (file->pending > 0 && !file->Flush()) return -1;

  auto* out = static_cast<std::byte*>(buffer);
  const std::int64_t start = file->position;
  std::int64_t done = 0;
  bool at_end = false;
  while (done < count) {
    const std::int64_t offset = file->position - file->window_start;
    if (file->window_length > 0 && offset >= 0 && offset < file->window_length) {
      const std::int64_t take = std::min(count - done, file->window_length - offset);
      std::memcpy(out + done, file->buffer.get() + offset, static_cast<std::size_t>(take));
      done += take;
      file->position += take;
      file->streak += take;
      continue;
    }
    // The last fill met the end: another would only meet it again.
    if (at_end) break;
    // Whole windows go straight to the caller; the rest through the buffer.
    const bool direct = count - done >= read_window_;
    std::int64_t got = -1;
    if (!direct) {
      got = Fill(*file, count - done, &at_end);
    } else {
      file->BeforeFill();
      if (file->SeekSystem(file->position)) {
        got = ReadFully(file->fd, out + done, count - done, file->At(), file->opened_length, &at_end);
      }
      if (got >= 0) {
        file->system_offset = file->position + got;
        done += got;
        file->position += got;
        file->streak += got;
      }
    }
    if (got < 0) {
      file->position = start;
      file->streak = 0;
      return -1;
    }
    if (got == 0) break;
  }
  return done;
}

std::int64_t PosixFileInterface::Lend(HFILE handle, std::int64_t count, const char** bytes) {
  OpenFile* file = FindForTransfer(handle, false, bytes, count);
  if (!file) return -1;
  if (count > read_window_) return kNotLent;
  if (count == 0) {
    *bytes = "";
    return 0;
  }
  if (file->pending > 0 && !file->Flush()) return -1;
  std::int64_t offset = file->position - file->window_start;
  if (file->window_length <= 0 || offset < 0 || offset + count > file->window_length) {
    // Not all in the window: a fill from the position holds them, or the
    // end. The first of them that the window holds are not read again.
    const bool inside = file->window_length > 0 && offset >= 0 && offset < file->window_length;
    bool at_end = false;
    if (Fill(*file, count, &at_end, inside ? file->window_length - offset : 0) < 0) {
      file->streak = 0;
      return -1;
    }
    offset = 0;
  }
  const std::int64_t take = std::min(count, file->window_length - offset);
  *bytes = reinterpret_cast<const char*>(file->buffer.get() + offset);
  file->position += take;
  file->streak += take;
  return take;
}

void PosixFileInterface::LimitReadAhead(HFILE handle, std::int64_t end) {
  if (OpenFile* file = Find(handle)) file->read_end = end;
}

std::int64_t PosixFileInterface::Fill(OpenFile& file, std::int64_t wanted, bool* at_end, std::int64_t kept) {
  const std::int64_t window = NextWindow(file, wanted);
  if (kept > 0) {
    std::memmove(file.buffer.get(), file.buffer.get() + (file.position - file.window_start),
                 static_cast<std::size_t>(kept));
  }
  file.BeforeFill();
  file.window_length = 0;
  *at_end = false;
  std::int64_t got = -1;
  if (file.EnsureBuffer(&spares_, buffer_size_) && file.SeekSystem(file.position + kept)) {
    got = ReadFully(file.fd, file.buffer.get() + kept, window - kept, file.At(), file.opened_length, at_end);
  }
  if (got < 0) return -1;
  file.system_offset = file.position + kept + got;
  file.window_start = file.position;
  file.window_length = kept + got;
  return kept + got;
}

std::int64_t PosixFileInterface::Write(HFILE handle, const void* buffer, std::int64_t count) {
  OpenFile* file = FindForTransfer(handle, true, buffer, count);
  if (!file) return -1;
  if (file->failure != 0) {
    errno = file->failure;
    return 0;
  }
  file->window_length = 0;
  file->streak = 0;

  const auto* in = static_cast<const std::byte*>(buffer);
  std::int64_t done = 0;              // Bytes of this call taken.
  std::int64_t reached = 0;           // Bytes of this call known to be in the file.
  std::int64_t mine = file->pending;  // Where this call's bytes begin in the buffer.
  while (done < count) {
    if (file->pending == 0) {
      file->window_start = file->position;
      mine = 0;
      if (count - done >= write_buffer_) {
        std::int64_t put = 0;
        if (file->SeekSystem(file->position)) {
          put = WriteFully(file->fd, in + done, count - done, file->At());
          file->system_offset += put;
        }
        reached += put;
        done += put;
        file->position += put;
        if (done < count) {
          file->Fail();
          return reached;
        }
        break;
      }
    }
    if (!file->EnsureBuffer(&spares_, buffer_size_)) {
      file->Fail();
      return reached;
    }
    const std::int64_t take = std::min(count - done, write_buffer_ - file->pending);
    std::memcpy(file->buffer.get() + file->pending, in + done, static_cast<std::size_t>(take));
    file->pending += take;
    file->position += take;
    done += take;
    if (file->pending == write_buffer_) {
      std::int64_t put = 0;
      const bool ok = file->Flush(&put);
      reached += std::max<std::int64_t>(0, put - mine);
      if (!ok) return reached;
    }
  }
  return count;
}

std::int64_t PosixFileInterface::Seek(HFILE handle, std::int64_t offset, int origin) {
  OpenFile* file = Find(handle);
  if (!file) return HFILE_ERROR;
  std::int64_t target = 0;
  switch (origin) {
    case FILE_BEGIN:
      target = offset;
      break;
    case FILE_CURRENT:
      if (offset > 0 && file->position > std::numeric_limits<std::int64_t>::max() - offset) {
        errno = EOVERFLOW;
        return HFILE_ERROR;
      }
      target = file->position + offset;
      break;
    case FILE_END: {
      if (file->pending > 0 && !file->Flush()) return HFILE_ERROR;
      const off_t moved = SysSeek(file->fd, offset, SEEK_END);
      if (moved < 0) return HFILE_ERROR;
      file->system_offset = moved;
      target = moved;
      break;
    }
    default:
      errno = EINVAL;
      return HFILE_ERROR;
  }
  if (target < 0) {
    errno = EINVAL;
    return HFILE_ERROR;
  }
  if (target == file->position || file->InWindow(target)) {
    file->position = target;
    return target;
  }
  if (file->pending > 0 && !file->Flush()) return HFILE_ERROR;
  file->window_length = 0;
  file->streak = 0;
  if (!file->SeekSystem(target)) return HFILE_ERROR;
  file->position = target;
  return target;
}

HFILE PosixFileInterface::Close(HFILE handle) {
  OpenFile* file = Find(handle);
  if (!file) return HFILE_ERROR;
  std::unique_ptr<OpenFile> closing = std::move(files_[static_cast<std::size_t>(handle)]);
  closing->Flush();  // A failure sticks to closing->failure.
  // Kept for the next handle: a fresh buffer costs a page fault per page.
  // Neither is kept when no memory is left to keep it with.
  try {
    if (closing->buffer && spares_.size() < kSpareBuffers) spares_.push_back(std::move(closing->buffer));
    if (Keep(closing)) return 0;
  } catch (const std::bad_alloc&) {
  }
  const bool closed = SysClose(closing->fd);
  if (closing->failure != 0) {
    errno = closing->failure;
    return HFILE_ERROR;
  }
  return closed ? 0 : HFILE_ERROR;
}

bool PosixFileInterface::SetLength(HFILE handle, std::int64_t length) {
  OpenFile* file = Find(handle);
  if (!file) return false;
  if (!file->writable) {
    errno = EBADF;
    return false;
  }
  if (length < 0) {
    errno = EINVAL;
    return false;
  }
  if (file->pending > 0 && !file->Flush()) return false;
  file->window_length = 0;
  return Retrying([&] { return ::ftruncate(file->fd, static_cast<off_t>(length)); }) == 0;
}

bool PosixFileInterface::Status(HFILE handle, FileStatus* status) {
  OpenFile* file = Find(handle);
  if (!file) return false;
  if (!status) {
    errno = EFAULT;
    return false;
  }
  struct stat found {};
  if (!SysStat(file->fd, &found)) return false;
  Describe(found, status);
  return true;
}

bool PosixFileInterface::Flush(HFILE handle) {
  OpenFile* file = Find(handle);
  if (!file) return false;
  if (file->pending > 0 && !file->Flush()) return false;
  if (file->failure == 0) return true;
  errno = file->failure;
  return false;
}

bool PosixFileInterface::LookUp(const char* path, FileStatus* status, bool readable) {
  if (!path || !status) {
    errno = EFAULT;
    return false;
  }
  struct stat found {};
  if (Retrying([&] { return ::stat(path, &found); }) != 0) {
    if (errno != ENOENT && errno != ENOTDIR && errno != ENAMETOOLONG) return false;
    *status = FileStatus{};
    return true;
  }
  Describe(found, status);
  if (readable && status->kind == FileKind::kRegular) {
    status->readable = posix::OwnerMayRead(found) || (GiveIoPulse(), posix::MayOpenNow(path, O_RDONLY));
  }
  return true;
}

bool PosixFileInterface::Remove(const char* path, const FileIdentity& file) {
  if (!path) {
    errno = EFAULT;
    return false;
  }
  struct stat found {};
  if (Retrying([&] { return ::lstat(path, &found); }) != 0) return false;
  FileStatus named;
  Describe(found, &named);
  if (named.kind != FileKind::kRegular || named.identity != file) {
    errno = ESTALE;
    return false;
  }
  GiveIoPulse();
  return ::unlink(path) == 0;
}

bool PosixFileInterface::Rename(const char* from, const char* to) {
  if (!from || !to) {
    errno = EFAULT;
    return false;
  }
  return posix::RenameWithoutReplacing(from, to, &GiveIoPulse);
}

bool PosixFileInterface::MakeDurable(const char* path, const FileIdentity& file) {
  if (!path) {
    errno = EFAULT;
    return false;
  }
  const int fd = SysOpen(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0);
  if (fd < 0) return false;
  struct stat found {};
  if (!SysStat(fd, &found)) {
    CloseAfterFailure(fd);
    return false;
  }
  FileStatus opened;
  Describe(found, &opened);
  if (opened.kind != FileKind::kRegular || opened.identity != file) {
    SysClose(fd);
    errno = ESTALE;
    return false;
  }
  // The folder that holds the name, so that the name survives a crash too.
  const std::string name(path);
  const std::size_t slash = name.find_last_of('/');
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : name.substr(0, slash);
  bool durable = Retrying([&] { return ::fsync(fd); }) == 0;
  if (durable) {
    const int holder = SysOpen(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOCTTY, 0);
    durable = holder >= 0 && Retrying([&] { return ::fsync(holder); }) == 0;
    if (holder >= 0) {
      if (durable) {
        SysClose(holder);
      } else {
        CloseAfterFailure(holder);
      }
    }
  }
  // Written, its pages are clean and may go: what is read next comes from
  // the disk, where it has one. A refused hint changes nothing but that.
  if (durable) {
    GiveIoPulse();
    static_cast<void>(::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED));
    return SysClose(fd);
  }
  CloseAfterFailure(fd);
  return false;
}

bool PosixFileInterface::ListFolder(const char* folder, const std::function<bool(const char* name)>& each) {
  if (!folder) {
    errno = EFAULT;
    return false;
  }
  return posix::ListFolder(folder, each, &GiveIoPulse);
}

}  // namespace winfile
