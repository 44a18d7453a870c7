// The DOS calls: mode checks and translation to the installed runtime.
#include "dosrt/dosrt.h"

#include <cerrno>

namespace dosrt {
namespace {

// Null selects the real service. An installed object is not owned and must outlive its use here.
DosFiles* g_files = nullptr;
DosConsole* g_console = nullptr;

/// True when a call with these flags works in binary mode.
bool IsBinary(int flags) { return (flags & O_BINARY) != 0 || _fmode == O_BINARY; }

/// The permission bits of a file that creat makes with amode; 0 (errno
/// EINVAL) for text mode and for bits not offered.
mode_t PermissionsOf(int amode) {
  // creat and creatnew take no mode flag of their own, so _fmode must be O_BINARY before either
  // can succeed; its initial 0 makes both fail.
  if (_fmode != O_BINARY || (amode & ~(S_IREAD | S_IWRITE)) != 0) {
    errno = EINVAL;
    return 0;
  }
  // Neither value is 0, which leaves 0 free to signal failure to the callers. An amode of 0 also
  // gives 0444.
  return (amode & S_IWRITE) ? 0666 : 0444;
}

}  // namespace

DosFiles* SetDosFiles(DosFiles* files) {
  // Read before g_files changes. The result is never null, even when the real service was in use,
  // so handing it back to SetDosFiles restores the earlier state.
  DosFiles* previous = &CurrentDosFiles();
  g_files = files;
  return previous;
}

DosConsole* SetDosConsole(DosConsole* console) {
  DosConsole* previous = &CurrentDosConsole();
  g_console = console;
  return previous;
}

DosFiles& CurrentDosFiles() { return g_files ? *g_files : RealDosFiles(); }

DosConsole& CurrentDosConsole() { return g_console ? *g_console : RealDosConsole(); }

int open(const char* path, int access) {
  // O_BINARY means nothing to the system and is taken off first. Anything then left beyond the
  // access mode, such as O_CREAT or O_TRUNC, is refused: O_RDWR | O_BINARY passes on as O_RDWR.
  const int posix_access = access & ~O_BINARY;
  if (!IsBinary(access) || (posix_access & ~O_ACCMODE) != 0) {
    errno = EINVAL;
    return -1;
  }
  return CurrentDosFiles().Open(path, posix_access);
}

int creat(const char* path, int amode) {
  const mode_t permissions = PermissionsOf(amode);
  return permissions == 0 ? -1 : CurrentDosFiles().Creat(path, permissions);
}

int creatnew(const char* path, int amode) {
  const mode_t permissions = PermissionsOf(amode);
  return permissions == 0 ? -1 : CurrentDosFiles().CreatNew(path, permissions);
}

// The service is looked up anew at each call, so a handle must be used while the service that
// opened it is installed.
std::int64_t read(int handle, void* buffer, std::int64_t count) {
  return CurrentDosFiles().Read(handle, buffer, count);
}

std::int64_t write(int handle, const void* buffer, std::int64_t count) {
  return CurrentDosFiles().Write(handle, buffer, count);
}

std::int64_t lseek(int handle, std::int64_t offset, int whence) {
  return CurrentDosFiles().Lseek(handle, offset, whence);
}

int close(int handle) { return CurrentDosFiles().Close(handle); }

int fstat(int handle, FileStat* status) { return CurrentDosFiles().Fstat(handle, status); }

int stat(const char* path, FileStat* status) { return CurrentDosFiles().Stat(path, status); }

int chsize(int handle, std::int64_t size) { return CurrentDosFiles().Chsize(handle, size); }

int removeonbreak(const char* path, const FileStat* file) { return CurrentDosFiles().RemoveOnBreak(path, file); }

int removebreakfile() { return CurrentDosFiles().RemoveBreakFile(); }

int removeallonbreak(const std::vector<BreakFile>& files) { return CurrentDosFiles().RemoveAllOnBreak(files); }

int listfolder(const char* folder, const std::function<void(const char* name)>& each) {
  return CurrentDosFiles().ListFolder(folder, each);
}

int isatty(int handle) { return CurrentDosFiles().IsTerminal(handle); }

int unlink(const char* path) { return CurrentDosFiles().Unlink(path); }

int rename(const char* from, const char* to) { return CurrentDosFiles().Rename(from, to); }

void* farmalloc(std::size_t size) { return CurrentDosFiles().FarMalloc(size); }

void farfree(void* block) { CurrentDosFiles().FarFree(block); }

char* ltoa(std::int64_t value, char* string, int radix) {
  char* out = string;
  if (radix < 2 || radix > 36) {
    *out = '\0';
    return string;
  }
  // Work on the magnitude as unsigned so that the lowest value has one.
  std::uint64_t magnitude = static_cast<std::uint64_t>(value);
  // Only radix 10 shows a sign. Other radices print the 64-bit pattern, so -1 in radix 16 gives
  // sixteen "f".
  if (value < 0 && radix == 10) {
    *out++ = '-';
    // Unsigned subtraction wraps by definition: -5 was cast to 2^64 - 5, and this gives 5.
    magnitude = 0 - magnitude;
  }
  // The longest case is radix 2 with 64 digits, which fits.
  char digits[kLtoaBufferSize];
  int count = 0;
  do {
    // Remainders come out lowest digit first: 26 in radix 16 stores "a", then "1", and the loop
    // below reverses them to "1a". Since the division loop tests at its end, 0 still yields one
    // digit.
    digits[count++] = "0123456789abcdefghijklmnopqrstuvwxyz"[magnitude % radix];
    magnitude /= radix;
  } while (magnitude != 0);
  while (count > 0)
    *out++ = digits[--count];
  *out = '\0';
  return string;
}

int bioskey(int cmd) {
  // Other commands are refused before the console is touched, so they never wait for a key.
  if (cmd != 0) return -1;
  return CurrentDosConsole().ReadKey();
}

Console console() { return CurrentDosConsole().FindConsole(); }

int cputs(const char* text) { return CurrentDosConsole().ShowOnConsole(text); }

}  // namespace dosrt
