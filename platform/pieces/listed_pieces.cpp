#include "pieces/listed_pieces.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "pieces/names.h"
#include "pieces/piece_listing.h"

namespace pieces {

namespace {

/// How far the bits reach for a count of entries: a number beyond lies
/// apart, so that the bits never take more than about a byte per entry.
std::int64_t DenseReach(std::int64_t entries) { return 8 * entries + 4096; }

}  // namespace

bool ListedPieces::List(std::string_view pieceBase, std::int64_t highest, const ListFolder& list) {
  const std::string_view baseName = FileNameOf(pieceBase);
  std::vector<std::int64_t> folded;
  const bool listed = list(FolderOf(pieceBase), [&](const char* entry) {
    const std::optional<ListedPiece> piece = ListedPieceOf(entry, baseName);
    if (!piece || piece->number > highest) return;
    if (piece->exact) {
      Add(piece->number);
    } else {
      folded.push_back(piece->number);
    }
  });
  // Numbers that came before the bits reached them go into the bits.
  std::vector<std::int64_t> far;
  for (const std::int64_t number : far_) {
    if (number < static_cast<std::int64_t>(dense_.size())) {
      dense_[static_cast<std::size_t>(number)] = true;
    } else {
      far.push_back(number);
    }
  }
  std::sort(far.begin(), far.end());
  far.erase(std::unique(far.begin(), far.end()), far.end());
  far_ = std::move(far);
  std::sort(folded.begin(), folded.end());
  folded.erase(std::unique(folded.begin(), folded.end()), folded.end());
  // A number that an exact entry is, is no folded one.
  folded.erase(std::remove_if(folded.begin(), folded.end(), [this](std::int64_t n) { return Exact(n); }), folded.end());
  folded_ = std::move(folded);
  return listed;
}

void ListedPieces::Add(std::int64_t number) {
  ++entries_;
  const auto size = static_cast<std::int64_t>(dense_.size());
  if (number >= size && number <= DenseReach(entries_)) {
    dense_.resize(static_cast<std::size_t>(std::min(std::max(number + 1, 2 * size), DenseReach(entries_) + 1)));
  }
  if (number < static_cast<std::int64_t>(dense_.size())) {
    dense_[static_cast<std::size_t>(number)] = true;
  } else {
    far_.push_back(number);
  }
}

bool ListedPieces::Exact(std::int64_t number) const {
  if (number >= 0 && number < static_cast<std::int64_t>(dense_.size())) return dense_[static_cast<std::size_t>(number)];
  return std::binary_search(far_.begin(), far_.end(), number);
}

bool ListedPieces::Has(std::int64_t number) const {
  return Exact(number) || std::binary_search(folded_.begin(), folded_.end(), number);
}

void ListedPieces::ForEach(const std::function<void(std::int64_t number)>& each) const {
  auto folded = folded_.begin();
  // The folded numbers below bound, then bound itself when exact.
  const auto upTo = [&](std::int64_t bound) {
    for (; folded != folded_.end() && *folded < bound; ++folded)
      each(*folded);
  };
  for (std::size_t n = 1; n < dense_.size(); ++n) {
    if (!dense_[n]) continue;
    upTo(static_cast<std::int64_t>(n));
    each(static_cast<std::int64_t>(n));
  }
  for (const std::int64_t number : far_) {
    upTo(number);
    each(number);
  }
  for (; folded != folded_.end(); ++folded)
    each(*folded);
}

bool ListedPieces::ExactAbove(std::int64_t number) const {
  if (!far_.empty() && far_.back() > number) return true;
  if (number >= static_cast<std::int64_t>(dense_.size())) return false;
  for (std::int64_t n = std::max<std::int64_t>(number + 1, 1); n < static_cast<std::int64_t>(dense_.size()); ++n) {
    if (dense_[static_cast<std::size_t>(n)]) return true;
  }
  return false;
}

}  // namespace pieces
