// The files a set of pieces consists of, as a whole: what goes when the set
// is removed once its file is united.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pieces {

/// One file of a set.
struct SetFile {
  enum class Kind {
    kPiece,     ///< piece number
    kCheck,     ///< the check file beside the pieces
    kRecovery,  ///< a file of the recovery set of the pieces: number-th of them, from 0
  };
  Kind kind;
  std::int64_t number = 0;  ///< for kPiece and kRecovery
  std::string name;
};

/// The files of the set of count pieces of pieceBase, in the order in which
/// they go: pieces 1 … count, then the check file, then the files of its
/// recovery set, as named; each piece named when asked for, so that the
/// pieces of a set of any size take no memory. Every program that walks it
/// is told by its compiler where to take a new kind.
class SetFiles {
 public:
  SetFiles(std::string_view pieceBase, std::int64_t count, std::vector<std::string> recovery = {})
      : pieceBase_(pieceBase), count_(count), recovery_(std::move(recovery)) {}

  /// How many files the set has.
  std::int64_t size() const { return count_ + 1 + static_cast<std::int64_t>(recovery_.size()); }
  /// File index (0 … size() - 1), in the order of removal.
  SetFile operator[](std::int64_t index) const;

 private:
  std::string pieceBase_;
  std::int64_t count_;
  std::vector<std::string> recovery_;
};

}  // namespace pieces
