// The size of the pieces as a user types it, in the divide dialog's field
// and as kestro's size argument: a number of KB, or a number with a unit;
// how many pieces of that size a file makes; and the number of recovery
// pieces asked for beside them.
#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>

namespace pieces {

/// The largest piece size in bytes: the file layers' largest length.
inline constexpr std::int64_t kLargestPieceSize = std::numeric_limits<std::int64_t>::max();

/// A unit that a size text may name after its number.
struct SizeUnit {
  std::string_view names[3];  ///< in lowercase; any case is read
  int shift;                  ///< the unit is 2^shift bytes
};

/// The units, each 1024-based as split reads them, from the smallest up.
inline constexpr SizeUnit kSizeUnits[] = {
    {{"k", "kb", "kib"}, 10},
    {{"m", "mb", "mib"}, 20},
    {{"g", "gb", "gib"}, 30},
};

/// The piece size in bytes for a size text: blanks, one optional "+", a
/// number (digits, then "." and more digits when wanted), blanks, an
/// optional unit, blanks. The unit is one of kSizeUnits by any of its names
/// (K, KB, KiB, M, MB, MiB, G, GB or GiB) in any case: KB is 1024 bytes, MB
/// 1024 KB, GB 1024 MB; without one the number is in KB. nullopt for any
/// other text, and for a size that is not a whole number of bytes, below 1
/// byte, or above kLargestPieceSize. Blanks are space, \t, \n, \v, \f and \r.
std::optional<std::int64_t> PieceSizeFromText(std::string_view text);

/// How many pieces a file of length bytes gives in pieces of size bytes
/// (size from 1 up): length / size rounded up, none for an empty file.
std::int64_t PieceCount(std::int64_t length, std::int64_t size);

/// The number of recovery pieces for a text, in the divide dialog's row
/// and as kestro's -r: blanks, decimal digits, blanks; 0 asks for none. A
/// number too large to count is the largest std::int64_t. nullopt for any
/// other text.
std::optional<std::int64_t> RecoveryCountFromText(std::string_view text);

}  // namespace pieces
