// An independent reading of a size text, for the size fuzzers to compare
// with: the number at the start of the text read into 128 bits.
#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>

/// What atol would see in text: whether there were digits, and the signed
/// value, saturated far beyond the 64-bit range so that it cannot wrap.
struct LeadingNumber {
  bool digits = false;
  __int128 value = 0;
};

/// Reads text as atol does: blanks (space, \t, \n, \v, \f, \r) skipped, one
/// optional sign, then decimal digits up to the first other byte.
inline LeadingNumber ReadLeadingNumber(std::string_view text) {
  constexpr __int128 kSaturated = static_cast<__int128>(1) << 100;
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r')))
    ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  LeadingNumber got;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    got.digits = true;
    if (got.value < kSaturated) got.value = got.value * 10 + (text[i] - '0');
  }
  if (negative) got.value = -got.value;
  return got;
}

/// value as a signed 64-bit number, or nullopt when it does not fit.
inline std::optional<std::int64_t> Fit64(__int128 value) {
  if (value < std::numeric_limits<std::int64_t>::min() || value > std::numeric_limits<std::int64_t>::max())
    return std::nullopt;
  return static_cast<std::int64_t>(value);
}
