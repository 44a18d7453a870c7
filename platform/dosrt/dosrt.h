// The DOS run-time library calls the command-line splitter uses: file calls
// on integer handles, the far heap, ltoa and the BIOS keyboard read, over
// POSIX and the controlling terminal, with one replaceable implementation
// behind them.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>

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
/// it, whatever path reached it.
struct FileStat {
  std::uint64_t st_dev = 0;
  std::uint64_t st_ino = 0;
  /// Equal when both name the same file.
  bool operator==(const FileStat&) const = default;
};

/// The services below the DOS calls. The real implementation works on the
/// disk, the heap and the controlling terminal; tests install fakes.
class DosRuntime {
 public:
  virtual ~DosRuntime() = default;

  /// Opens an existing file with the system's access flags (O_RDONLY,
  /// O_WRONLY or O_RDWR), never emptying it, positioned at its start.
  /// Returns a handle greater than 0, or -1.
  virtual int Open(const char* path, int access) = 0;

  /// Creates a file with the given permission bits (before the umask), or
  /// empties an existing one; open for writing at 0.
  /// Returns a handle greater than 0, or -1.
  virtual int Creat(const char* path, mode_t permissions) = 0;

  /// Reads up to count bytes. Returns the count read, 0 at the end of the
  /// file, or -1 on error.
  virtual std::int64_t Read(int handle, void* buffer, std::int64_t count) = 0;

  /// Writes count bytes. Returns the count written: fewer than asked when
  /// the write failed part way (as on a full disk), -1 when none was.
  virtual std::int64_t Write(int handle, const void* buffer, std::int64_t count) = 0;

  /// Moves to offset from whence (SEEK_SET, SEEK_CUR, SEEK_END).
  /// Returns the new position, or -1.
  virtual std::int64_t Lseek(int handle, std::int64_t offset, int whence) = 0;

  /// Releases the handle. Returns 0, or -1 when that failed.
  virtual int Close(int handle) = 0;
  /// Tells which file the handle is open on. Returns 0, or -1.
  virtual int Fstat(int handle, FileStat* status) = 0;

  /// Returns a block of size bytes, or null when no memory is left.
  virtual void* FarMalloc(std::size_t size) = 0;

  /// Gives back a block of FarMalloc; null is ignored.
  virtual void FarFree(void* block) = 0;

  /// Waits for one keystroke and returns the BIOS key word: US-layout scan
  /// code in the high byte, character in the low byte. Returns -1 when there
  /// is no keyboard to read.
  virtual int ReadKey() = 0;
};

/// The implementation over POSIX and the controlling terminal.
DosRuntime& RealDosRuntime();

/// Installs the implementation behind the DOS calls and returns the
/// previous one; nullptr installs the real one.
DosRuntime* SetDosRuntime(DosRuntime* runtime);

/// The implementation behind the DOS calls.
DosRuntime& CurrentDosRuntime();

/// Opens an existing file. access is O_RDONLY, O_WRONLY or O_RDWR, with
/// O_BINARY unless _fmode is O_BINARY. Returns a handle greater than 0, or
/// -1 (also for text mode and for flags not offered).
int open(const char* path, int access);

/// Creates a file, or empties an existing one, in the mode of _fmode.
/// amode S_IREAD | S_IWRITE gives an ordinary file (0666 before the umask),
/// S_IREAD alone a read-only one. Returns a handle greater than 0, or -1.
int creat(const char* path, int amode);

/// Returns the count read, 0 at the end of the file, or -1 on error.
std::int64_t read(int handle, void* buffer, std::int64_t count);

/// Returns the count written; fewer than count means the write failed.
std::int64_t write(int handle, const void* buffer, std::int64_t count);

/// Returns the new position, or -1.
std::int64_t lseek(int handle, std::int64_t offset, int whence);

/// Returns 0, or -1 when the handle could not be released cleanly.
int close(int handle);
/// Fills status for the open handle. Returns 0, or -1.
int fstat(int handle, FileStat* status);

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
int bioskey(int cmd);

/// The start-up code's job, done first by a program's main: handles 0 to 2
/// that are closed are reopened on /dev/null so that no file lands there
/// and any use fails as on a closed handle; standard output is made
/// unbuffered on a terminal; at exit a failed standard output is reported
/// on standard error as "<program_name>: write error" and ends with status 1.
void Startup(const char* program_name);

}  // namespace dosrt
