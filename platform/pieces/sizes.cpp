#include "pieces/sizes.h"

#include <limits>

namespace pieces {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

/// The part of text from at on that pass accepts, and at moved past it.
template <class Pass>
std::string_view TakeWhile(std::string_view text, std::size_t& at, Pass pass) {
  const std::size_t start = at;
  while (at < text.size() && pass(text[at]))
    ++at;
  return text.substr(start, at - start);
}

bool SameLetters(std::string_view text, std::string_view lower) {
  if (text.size() != lower.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i] >= 'A' && text[i] <= 'Z' ? static_cast<char>(text[i] - 'A' + 'a') : text[i];
    if (c != lower[i]) return false;
  }
  return true;
}

/// The power of two that unit stands for (10 for KB, none given included),
/// or nullopt when it is no unit.
std::optional<int> UnitShift(std::string_view unit) {
  if (unit.empty()) return 10;
  for (const SizeUnit& each : kSizeUnits) {
    for (const std::string_view name : each.names) {
      if (SameLetters(unit, name)) return each.shift;
    }
  }
  return std::nullopt;
}

/// The bytes of the decimal fraction 0.digits of a unit of 2^shift bytes
/// (shift below 60), or nullopt when they are not whole. Once its last
/// digit is not 0, a fraction of f digits keeps a factor 2 or 5 of 10^f in
/// its denominator; times 2^shift it is whole only when f <= shift, so at
/// most shift digits are ever multiplied.
std::optional<std::int64_t> FractionBytes(std::string_view digits, int shift) {
  while (!digits.empty() && digits.back() == '0')
    digits.remove_suffix(1);
  if (digits.size() > static_cast<std::size_t>(shift)) return std::nullopt;
  // Long multiplication by 2^shift, from the last digit: what carries past
  // the point is whole bytes, and every digit left behind it must be 0.
  std::int64_t carry = 0;
  for (std::size_t i = digits.size(); i-- > 0;) {
    const std::int64_t product = (static_cast<std::int64_t>(digits[i] - '0') << shift) + carry;
    if (product % 10 != 0) return std::nullopt;
    carry = product / 10;
  }
  return carry;
}

}  // namespace

std::optional<std::int64_t> PieceSizeFromText(std::string_view text) {
  std::size_t at = 0;
  TakeWhile(text, at, IsBlank);
  if (at < text.size() && text[at] == '+') ++at;
  const std::string_view whole = TakeWhile(text, at, IsDigit);
  if (whole.empty()) return std::nullopt;
  std::string_view fraction;
  if (at < text.size() && text[at] == '.') {
    ++at;
    fraction = TakeWhile(text, at, IsDigit);
    if (fraction.empty()) return std::nullopt;
  }
  TakeWhile(text, at, IsBlank);
  const std::string_view unit = TakeWhile(text, at, [](char c) { return !IsBlank(c); });
  TakeWhile(text, at, IsBlank);
  const std::optional<int> shift = UnitShift(unit);
  if (at != text.size() || !shift) return std::nullopt;

  // Whole units, kept where they and any fraction's bytes fit the largest size.
  const std::int64_t mostUnits = kLargestPieceSize >> *shift;
  std::int64_t units = 0;
  for (const char c : whole) {
    const int digit = c - '0';
    if (units > (mostUnits - digit) / 10) return std::nullopt;
    units = units * 10 + digit;
  }
  const std::optional<std::int64_t> bytesOfFraction = FractionBytes(fraction, *shift);
  if (!bytesOfFraction) return std::nullopt;
  const std::int64_t bytes = (units << *shift) + *bytesOfFraction;
  if (bytes < 1) return std::nullopt;
  return bytes;
}

std::int64_t PieceCount(std::int64_t length, std::int64_t size) { return length / size + (length % size != 0 ? 1 : 0); }

std::optional<std::int64_t> RecoveryCountFromText(std::string_view text) {
  std::size_t at = 0;
  TakeWhile(text, at, IsBlank);
  const std::string_view digits = TakeWhile(text, at, IsDigit);
  TakeWhile(text, at, IsBlank);
  if (digits.empty() || at != text.size()) return std::nullopt;
  constexpr std::int64_t kLargest = std::numeric_limits<std::int64_t>::max();
  std::int64_t count = 0;
  for (const char c : digits) {
    const int digit = c - '0';
    count = count > (kLargest - digit) / 10 ? kLargest : count * 10 + digit;
  }
  return count;
}

}  // namespace pieces
