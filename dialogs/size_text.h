// What the divide dialog shows beside its size field: how many pieces the
// size makes of the chosen file (pieces::PieceCount), in words.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

/// The words of a count: one piece and more, in which "%s" stands for the
/// number, and what groups its digits by three.
struct CountWords {
  std::string_view one = "= %s piece";
  std::string_view many = "= %s pieces";
  std::string_view separator = ",";
};

/// The count as the divide dialog shows it beside the size: "= 1 piece",
/// "= 1,748 pieces", the digits grouped by three with commas; or in other words.
std::string PieceCountText(std::int64_t count, const CountWords& words = {});

/// The digits of number (0 or more), grouped by three with separator from
/// the right: "1,748", "32,768".
std::string GroupedDigits(std::int64_t number, std::string_view separator = ",");
