// The real file service of the DOS calls: POSIX files and the C heap.
#include <sys/resource.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <new>
#include <optional>
#include <string>

#include "dosrt/break_removal.h"
#include "dosrt/dosrt.h"
#include "dosrt/retry.h"
#include "posix/file_checks.h"
#include "posix/folders.h"
#include "posix/kept_descriptors.h"

namespace dosrt {
namespace {

static_assert(sizeof(off_t) == 8, "files past 2 GiB need a 64-bit off_t");

/// Every open of a file: never a new controlling terminal, never a wait.
constexpr int kOpenFlags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK;

/// The most one write call moves (Linux's own limit).
constexpr std::int64_t kMaxTransfer = 0x7ffff000;

/// Writes count bytes. Returns the count written: fewer after a write that
/// came up short, which is not followed by another (errno ENOSPC), as the
/// file took no more: the next one could only fail, or at the file-size
/// limit raise SIGXFSZ; -1 when none was written. Only a transfer past the
/// system's largest goes on.
std::int64_t WriteAll(int handle, const char* bytes, std::int64_t count) {
  std::int64_t done = 0;
  while (done < count) {
    const std::int64_t asked = std::min(count - done, kMaxTransfer);
    const ssize_t put = ::write(handle, bytes + done, static_cast<size_t>(asked));
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return done > 0 ? done : -1;
    done += put;
    if (put < asked) {
      errno = ENOSPC;
      break;
    }
  }
  return done;
}

/// Copies what the system told of a file into status.
void Describe(const struct stat& st, FileStat* status) {
  status->st_dev = static_cast<std::uint64_t>(st.st_dev);
  status->st_ino = static_cast<std::uint64_t>(st.st_ino);
  status->st_mode = st.st_mode;
  status->st_size = st.st_size;
  status->modified_ns = posix::NanosecondsOf(st.st_mtim);
  status->changed_ns = posix::NanosecondsOf(st.st_ctim);
}

/// Keeps handle only when it is open on a file or a folder: a FIFO, socket
/// or device is closed again. Returns handle, with what fstat told of it in
/// *status and the mount it is on in *mount (when told), or -1 with errno
/// ENXIO.
int FileOnly(int handle, FileStat* status, std::optional<std::uint64_t>* mount) {
  if (handle < 0) return handle;
  posix::Looked looked;
  const bool known = posix::LookAtDescriptor(handle, &looked);
  const struct stat& st = looked.st;
  if (known && (S_ISREG(st.st_mode) || S_ISDIR(st.st_mode))) {
    Describe(st, status);
    *mount = looked.mount_known ? std::optional<std::uint64_t>(looked.mount) : std::nullopt;
    return handle;
  }
  const int error = known ? ENXIO : errno;
  ::close(handle);
  errno = error;
  return -1;
}

/// The errno of a write that came up short: that of the failed call.
int ShortWriteError() { return errno != 0 ? errno : EIO; }

/// Blocks start on a page, so that copies between two of them run at the
/// speed of aligned memory whatever their sizes.
constexpr std::size_t kPage = 4096;

/// A block of at least size bytes on a page boundary, or null.
void* PageAligned(std::size_t size) { return std::aligned_alloc(kPage, (size + kPage - 1) / kPage * kPage); }

struct FreeBlock {
  void operator()(char* block) const { std::free(block); }
};
using Block = std::unique_ptr<char, FreeBlock>;

/// The size past which the system refuses to write, in bytes.
std::int64_t FileSizeLimit() {
  rlimit limit{};
  if (getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY ||
      limit.rlim_cur > static_cast<rlim_t>(std::numeric_limits<std::int64_t>::max()))
    return std::numeric_limits<std::int64_t>::max();
  return static_cast<std::int64_t>(limit.rlim_cur);
}

class PosixFiles : public DosFiles {
 public:
  int Open(const char* path, int access) override {
    const int mode = access & O_ACCMODE;
    FileStat status;
    std::optional<std::uint64_t> mount;
    if (const int kept = TakeKept(path, mode, &status, &mount); kept > 0) {
      // A kept handle for writing is open for reading as well (see CreatNew).
      OpenedOrClosed(kept, path, status, mount, mode == O_RDONLY ? O_RDONLY : O_RDWR, mode == O_WRONLY);
      return kept;
    }
    const int handle = FileOnly(RetryOnEintr([&] { return ::open(path, access | kOpenFlags); }), &status, &mount);
    if (handle > 0) OpenedOrClosed(handle, path, status, mount, mode, false);
    return handle;
  }

