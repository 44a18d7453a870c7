#include "dialogs/size_text.h"

#include <limits>

std::optional<std::int64_t> ParseLeadingNumber(std::string_view text) {
  std::size_t i = 0;
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; };
  while (i < text.size() && blank(text[i]))
    ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  // Accumulate negatively, so that the most negative number fits too.
  std::int64_t value = 0;
  bool digits = false;
  constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    const int digit = text[i] - '0';
    if (value < (kMin + digit) / 10) return std::nullopt;
    value = value * 10 - digit;
    digits = true;
  }
  if (!digits) return std::nullopt;
  if (!negative) {
    if (value == kMin) return std::nullopt;
    value = -value;
  }
  return value;
}

std::optional<std::int64_t> PieceSizeFromText(std::string_view text) {
  const std::optional<std::int64_t> kb = ParseLeadingNumber(text);
  if (!kb || *kb <= 0 || *kb > std::numeric_limits<std::int64_t>::max() / 1024) return std::nullopt;
  return *kb * 1024;
}
