// The DOS run-time library calls the command-line splitter uses: file calls
// on integer handles, the far heap, ltoa and the BIOS keyboard read, over
// POSIX and the controlling terminal, with two replaceable services behind
// them: the files (with the heap) and the console.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// O_RDONLY, O_WRONLY, O_RDWR and SEEK_SET are the system's own. S_IREAD and
// S_IWRITE come from <sys/stat.h> where the C library offers them.
#ifndef S_IREAD
#define S_IREAD S_IRUSR
#endif
#ifndef S_IWRITE
#define S_IWRITE S_IWUSR
#endif

namespace dosrt {

/// Binary mode, for the access of open and for _fmode: bytes pass
/// unchanged. A bit that no open flag of the system uses.
inline constexpr int O_BINARY = 0x40000000;
static_assert((O_BINARY & (O_ACCMODE | O_CREAT | O_EXCL | O_TRUNC | O_APPEND | O_NOCTTY | O_CLOEXEC | O_NONBLOCK)) ==
              0);

/// The default translation mode, used by creat and by an open that names no
/// mode. Only O_BINARY is offered: with any other value those calls fail.
inline int _fmode = 0;

/// Room ltoa needs for any value in any radix, the terminator included.
inline constexpr std::size_t kLtoaBufferSize = 66;

/// What fstat tells of an open file: the device and file number that name
/// it, whatever path reached it, its type and its length.
struct FileStat {
  std::uint64_t st_dev = 0;
  std::uint64_t st_ino = 0;
  mode_t st_mode = 0;        ///< Type and permission bits, as S_ISREG reads them.
  std::int64_t st_size = 0;  ///< Length in bytes; some files that hold bytes read as 0.
  /// When its bytes and its inode last changed, in nanoseconds since the
  /// epoch: a file rewritten in place, even to the same length, has
  /// another pair.
  std::int64_t modified_ns = 0;
  std::int64_t changed_ns = 0;
  /// Equal when both name the same file, whatever their length now.
  bool operator==(const FileStat& other) const { return st_dev == other.st_dev && st_ino == other.st_ino; }
};

/// A file that a break removes, when its name still is that file.
struct BreakFile {
  std::string path;
  FileStat file;
};

/// Where the keyboard of bioskey is, as standard output sees it.
enum class Console {
  kNone,    ///< No controlling terminal: no key will come.
  kStdout,  ///< Standard output is the controlling terminal.
  kApart,   ///< Standard output goes elsewhere (a file, a pipe, another terminal).
};

/// The file service below the DOS file calls and the far heap. The real
/// implementation works on the disk and the C heap; tests install fakes.
class DosFiles {
 public:
  virtual ~DosFiles() = default;

  /// Opens an existing file with the system's access flags (O_RDONLY,
  /// O_WRONLY or O_RDWR), never emptying it, positioned at its start.
  /// Never waits: a FIFO, socket or device is refused. Returns a handle
  /// greater than 0, or -1 with errno set (ENXIO for such a file).
  virtual int Open(const char* path, int access) = 0;

  /// Creates a file with the given permission bits (before the umask), or
  /// empties an existing one; open for writing at 0. Refuses, never
  /// waiting, what Open refuses. Returns a handle greater than 0, or -1
  /// with errno set.
  virtual int Creat(const char* path, mode_t permissions) = 0;

  /// Creates a file that does not exist yet, as Creat does; never opens
  /// what is there. Returns a handle greater than 0, or -1 with errno set
  /// (EEXIST when the name exists, also as a link that leads nowhere).
  virtual int CreatNew(const char* path, mode_t permissions) = 0;

  /// Reads up to count bytes. Returns the count read, 0 at the end of the
  /// file, or -1 on error.
  virtual std::int64_t Read(int handle, void* buffer, std::int64_t count) = 0;

  /// Writes count bytes. Returns the count written: fewer than asked when
  /// the write failed part way (as on a full disk, or at the file-size
  /// limit), -1 when none was. Bytes may be held back and written later;
  /// a failure to write them is reported by the call that writes them,
  /// counting only its own bytes, or by Close.
  virtual std::int64_t Write(int handle, const void* buffer, std::int64_t count) = 0;

