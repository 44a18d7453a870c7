// The run-time services over the real ones, injecting faults and watching the calls.
#pragma once

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "dosrt/dosrt.h"

namespace kestro_test {

class FakeRuntime : public dosrt::DosFiles, public dosrt::DosConsole {
 public:
  /// source is the path whose opens are counted and whose reads may fail.
  explicit FakeRuntime(std::string source) : source_(std::move(source)) {}

  // Faults.
  bool no_memory = false;
  int failing_source_open = 0;  ///< This open of the source fails; 1 is the first.
  int failing_creat = 0;        ///< This creat fails; 1 is the first.
  bool piece_reopen_fails = false;
  bool seek_fails = false;
  bool piece_close_fails = false;
  std::int64_t read_fails_from = -1;   ///< Source reads stop short of it, then fail.
  std::int64_t write_fails_from = -1;  ///< Piece writes are cut there, then fail.
  std::int64_t disk_room = -1;         ///< Bytes all pieces may take together, then the disk is full.
  bool discard_writes = false;         ///< Piece bytes are only recorded in pieces.
  bool source_length_reads_0 = false;  ///< fstat and a seek to the end tell 0 for the source.
  bool listing_fails = false;          ///< No folder can be listed.
  bool rename_fails = false;           ///< Every rename fails.

  // Changes to the source while it is divided.
  /// Runs before each open of the source with the open's number; 1 is the check.
  std::function<void(int)> before_source_open;
  /// Runs before each read of the source with the position it reads from.
  std::function<void(std::int64_t)> before_source_read;
  /// Runs before each creation of a file with its path.
  std::function<void(const std::string&)> before_create;
  /// Runs after each creation of a file that went through, with its path.
  std::function<void(const std::string&)> after_create;
  /// Runs before each open of a piece for writing with its path.
  std::function<void(const std::string&)> before_piece_open;
  /// Runs before each rename with its two names.
  std::function<void(const std::string&, const std::string&)> before_rename;
  /// The key words typed, over and over; none: there is no terminal.
  std::vector<int> keys;
  /// Runs before each key is read.
  std::function<void()> before_key;
  /// Runs before each write to a piece with its name and the count it holds.
  std::function<void(const std::string&, std::int64_t)> before_piece_write;

  // What was seen.
  struct Piece {
    std::int64_t size = 0;
    std::map<std::int64_t, unsigned char> nonzero;  ///< Offset to byte.
  };
  std::map<std::string, Piece> pieces;  ///< What each piece received.
  int open_handles = 0;
  int live_blocks = 0;
  std::size_t block_size = 0;
  std::int64_t largest_read = 0;
  std::int64_t largest_write = 0;
  std::string removed_on_break;  ///< The name a break would remove now ("": none).

  int Open(const char* path, int access) override {
    const bool source = path == source_;
    if (source) {
      ++source_opens_;
      if (before_source_open) before_source_open(source_opens_);
      if (source_opens_ == failing_source_open) return -1;
    }
    const bool piece = (access & O_ACCMODE) == O_RDWR;
    if (piece && before_piece_open) before_piece_open(path);
    if (piece && piece_reopen_fails) return -1;
    const int handle = Track(real_.Open(path, access), piece ? path : "");
    if (source && handle > 0) source_handles_.insert(handle);
    return handle;
  }

  int Creat(const char* path, mode_t permissions) override {
    if (before_create) before_create(path);
    return ++creats_ == failing_creat ? -1 : Track(real_.Creat(path, permissions), "");
  }

  int CreatNew(const char* path, mode_t permissions) override {
    if (before_create) before_create(path);
    if (++creats_ == failing_creat) return -1;
    const int handle = Track(real_.CreatNew(path, permissions), "");
    if (handle > 0 && after_create) after_create(path);
    return handle;
  }

  std::int64_t Read(int handle, void* buffer, std::int64_t count) override {
    largest_read = std::max(largest_read, count);
    if (before_source_read && source_handles_.count(handle)) before_source_read(real_.Lseek(handle, 0, SEEK_CUR));
    if (read_fails_from >= 0) {
      const std::int64_t at = real_.Lseek(handle, 0, SEEK_CUR);
      if (at >= read_fails_from) return -1;
      count = std::min(count, read_fails_from - at);
    }
    return real_.Read(handle, buffer, count);
  }

