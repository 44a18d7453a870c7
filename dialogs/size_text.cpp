/*
 * Puts a count into words: its digits are grouped first, then replace the first "%s" of the
 * singular or plural text.
 */
#include "dialogs/size_text.h"

std::string GroupedDigits(std::int64_t number, std::string_view separator) {
  const std::string digits = std::to_string(number);
  std::string grouped;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // Counts the digits left, this one included: "1748" has three left at i = 1, giving "1,748".
    if (i > 0 && (digits.size() - i) % 3 == 0) grouped += separator;
    grouped += digits[i];
  }
  return grouped;
}

std::string PieceCountText(std::int64_t count, const CountWords& words) {
  const std::string grouped = GroupedDigits(count, words.separator);
  std::string text(count == 1 ? words.one : words.many);
  // Without "%s" the words stay unchanged; replacing at npos would throw.
  if (const std::size_t at = text.find("%s"); at != std::string::npos) text.replace(at, 2, grouped);
  return text;
}
