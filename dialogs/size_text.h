// What the divide dialog shows beside its size field: how many pieces the
// size makes of the chosen file (pieces::PieceCount), in words.
#pragma once

#include <cstdint>
#include <string>

/// The count as the divide dialog shows it beside the size: "= 1 piece",
/// "= 1,748 pieces", the digits grouped by three with commas.
std::string PieceCountText(std::int64_t count);
