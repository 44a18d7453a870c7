// Reading a piece size typed in KB.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

/// The number at the start of text, read as atol reads it: leading blanks
/// skipped, one optional sign, then decimal digits up to the first other
/// character. nullopt when there are no digits or the number does not fit
/// a signed 64-bit number.
std::optional<std::int64_t> ParseLeadingNumber(std::string_view text);

/// The piece size in bytes for a size text in KB, or nullopt when the text
/// gives no size that can divide: no digits, 0, negative, or a byte count
/// beyond a signed 64-bit number.
std::optional<std::int64_t> PieceSizeFromText(std::string_view text);
