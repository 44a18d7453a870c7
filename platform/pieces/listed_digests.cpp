#include "pieces/listed_digests.h"

#include <algorithm>
#include <optional>

#include "pieces/piece_listing.h"

namespace pieces {

namespace {

/// The shortest line of a piece of baseName: the hash, two spaces, the
/// name with one digit, and the newline.
std::int64_t ShortestLine(std::string_view baseName) {
  return 32 + 2 + static_cast<std::int64_t>(baseName.size()) + 1 + 1;
}

}  // namespace

ListedDigests::ListedDigests(std::string_view baseName, std::int64_t fileLength)
    : base_(baseName), most_(std::max<std::int64_t>(fileLength, 0) / ShortestLine(baseName)) {}

ListedDigests::Line ListedDigests::Take(std::string_view line) {
  // A line that went through a system ending its lines with CR LF.
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  const std::optional<Listed> parsed = ParseLine(line);
  if (!parsed) return Line::kNotALine;
  const std::optional<ListedPiece> piece = ListedPieceOf(parsed->fileName, base_);
  if (!piece || !piece->exact) return Line::kNotALine;
  const std::int64_t number = piece->number;
  highest_ = std::max(highest_, number);
  // Past the room of the file, the pieces below cannot all be listed.
  if (number > most_) return Line::kTaken;
  const auto index = static_cast<std::size_t>(number - 1);
  if (index == digests_.size()) {
    // The next number, as lines in order give them: grown by one.
    digests_.emplace_back();
    listed_.push_back(false);
  } else if (index > digests_.size()) {
    digests_.resize(index + 1);
    listed_.resize(index + 1);
  }
  if (listed_[index]) {
    twice_ = number;
    return Line::kTwice;
  }
  listed_[index] = true;
  digests_[index] = parsed->digest;
  return Line::kTaken;
}

std::int64_t ListedDigests::Missing() const {
  const auto kept = static_cast<std::int64_t>(listed_.size());
  for (std::int64_t n = 1; n <= std::min(highest_, kept); ++n) {
    if (!listed_[static_cast<std::size_t>(n - 1)]) return n;
  }
  return highest_ > kept ? kept + 1 : 0;
}

}  // namespace pieces