  int Creat(const char* path, mode_t permissions) override {
    return Created(RetryOnEintr([&] { return ::open(path, O_WRONLY | O_CREAT | O_TRUNC | kOpenFlags, permissions); }),
                   path, O_WRONLY, false);
  }

  int CreatNew(const char* path, mode_t permissions) override {
    // A new file is the creator's to read as well, so the handle may be
    // opened again for reading and writing (see Close); this layer keeps
    // it from reading as long as it is the creat's.
    return Created(RetryOnEintr([&] { return ::open(path, O_RDWR | O_CREAT | O_EXCL | kOpenFlags, permissions); }),
                   path, O_RDWR, true);
  }

  std::int64_t Read(int handle, void* buffer, std::int64_t count) override {
    if (count < 0) {
      errno = EINVAL;
      return -1;
    }
    if (Closed(handle)) return -1;
    ForgetOpenStatus(handle);
    if (auto it = reading_.find(handle); it != reading_.end()) {
      std::int64_t& position = it->second.position;
      const std::int64_t got =
          RetryOnEintr([&] { return ::pread(handle, buffer, static_cast<size_t>(count), position); });
      if (got > 0) position += got;
      return got;
    }
    Pending* pending = Find(handle);
    if (pending && pending->write_only) {
      errno = EBADF;  // Open for writing only, as the kernel says of such a handle.
      return -1;
    }
    if (pending) pending->touched = true;
    if (pending && !Flush(handle, *pending)) return -1;
    const std::int64_t got = RetryOnEintr([&] { return ::read(handle, buffer, static_cast<size_t>(count)); });
    if (pending && got > 0) pending->position += got;
    return got;
  }

  std::int64_t Write(int handle, const void* buffer, std::int64_t count) override {
    if (count < 0) {
      errno = EINVAL;
      return -1;
    }
    if (Closed(handle)) return -1;
    ForgetEveryOpenStatus();
    const char* bytes = static_cast<const char*>(buffer);
    Pending* pending = Find(handle);
    if (!pending) return WriteAll(handle, bytes, count);
    if (pending->error != 0) {
      errno = pending->error;
      return -1;
    }
    Pending& p = *pending;
    p.touched = true;
    if (p.limit < 0) p.limit = FileSizeLimit();  // Taken when a write needs it.
    if (!p.buffer) p.buffer = TakeBuffer();
    if (!p.buffer || p.position + p.held + count > p.limit) {
      // No memory to hold it, or the file will not take all of it: write
      // it now, so that the count returned is the count the file took.
      if (!Flush(handle, p)) return -1;
      const std::int64_t put = WriteAll(handle, bytes, count);
      if (put > 0) p.position += put;
      return put;
    }
    std::int64_t done = 0;
    while (done < count) {
      const std::int64_t take = std::min(kWriteBehind - p.held, count - done);
      std::memcpy(p.buffer.get() + p.held, bytes + done, static_cast<std::size_t>(take));
      p.held += take;
      done += take;
      if (p.held < kWriteBehind) break;
      const std::int64_t before = p.held - take;  // Held before this part of this call.
      errno = 0;
      const std::int64_t put = WriteAll(handle, p.buffer.get(), p.held);
      if (put < p.held) {
        p.error = ShortWriteError();
        p.held = 0;
        // This call's bytes in the file: the parts written before, and
        // what the file took of this part.
        const std::int64_t mine = done - take + std::max<std::int64_t>(put - before, 0);
        if (mine > 0) return mine;
        errno = p.error;
        return -1;
      }
      p.position += p.held;
      p.held = 0;
    }
    return count;
  }

