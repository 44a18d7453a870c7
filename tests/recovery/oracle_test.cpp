// Sets written by the layer, read by Debian's par2: verified, and repaired
// by it and by the layer alike, byte for byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "recovery/repair.h"
#include "recovery/set_plan.h"
#include "recovery/set_reader.h"
#include "support/recovery_sets.h"
#include "support/temp_folder.h"

namespace {

// The tests write recovery sets into a fresh temporary folder; the first only has par2 verify
// them, the others damage the files and ask both repairs to rebuild the loss. OurRepair goes first
// because it keeps its results in memory and leaves the folder as it is, so the par2 run after it
// meets the same damage. par2 then repairs in the folder itself, and its pieces are read back from
// there. Both results are compared with the pieces held in memory. Pieces are named from this base
// and counted from 1, as in data_1.
constexpr const char* kBase = "data_";

/// What a case does to the set before it is repaired.
struct Damage {
  enum What { kPiece, kIndex, kVolume } what;
  // Pieces count from 1 and exponents from 0; the index has no number, so its cases put 0 here.
  int number;            ///< the piece's number, or the volume's exponent
  bool remove;           ///< removed, else one byte flipped
  std::int64_t at = -1;  ///< the byte flipped (-1: the middle one)
};

std::string NameOf(const Damage& d) {
  switch (d.what) {
    case Damage::kPiece:
      return kBase + std::to_string(d.number);
    case Damage::kIndex:
      return recovery::IndexName(kBase);
    case Damage::kVolume:
      return recovery::VolumeName(kBase, static_cast<std::uint32_t>(d.number));
  }
  // Reached only by a value outside the enumerators, as each of them returns from the switch.
  return {};
}

// Returns void because the ASSERT macros need it. A failed one leaves this helper only, and the
// calling test goes on.
void Apply(const TempFolder& folder, const Damage& d) {
  const std::string path = folder.Path(NameOf(d));
  if (d.remove) {
    ASSERT_TRUE(std::filesystem::remove(path)) << path;
    return;
  }
  std::string bytes = folder.Read(NameOf(d));
  ASSERT_FALSE(bytes.empty());
  // With no offset given, a piece of 20000 bytes is flipped at byte 10000 and the last one, of
  // 4321, at byte 2160. A given offset must lie within the file.
  const auto at = static_cast<std::size_t>(d.at >= 0 ? d.at : static_cast<std::int64_t>(bytes.size() / 2));
  // The mask is not zero, so the byte does change, while the file keeps its length: the damage
  // shows in the content alone.
  bytes[at] = static_cast<char>(bytes[at] ^ 0x5A);
  folder.Write(NameOf(d), bytes);
}

/// The layer's own repair, as Unite makes it: the set's files in the
/// folder are scanned, the pieces that differ from pieces are the lost
/// ones. Returns the outcome; rebuilt holds the rebuilt pieces by number.
recovery::RepairOutcome OurRepair(const TempFolder& folder, const std::vector<std::string>& pieces,
                                  std::map<int, std::string>* rebuilt, recovery::RepairChoice* choice_out = nullptr) {
  // Holds the sources that files points to. Both the scan and the repair read through those
  // pointers, so this must live until Repair has returned.
  std::vector<std::unique_ptr<recovery::ByteSource>> owned;
  std::vector<recovery::ByteSource*> files;
  for (const std::string& name : ListDir(folder.path())) {
    // Takes data.par2 and the data.vol files but not the pieces, whose names go on with an
    // underscore instead of the dot.
    if (name.rfind("data.", 0) == 0 && name.size() > 5 && name.substr(name.size() - 5) == ".par2") {
      owned.push_back(recovery::OpenFileSource(folder.Path(name)));
      files.push_back(owned.back().get());
    }
  }
  const std::vector<recovery::FoundSet> sets = recovery::ScanFiles(files);
  // The first complete set in the order of the scan is the one used; with none, the function ends
  // before it looks at any piece.
  const auto set = std::find_if(sets.begin(), sets.end(), [](const auto& s) { return s.complete(); });
  if (set == sets.end()) return recovery::RepairOutcome::kIncomplete;
  std::vector<std::int64_t> lost;
  // Runs in step with lost: entry i is the piece number of the slice in lost[i], which brings the
  // rebuilt bytes back under their piece at the end.
  std::vector<int> numbers;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    const std::string name = kBase + std::to_string(i + 1);
    // An empty piece has no slice in the set, so there is nothing to look up or rebuild for it.
    if (pieces[i].empty()) continue;
    // A missing file and one with a single differing byte count the same. The test is against the
    // original bytes, so it does not lean on the digests of the set.
    if (folder.Exists(name) && folder.Read(name) == pieces[i]) continue;
    lost.push_back(set->slice_named(name));
    numbers.push_back(static_cast<int>(i + 1));
  }
  const recovery::RepairChoice choice = recovery::ChooseRepair(*set, lost);
  // Handed out before the early return below, so a caller can see the counts of a refused repair
  // too.
  if (choice_out) *choice_out = choice;
  // At this point kRepaired means only that the chosen volumes can solve for the lost slices. Any
  // other outcome returns here and leaves rebuilt untouched.
  if (choice.outcome != recovery::RepairOutcome::kRepaired) return choice.outcome;
  std::vector<std::string> out;
  std::vector<std::span<std::byte>> outputs;
  // Each buffer has the length recorded for its piece, not the slice size: 4321 bytes for the
  // short last piece beside 20000 for the others.
  for (const std::int64_t slice : lost)
    out.emplace_back(static_cast<std::size_t>(set->described(slice)->length), '\0');
  // The spans are taken only once out has its final size. A growing vector moves its strings, and
  // a short one, such as a piece of 4 bytes, can keep its bytes inside the string object and so
  // change address.
  for (auto& bytes : out)
    outputs.emplace_back(reinterpret_cast<std::byte*>(bytes.data()), bytes.size());
  // The callback finds a piece by the name that the set records for its slice and opens it in the
  // folder.
  const recovery::RepairResult result = recovery::Repair(
      *set, choice, lost, files,
      [&](std::int64_t slice) { return recovery::OpenFileSource(folder.Path(set->described(slice)->name)); }, outputs);
  for (std::size_t i = 0; i < numbers.size(); ++i)
    (*rebuilt)[numbers[i]] = out[i];
  return result.outcome;
}

