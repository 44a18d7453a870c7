/*
 * Names a recovery set's files, checks its slice counts and fixes the order of its input slices.
 * The SetPlan constructor does all the ordering: piece facts give file IDs, the sorted IDs give
 * slice numbers and constants, and the same IDs with the slice size give the Main body, whose MD5
 * is the set's ID.
 */
#include "recovery/set_plan.h"

#include <algorithm>
#include <cstdio>
#include <numeric>
#include <utility>

namespace recovery {

namespace {

std::string_view BaseOf(std::string_view piece_base) {
  // Only one underscore goes: "a__" gives "a_".
  if (!piece_base.empty() && piece_base.back() == '_') piece_base.remove_suffix(1);
  return piece_base;
}

}  // namespace

std::string IndexName(std::string_view piece_base) { return std::string(BaseOf(piece_base)) + ".par2"; }

std::string VolumeName(std::string_view piece_base, std::uint32_t exponent) {
  char tail[32];
  std::snprintf(tail, sizeof tail, ".vol%03u+001.par2", exponent);
  return std::string(BaseOf(piece_base)) + tail;
}

// 5 gives 8 / 4 * 4 = 8, and 8 stays 8.
std::int64_t SliceSizeOf(std::int64_t piece_size) { return (piece_size + 3) / 4 * 4; }

std::int64_t InputSliceCount(std::int64_t length, std::int64_t piece_size) {
  // Rounds up without adding to length, so a huge length cannot overflow: 10 bytes in pieces of 4
  // give 9 / 4 + 1 = 3.
  return length <= 0 ? 0 : (length - 1) / piece_size + 1;
}

Refusal CheckRecovery(std::int64_t slice_count, std::int64_t recovery_count) {
  if (slice_count <= 0) return Refusal::kNoSlices;
  if (slice_count > kMaxInputSlices) return Refusal::kTooManySlices;
  if (recovery_count > slice_count) return Refusal::kTooManyRecoverySlices;
  return Refusal::kNone;
}

void HeadHash::Add(const void* bytes, std::size_t count) {
  if (added_ < kHeadSize)
    md5_.Add(bytes,
             static_cast<std::size_t>(std::min<std::int64_t>(static_cast<std::int64_t>(count), kHeadSize - added_)));
  // Counts the bytes past the head too, though they are not hashed.
  added_ += static_cast<std::int64_t>(count);
}

SetPlan::SetPlan(std::int64_t slice_size, std::vector<PieceFacts> pieces)
    : slice_size_(slice_size), pieces_(std::move(pieces)) {
  const std::size_t count = pieces_.size();
  ids_.resize(count);
  // Empty pieces keep this -1 and the constant 0, as the loop over slices never reaches them.
  slice_of_.assign(count, -1);
  constants_.assign(count, 0);
  for (std::size_t p = 0; p < count; ++p) {
    ids_[p] = FileIdOf(pieces_[p].head, pieces_[p].length, pieces_[p].name);
    if (pieces_[p].length > 0) piece_of_slice_.push_back(p);
  }
  // The slices go in the order of the IDs, compared as 16-byte strings.
  std::stable_sort(piece_of_slice_.begin(), piece_of_slice_.end(),
                   [this](std::size_t a, std::size_t b) { return ids_[a] < ids_[b]; });
  std::vector<FileId> sorted;
  for (std::size_t slice = 0; slice < piece_of_slice_.size(); ++slice) {
    const std::size_t p = piece_of_slice_[slice];
    // The inverse of piece_of_slice_: if pieces 0, 1, 2 have IDs ranking last, first, second, that
    // is {1, 2, 0} and slice_of_ becomes {2, 0, 1}.
    slice_of_[p] = static_cast<std::int64_t>(slice);
    constants_[p] = InputConstant(static_cast<std::int64_t>(slice));
    sorted.push_back(ids_[p]);
  }
  main_body_ = MainBody(slice_size_, sorted);
  set_id_ = Md5Of(main_body_.data(), main_body_.size());
}

}  // namespace recovery