  std::int64_t Lseek(int handle, std::int64_t offset, int whence) override {
    if (Closed(handle)) return -1;
    ForgetOpenStatus(handle);
    if (auto it = reading_.find(handle); it != reading_.end())
      return Place(handle, offset, whence, &it->second.position);
    Pending* pending = Find(handle);
    if (pending) pending->touched = true;
    if (pending && !Flush(handle, *pending)) return -1;
    const std::int64_t at = ::lseek(handle, offset, whence);
    if (pending && at >= 0) pending->position = at;
    return at;
  }

  int Fstat(int handle, FileStat* status) override {
    if (Closed(handle)) return -1;
    if (auto it = open_status_.find(handle); it != open_status_.end()) {
      *status = it->second;  // What the open's own fstat told, a moment ago.
      return 0;
    }
    Pending* pending = Find(handle);
    if (pending && !Flush(handle, *pending)) return -1;
    struct stat st {};
    if (::fstat(handle, &st) != 0) return -1;
    Describe(st, status);
    return 0;
  }

  int Stat(const char* path, FileStat* status) override {
    struct stat st {};
    if (RetryOnEintr([&] { return ::stat(path, &st); }) != 0) return -1;
    Describe(st, status);
    return 0;
  }

  int Chsize(int handle, std::int64_t size) override {
    if (Closed(handle)) return -1;
    ForgetEveryOpenStatus();
    Pending* pending = Find(handle);
    if (pending) pending->touched = true;
    if (pending && !Flush(handle, *pending)) return -1;
    return RetryOnEintr([&] { return ::ftruncate(handle, size); });
  }

  int Close(int handle) override {
    if (Closed(handle)) return -1;
    ForgetOpenStatus(handle);
    try {
      if (Keep(handle)) return 0;
    } catch (const std::bad_alloc&) {
      // No room to keep it: it is closed as when keeping is off.
    }
    bool written = true;
    if (auto it = pending_.find(handle); it != pending_.end()) {
      if (it->second.held > 0) ForgetEveryOpenStatus();
      written = Flush(handle, it->second) && it->second.error == 0;
      if (!spare_) spare_ = std::move(it->second.buffer);
      pending_.erase(it);
    }
    reading_.erase(handle);  // The number may name another file next.
    // Linux releases the handle even when close reports EINTR.
    const bool closed = ::close(handle) == 0 || errno == EINTR;
    return written && closed ? 0 : -1;
  }

  int Unlink(const char* path) override {
    ForgetEveryOpenStatus();
    return RetryOnEintr([&] { return ::unlink(path); });
  }

  int Rename(const char* from, const char* to) override {
    ForgetEveryOpenStatus();
    return posix::RenameWithoutReplacing(from, to) ? 0 : -1;
  }

  int ListFolder(const char* folder, const std::function<void(const char* name)>& each) override {
    return posix::ListFolder(folder,
                             [&each](const char* name) {
                               each(name);
                               return true;
                             })
               ? 0
               : -1;
  }

  int IsTerminal(int handle) override {
    if (Closed(handle)) return 0;
    return ::isatty(handle);
  }

  void* FarMalloc(std::size_t size) override { return PageAligned(size == 0 ? 1 : size); }

  void FarFree(void* block) override { std::free(block); }

  int RemoveOnBreak(const char* path, const FileStat* file) override { return SetBreakRemoval(path, file); }

  int RemoveBreakFile() override {
    ForgetEveryOpenStatus();
    return dosrt::RemoveBreakFile();
  }

  int RemoveAllOnBreak(const std::vector<BreakFile>& files) override { return SetBreakFiles(files); }

  void KeepClosedHandles(bool keep) { kept_.SetKeeping(keep); }

  void CloseKeptHandles() { kept_.CloseAll(); }

 private:
  /// What the open of a handle told of its file, and the path it was
  /// opened by.
  struct Origin {
    FileStat file;
    std::optional<std::uint64_t> mount;  ///< The mount the open found the file on, when told.
    std::string path;
  };