/// The source of a case: a length, cut in pieces of size.
struct Source {
  std::size_t length;
  std::size_t size;
};

TEST(Oracle, Par2VerifiesTheSetsTheLayerWrites) {
  const struct {
    const char* what;
    Source source;
    std::int64_t recovery;
  } cases[] = {
      {"even pieces", {3 * 4096, 4096}, 1},  // with an empty last piece
      {"a short last piece", {10000, 4096}, 2},
      {"pieces of no multiple of 4", {4003, 1001}, 2},
      {"one byte", {1, 1200}, 1},
      {"pieces past the 16 KiB head", {3 * 40000 + 7, 40000}, 3},
      {"as many recovery slices as pieces", {5 * 512 + 1, 512}, 6},
  };
  // The lengths put the cuts at the edges: 10000 in 4096 leaves a last piece of 1808 bytes, 4003
  // in 1001 leaves one of 1000, and 5 * 512 + 1 makes six pieces, the last of one byte, to match
  // six recovery slices.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder folder;
    const std::vector<std::string> pieces = Cut(Pattern(c.source.length), c.source.size);
    SetOptions options;
    options.recovery = c.recovery;
    options.piece_size = static_cast<std::int64_t>(c.source.size);
    ASSERT_TRUE(WriteSet(folder.Path(kBase), pieces, options));
    const Par2Run run = RunPar2(folder.path().string(), {"verify", recovery::IndexName(kBase)});
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_NE(run.out.find("All files are correct"), std::string::npos) << run.out;
    // Each volume found tells its one slice.
    std::int64_t volumes = 0;
    // Stepping one past the start of a hit keeps find from returning it again; the loop ends when
    // no further hit is left.
    for (std::size_t at = 0; (at = run.out.find("including 1 recovery blocks", at)) != std::string::npos; ++at)
      ++volumes;
    EXPECT_EQ(volumes, c.recovery) << run.out;
  }
}

/// The repair cases: a set of four pieces, the last one short.
struct RepairCase {
  const char* what;
  std::int64_t recovery;
  std::vector<Damage> damages;
};

// Built at the first call and kept until the program ends, so the reference stays valid. The
// lengths are 20000 three times and then 4321.
const std::vector<std::string>& FourPieces() {
  static const std::vector<std::string> pieces = Cut(Pattern(3 * 20000 + 4321, 7), 20000);
  return pieces;
}

