/*
 * Wraps another file interface and makes chosen calls fail or give altered results, while logging
 * each call. The injecting methods only fill lists and fields; the overridden calls consult them,
 * forward to inner_ where no fault stops them, and record the outcome. An open or create that
 * succeeds enters the handle in handles_, which keeps its path, position and failed state until
 * Close, so faults given by path can be applied to calls that know only a handle. Handles that are
 * not in that map are forwarded without faults.
 */
#include "support/fault_winfile.h"

#include <algorithm>
#include <cerrno>
#include <utility>

namespace winfile {

// One path and one budget exist at a time, so a second call replaces the first. The budget is
// shared by all handles that match, and a negative one counts as 0.
void FaultWinFile::FailWritesAfter(const std::string& path, std::int64_t bytes, int error) {
  full_path_ = path;
  write_error_ = error;
  space_left_ = std::max<std::int64_t>(0, bytes);
}

// Spots add up over several calls, but read_error_ is a single field: the last error given serves
// every spot.
void FaultWinFile::FailReadAt(const std::string& path, std::int64_t offset, int error) {
  bad_spots_.emplace_back(path, offset);
  read_error_ = error;
}

// The log, the hook and the handles' failed marks stay. space_left_ needs no reset, as Write looks
// at it only while full_path_ is set.
void FaultWinFile::Heal() {
  full_path_.reset();
  bad_spots_.clear();
  changed_spots_.clear();
  failed_durables_.clear();
  refused_.clear();
  failed_closes_.clear();
  still_times_.clear();
}

bool FaultWinFile::Refused(const char* path) const {
  return path && std::any_of(refused_.begin(), refused_.end(), [&](const std::string& p) { return Matches(p, path); });
}

// The path is looked up exactly, so kAnyFile is no wildcard here. The version is frozen at the
// first status of an existing file; a missing one is passed over so that it does not become the
// frozen value.
void FaultWinFile::Stamp(const std::string& path, FileStatus* status) {
  const auto it = still_times_.find(path);
  if (it == still_times_.end() || !status || status->kind == FileKind::kMissing) return;
  if (!it->second) it->second = status->version;
  status->version = *it->second;
}

int FaultWinFile::CountOf(FileCall::Op op) const {
  return static_cast<int>(std::count_if(calls_.begin(), calls_.end(), [op](const FileCall& c) { return c.op == op; }));
}

// Assigning a new Handle, not just inserting one, gives a reused handle number a fresh position
// and a clear failed mark.
HFILE FaultWinFile::Track(HFILE file, const char* path) {
  if (file > 0) handles_[file] = Handle{path ? path : "", 0, false};
  return file;
}

// The call is logged before the hook runs, so the hook finds it as the last entry of calls().
void FaultWinFile::Record(FileCall call) {
  calls_.push_back(std::move(call));
  if (after_) after_(calls_.back());
}

void FaultWinFile::Log(FileCall::Op op, HFILE file, std::int64_t count, std::int64_t result) {
  const auto it = handles_.find(file);
  Record(FileCall{op, file, it != handles_.end() ? it->second.path : "", count, result});
}

HFILE FaultWinFile::Open(const char* path, int mode) {
  HFILE file = HFILE_ERROR;
  if (Refused(path)) {
    errno = EACCES;
  } else {
    file = Track(inner_.Open(path, mode), path);
  }
  Record(FileCall{FileCall::Op::kOpen, file, path ? path : "", mode, file});
  return file;
}

std::int64_t FaultWinFile::Read(HFILE file, void* buffer, std::int64_t count) {
  std::int64_t result = 0;
  const auto it = handles_.find(file);
  // A read covers the bytes from position up to, but not including, position + count: at position
  // 100 with count 50, a spot at 149 fails it and one at 150 does not. The whole read fails,
  // inner_ is not called and the position stays.
  const bool bad =
      it != handles_.end() && count > 0 && std::any_of(bad_spots_.begin(), bad_spots_.end(), [&](const auto& spot) {
        return Matches(spot.first, it->second.path) && spot.second >= it->second.position &&
               spot.second - it->second.position < count;
      });
  if (bad) {
    errno = read_error_;
    result = -1;
  } else {
    result = inner_.Read(file, buffer, count);
    if (result > 0 && it != handles_.end()) {
      for (const auto& [pattern, offset] : changed_spots_) {
        // The range is checked against result, not count, so only bytes really delivered are
        // changed. At position 100, a spot at 130 turns the bits of buffer[30].
        if (Matches(pattern, it->second.path) && offset >= it->second.position &&
            offset - it->second.position < result) {
          static_cast<unsigned char*>(buffer)[offset - it->second.position] ^= 0xFF;
        }
      }
      it->second.position += result;
    }
  }
  Log(FileCall::Op::kRead, file, count, result);
  return result;
}

std::int64_t FaultWinFile::Write(HFILE file, const void* buffer, std::int64_t count) {
  const auto it = handles_.find(file);
  std::int64_t result = 0;
  // Once a handle has failed, it accepts nothing more, even after Heal, and inner_ is not reached.
  if (it != handles_.end() && it->second.failed) {
    errno = write_error_;
  } else {
    const bool limited = it != handles_.end() && full_path_ && Matches(*full_path_, it->second.path);
    // With 10 bytes left, a write of 25 passes 10 to inner_, returns 10, leaves a budget of 0 and
    // marks the handle failed. A write of exactly 10 succeeds in full; the next nonempty one gives
    // 0.
    const std::int64_t allowed = limited ? std::min(count, space_left_) : count;
    result = allowed > 0 || !limited ? inner_.Write(file, buffer, allowed) : 0;
    if (result > 0 && limited) space_left_ -= result;
    if (result > 0 && it != handles_.end()) it->second.position += result;
    if (limited && result < count) {
      it->second.failed = true;
      errno = write_error_;
    }
  }
  Log(FileCall::Op::kWrite, file, count, result);
  return result;
}

std::int64_t FaultWinFile::Seek(HFILE file, std::int64_t offset, int origin) {
  const std::int64_t result = inner_.Seek(file, offset, origin);
  const auto it = handles_.find(file);
  // Taking the position from the result makes it right for any origin; a failed seek leaves it
  // alone.
  if (result >= 0 && it != handles_.end()) it->second.position = result;
  Log(FileCall::Op::kSeek, file, offset, result);
  return result;
}

HFILE FaultWinFile::Close(HFILE file) {
  // The real handle is closed first, so an injected failure does not leave it open.
  HFILE result = inner_.Close(file);
  const auto it = handles_.find(file);
  if (it != handles_.end() && it->second.failed) result = HFILE_ERROR;
  if (it != handles_.end() &&
      std::any_of(failed_closes_.begin(), failed_closes_.end(),
                  [&](const std::string& pattern) { return Matches(pattern, it->second.path); })) {
    errno = EIO;
    result = HFILE_ERROR;
  }
  Log(FileCall::Op::kClose, file, 0, result);
  // The entry goes only after Log, which takes the path from it.
  if (it != handles_.end()) handles_.erase(it);
  return result;
}

HFILE FaultWinFile::OpenRegular(const char* path, int mode, FileStatus* status) {
  HFILE file = HFILE_ERROR;
  if (Refused(path)) {
    errno = EACCES;
  } else {
    file = Track(inner_.OpenRegular(path, mode, status), path);
    if (file > 0) Stamp(path, status);
  }
  Record(FileCall{FileCall::Op::kOpen, file, path ? path : "", mode, file});
  return file;
}

HFILE FaultWinFile::CreateNew(const char* path, FileStatus* status) {
  // RefuseOpening is not consulted here: a refused path can still be created.
  const HFILE file = Track(inner_.CreateNew(path, status), path);
  if (file > 0 && path) Stamp(path, status);
  Record(FileCall{FileCall::Op::kCreate, file, path ? path : "", -1, file});
  return file;
}

bool FaultWinFile::SetLength(HFILE file, std::int64_t length) {
  const bool result = inner_.SetLength(file, length);
  Log(FileCall::Op::kSetLength, file, length, result ? 1 : 0);
  return result;
}

bool FaultWinFile::Status(HFILE file, FileStatus* status) {
  const bool result = inner_.Status(file, status);
  const auto it = handles_.find(file);
  // The path is the one the handle was opened with, even if the file was renamed since.
  if (result && it != handles_.end()) Stamp(it->second.path, status);
  Log(FileCall::Op::kStatus, file, 0, result ? 1 : 0);
  return result;
}

bool FaultWinFile::Flush(HFILE file) {
  bool result = inner_.Flush(file);
  const auto it = handles_.find(file);
  // A flush that worked below is still reported as failed when an earlier write of this handle
  // came up short.
  if (result && it != handles_.end() && it->second.failed) {
    errno = write_error_;
    result = false;
  }
  Log(FileCall::Op::kFlush, file, 0, result ? 1 : 0);
  return result;
}

bool FaultWinFile::LookUp(const char* path, FileStatus* status, bool readable) {
  const bool result = inner_.LookUp(path, status, readable);
  // The look-up of a refused path still succeeds; only the readable answer is turned to false, and
  // only when it was asked for.
  if (result && readable && Refused(path)) status->readable = false;
  if (result && path) Stamp(path, status);
  Record(FileCall{FileCall::Op::kLookUp, HFILE_ERROR, path ? path : "", readable ? 1 : 0, result ? 1 : 0});
  return result;
}

bool FaultWinFile::Remove(const char* path, const FileIdentity& file) {
  bool result = false;
  // A refused path cannot be removed either, and the file stays as it was.
  if (Refused(path)) {
    errno = EACCES;
  } else {
    result = inner_.Remove(path, file);
  }
  Record(FileCall{FileCall::Op::kRemove, HFILE_ERROR, path ? path : "", 0, result ? 1 : 0});
  return result;
}

bool FaultWinFile::Rename(const char* from, const char* to) {
  const bool result = inner_.Rename(from, to);
  Record(FileCall{FileCall::Op::kRename, HFILE_ERROR, from ? from : "", 0, result ? 1 : 0});
  return result;
}

bool FaultWinFile::MakeDurable(const char* path, const FileIdentity& file) {
  bool result = false;
  // The first matching entry decides the error, so a kAnyFile entry added earlier wins over a
  // later one for the path itself.
  const auto failed = std::find_if(failed_durables_.begin(), failed_durables_.end(),
                                   [&](const auto& fault) { return path && Matches(fault.first, path); });
  if (failed != failed_durables_.end()) {
    errno = failed->second;
  } else {
    result = inner_.MakeDurable(path, file);
  }
  Record(FileCall{FileCall::Op::kDurable, HFILE_ERROR, path ? path : "", 0, result ? 1 : 0});
  return result;
}

bool FaultWinFile::ListFolder(const char* folder, const std::function<bool(const char* name)>& each) {
  // The listing is logged once it has ended, so calls that each makes through this object stand
  // before it in the log.
  const bool result = inner_.ListFolder(folder, each);
  Record(FileCall{FileCall::Op::kList, HFILE_ERROR, folder ? folder : "", 0, result ? 1 : 0});
  return result;
}

}  // namespace winfile
