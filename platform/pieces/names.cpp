/*
 * Makes the names of a set from its piece base, and reads a number or a piece base back out of a
 * name. The check file and recovery names share one step that drops a single final "_", so "p_"
 * gives "p.xxh128" and "p.par2". Reading is strict: a number from 1 up has one spelling, the one
 * BuildPieceName writes. Nothing is kept between calls, and a returned string_view is a part of
 * the argument, whose text must outlive it.
 */
#include "pieces/names.h"

#include <algorithm>
#include <limits>

#include "pieces/staged_file.h"

namespace pieces {

std::string BuildPieceName(std::string_view pieceBase, std::int64_t pieceNumber) {
  return std::string(pieceBase) + std::to_string(pieceNumber);
}

std::optional<std::int64_t> PieceNumberFromDigits(std::string_view digits) {
  // Refuses "0" itself as well as "007", so no result is below 1.
  if (digits.empty() || digits.front() == '0') return std::nullopt;
  constexpr std::int64_t kLargest = std::numeric_limits<std::int64_t>::max();
  // Up to 18 digits never pass the largest: the check of each step is
  // needed only beyond (a line of the check file or an entry of a folder
  // is read here, a million times for a million pieces).
  constexpr std::size_t kSafeDigits = std::numeric_limits<std::int64_t>::digits10;
  std::int64_t number = 0;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    const char digit = digits[i];
    if (digit < '0' || digit > '9') return std::nullopt;
    const int value = digit - '0';
    if (i < kSafeDigits) {
      number = number * 10 + value;
    } else {
      // Tested before multiplying, since signed overflow is undefined. After 922337203685477580, a
      // 7 still fits exactly, but an 8 lowers the bound to ...579 and gives kLargest. Once there,
      // further digits leave it there, while the loop still rejects a later non-digit.
      number = number > (kLargest - value) / 10 ? kLargest : number * 10 + value;
    }
  }
  return number;
}

std::optional<std::int64_t> PieceNumberOf(std::string_view name, std::string_view pieceBase) {
  // substr clamps its length, so a name shorter than the base compares unequal here, and the
  // substr below cannot start past the end.
  if (name.substr(0, pieceBase.size()) != pieceBase) return std::nullopt;
  return PieceNumberFromDigits(name.substr(pieceBase.size()));
}

std::string_view PieceBaseFromName(std::string_view name) {
  // i begins at size - 1, so a "_" in last place is never tested: "a_b_" gives "a_". An empty name
  // skips the loop.
  for (std::size_t i = name.size(); i-- > 1;) {
    if (name[i - 1] == '_') return name.substr(0, i);
  }
  return name;
}

std::string DefaultTargetName(std::string_view chosenPath) {
  const std::size_t slash = chosenPath.rfind('/');
  return std::string(slash == std::string_view::npos ? std::string_view() : chosenPath.substr(0, slash + 1)) + "result";
}

namespace {

/// The piece base without its final "_", which the files beside the pieces
/// are named after.
std::string_view SetBaseOf(std::string_view pieceBase) {
  // Drops one "_" at most: "p__" becomes "p_".
  if (!pieceBase.empty() && pieceBase.back() == '_') pieceBase.remove_suffix(1);
  return pieceBase;
}

/// Whether text is one decimal digit or more, and nothing else.
bool AllDigits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

std::string CheckFileName(std::string_view pieceBase) { return std::string(SetBaseOf(pieceBase)) + ".xxh128"; }

std::string RecoveryIndexName(std::string_view pieceBase) { return std::string(SetBaseOf(pieceBase)) + ".par2"; }

std::string RecoveryVolumeName(std::string_view pieceBase, std::int64_t exponent) {
  std::string digits = std::to_string(exponent);
  if (digits.size() < 3) digits.insert(0, 3 - digits.size(), '0');
  return std::string(SetBaseOf(pieceBase)) + ".vol" + digits + "+001.par2";
}

bool IsRecoveryVolumeOf(std::string_view fileName, std::string_view pieceBase) {
  const std::string_view base = FileNameOf(SetBaseOf(pieceBase));
  constexpr std::string_view kVol = ".vol";
  constexpr std::string_view kPar2 = ".par2";
  // The length test comes first because the unsigned subtraction below would wrap on a shorter
  // name.
  if (fileName.size() < base.size() + kVol.size() + kPar2.size() || fileName.substr(0, base.size()) != base ||
      fileName.substr(base.size(), kVol.size()) != kVol || !fileName.ends_with(kPar2)) {
    return false;
  }
  const std::string_view numbers =
      fileName.substr(base.size() + kVol.size(), fileName.size() - base.size() - kVol.size() - kPar2.size());
  // Splits at the first "+"; a second one lands in the right half and fails AllDigits.
  const std::size_t plus = numbers.find('+');
  return plus != std::string_view::npos && AllDigits(numbers.substr(0, plus)) && AllDigits(numbers.substr(plus + 1));
}

std::optional<std::string> PieceBaseOfCheckFile(std::string_view path) {
  constexpr std::string_view kExtension = ".xxh128";
  const std::size_t at = path.rfind(kExtension);
  if (at == std::string_view::npos) return std::nullopt;
  const std::string_view after = path.substr(at + kExtension.size());
  const std::string_view base = path.substr(0, at);
  // Attempt -1 stands for the finished name, with nothing after the extension; the others compare
  // with the endings TemporaryName itself makes.
  for (int attempt = -1; attempt < kTemporaryNames; ++attempt) {
    const std::string tail = attempt < 0 ? std::string() : TemporaryName("", attempt);
    if (after == tail) return std::string(base) + "_";
  }
  return std::nullopt;
}

std::string_view FileNameOf(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string FolderOf(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? std::string(".") : std::string(path.substr(0, slash + 1));
}

}  // namespace pieces