  /// What a handle open for writing holds back.
  struct Pending {
    Block buffer;               ///< kWriteBehind bytes, taken at the first write.
    std::int64_t held = 0;      ///< Bytes in buffer, not yet in the file.
    std::int64_t position = 0;  ///< Where the file's own position is.
    std::int64_t limit = -1;    ///< The file-size limit, -1 until a write takes it.
    int error = 0;              ///< errno of a write of held bytes that failed.
    bool touched = false;       ///< A read, write, seek or chsize went through it.
    int mode = O_WRONLY;        ///< The access it was opened with.
    bool write_only = false;    ///< Open for reading and writing, but may only write.
    Origin origin;
  };

  /// What a handle open for reading only on a regular file keeps: it reads
  /// with pread, so a seek costs no call.
  struct Reading {
    std::int64_t position = 0;  ///< Where the next read starts.
    Origin origin;
  };

  int Created(int handle, const char* path, int mode, bool write_only) {
    FileStat status;
    std::optional<std::uint64_t> mount;
    handle = FileOnly(handle, &status, &mount);
    if (handle <= 0) return handle;
    try {
      OpenedOrClosed(handle, path, status, mount, mode, write_only);
    } catch (const std::bad_alloc&) {
      // A new file made for nothing goes, when its name is still that file.
      FileStat named;
      if (write_only && Stat(path, &named) == 0 && named == status) ::unlink(path);
      throw;
    }
    return handle;
  }

  /// Opened, or when no memory is left to record the handle, the
  /// descriptor closed and std::bad_alloc thrown on.
  void OpenedOrClosed(int handle, const char* path, const FileStat& status, std::optional<std::uint64_t> mount,
                      int mode, bool write_only) {
    try {
      Opened(handle, path, status, mount, mode, write_only);
    } catch (const std::bad_alloc&) {
      open_status_.erase(handle);
      pending_.erase(handle);
      reading_.erase(handle);
      ::close(handle);
      throw;
    }
  }

  /// Records a handle just opened by path with access mode, with what its
  /// open told of the file; one open for writing may hold bytes back.
  void Opened(int handle, const char* path, const FileStat& status, std::optional<std::uint64_t> mount, int mode,
              bool write_only) {
    open_status_[handle] = status;
    if (mode != O_RDONLY) {
      Pending& p = pending_[handle] = Pending{};
      p.mode = mode;
      p.write_only = write_only;
      p.origin = {status, mount, path};
    } else if (S_ISREG(status.st_mode)) {
      reading_[handle] = Reading{0, {status, mount, path}};
    }
  }

  /// Puts the close of handle off when nothing it did can have left
  /// anything to report: a regular file only read, or one open for
  /// reading and writing that nothing passed through, on a local file
  /// system. Returns true when the handle is kept.
  bool Keep(int handle) {
    const auto reading = reading_.find(handle);
    const auto pending = pending_.find(handle);
    Origin* origin = nullptr;
    int mode = O_RDONLY;
    if (reading != reading_.end()) {
      origin = &reading->second.origin;
    } else if (pending != pending_.end() && pending->second.mode == O_RDWR && !pending->second.touched &&
               pending->second.held == 0 && pending->second.error == 0 &&
               S_ISREG(pending->second.origin.file.st_mode)) {
      origin = &pending->second.origin;
      mode = O_RDWR;
    }
    if (!origin ||
        !kept_.Offer(handle, {origin->path, mode, origin->file.st_dev, origin->file.st_ino, origin->mount})) {
      return false;
    }
    if (reading != reading_.end()) reading_.erase(reading);
    if (pending != pending_.end()) pending_.erase(pending);
    open_status_.erase(handle);
    return true;
  }

  /// Tells whether handle is one the program closed and this layer keeps;
  /// for such a handle errno is EBADF, as for any closed one.
  bool Closed(int handle) const {
    const bool kept = kept_.Holds(handle);
    if (kept) errno = EBADF;
    return kept;
  }

