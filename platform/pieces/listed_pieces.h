// The pieces of a piece base that one listing of their folder may hold,
// for both programs: each lists the folder through its own file layer.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace pieces {

/// A program's way to list a folder: calls each with the name of every
/// entry of folder ("." and ".." may be among them), in the order the
/// folder gives them, opening none. Returns false when the folder cannot
/// be listed.
using ListFolder = std::function<bool(const std::string& folder, const std::function<void(const char* entry)>& each)>;

/// The numbers of the pieces of a piece base that the entries of one
/// listing of its folder may be (ListedPieceOf), in about a byte per entry
/// however many there are: a bit per number where the numbers lie dense,
/// each number apart where they lie far. A name that comes after the
/// listing is not among them.
class ListedPieces {
 public:
  /// Lists the folder of pieceBase (FolderOf) with list, keeping the pieces
  /// numbered up to highest. Returns false when it cannot be listed.
  bool List(std::string_view pieceBase, std::int64_t highest, const ListFolder& list);

  /// Whether an entry may be piece number.
  bool Has(std::int64_t number) const;
  /// Calls each with every number an entry may be, rising, each once.
  void ForEach(const std::function<void(std::int64_t number)>& each) const;
  /// Whether an entry numbered above number is that piece's name byte for byte.
  bool ExactAbove(std::int64_t number) const;
  /// The numbers, rising, that only entries in other case (or with bytes
  /// past ASCII) may be: pieces where the file system folds case, else none.
  const std::vector<std::int64_t>& folded() const { return folded_; }

 private:
  void Add(std::int64_t number);
  bool Exact(std::int64_t number) const;

  std::int64_t entries_ = 0;       ///< exact entries kept so far
  std::vector<bool> dense_;        ///< dense_[n]: an exact entry is piece n
  std::vector<std::int64_t> far_;  ///< exact numbers past dense_, rising once listed
  std::vector<std::int64_t> folded_;
};

}  // namespace pieces
