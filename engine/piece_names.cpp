/*
 * Composes and takes apart piece names as plain text, never looking at the disk. For numbers from
 * 1 up, PieceNumberOf reads back what BuildPieceName wrote; PieceBaseFromName recovers the base
 * from a chosen piece's name.
 */
#include "engine/piece_names.h"

#include <limits>
#include <string>

CString BuildPieceName(const CString& pieceBase, std::int64_t pieceNumber) {
  return pieceBase + std::to_string(pieceNumber);
}

std::optional<std::int64_t> PieceNumberOf(const CString& name, const CString& pieceBase) {
  const std::string_view text = name.view();
  const std::string_view base = pieceBase.view();
  if (text.size() <= base.size() || text.substr(0, base.size()) != base) return std::nullopt;
  const std::string_view digits = text.substr(base.size());
  if (digits.front() == '0') return std::nullopt;
  constexpr std::int64_t kLargest = std::numeric_limits<std::int64_t>::max();
  std::int64_t number = 0;
  for (const char digit : digits) {
    if (digit < '0' || digit > '9') return std::nullopt;
    const int value = digit - '0';
    // Testing before multiplying avoids signed overflow; once at kLargest, number stays there
    // through the remaining digits.
    number = number > (kLargest - value) / 10 ? kLargest : number * 10 + value;
  }
  return number;
}

CString PieceBaseFromName(const CString& name) {
  for (int i = name.GetLength() - 1; i >= 1; --i) {
    // Starting one short of the end skips a final "_": "a_b_" gives "a_".
    if (name[i - 1] == '_') return name.Left(i);
  }
  return name;
}

CString DefaultTargetName(const CString& chosenPath) {
  return chosenPath.Left(chosenPath.ReverseFind('/') + 1) + "result";
}
