// The recovery set of a set of pieces: its files' names, what may have one,
// and the plan that orders the pieces' slices before their bytes come.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "recovery/digest.h"
#include "recovery/field.h"
#include "recovery/packets.h"

namespace recovery {

/// The index file of the pieces of piece_base: the piece base without its
/// final "_" (when it ends with one), then ".par2".
std::string IndexName(std::string_view piece_base);
/// The volume that holds the recovery slice of exponent (from 0):
/// BASE.vol000+001.par2, BASE.vol001+001.par2, … (at least 3 digits).
std::string VolumeName(std::string_view piece_base, std::uint32_t exponent);

/// The slice size of pieces of piece_size bytes: rounded up to a multiple of 4.
std::int64_t SliceSizeOf(std::int64_t piece_size);
/// The input slices of a source of length bytes in pieces of piece_size:
/// one per piece that is not empty.
std::int64_t InputSliceCount(std::int64_t length, std::int64_t piece_size);

/// Why a set cannot have recovery_count recovery slices.
enum class Refusal {
  kNone,
  kNoSlices,               ///< nothing to recover: no piece holds a byte
  kTooManySlices,          ///< more input slices than kMaxInputSlices
  kTooManyRecoverySlices,  ///< more recovery slices than input slices
};

/// Tells, before anything is written, whether a set of slice_count input
/// slices may have recovery_count (at least 1) recovery slices.
Refusal CheckRecovery(std::int64_t slice_count, std::int64_t recovery_count);

/// What a piece's ID needs, known before its bytes are copied.
struct PieceFacts {
  std::string name;         ///< its file name, without folder
  std::int64_t length = 0;  ///< its length in bytes
  Md5Digest head{};         ///< the MD5 of its first kHeadSize bytes (HeadHash)
};

/// The MD5 of a piece's first kHeadSize bytes, taken as they come.
class HeadHash {
 public:
  /// Adds the next count bytes of the piece.
  void Add(const void* bytes, std::size_t count);
  /// The MD5 of the head added so far.
  Md5Digest Result() const { return md5_.Result(); }
  std::int64_t added() const { return added_; }

 private:
  Md5 md5_;
  std::int64_t added_ = 0;
};

/// The set of pieces in the order of their IDs: each piece that is not
/// empty is one input slice, the slices numbered in the order of the file
/// IDs (not of the pieces), which fixes each one's constant. Empty pieces
/// have no slice and are left out of the set.
class SetPlan {
 public:
  /// The plan of pieces (in piece order) of at most slice_size bytes each;
  /// CheckRecovery must have allowed their slice count.
  SetPlan(std::int64_t slice_size, std::vector<PieceFacts> pieces);

  std::int64_t slice_size() const { return slice_size_; }
  std::size_t piece_count() const { return pieces_.size(); }
  std::int64_t slice_count() const { return static_cast<std::int64_t>(piece_of_slice_.size()); }
  const PieceFacts& piece(std::size_t piece) const { return pieces_[piece]; }
  const FileId& file_id(std::size_t piece) const { return ids_[piece]; }
  /// The input slice of piece, or -1 for an empty piece.
  std::int64_t slice_of(std::size_t piece) const { return slice_of_[piece]; }
  /// The piece of input slice.
  std::size_t piece_of_slice(std::int64_t slice) const { return piece_of_slice_[static_cast<std::size_t>(slice)]; }
  /// The constant of piece's slice (0 for an empty piece).
  Word constant(std::size_t piece) const { return constants_[piece]; }
  /// The Main packet's body, and the set's ID (its MD5).
  const std::string& main_body() const { return main_body_; }
  const Md5Digest& set_id() const { return set_id_; }

 private:
  std::int64_t slice_size_;
  std::vector<PieceFacts> pieces_;
  std::vector<FileId> ids_;
  std::vector<std::int64_t> slice_of_;
  std::vector<std::size_t> piece_of_slice_;
  std::vector<Word> constants_;
  std::string main_body_;
  Md5Digest set_id_{};
};

}  // namespace recovery
