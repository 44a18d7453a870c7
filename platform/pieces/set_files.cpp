/*
 * Finds the file by index range, without storing piece names.
 */
#include "pieces/set_files.h"

#include "pieces/names.h"

namespace pieces {

SetFile SetFiles::operator[](std::int64_t index) const {
  if (index < count_) return {SetFile::Kind::kPiece, index + 1, BuildPieceName(pieceBase_, index + 1)};
  if (index == count_) return {SetFile::Kind::kCheck, 0, CheckFileName(pieceBase_)};
  // With count_ 3, index 4 gives r 0, the first recovery file.
  const std::int64_t r = index - count_ - 1;
  return {SetFile::Kind::kRecovery, r, recovery_[static_cast<std::size_t>(r)]};
}

}  // namespace pieces
