// The real file layer with a hook before every write, and one in listings:
// a test acts there as a user would in the middle of a copy or a look.
#pragma once

#include <cstdint>
#include <functional>
#include <utility>

#include "winfile/winfile.h"

namespace winfile {

/// While alive, every call goes to the real layer; onWrite runs before each
/// write, with the path the handle was opened on unknown, and onEntry (when
/// given) before each entry of a folder listing is handed on.
class HookedFiles : public FileInterface {
 public:
  explicit HookedFiles(std::function<void()> onWrite, std::function<void()> onEntry = {})
      : real_(RealFileInterface()), onWrite_(std::move(onWrite)), onEntry_(std::move(onEntry)) {}
  HFILE Open(const char* p, int m) override { return real_.Open(p, m); }
  std::int64_t Read(HFILE f, void* b, std::int64_t n) override { return real_.Read(f, b, n); }
  std::int64_t Write(HFILE f, const void* b, std::int64_t n) override {
    onWrite_();
    return real_.Write(f, b, n);
  }
  std::int64_t Seek(HFILE f, std::int64_t o, int origin) override { return real_.Seek(f, o, origin); }
  HFILE Close(HFILE f) override { return real_.Close(f); }
  HFILE OpenRegular(const char* p, int m, FileStatus* s) override { return real_.OpenRegular(p, m, s); }
  HFILE CreateNew(const char* p, FileStatus* s) override { return real_.CreateNew(p, s); }
  bool SetLength(HFILE f, std::int64_t n) override { return real_.SetLength(f, n); }
  bool Status(HFILE f, FileStatus* s) override { return real_.Status(f, s); }
  bool Flush(HFILE f) override { return real_.Flush(f); }
  bool LookUp(const char* p, FileStatus* s, bool r) override { return real_.LookUp(p, s, r); }
  bool Remove(const char* p, const FileIdentity& f) override { return real_.Remove(p, f); }
  bool Rename(const char* f, const char* t) override { return real_.Rename(f, t); }
  bool MakeDurable(const char* p, const FileIdentity& f) override { return real_.MakeDurable(p, f); }
  bool ListFolder(const char* d, const std::function<bool(const char*)>& each) override {
    if (!onEntry_) return real_.ListFolder(d, each);
    return real_.ListFolder(d, [&](const char* name) {
      onEntry_();
      return each(name);
    });
  }

 private:
  FileInterface& real_;
  std::function<void()> onWrite_;
  std::function<void()> onEntry_;
  ScopedFileInterface installed_{this};  ///< last, so that it goes first
};

}  // namespace winfile
