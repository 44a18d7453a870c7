// Reading a piece size as typed: a number of KB, or a number with a unit.
#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

/// The largest piece size in bytes: the file layer's largest length.
inline constexpr std::int64_t kLargestPieceSize = std::numeric_limits<std::int64_t>::max();

/// The piece size in bytes for a size text: blanks, one optional "+", a
/// number (digits, then "." and more digits when wanted), blanks, an
/// optional unit, blanks. The unit is K, KB, KiB, M, MB, MiB, G, GB or GiB
/// in any case, each 1024-based (KB is 1024 bytes, MB 1024 KB, GB 1024 MB);
/// without one the number is in KB. nullopt for any other text, and for a
/// size that is not a whole number of bytes, below 1 byte, or above
/// kLargestPieceSize. Blanks are space, \t, \n, \v, \f and \r.
std::optional<std::int64_t> PieceSizeFromText(std::string_view text);

/// How many pieces a file of length bytes gives in pieces of size bytes
/// (size from 1 up): length / size rounded up, none for an empty file.
std::int64_t PieceCount(std::int64_t length, std::int64_t size);

/// The count as the divide dialog shows it beside the size: "= 1 piece",
/// "= 1,748 pieces", the digits grouped by three with commas.
std::string PieceCountText(std::int64_t count);
