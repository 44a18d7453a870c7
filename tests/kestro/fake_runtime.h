// A DosRuntime over the real one that injects faults and watches the calls.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <utility>

#include "dosrt/dosrt.h"

namespace kestro_test {

class FakeRuntime : public dosrt::DosRuntime {
 public:
  /// source is the path whose opens are counted and whose reads may fail.
  explicit FakeRuntime(std::string source) : source_(std::move(source)) {}

  // Faults.
  bool no_memory = false;
  int failing_source_open = 0;  ///< This open of the source fails; 1 is the first.
  bool creat_fails = false;
  bool piece_reopen_fails = false;
  bool seek_fails = false;
  bool piece_close_fails = false;
  std::int64_t read_fails_from = -1;   ///< Source reads stop short of it, then fail.
  std::int64_t write_fails_from = -1;  ///< Piece writes are cut there, then fail.
  bool discard_writes = false;         ///< Piece bytes are only recorded in pieces.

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

  int Open(const char* path, int access) override {
    if (path == source_ && ++source_opens_ == failing_source_open)
      return -1;
    const bool piece = (access & O_ACCMODE) == O_RDWR;
    if (piece && piece_reopen_fails)
      return -1;
    return Track(real_.Open(path, access), piece ? path : "");
  }

  int Creat(const char* path, mode_t permissions) override {
    return creat_fails ? -1 : Track(real_.Creat(path, permissions), "");
  }

  std::int64_t Read(int handle, void* buffer, std::int64_t count) override {
    largest_read = std::max(largest_read, count);
    if (read_fails_from >= 0) {
      const std::int64_t at = real_.Lseek(handle, 0, SEEK_CUR);
      if (at >= read_fails_from)
        return -1;
      count = std::min(count, read_fails_from - at);
    }
    return real_.Read(handle, buffer, count);
  }

  std::int64_t Write(int handle, const void* buffer, std::int64_t count) override {
    largest_write = std::max(largest_write, count);
    Piece& piece = pieces[names_[handle]];
    std::int64_t allowed = count;
    if (write_fails_from >= 0)
      allowed = std::clamp<std::int64_t>(write_fails_from - piece.size, 0, count);
    if (allowed == 0 && count > 0)
      return -1;
    std::int64_t written = allowed;
    if (discard_writes)
      Record(piece, static_cast<const unsigned char*>(buffer), allowed);
    else
      written = real_.Write(handle, buffer, allowed);
    piece.size += std::max<std::int64_t>(written, 0);
    return written;
  }

  std::int64_t Lseek(int handle, std::int64_t offset, int whence) override {
    return seek_fails ? -1 : real_.Lseek(handle, offset, whence);
  }

  int Fstat(int handle, dosrt::FileStat* status) override { return real_.Fstat(handle, status); }

  int Close(int handle) override {
    --open_handles;
    const bool fail = piece_close_fails && !names_[handle].empty();
    names_.erase(handle);
    const int result = real_.Close(handle);
    return fail ? -1 : result;
  }

  void* FarMalloc(std::size_t size) override {
    block_size = size;
    if (no_memory)
      return nullptr;
    ++live_blocks;
    return real_.FarMalloc(size);
  }

  void FarFree(void* block) override {
    if (block)
      --live_blocks;
    real_.FarFree(block);
  }

  int ReadKey() override { return -1; }

 private:
  int Track(int handle, const std::string& piece_name) {
    if (handle > 0) {
      ++open_handles;
      names_[handle] = piece_name;
    }
    return handle;
  }

  static void Record(Piece& piece, const unsigned char* bytes, std::int64_t count) {
    std::int64_t i = 0;
    for (; i + 8 <= count; i += 8) {  // Mostly zeros: skip them a word at a time.
      std::uint64_t word;
      std::memcpy(&word, bytes + i, 8);
      if (word == 0)
        continue;
      for (int j = 0; j < 8; ++j)
        if (bytes[i + j] != 0)
          piece.nonzero[piece.size + i + j] = bytes[i + j];
    }
    for (; i < count; ++i)
      if (bytes[i] != 0)
        piece.nonzero[piece.size + i] = bytes[i];
  }

  dosrt::DosRuntime& real_ = dosrt::RealDosRuntime();
  std::string source_;
  int source_opens_ = 0;
  std::map<int, std::string> names_;  ///< Open handles: piece name or "".
};

/// Installs a runtime for the life of the object.
class ScopedRuntime {
 public:
  explicit ScopedRuntime(dosrt::DosRuntime* runtime)
      : previous_(dosrt::SetDosRuntime(runtime)) {}
  ~ScopedRuntime() { dosrt::SetDosRuntime(previous_); }
  ScopedRuntime(const ScopedRuntime&) = delete;
  ScopedRuntime& operator=(const ScopedRuntime&) = delete;

 private:
  dosrt::DosRuntime* previous_;
};

}  // namespace kestro_test