// In each case the pieces lost are exactly as many as the volumes left usable, so no volume is to
// spare. Offset 4320 is the last byte of the short piece. The cases without an index need the
// volumes alone to describe the set.
TEST(Oracle, Par2AndTheLayerRebuildAnyKPiecesLostOrDamaged) {
  const RepairCase cases[] = {
      {"K 1: the first piece removed", 1, {{Damage::kPiece, 1, true}}},
      {"K 1: a middle piece flipped", 1, {{Damage::kPiece, 2, false}}},
      {"K 1: the short last piece removed", 1, {{Damage::kPiece, 4, true}}},
      {"K 1: the short last piece flipped at its end", 1, {{Damage::kPiece, 4, false, 4320}}},
      {"K 1: the index lost too", 1, {{Damage::kIndex, 0, true}, {Damage::kPiece, 3, true}}},
      {"K 1: the index damaged too", 1, {{Damage::kIndex, 0, false, 252}, {Damage::kPiece, 1, false, 0}}},
      {"K 2: the first and the last removed", 2, {{Damage::kPiece, 1, true}, {Damage::kPiece, 4, true}}},
      {"K 2: the first flipped, a middle one removed", 2, {{Damage::kPiece, 1, false}, {Damage::kPiece, 3, true}}},
      {"K 2: a volume lost", 2, {{Damage::kVolume, 0, true}, {Damage::kPiece, 2, true}}},
      {"K 2: a volume damaged in its slice", 2, {{Damage::kVolume, 1, false, 1000}, {Damage::kPiece, 4, true}}},
      {"K 2: the index lost, two pieces",
       2,
       {{Damage::kIndex, 0, true}, {Damage::kPiece, 2, false}, {Damage::kPiece, 3, true}}},
  };
  for (const RepairCase& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder folder;
    SetOptions options;
    options.recovery = c.recovery;
    ASSERT_TRUE(WriteSet(folder.Path(kBase), FourPieces(), options));
    for (const Damage& d : c.damages)
      Apply(folder, d);

    std::map<int, std::string> rebuilt;
    EXPECT_EQ(OurRepair(folder, FourPieces(), &rebuilt), recovery::RepairOutcome::kRepaired);
    for (const Damage& d : c.damages) {
      if (d.what == Damage::kPiece) {
        // The map counts from 1 and the vector from 0. A piece that was not rebuilt reads as an
        // empty string here and fails. Comparing inside EXPECT_TRUE keeps thousands of bytes out
        // of the failure message.
        EXPECT_TRUE(rebuilt[d.number] == FourPieces()[d.number - 1]) << d.number;
      }
    }

    const bool index_there = folder.Exists(recovery::IndexName(kBase));
    // par2 needs an existing file to start from. Without the index it gets the volume of the
    // highest exponent, K - 1, which the cases that remove the index leave alone. A damaged index
    // is still there and is used as it is.
    const std::string start = index_there ? recovery::IndexName(kBase) : recovery::VolumeName(kBase, c.recovery - 1);
    const Par2Run run = RunPar2(folder.path().string(), {"repair", start});
    EXPECT_EQ(run.status, 0) << run.out;
    for (std::size_t i = 0; i < FourPieces().size(); ++i)
      EXPECT_TRUE(folder.Read(kBase + std::to_string(i + 1)) == FourPieces()[i]) << "piece " << i + 1;
  }
}

