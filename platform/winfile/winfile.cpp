/*
 * Sends each free file call to the implementation installed at that moment, or to the POSIX one
 * when g_files is null. A handle carries no mark of who issued it, so a swap while handles are
 * open sends their later calls to the new implementation. Handle keeping bypasses this choice and
 * addresses the POSIX object directly. The installed interface and the pulse are plain globals
 * without a lock, and neither is owned here.
 */
#include "winfile/winfile.h"

#include <csignal>
#include <utility>

#include "winfile/posix_file.h"

namespace winfile {

namespace {

/// The installed implementation; nullptr stands for the real one.
constinit FileInterface* g_files = nullptr;

/// The pulse; nullptr while none is set, so that giving it costs one test.
constinit IoPulse g_pulse = nullptr;

/// The real implementation. Never destroyed, so that it outlives every
/// other static object.
PosixFileInterface& RealFiles() {
  // Built on the first call, so a program that installs its own interface first need not construct
  // this one until something asks for it.
  static PosixFileInterface* const real = new PosixFileInterface();
  return *real;
}

}  // namespace

FileInterface& RealFileInterface() { return RealFiles(); }

FileInterface* SetFileInterface(FileInterface* files) {
  // Taken before the switch and never null: with nothing installed it is the real object's
  // address, so putting it back later stores that address in g_files instead of nullptr, with the
  // same effect.
  FileInterface* const previous = &CurrentFileInterface();
  g_files = files;
  return previous;
}

FileInterface& CurrentFileInterface() { return g_files ? *g_files : RealFileInterface(); }

HFILE _lopen(const char* path, int mode) { return CurrentFileInterface().Open(path, mode); }

std::int64_t _lread(HFILE file, void* buffer, std::int64_t count) {
  return CurrentFileInterface().Read(file, buffer, count);
}

// Leaves *bytes unset, which is why ReadLent points it at block itself before it falls back to
// Read.
std::int64_t FileInterface::Lend(HFILE, std::int64_t, const char**) { return kNotLent; }

std::int64_t ReadLent(HFILE file, char* block, std::int64_t count, const char** bytes) {
  FileInterface& files = CurrentFileInterface();
  const std::int64_t lent = files.Lend(file, count, bytes);
  // Only kNotLent (-2) leads on to Read. A count, 0 at the end or -1 for an error is already the
  // answer, and reading after it could move the position twice.
  if (lent != kNotLent) return lent;
  *bytes = block;
  return files.Read(file, block, count);
}

void FileInterface::LimitReadAhead(HFILE, std::int64_t) {}

void LimitReadAhead(HFILE file, std::int64_t end) { CurrentFileInterface().LimitReadAhead(file, end); }

std::int64_t _lwrite(HFILE file, const void* buffer, std::int64_t count) {
  return CurrentFileInterface().Write(file, buffer, count);
}

std::int64_t _llseek(HFILE file, std::int64_t offset, int origin) {
  return CurrentFileInterface().Seek(file, offset, origin);
}

HFILE _lclose(HFILE file) { return CurrentFileInterface().Close(file); }

HFILE OpenRegularFile(const char* path, int mode, FileStatus* status) {
  return CurrentFileInterface().OpenRegular(path, mode, status);
}

HFILE CreateNewFile(const char* path, FileStatus* status) { return CurrentFileInterface().CreateNew(path, status); }

bool SetFileLength(HFILE file, std::int64_t length) { return CurrentFileInterface().SetLength(file, length); }

bool GetFileStatus(HFILE file, FileStatus* status) { return CurrentFileInterface().Status(file, status); }

bool FlushFile(HFILE file) { return CurrentFileInterface().Flush(file); }

bool LookUpFile(const char* path, FileStatus* status, bool readable) {
  return CurrentFileInterface().LookUp(path, status, readable);
}

bool RemoveFile(const char* path, const FileIdentity& file) { return CurrentFileInterface().Remove(path, file); }

bool RenameFile(const char* from, const char* to) { return CurrentFileInterface().Rename(from, to); }

bool MakeFileDurable(const char* path, const FileIdentity& file) {
  return CurrentFileInterface().MakeDurable(path, file);
}

bool ListFolder(const char* folder, const std::function<bool(const char* name)>& each) {
  return CurrentFileInterface().ListFolder(folder, each);
}

// Acts on the real implementation even while another is installed. The switch is a plain bool, not
// a count, so the end of an inner object would stop the keeping of an outer one.
ScopedHandleKeeping::ScopedHandleKeeping() { RealFiles().KeepClosedHandles(true); }

ScopedHandleKeeping::~ScopedHandleKeeping() { RealFiles().KeepClosedHandles(false); }

void CloseKeptHandles() { RealFiles().CloseKeptHandles(); }

IoPulse SetIoPulse(IoPulse pulse) { return std::exchange(g_pulse, pulse); }

// The disposition stays ignored across exec, so programs started from this process inherit it.
bool IgnoreFileSizeSignal() { return std::signal(SIGXFSZ, SIG_IGN) != SIG_ERR; }

void GiveIoPulse() {
  if (g_pulse) g_pulse();
}

}  // namespace winfile