  std::int64_t Write(int handle, const void* buffer, std::int64_t count) override {
    largest_write = std::max(largest_write, count);
    Piece& piece = pieces[names_[handle]];
    if (before_piece_write && !names_[handle].empty()) before_piece_write(names_[handle], piece.size);
    std::int64_t allowed = count;
    if (write_fails_from >= 0) allowed = std::clamp<std::int64_t>(write_fails_from - piece.size, 0, count);
    if (disk_room >= 0) allowed = std::min(allowed, disk_room - written_);
    if (allowed == 0 && count > 0) return -1;
    std::int64_t written = allowed;
    if (discard_writes)
      Record(piece, static_cast<const unsigned char*>(buffer), allowed);
    else
      written = real_.Write(handle, buffer, allowed);
    piece.size += std::max<std::int64_t>(written, 0);
    written_ += std::max<std::int64_t>(written, 0);
    return written;
  }

  std::int64_t Lseek(int handle, std::int64_t offset, int whence) override {
    if (seek_fails) return -1;
    if (source_length_reads_0 && whence == SEEK_END && source_handles_.count(handle))
      return real_.Lseek(handle, 0, SEEK_SET);
    return real_.Lseek(handle, offset, whence);
  }

  int Fstat(int handle, dosrt::FileStat* status) override {
    const int result = real_.Fstat(handle, status);
    if (source_length_reads_0 && source_handles_.count(handle)) status->st_size = 0;
    return result;
  }

  int Close(int handle) override {
    --open_handles;
    const bool fail = piece_close_fails && !names_[handle].empty();
    names_.erase(handle);
    source_handles_.erase(handle);
    const int result = real_.Close(handle);
    return fail ? -1 : result;
  }

  void* FarMalloc(std::size_t size) override {
    block_size = size;
    if (no_memory) return nullptr;
    ++live_blocks;
    return real_.FarMalloc(size);
  }

  void FarFree(void* block) override {
    if (block) --live_blocks;
    real_.FarFree(block);
  }

  int Chsize(int handle, std::int64_t size) override { return real_.Chsize(handle, size); }

  int Stat(const char* path, dosrt::FileStat* status) override { return real_.Stat(path, status); }

  int ListFolder(const char* folder, const std::function<void(const char*)>& each) override {
    if (listing_fails) {
      errno = EACCES;
      return -1;
    }
    return real_.ListFolder(folder, each);
  }

  int Unlink(const char* path) override { return real_.Unlink(path); }

  int IsTerminal(int handle) override { return real_.IsTerminal(handle); }

  int Rename(const char* from, const char* to) override {
    if (before_rename) before_rename(from, to);
    return rename_fails ? -1 : real_.Rename(from, to);
  }

  int ReadKey() override {
    if (before_key) before_key();
    return keys.empty() ? -1 : keys[key_count_++ % keys.size()];
  }

  dosrt::Console FindConsole() override { return keys.empty() ? dosrt::Console::kNone : dosrt::Console::kStdout; }

  int ShowOnConsole(const char*) override { return -1; }

  int RemoveOnBreak(const char* path, const dosrt::FileStat* file) override {
    removed_on_break = path ? path : "";
    return real_.RemoveOnBreak(path, file);
  }

  int RemoveBreakFile() override {
    removed_on_break = "";
    return real_.RemoveBreakFile();
  }

  int RemoveAllOnBreak(const std::vector<dosrt::BreakFile>& files) override { return real_.RemoveAllOnBreak(files); }

 private:
  int Track(int handle, const std::string& piece_name) {
    if (handle > 0) {
      ++open_handles;
      names_[handle] = piece_name;
    }
    return handle;
  }

  static void Record(Piece& piece, const unsigned char* bytes, std::int64_t count) {
    constexpr std::int64_t kChunk = 4096;  // Mostly zeros: skip them a chunk at a time.
    for (std::int64_t at = 0; at < count; at += kChunk) {
      const std::int64_t size = std::min(kChunk, count - at);
      const unsigned char* chunk = bytes + at;
      if (chunk[0] == 0 && std::memcmp(chunk, chunk + 1, static_cast<std::size_t>(size - 1)) == 0) continue;
      for (std::int64_t i = 0; i < size; ++i)
        if (chunk[i] != 0) piece.nonzero[piece.size + at + i] = chunk[i];
    }
  }

  dosrt::DosFiles& real_ = dosrt::RealDosFiles();
  std::string source_;
  int source_opens_ = 0;
  int creats_ = 0;
  std::size_t key_count_ = 0;
  std::int64_t written_ = 0;          ///< Bytes all pieces received.
  std::map<int, std::string> names_;  ///< Open handles: piece name or "".
  std::set<int> source_handles_;      ///< Open handles on the source.
};

/// Installs fake as both run-time services for the life of the object.
class InstalledFake {
 public:
  explicit InstalledFake(FakeRuntime* fake) : files_(fake), console_(fake) {}

 private:
  dosrt::ScopedDosFiles files_;
  dosrt::ScopedDosConsole console_;
};

}  // namespace kestro_test