  /// Moves to offset from whence (SEEK_SET, SEEK_CUR, SEEK_END).
  /// Returns the new position, or -1.
  virtual std::int64_t Lseek(int handle, std::int64_t offset, int whence) = 0;

  /// Writes what is held back and releases the handle: no call may use it
  /// again. Returns 0, or -1 when either failed. The real implementation
  /// may keep the descriptor open behind the released handle while a
  /// ScopedHandleKeeping lives (see there).
  virtual int Close(int handle) = 0;

  /// Tells which file the handle is open on. Returns 0, or -1.
  virtual int Fstat(int handle, FileStat* status) = 0;

  /// Tells what the path names, following links. Returns 0, or -1 with
  /// errno set (ENOENT when nothing is there).
  virtual int Stat(const char* path, FileStat* status) = 0;

  /// Sets the length of the file open for writing on handle, after what
  /// it holds back. Returns 0, or -1.
  virtual int Chsize(int handle, std::int64_t size) = 0;

  /// Calls each with the name of every entry of folder, "." and ".." among
  /// them or not. Never waits: what is not a folder is refused. Returns 0
  /// when every entry was told, or -1 with errno set.
  virtual int ListFolder(const char* folder, const std::function<void(const char* name)>& each) = 0;

  /// Removes the name path (a link itself, not what it leads to; never a
  /// folder). Returns 0, or -1 with errno set.
  virtual int Unlink(const char* path) = 0;

  /// Gives the file named from the name to, never replacing anything that
  /// is at to, a link that leads nowhere included (posix::RenameWithoutReplacing).
  /// Returns 0, or -1 with errno set (EEXIST when something is at to).
  virtual int Rename(const char* from, const char* to) = 0;

  /// Tells whether handle is open on a terminal. Returns 1 when it is,
  /// else 0 (errno ENOTTY or EBADF).
  virtual int IsTerminal(int handle) = 0;

  /// Returns a block of size bytes, or null when no memory is left.
  virtual void* FarMalloc(std::size_t size) = 0;

  /// Gives back a block of FarMalloc; null is ignored.
  virtual void FarFree(void* block) = 0;

  /// Names the file that SIGINT, SIGTERM and SIGHUP remove, when the name still is
  /// that file, before they end the run as they would have; nullptr: none.
  /// Returns 0, or -1 when the name cannot be held.
  virtual int RemoveOnBreak(const char* path, const FileStat* file) = 0;

  /// Removes now the file that RemoveOnBreak named, by the same rule, and
  /// forgets it. Returns 0 when it was removed, or -1 with errno set
  /// (ENOENT when none is named, ESTALE when its name leads elsewhere now).
  virtual int RemoveBreakFile() = 0;

  /// Names the files that SIGINT, SIGTERM and SIGHUP remove as well, each
  /// when its name still is that file; an empty list: none. Returns 0, or
  /// -1 when a name cannot be held.
  virtual int RemoveAllOnBreak(const std::vector<BreakFile>& files) = 0;
};

/// The console service below the BIOS keyboard call and the console
/// output. The real implementation works on the controlling terminal;
/// tests install fakes.
class DosConsole {
 public:
  virtual ~DosConsole() = default;

  /// Waits for one keystroke and returns the BIOS key word: US-layout scan
  /// code in the high byte, character in the low byte. Returns -1 when there
  /// is no keyboard to read.
  virtual int ReadKey() = 0;

  /// Tells where the keyboard of ReadKey is.
  virtual Console FindConsole() = 0;

  /// Shows text on the controlling terminal, whatever standard output is.
  /// Returns 0, or -1 when there is none or the text could not be shown.
  virtual int ShowOnConsole(const char* text) = 0;
};

/// The implementations over POSIX and the controlling terminal.
DosFiles& RealDosFiles();
DosConsole& RealDosConsole();

/// Install the implementation behind the DOS calls and return the previous
/// one; nullptr installs the real one.
DosFiles* SetDosFiles(DosFiles* files);
DosConsole* SetDosConsole(DosConsole* console);

/// The implementations behind the DOS calls.
DosFiles& CurrentDosFiles();
DosConsole& CurrentDosConsole();

/// Installs an implementation for the life of the object, then puts the previous one back.
class ScopedDosFiles {
 public:
  explicit ScopedDosFiles(DosFiles* service) : previous_(SetDosFiles(service)) {}
  ~ScopedDosFiles() { SetDosFiles(previous_); }
  ScopedDosFiles(const ScopedDosFiles&) = delete;
  ScopedDosFiles& operator=(const ScopedDosFiles&) = delete;

