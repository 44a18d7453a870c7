// The files a set of pieces consists of, as a whole: what goes when the set
// is removed once its file is united.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace pieces {

/// One file of a set.
struct SetFile {
  enum class Kind {
    kPiece,  ///< piece number
    kCheck,  ///< the check file beside the pieces
  };
  Kind kind;
  std::int64_t number = 0;  ///< for kPiece
  std::string name;
};

/// The files of the set of count pieces of pieceBase, in the order in which
/// they go: pieces 1 … count, then the check file; each named when asked
/// for, so that a set of any size takes no memory. A set's recovery files
/// join this list as a kind of their own, so that every program that walks
/// it is told by its compiler where to take them.
class SetFiles {
 public:
  SetFiles(std::string_view pieceBase, std::int64_t count) : pieceBase_(pieceBase), count_(count) {}

  /// How many files the set has.
  std::int64_t size() const { return count_ + 1; }
  /// File index (0 … size() - 1), in the order of removal.
  SetFile operator[](std::int64_t index) const;

 private:
  std::string pieceBase_;
  std::int64_t count_;
};

}  // namespace pieces