  /// Gives back the kept handle of an open of path with access mode when
  /// path still names its file and a fresh open with that mode would be
  /// allowed now, positioned at the start; fills *status as that open
  /// would, and the mount it is on in *mount. Returns the handle, or -1
  /// when none is kept for it.
  int TakeKept(const char* path, int mode, FileStat* status, std::optional<std::uint64_t>* mount) {
    posix::Looked looked;
    posix::KeptDescriptors::Opened opened;
    const int handle = kept_.Take(path, mode == O_RDONLY ? O_RDONLY : O_RDWR, mode, &looked, &opened);
    if (handle < 0) return -1;
    Describe(looked.st, status);
    *mount = opened.mount;
    return handle;
  }

  /// Moves the position of a handle that reads with pread, as lseek would.
  /// Returns the new position, or -1 with errno set.
  static std::int64_t Place(int handle, std::int64_t offset, int whence, std::int64_t* position) {
    std::int64_t base = 0;
    switch (whence) {
      case SEEK_SET:
        break;
      case SEEK_CUR:
        base = *position;
        break;
      case SEEK_END: {
        struct stat st {};
        if (::fstat(handle, &st) != 0) return -1;
        base = st.st_size;
        break;
      }
      default:
        errno = EINVAL;
        return -1;
    }
    std::int64_t at = 0;
    if (__builtin_add_overflow(base, offset, &at)) {
      errno = EOVERFLOW;
      return -1;
    }
    if (at < 0) {
      errno = EINVAL;
      return -1;
    }
    *position = at;
    return at;
  }

  /// Forgets what the open of handle told of its file, which fstat gave
  /// back until now: something passed through the handle.
  void ForgetOpenStatus(int handle) {
    if (!open_status_.empty()) open_status_.erase(handle);
  }

  /// Forgets what every open told of its file: a file may have changed,
  /// and another handle may be open on it.
  void ForgetEveryOpenStatus() { open_status_.clear(); }

  Pending* Find(int handle) {
    auto it = pending_.find(handle);
    return it == pending_.end() ? nullptr : &it->second;
  }

  /// Writes what p holds. Returns false when that failed, errno set.
  static bool Flush(int handle, Pending& p) {
    if (p.error != 0) {
      errno = p.error;
      return false;
    }
    if (p.held == 0) return true;
    errno = 0;
    const std::int64_t put = WriteAll(handle, p.buffer.get(), p.held);
    if (put < p.held) {
      p.error = ShortWriteError();
      p.held = 0;
      errno = p.error;
      return false;
    }
    p.position += put;
    p.held = 0;
    return true;
  }

  /// A buffer of kWriteBehind bytes, or null when no memory is left.
  Block TakeBuffer() {
    if (spare_) return std::move(spare_);
    return Block(static_cast<char*>(PageAligned(static_cast<std::size_t>(kWriteBehind))));
  }

  std::map<int, Pending> pending_;
  std::map<int, Reading> reading_;
  /// Regular files whose handle this layer keeps open after their close,
  /// while keeping lasts (ScopedHandleKeeping): a program that opens the
  /// same files again and again (kestro opens the source and each new piece
  /// twice) then costs one stat per open instead of an open, an fstat and a
  /// close.
  posix::KeptDescriptors kept_;
  /// Handles that nothing has passed through since their open, with what
  /// that open's own fstat told, while no handle has written. Only another
  /// process can have changed the file since, which it may do just as well
  /// right after any fstat.
  std::map<int, FileStat> open_status_;
  Block spare_;  ///< The buffer of a closed handle, for the next one.
};

PosixFiles& RealFiles() {
  static PosixFiles files;
  return files;
}

}  // namespace

DosFiles& RealDosFiles() { return RealFiles(); }

ScopedHandleKeeping::ScopedHandleKeeping() { RealFiles().KeepClosedHandles(true); }

ScopedHandleKeeping::~ScopedHandleKeeping() { RealFiles().KeepClosedHandles(false); }

void CloseKeptHandles() { RealFiles().CloseKeptHandles(); }

}  // namespace dosrt
