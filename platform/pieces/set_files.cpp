#include "pieces/set_files.h"

#include "pieces/names.h"

namespace pieces {

std::vector<SetFile> FilesOfSet(std::string_view pieceBase, std::int64_t count) {
  std::vector<SetFile> files;
  if (count > 0) files.reserve(static_cast<std::size_t>(count) + 1);
  for (std::int64_t n = 1; n <= count; ++n)
    files.push_back({SetFile::Kind::kPiece, n, BuildPieceName(pieceBase, n)});
  files.push_back({SetFile::Kind::kCheckFile, 0, CheckFileName(pieceBase)});
  return files;
}

}  // namespace pieces
