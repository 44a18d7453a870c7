// Reading kestro's size argument: a number of KB, or a number with a unit.
#pragma once

#include <cstdint>
#include <optional>

/// The piece size in bytes for the size argument: blanks, one optional "+",
/// a number (digits, then "." and more digits when wanted), blanks, an
/// optional unit, blanks. The unit is K, KB, KiB, M, MB, MiB, G, GB or GiB
/// in any case, each 1024-based as split reads them; without one the number
/// is in KB. nullopt for any other text, and for a size that is not a whole
/// number of bytes, below 1 byte, or beyond a signed 64-bit number. Blanks
/// are space, \t, \n, \v, \f and \r.
std::optional<std::int64_t> PieceSizeOf(const char* text);