// In each case one more piece is lost than volumes remain: two against one, two against one, and
// three against two.
TEST(Oracle, OnePieceMoreThanTheSetCanRebuildIsRefusedByBoth) {
  const RepairCase cases[] = {
      {"K 1: two pieces removed", 1, {{Damage::kPiece, 1, true}, {Damage::kPiece, 2, true}}},
      {"K 2: a volume lost, two pieces",
       2,
       {{Damage::kVolume, 1, true}, {Damage::kPiece, 2, true}, {Damage::kPiece, 4, false}}},
      {"K 2: three pieces", 2, {{Damage::kPiece, 1, false}, {Damage::kPiece, 2, true}, {Damage::kPiece, 3, true}}},
  };
  for (const RepairCase& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder folder;
    SetOptions options;
    options.recovery = c.recovery;
    ASSERT_TRUE(WriteSet(folder.Path(kBase), FourPieces(), options));
    for (const Damage& d : c.damages)
      Apply(folder, d);
    // Taken after the damage, so that the comparison at the end shows whether a refused repair
    // added or removed a file. It compares names, not contents.
    const std::vector<std::string> before = ListDir(folder.path());

    std::map<int, std::string> rebuilt;
    recovery::RepairChoice choice;
    EXPECT_EQ(OurRepair(folder, FourPieces(), &rebuilt, &choice), recovery::RepairOutcome::kTooFew);
    // The damages count as lost pieces except the removed volume. The condition is worth 1 in that
    // case, giving 3 - 1 = 2; the others give 2 and 3.
    EXPECT_EQ(choice.lost, static_cast<std::int64_t>(c.damages.size()) -
                               (c.recovery == 2 && c.damages.size() == 3 && c.damages[0].what == Damage::kVolume));
    EXPECT_TRUE(rebuilt.empty());

    const Par2Run run = RunPar2(folder.path().string(), {"repair", recovery::IndexName(kBase)});
    EXPECT_NE(run.status, 0) << run.out;
    EXPECT_EQ(ListDir(folder.path()), before);
  }
}

TEST(Oracle, TheSlicesGoInTheOrderOfTheFileIdsNotOfThePieces) {
  // Only the slices of exponents past 0 tell the order: with exponent 0
  // every constant counts once. Volume 0 lost, each piece in turn is
  // rebuilt from volume 1 alone.
  TempFolder folder;
  SetOptions options;
  options.recovery = 2;
  const std::optional<recovery::SetPlan> plan = WriteSet(folder.Path(kBase), FourPieces(), options);
  ASSERT_TRUE(plan);
  bool reordered = false;
  for (std::size_t p = 0; p < plan->piece_count(); ++p)
    reordered |= plan->slice_of(p) != static_cast<std::int64_t>(p);
  ASSERT_TRUE(reordered) << "these pieces' IDs happen to lie in piece order: choose others";
  Apply(folder, {Damage::kVolume, 0, true});
  for (int number = 1; number <= 4; ++number) {
    SCOPED_TRACE(number);
    // The volume stays away for the whole loop, but each round starts with four whole pieces,
    // since par2 has put back the one removed in the round before. Two missing at once would be
    // too many for one volume.
    Apply(folder, {Damage::kPiece, number, true});
    std::map<int, std::string> rebuilt;
    EXPECT_EQ(OurRepair(folder, FourPieces(), &rebuilt), recovery::RepairOutcome::kRepaired);
    EXPECT_TRUE(rebuilt[number] == FourPieces()[number - 1]);
    const Par2Run run = RunPar2(folder.path().string(), {"repair", recovery::IndexName(kBase)});
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_TRUE(folder.Read(kBase + std::to_string(number)) == FourPieces()[number - 1]);
  }
}

TEST(Oracle, TheLastOfTheMostSlicesASetMayHaveIsRebuiltFromAVolumePastExponent0) {
  // 32768 pieces of 4 bytes: the constant of the last slice is the last one.
  TempFolder folder;
  std::vector<std::string> pieces;
  // 131072 bytes make exactly 32768 pieces, each of them full, so each one takes a slice and the
  // limit is met without being passed.
  const std::string bytes = Pattern(4 * 32768, 3);
  for (std::size_t at = 0; at < bytes.size(); at += 4)
    pieces.push_back(bytes.substr(at, 4));
  SetOptions options;
  options.recovery = 2;
  const std::optional<recovery::SetPlan> plan = WriteSet(folder.Path(kBase), pieces, options);
  ASSERT_TRUE(plan);
  // Slices and pieces count from 0 and file names from 1, hence the added one. The file IDs decide
  // which piece has slice 32767, so it is asked of the plan.
  const auto number = static_cast<int>(plan->piece_of_slice(32767) + 1);
  Apply(folder, {Damage::kVolume, 0, true});
  Apply(folder, {Damage::kPiece, number, true});
  std::map<int, std::string> rebuilt;
  EXPECT_EQ(OurRepair(folder, pieces, &rebuilt), recovery::RepairOutcome::kRepaired);
  EXPECT_TRUE(rebuilt[number] == pieces[static_cast<std::size_t>(number - 1)]);
  const Par2Run run = RunPar2(folder.path().string(), {"repair", "-q", recovery::IndexName(kBase)});
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_TRUE(folder.Read(kBase + std::to_string(number)) == pieces[static_cast<std::size_t>(number - 1)]);
}

}  // namespace
