// The files a set of pieces consists of, as a whole: what goes when the set
// is removed once its file is united.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pieces {

/// One file of a set.
struct SetFile {
  enum class Kind {
    kPiece,      ///< piece number
    kCheckFile,  ///< the check file beside the pieces
  };
  Kind kind;
  std::int64_t number = 0;  ///< for kPiece
  std::string name;
};

/// The files of the set of count pieces of pieceBase, in the order in which
/// they go: pieces 1 … count, then the check file. A set's recovery files
/// join this list as a kind of their own, so that every program that walks
/// it is told by its compiler where to take them.
std::vector<SetFile> FilesOfSet(std::string_view pieceBase, std::int64_t count);

}  // namespace pieces
