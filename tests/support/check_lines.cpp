/*
 * Reads each piece whole, from 1 up to count, and joins their check lines in that order; one hash
 * object serves them all, restarted before each, and count 0 gives "".
 */
#include "support/check_lines.h"

#include "pieces/check_file.h"
#include "pieces/names.h"
#include "support/temp_folder.h"

std::string CheckLinesOf(const std::string& pieceBase, std::int64_t count) {
  std::string lines;
  pieces::PieceHash hash;
  for (std::int64_t n = 1; n <= count; ++n) {
    const std::string name = pieceBase + std::to_string(n);
    const std::string bytes = ReadFile(name);
    hash.Restart();
    hash.Add(bytes.data(), bytes.size());
    lines += pieces::Line(hash.Result(), pieces::FileNameOf(name));
  }
  return lines;
}

std::string CheckPathOf(const std::string& pieceBase) { return pieces::CheckFileName(pieceBase); }
