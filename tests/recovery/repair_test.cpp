// The layer's repair on sets in memory: every combination of lost pieces
// and kept volumes for K up to 3, the choices whose system cannot be
// solved, and the reads that go wrong.
#include "recovery/repair.h"

#include <gtest/gtest.h>

#include <bit>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "recovery/field.h"
#include "recovery/set_reader.h"
#include "support/recovery_sets.h"
#include "support/temp_folder.h"

namespace {

/// What a repair gave.
struct Repaired {
  // Stays like this when the scan does not give exactly one complete set; otherwise the choice
  // sets it, and then the repair itself.
  recovery::RepairOutcome outcome = recovery::RepairOutcome::kIncomplete;
  recovery::RepairChoice choice;
  // Left at its default when the choice already refuses, as Repair is not called then.
  recovery::RepairResult result;
  std::vector<std::string> pieces;  ///< the rebuilt ones, in the order of lost
};

/// How the pieces that are not lost read.
struct Reads {
  // With -1 no piece matches, and all of them read as they are.
  std::int64_t piece = -1;    ///< this piece (from 0) ...
  std::string bytes;          ///< ... reads these instead, when not empty
  std::int64_t fail_at = -1;  ///< ... or fails from this offset on
  bool volumes_fail = false;  ///< the volumes' reads fail once the scan is done
};

/// A file that reads, until told to fail.
class FailingSource : public MemorySource {
 public:
  using MemorySource::MemorySource;
  std::int64_t ReadAt(std::int64_t offset, std::span<std::byte> into) override {
    // A negative count tells the reader that the read failed, as opposed to a short one.
    return failing ? -1 : MemorySource::ReadAt(offset, into);
  }
  // Switched while the source is in use, which lets the same object serve the scan well and then
  // fail the repair.
  bool failing = false;
};

/// Repairs the pieces lost (from 0) of set with the volumes kept (by
/// exponent), the index kept or not, as a caller would: by their names.
Repaired RepairOf(const MemorySet& set, const std::vector<std::string>& pieces, const std::vector<std::size_t>& lost,
                  const std::set<std::uint32_t>& kept, bool index = true, const Reads& reads = {}) {
  // Kept as FailingSource and not as the base type, so that the flag can be set after the scan.
  std::vector<std::unique_ptr<FailingSource>> owned;
  if (index) owned.push_back(std::make_unique<FailingSource>(set.index));
  // The volume at place e of set.volumes is the one of exponent e. The set of kept ones is sorted,
  // so the volumes are scanned in rising order of exponent.
  for (const std::uint32_t e : kept)
    owned.push_back(std::make_unique<FailingSource>(set.volumes[e]));
  std::vector<recovery::ByteSource*> files;
  for (const auto& file : owned)
    files.push_back(file.get());
  const std::vector<recovery::FoundSet> sets = recovery::ScanFiles(files);
  // Must come after ScanFiles: failing earlier would leave no set to be found, and the case would
  // end as incomplete. The index gets the flag as well.
  for (const auto& file : owned)
    file->failing = reads.volumes_fail;
  Repaired repaired;
  if (sets.size() != 1 || !sets.front().complete()) return repaired;
  const recovery::FoundSet& found = sets.front();
  std::vector<std::int64_t> slices;
  // Looked up by name because the slices follow the file IDs, so the place of a piece says nothing
  // about its slice.
  for (const std::size_t p : lost)
    slices.push_back(found.slice_named("data_" + std::to_string(p + 1)));
  repaired.choice = recovery::ChooseRepair(found, slices);
  repaired.outcome = repaired.choice.outcome;
  if (repaired.outcome != recovery::RepairOutcome::kRepaired) return repaired;
  std::vector<std::span<std::byte>> outputs;
  for (const std::size_t p : lost)
    repaired.pieces.emplace_back(pieces[p].size(), '\0');
  // A second loop, as the strings must all be in place before spans point into them. Some tests
  // use pieces of 4 bytes, whose bytes can move with the string object when the vector grows.
  for (auto& piece : repaired.pieces)
    outputs.emplace_back(reinterpret_cast<std::byte*>(piece.data()), piece.size());
  repaired.result = recovery::Repair(
      found, repaired.choice, slices, files,
      [&](std::int64_t slice) -> std::unique_ptr<recovery::ByteSource> {
        const std::size_t p = set.plan.piece_of_slice(slice);
        // Compared as signed numbers, so that -1 matches nothing. Empty replacement bytes stand
        // for the piece's own, which lets a case make a read fail without changing content.
        if (static_cast<std::int64_t>(p) == reads.piece)
          return std::make_unique<MemorySource>(reads.bytes.empty() ? pieces[p] : reads.bytes, reads.fail_at);
        return std::make_unique<MemorySource>(pieces[p]);
      },
      outputs);
  repaired.outcome = repaired.result.outcome;
  return repaired;
}

TEST(Repair, RebuildsEveryChoiceOfLostPiecesThatTheKeptVolumesCanForKUpTo3) {
  const std::vector<std::string> pieces = Cut(Pattern(4 * 3000 + 17, 4), 3000);  // 5 pieces, the last short
  for (std::int64_t k = 1; k <= 3; ++k) {
    SetOptions options;
    options.recovery = k;
    const std::optional<MemorySet> set = MakeSet(pieces, options);
    ASSERT_TRUE(set);
    // Each bit is a piece: mask 10, binary 01010, loses pieces 1 and 3 counted from 0. Starting at
    // 1 leaves out the case of nothing lost.
    for (unsigned lost_mask = 1; lost_mask < 1U << pieces.size(); ++lost_mask) {
      const int lost_count = std::popcount(lost_mask);
      // One piece beyond K is enough to see the refusal. This leaves 15, 25 and 30 choices of lost
      // pieces for K 1, 2 and 3, and with 2, 4 and 8 choices of volumes 370 repairs in all.
      if (lost_count > k + 1) continue;
      for (unsigned kept_mask = 0; kept_mask < 1U << k; ++kept_mask) {
        std::vector<std::size_t> lost;
        for (std::size_t p = 0; p < pieces.size(); ++p) {
          if (lost_mask >> p & 1) lost.push_back(p);
        }
        std::set<std::uint32_t> kept;
        for (std::uint32_t e = 0; e < static_cast<std::uint32_t>(k); ++e) {
          if (kept_mask >> e & 1) kept.insert(e);
        }
        SCOPED_TRACE(testing::Message() << "K " << k << ", lost " << lost_mask << ", volumes kept " << kept_mask);
        // The index is kept here, so the set is complete even when no volume is, and the refusal
        // comes from the count alone.
        const Repaired repaired = RepairOf(*set, pieces, lost, kept);
        if (lost_count > std::popcount(kept_mask)) {
          EXPECT_EQ(repaired.outcome, recovery::RepairOutcome::kTooFew);
          EXPECT_EQ(repaired.choice.lost, lost_count);
          EXPECT_EQ(repaired.choice.available, std::popcount(kept_mask));
          continue;
        }
        // With exponents 0 to 2, enough volumes must be enough: a singular choice here would be an
        // error.
        ASSERT_EQ(repaired.outcome, recovery::RepairOutcome::kRepaired);
        for (std::size_t i = 0; i < lost.size(); ++i)
          EXPECT_TRUE(repaired.pieces[i] == pieces[lost[i]]) << lost[i];
      }
    }
  }
}

/// The slice whose constant is 2 to the power n.
std::int64_t SliceOfExponent(std::uint32_t n) {
  // A plain search over the slices. Not each power of 2 is the constant of a slice, and for those
  // that are not the answer is -1.
  for (std::int64_t slice = 0; slice < recovery::kMaxInputSlices; ++slice) {
    if (recovery::InputConstant(slice) == recovery::field::Power(2, n)) return slice;
  }
  return -1;
}

TEST(Repair, PassesOverRecoverySlicesThatAddNothingAndSaysWhenNoChoiceSolves) {
  // The slices of constants 2^2 and 2^259: 257 divides 259 - 2, so their
  // rows in the volumes of exponents e and e + 255 are proportional.
  const std::int64_t a = SliceOfExponent(2);
  // In numbers, going from exponent e to e + 255 multiplies each entry by its constant to the
  // power 255. That is 2^510 for the first and 2^66045 for the second, and as 2^65535 is 1 in this
  // field, both are the same factor.
  const std::int64_t b = SliceOfExponent(259);
  ASSERT_GT(b, a);
  std::vector<std::string> pieces;
  // Runs to b + 2 so that both slices exist, with some after them. Which piece gets which slice is
  // up to the file IDs, so the plan is asked for the two to lose.
  for (std::int64_t i = 0; i <= b + 2; ++i)
    pieces.push_back(Pattern(4, static_cast<unsigned>(i + 10)));
  SetOptions options;
  // Gives the exponents 0 to 255, just enough for a pair that lies 255 apart.
  options.recovery = 256;
  const std::optional<MemorySet> set = MakeSet(pieces, options);
  ASSERT_TRUE(set);
  const std::vector<std::size_t> lost{set->plan.piece_of_slice(a), set->plan.piece_of_slice(b)};
  const struct {
    std::set<std::uint32_t> kept;
    recovery::RepairOutcome outcome;
    // With 0, 7 and 255 kept, 0 is taken first, 7 adds a new row, and 255 is not needed. With 1
    // and 255 the distance is 254, so the rows differ and both serve.
    std::vector<std::uint32_t> used;
  } cases[] = {
      {{0, 255}, recovery::RepairOutcome::kSingular, {}},
      {{1, 256 - 1}, recovery::RepairOutcome::kRepaired, {1, 255}},
      {{0, 255, 7}, recovery::RepairOutcome::kRepaired, {0, 7}},
      {{0, 7, 255}, recovery::RepairOutcome::kRepaired, {0, 7}},
      {{7, 255}, recovery::RepairOutcome::kRepaired, {7, 255}},
      {{3, 10, 200}, recovery::RepairOutcome::kRepaired, {3, 10}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "volumes " << *c.kept.begin() << ", " << *c.kept.rbegin());
    const Repaired repaired = RepairOf(*set, pieces, lost, c.kept);
    EXPECT_EQ(repaired.choice.outcome, c.outcome);
    EXPECT_EQ(repaired.choice.exponents, c.used);
    // Counts the volumes found, not those used: 0 and 255 count as two for two lost pieces, and
    // the outcome is still kSingular.
    EXPECT_EQ(repaired.choice.available, static_cast<std::int64_t>(c.kept.size()));
    if (c.outcome == recovery::RepairOutcome::kRepaired) {
      EXPECT_EQ(repaired.outcome, c.outcome);
      EXPECT_TRUE(repaired.pieces == std::vector<std::string>({pieces[lost[0]], pieces[lost[1]]}));
    }
  }
}

TEST(Repair, NeverGivesBytesThatItCouldNotReadOrThatFailTheirDigest) {
  const std::vector<std::string> pieces = Cut(Pattern(3 * 70000 + 5, 8), 70000);
  SetOptions options;
  options.recovery = 2;
  const std::optional<MemorySet> set = MakeSet(pieces, options);
  ASSERT_TRUE(set);
  std::string changed = pieces[1];
  // The last byte of the piece. Its length stays right and its reads succeed, so only the digests
  // of the rebuilt pieces can show that the input was wrong.
  changed[69999] ^= 0x20;
  const struct {
    const char* what;
    Reads reads;
    recovery::RepairOutcome outcome;
    // A failed read of a piece names its slice. A failed digest and a failed volume read name none
    // and leave -1.
    std::int64_t slice;  ///< the slice the result names
  } cases[] = {
      {"a piece taken as good that is not", {1, changed, -1, false}, recovery::RepairOutcome::kWrong, -1},
      {"a piece that reads short",
       {1, pieces[1].substr(0, 60000), -1, false},
       recovery::RepairOutcome::kReadFailed,
       set->plan.slice_of(1)},
      {"a piece whose read fails", {1, {}, 4096, false}, recovery::RepairOutcome::kReadFailed, set->plan.slice_of(1)},
      {"the volumes' reads fail after the scan", {-1, {}, -1, true}, recovery::RepairOutcome::kReadFailed, -1},
      {"all reads as told", {}, recovery::RepairOutcome::kRepaired, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Two pieces are lost and just two volumes kept, so the repair needs both volumes and both
    // remaining pieces; it cannot go round the source that fails.
    const Repaired repaired = RepairOf(*set, pieces, {0, 3}, {0, 1}, true, c.reads);
    EXPECT_EQ(repaired.outcome, c.outcome);
    EXPECT_EQ(repaired.result.slice, c.slice);
    if (c.outcome == recovery::RepairOutcome::kRepaired) {
      EXPECT_TRUE(repaired.pieces == std::vector<std::string>({pieces[0], pieces[3]}));
    }
  }
}

TEST(Repair, TheScanTakesTheSlicesAndPacketsThatAreWholeWhereverTheyLie) {
  const std::vector<std::string> pieces = Cut(Pattern(3 * 5000 + 11, 9), 5000);
  SetOptions options;
  options.recovery = 3;
  const std::optional<MemorySet> set = MakeSet(pieces, options);
  // The lengths and options are the same and only the content differs, which must be enough to
  // make it another set.
  const std::optional<MemorySet> other = MakeSet(Cut(Pattern(3 * 5000 + 11, 10), 5000), options);
  ASSERT_TRUE(set && other);
  std::string damaged = set->volumes[1];
  damaged[500] ^= 1;  // in its slice
  const struct {
    const char* what;
    // The stray PAR2 in the first case looks like the start of a packet, and the scan has to go on
    // past it to the real one. The last two cases have no index and rely on a volume to describe
    // the set.
    std::vector<std::string> files;
    std::size_t sets;
    std::set<std::uint32_t> exponents;  ///< of the set of pieces
  } cases[] = {
      {"all in one file, with bytes between",
       {"junk" + set->volumes[2] + "PAR2" + set->volumes[0] + set->index},
       1,
       {0, 2}},
      {"a volume damaged in its slice", {set->index, damaged, set->volumes[2]}, 1, {2}},
      {"a volume cut in its slice", {set->volumes[0].substr(0, 3000), set->volumes[2]}, 1, {2}},
      {"a volume of another set beside", {other->volumes[0], set->volumes[1]}, 2, {1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::unique_ptr<recovery::ByteSource>> owned;
    std::vector<recovery::ByteSource*> files;
    for (const std::string& bytes : c.files) {
      owned.push_back(std::make_unique<MemorySource>(bytes));
      files.push_back(owned.back().get());
    }
    const std::vector<recovery::FoundSet> sets = recovery::ScanFiles(files);
    EXPECT_EQ(sets.size(), c.sets);
    // Picked by its ID, since nothing here fixes the order in which the scan lists two sets.
    const auto found =
        std::find_if(sets.begin(), sets.end(), [&](const auto& s) { return s.set_id == set->plan.set_id(); });
    ASSERT_NE(found, sets.end());
    EXPECT_TRUE(found->complete());
    const std::vector<std::uint32_t> exponents = found->usable_exponents();
    // Compared as sets, so the order in which the exponents are listed does not matter.
    EXPECT_EQ(std::set<std::uint32_t>(exponents.begin(), exponents.end()), c.exponents);
  }
}

// What a removal of the set goes by: which files hold nothing but whole
// packets, and of which sets.
TEST(Repair, TheScanTellsOfEachFileWhetherItIsWholePacketsAndOfWhichSets) {
  const std::vector<std::string> pieces = Cut(Pattern(3 * 5000 + 11, 9), 5000);
  SetOptions options;
  options.recovery = 2;
  const std::optional<MemorySet> set = MakeSet(pieces, options);
  const std::optional<MemorySet> other = MakeSet(Cut(Pattern(3 * 5000 + 11, 10), 5000), options);
  ASSERT_TRUE(set && other);
  std::string damaged = set->volumes[1];
  damaged[500] ^= 1;  // in its slice
  const struct {
    const char* what;
    std::string bytes;
    // With -1 the file reads to its end; 3000 makes the reads fail inside the slice of the volume.
    std::int64_t failAt;
    bool whole;
    // Counted from whole packets only. A flipped byte in the slice spoils that packet but leaves
    // others that name the set, while a volume cut at 3000 bytes has no whole packet left and so
    // names none.
    std::size_t sets;
  } cases[] = {
      {"the index", set->index, -1, true, 1},
      {"a volume", set->volumes[0], -1, true, 1},
      {"bytes before a volume", "junk" + set->volumes[0], -1, false, 1},
      {"a byte after a volume", set->volumes[0] + "x", -1, false, 1},
      {"bytes after a volume", set->volumes[0] + std::string(100, 'j'), -1, false, 1},
      {"a volume damaged in its slice", damaged, -1, false, 1},
      {"a volume cut in its slice", set->volumes[0].substr(0, 3000), -1, false, 0},
      {"a volume that cannot be read to its end", set->volumes[0], 3000, false, 0},
      {"volumes of two sets", other->volumes[0] + set->volumes[1], -1, true, 2},
      {"no packet", std::string(5000, 'j'), -1, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    MemorySource file(c.bytes, c.failAt);
    recovery::ByteSource* const files[] = {&file};
    std::vector<recovery::ScannedFile> scanned;
    // The sets returned are not needed; the facts on each file come through the second argument.
    recovery::ScanFiles(files, &scanned);
    ASSERT_EQ(scanned.size(), 1U);
    // Two volumes of different sets joined are still whole: this tells only that no other bytes
    // lie between or around the packets, so the number of sets has to be looked at as well.
    EXPECT_EQ(scanned[0].whole, c.whole);
    EXPECT_EQ(scanned[0].sets.size(), c.sets);
  }
}

}  // namespace
