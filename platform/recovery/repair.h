// Rebuilding lost or damaged input slices of a found set from its recovery
// slices: the known slices' share is taken off each recovery slice chosen,
// and the system of the lost ones is solved over the field.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "recovery/set_reader.h"

namespace recovery {

/// What a repair can do, or did.
enum class RepairOutcome {
  kRepaired,    ///< every lost slice rebuilt and checked against its MD5
  kIncomplete,  ///< the set's packets do not describe every slice
  kTooFew,      ///< more slices lost than there are recovery slices
  kSingular,    ///< enough recovery slices, but no choice of them solves the lost ones
  kReadFailed,  ///< a piece or a recovery slice could not be read whole
  kWrong,       ///< a rebuilt slice differs from its MD5: what was read was not as told
};

/// Which recovery slices can rebuild the lost ones.
struct RepairChoice {
  RepairOutcome outcome = RepairOutcome::kIncomplete;  ///< kRepaired: the choice can be made
  std::int64_t lost = 0;                               ///< the slices lost
  std::int64_t available = 0;                          ///< the recovery slices whole, of the right size
  std::vector<std::uint32_t> exponents;                ///< those chosen, one per lost slice
};

/// Chooses, for the lost input slices (in the set's order, each once),
/// recovery slices whose system can be solved: from the lowest exponents
/// up, passing over each one that adds nothing to those before. Reads
/// nothing: the maths alone tells.
RepairChoice ChooseRepair(const FoundSet& set, std::span<const std::int64_t> lost);

/// Opens the bytes of a known input slice: its piece, which must hold the
/// length its description tells; nullptr when it cannot. Called for each
/// window of the slices in turn, so that only one piece is open at a time.
using KnownSlice = std::function<std::unique_ptr<ByteSource>(std::int64_t slice)>;

/// What Repair did.
struct RepairResult {
  RepairOutcome outcome = RepairOutcome::kIncomplete;
  std::int64_t slice = -1;               ///< kReadFailed: the input slice that could not be read (-1: a recovery slice)
  std::vector<std::uint32_t> exponents;  ///< the recovery slices used
};

/// Rebuilds the lost slices after ChooseRepair: outputs[i] (the length of
/// the file of lost[i], as its description tells) receives its bytes. files
/// are those that ScanFiles found the set in; known gives every slice that
/// is not lost.
RepairResult Repair(const FoundSet& set, const RepairChoice& choice, std::span<const std::int64_t> lost,
                    std::span<ByteSource* const> files, const KnownSlice& known,
                    const std::vector<std::span<std::byte>>& outputs);

}  // namespace recovery
