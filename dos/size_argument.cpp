#include "dos/size_argument.h"

#include <cstring>
#include <limits>

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

/// The power of two of the unit in text[0, length): 10 for none, K, KB or
/// KiB; 20 for M, MB or MiB; 30 for G, GB or GiB; -1 for anything else.
int UnitShift(const char* text, std::size_t length) {
  if (length == 0) return 10;
  const char* const kUnits[][3] = {{"k", "kb", "kib"}, {"m", "mb", "mib"}, {"g", "gb", "gib"}};
  for (int unit = 0; unit < 3; ++unit) {
    for (const char* name : kUnits[unit]) {
      if (std::strlen(name) != length) continue;
      std::size_t i = 0;
      while (i < length && (text[i] | 0x20) == name[i])
        ++i;
      if (i == length) return 10 * (unit + 1);
    }
  }
  return -1;
}

}  // namespace

std::optional<std::int64_t> PieceSizeOf(const char* text) {
  while (IsBlank(*text))
    ++text;
  if (*text == '+') ++text;
  const char* whole = text;
  while (IsDigit(*text))
    ++text;
  const char* whole_end = text;
  const char* fraction = text;
  const char* fraction_end = text;
  if (*text == '.') {
    fraction = ++text;
    while (IsDigit(*text))
      ++text;
    fraction_end = text;
    if (fraction == fraction_end) return std::nullopt;
  }
  if (whole == whole_end) return std::nullopt;
  while (IsBlank(*text))
    ++text;
  const char* unit = text;
  while (*text != '\0' && !IsBlank(*text))
    ++text;
  const int shift = UnitShift(unit, static_cast<std::size_t>(text - unit));
  while (IsBlank(*text))
    ++text;
  if (*text != '\0' || shift < 0) return std::nullopt;

  // The whole units, at most as many as leave room for the fraction's bytes.
  const std::int64_t most_units = std::numeric_limits<std::int64_t>::max() >> shift;
  std::int64_t units = 0;
  for (const char* digit = whole; digit != whole_end; ++digit) {
    if (units > (most_units - (*digit - '0')) / 10) return std::nullopt;
    units = units * 10 + (*digit - '0');
  }
  // The fraction's bytes: 0.ddd times 2^shift, by long multiplication from
  // its last digit that is not 0. A fraction of more such digits than shift
  // keeps a 2 or a 5 in its denominator and is never whole bytes.
  while (fraction_end != fraction && fraction_end[-1] == '0')
    --fraction_end;
  if (fraction_end - fraction > shift) return std::nullopt;
  std::int64_t carry = 0;
  for (const char* digit = fraction_end; digit != fraction;) {
    --digit;
    const std::int64_t product = (static_cast<std::int64_t>(*digit - '0') << shift) + carry;
    if (product % 10 != 0) return std::nullopt;  // a digit left behind the point
    carry = product / 10;
  }
  const std::int64_t bytes = (units << shift) + carry;
  if (bytes < 1) return std::nullopt;
  return bytes;
}
