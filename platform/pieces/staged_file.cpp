/*
 * Gathers bytes in memory and hands them to the sink under a temporary name, which Commit
 * exchanges for the real one. Add and Commit both go through Flush, which calls Create first, so
 * an explicit Create is optional. temp_ carries the state: it is empty until the file is made and
 * again once it is renamed.
 */
#include "pieces/staged_file.h"

#include <utility>

namespace pieces {

std::string TemporaryName(std::string_view name, int attempt) {
  return std::string(name) + ".tmp" + (attempt == 0 ? std::string() : std::to_string(attempt));
}

StagedFile::StagedFile(std::string name, StagingSink& sink) : name_(std::move(name)), sink_(sink) {}

StagedFile::~StagedFile() {
  // A file kept is left to the sink, which lets go of it as it goes.
  if (!temp_.empty() && !keep_) sink_.Discard(temp_);
}

WriteFailure StagedFile::Create() {
  if (!temp_.empty()) return WriteFailure::kNone;
  for (int attempt = 0; attempt < kTemporaryNames; ++attempt) {
    std::string temp = TemporaryName(name_, attempt);
    switch (sink_.CreateNew(temp)) {
      case StagingSink::Created::kMade:
        temp_ = std::move(temp);
        return WriteFailure::kNone;
      case StagingSink::Created::kNameTaken:
        continue;
      case StagingSink::Created::kFailed:
        return WriteFailure::kCreate;
    }
  }
  return WriteFailure::kNoTemporaryName;
}

WriteFailure StagedFile::Add(std::string_view bytes) {
  pending_ += bytes;
  return pending_.size() >= kBlockSize ? Flush() : WriteFailure::kNone;
}

WriteFailure StagedFile::Flush() {
  if (const WriteFailure failed = Create(); failed != WriteFailure::kNone) return failed;
  if (const WriteFailure failed = sink_.Append(pending_); failed != WriteFailure::kNone) return failed;
  pending_.clear();
  return WriteFailure::kNone;
}

WriteFailure StagedFile::Commit() {
  // Runs even with nothing pending, so that a file without bytes is still made before the rename.
  if (const WriteFailure failed = Flush(); failed != WriteFailure::kNone) return failed;
  if (const WriteFailure failed = sink_.RenameIntoPlace(temp_, name_); failed != WriteFailure::kNone) return failed;
  // Keeps the destructor from discarding the committed file; a failed rename leaves temp_ set.
  temp_.clear();
  return WriteFailure::kNone;
}

}  // namespace pieces