 private:
  DosFiles* previous_;
};

/// Installs an implementation for the life of the object, then puts the previous one back.
class ScopedDosConsole {
 public:
  explicit ScopedDosConsole(DosConsole* service) : previous_(SetDosConsole(service)) {}
  ~ScopedDosConsole() { SetDosConsole(previous_); }
  ScopedDosConsole(const ScopedDosConsole&) = delete;
  ScopedDosConsole& operator=(const ScopedDosConsole&) = delete;

 private:
  DosConsole* previous_;
};

/// Keeps closed handles open for a run that opens the same files again and
/// again, from its making to its end; one at a time. Meanwhile the real
/// file implementation (and only it) may keep the descriptor behind a
/// closed handle when nothing is left that its close could report: a
/// regular file only read, or one opened for reading and writing that
/// nothing passed through, on a local file system whose close reports
/// nothing. The next open of the same path and access takes it back when
/// the path still names that file and a fresh open with that access would
/// be allowed now, positioned at the start. At its end every kept
/// descriptor is closed: nothing of the run stays open.
class ScopedHandleKeeping {
 public:
  ScopedHandleKeeping();
  ~ScopedHandleKeeping();
  ScopedHandleKeeping(const ScopedHandleKeeping&) = delete;
  ScopedHandleKeeping& operator=(const ScopedHandleKeeping&) = delete;
};

/// Closes every descriptor kept so far, before the run waits for the user;
/// keeping goes on for later closes.
void CloseKeptHandles();

/// Opens an existing file or folder. access is O_RDONLY, O_WRONLY or
/// O_RDWR, with O_BINARY unless _fmode is O_BINARY. Never waits: a FIFO,
/// socket or device is refused with errno ENXIO. Returns a handle greater
/// than 0, or -1 (also for text mode and for flags not offered).
int open(const char* path, int access);

/// Creates a file, or empties an existing one, in the mode of _fmode.
/// amode S_IREAD | S_IWRITE gives an ordinary file (0666 before the umask),
/// S_IREAD alone a read-only one. Refuses what open refuses. Returns a
/// handle greater than 0, or -1.
int creat(const char* path, int amode);

/// Creates a file as creat does, but only when its name does not exist:
/// otherwise -1 with errno EEXIST, and what is there is left untouched.
/// Returns a handle greater than 0, or -1.
int creatnew(const char* path, int amode);

/// Returns the count read, 0 at the end of the file, or -1 on error.
/// Handle 0 is standard input, whatever it is (a pipe, a file, a
/// terminal): from a pipe, a read takes what has come, fewer bytes than
/// count while no more are there, and waits while none is; 0 once its
/// writer has closed it. The keyboard of bioskey never reads it.
std::int64_t read(int handle, void* buffer, std::int64_t count);

/// Returns the count written; fewer than count means the write failed.
/// A handle opened for writing holds back up to kWriteBehind bytes and
/// writes them in larger blocks; a write that would carry the file past
/// the file-size limit goes to the file at once, so that its count is the
/// count that the file took.
std::int64_t write(int handle, const void* buffer, std::int64_t count);

/// The most bytes a handle holds back before it writes them: what split
/// writes in a call, as the file layer of quarnel does (see bench/README.md,
/// "The write buffer: 128 KiB").
inline constexpr std::int64_t kWriteBehind = 128 * 1024;

/// Returns the new position, or -1.
std::int64_t lseek(int handle, std::int64_t offset, int whence);

/// Writes what the handle holds back and releases it: no call may use it
/// again. Returns 0, or -1 when that write failed or the handle could not
/// be released cleanly. While a ScopedHandleKeeping lives, the descriptor
/// may stay open behind the released handle for the next open of its file.
int close(int handle);
/// Fills status for the open handle. Returns 0, or -1.
int fstat(int handle, FileStat* status);

/// Fills status for what path names, following links, without opening it.
/// Returns 0, or -1 with errno set (ENOENT when nothing is there).
int stat(const char* path, FileStat* status);

/// Cuts or extends the file open for writing on handle to size bytes.
/// Returns 0, or -1.
int chsize(int handle, std::int64_t size);
/// Calls each with the name of every entry of folder ("." and ".." may be
/// among them), without opening any of them. Returns 0 when every entry was
/// told, or -1 with errno set (ENOTDIR when folder is no folder).
int listfolder(const char* folder, const std::function<void(const char* name)>& each);

/// Returns 1 when handle is open on a terminal (standard input typed at
/// the keyboard, say), else 0.
int isatty(int handle);

/// Removes the file name path. Returns 0, or -1 with errno set.
int unlink(const char* path);

/// Renames from to to, never replacing anything named to. Returns 0, or -1
/// with errno set (EEXIST when something is named to).
int rename(const char* from, const char* to);

/// Returns a block of size bytes, or null when no memory is left.
void* farmalloc(std::size_t size);

/// Gives back a block of farmalloc; null is ignored.
void farfree(void* block);

/// Writes value in radix (2 to 36) into string, with a leading "-" for a
/// negative value in radix 10; string needs kLtoaBufferSize bytes at most,
/// 21 for radix 10. An unknown radix gives "". Returns string.
char* ltoa(std::int64_t value, char* string, int radix);

/// The BIOS keyboard service. cmd 0 waits for one keystroke on the
/// controlling terminal (never standard input), shows nothing, and returns
/// the key word: scan code << 8 | character. Returns -1 for any other cmd,
/// and when there is no controlling terminal or it closes. The terminal is
/// left as it was found, also when a signal ends the run meanwhile.
/// In a background process group it waits, without being stopped, until
/// its group has the terminal; SIGTERM and SIGINT end the run meanwhile,
/// and SIGHUP gives -1.
int bioskey(int cmd);

/// Tells where the keyboard of bioskey is, as standard output sees it.
Console console();

/// Shows text on the controlling terminal directly, as the console output
/// of the run time does whatever standard output is. Returns 0, or -1
/// when there is no controlling terminal or the text could not be shown.
int cputs(const char* text);

/// From now on, until the next call, SIGINT, SIGTERM and SIGHUP remove path, when
/// it still names the file `file` itself (as fstat told it), before they
/// end the run as they would have: the file a run is filling, which the
/// signal would leave unfinished. nullptr for path: nothing is removed.
/// Safe from the signal's side: the handler only looks the name up and
/// unlinks it. Returns 0, or -1 when path is too long to be held.
int removeonbreak(const char* path, const FileStat* file);

/// Removes now the file that removeonbreak named, when its name still is
/// that file, and forgets it: the file a run was filling when it failed.
/// Returns 0 when it was removed, or -1 with errno set (ENOENT when none
/// is named).
int removebreakfile();

/// From now on, until the next call, SIGINT, SIGTERM and SIGHUP also remove
/// each of files (after the file of removeonbreak), when its name still is
/// that file itself: the files a run keeps under temporary names until its
/// end, or that took their names before the run ends. An empty list: none.
/// Safe from the signal's side as removeonbreak. Returns 0, or -1 when a
/// name is too long to be held (none is removed then).
int removeallonbreak(const std::vector<BreakFile>& files);

/// While alive, SIGINT, SIGTERM and SIGHUP wait: one that comes meanwhile
/// ends the run only when this goes, after the file made meanwhile was
/// named with removeonbreak, so that the break removes it.
class BreakHold {
 public:
  BreakHold();
  ~BreakHold();
  BreakHold(const BreakHold&) = delete;
  BreakHold& operator=(const BreakHold&) = delete;

 private:
  sigset_t before_;
};

/// The start-up code's job, done first by a program's main: handles 0 to 2
/// that are closed are reopened on /dev/null so that no file lands there
/// and any use fails as on a closed handle; SIGXFSZ is ignored, so that a
/// write past the file-size limit fails (EFBIG) as on a full disk instead
/// of ending the program; standard output is made unbuffered on a terminal;
/// at exit a failed standard output is reported on standard error as
/// "<program_name>: write error" and ends with status 1.
void Startup(const char* program_name);

}  // namespace dosrt
