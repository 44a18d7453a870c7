// Unite's rebuilding of the pieces of a check file that are missing or
// damaged, from the recovery set beside them: which pieces are found lost,
// what the user is asked or told, and the rebuilt pieces byte for byte,
// with the user's pieces and the folder of the output left as they were
// but for the rebuilt files.
#include "dialogs/piece_repair.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "pieces/check_file.h"
#include "pieces/names.h"
#include "recovery/digest.h"
#include "support/recovery_sets.h"
#include "support/scripted_boxes.h"
#include "support/set_damage.h"
#include "support/temp_folder.h"

namespace fs = std::filesystem;

namespace {

/// The pieces of every case: four of 1000 bytes, and a short last one.
std::vector<std::string> Pieces() { return Cut(Pattern(4333, 5), 1000); }

// Gives each part a hash object of its own, so nothing carries over from one piece to the next.
// The digest at index i belongs to piece i + 1, an offset DigestOf undoes.
std::vector<pieces::Digest> DigestsOf(const std::vector<std::string>& parts) {
  std::vector<pieces::Digest> digests;
  for (const std::string& part : parts) {
    pieces::PieceHash hash;
    hash.Add(part.data(), part.size());
    digests.push_back(hash.Result());
  }
  return digests;
}

/// The digest of piece n among digests, as the check file lists it.
std::function<pieces::Digest(std::int64_t)> DigestOf(const std::vector<pieces::Digest>& digests) {
  // Captures the vector by reference, so the vector must outlive every request that holds this
  // function. Piece numbers start at 1: piece 5 reads index 4, and a number outside 1 … size would
  // read past the vector.
  return [&digests](std::int64_t n) { return digests[static_cast<std::size_t>(n - 1)]; };
}

// Takes the last part of each path, for folders as well as files, and does not go down into
// subfolders. The pieces' folder therefore lists "out" as one name, whatever is written inside it.
// A set makes the comparison independent of the order in which the folder is read.
std::set<std::string> NamesIn(const fs::path& folder) {
  std::set<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder))
    names.insert(entry.path().filename().string());
  return names;
}

// One damaged set and what the run must make of it. The pieces in known are handed to the run as
// its starting point, while lost is the full list it must end with, ascending and with the known
// ones included. An empty told means that no question and no reason is expected.
struct RebuildCase {
  const char* name;
  // How many recovery pieces the set is written with, before any damage is done to its volumes.
  int recovery;
  std::vector<Damage> damage;
  std::vector<std::int64_t> known;  ///< pieces the caller found lost already
  Rebuild::Outcome outcome;
  std::vector<std::int64_t> lost;
  std::string told;  ///< the question, or why not
};

class RebuildTest : public ::testing::TestWithParam<RebuildCase> {};

// Writes a whole set, damages it as the case says, and runs the rebuild with an output in a
// subfolder of its own. That separation lets the test check two things apart: the pieces' folder
// must keep its names, and whatever is rebuilt must appear under "out" alone.
TEST_P(RebuildTest, RebuildsWhatTheRecoveryPiecesCanAndNothingElse) {
  const RebuildCase& c = GetParam();
  TempFolder dir;
  fs::create_directory(dir.path() / "out");
  const std::vector<std::string> parts = Pieces();
  const std::string base = dir.Path("p_");
  SetOptions options;
  options.recovery = c.recovery;
  ASSERT_TRUE(WriteSet(base, parts, options));
  for (const Damage& d : c.damage)
    Apply(dir, d);
  // Taken after the damage, so a removed piece must still be missing from its folder at the end:
  // the rebuilt copy goes beside the output and is not put back among the pieces.
  const std::set<std::string> pieces = NamesIn(dir.path());
  ScriptedMessageBoxes boxes;
  // NoneLost also ends as kRebuilt, but with nothing lost there is nothing to ask. A question is
  // thus expected only when the outcome is kRebuilt and the list of lost pieces is not empty.
  const bool asked = c.outcome == Rebuild::Outcome::kRebuilt && !c.lost.empty();
  if (asked) boxes.Answer(IDYES);
  // Computed from the parts in memory and not from the files, which are damaged by now. These are
  // the digests a check file written at the divide would list.
  const std::vector<pieces::Digest> digests = DigestsOf(parts);
  {
    RebuildRequest request{.pieceBase = CString(base),
                           .output = CString(dir.Path("out/result")),
                           .count = static_cast<std::int64_t>(digests.size()),
                           .digest = DigestOf(digests),
                           .lost = c.known};
    // The result lives only inside this block, because it owns the rebuilt files: they have to be
    // looked at before the closing brace and must be gone after it.
    const Rebuild rebuild = RebuildLostPieces(request, RecoverySetFiles(CString(base)));
    EXPECT_EQ(rebuild.outcome, c.outcome);
    EXPECT_EQ(rebuild.lost, c.lost);
    // Compares the whole list of boxes, so a failed case also proves that the user was not asked
    // anything first.
    EXPECT_EQ(boxes.texts(), asked ? std::vector{dir.Expand(c.told)} : std::vector<std::string>{});
    // A failure is not shown by the rebuild itself. It is handed back in end, whose first box
    // carries the reason, and the list of shown boxes stays empty.
    if (c.outcome == Rebuild::Outcome::kFailed) {
      ASSERT_TRUE(rebuild.end);
      EXPECT_EQ(rebuild.end->boxes.front().text.str(), dir.Expand(c.told));
    }
    // For NoneLost both lists are empty and the loop has nothing to check.
    if (c.outcome == Rebuild::Outcome::kRebuilt) {
      EXPECT_EQ(rebuild.rebuilt.numbers(), c.lost);
      for (const std::int64_t n : c.lost) {
        const CString* file = rebuild.rebuilt.FileOf(n);
        ASSERT_NE(file, nullptr) << n;
        // The file takes the piece's name with ".tmp" added, in the folder of the output.
        EXPECT_EQ(file->str(), dir.Path("out/p_" + std::to_string(n) + ".tmp"));
        EXPECT_EQ(ReadFile(file->str()), parts[static_cast<std::size_t>(n - 1)]) << "piece " << n;
      }
    } else {
      // Looked at while the result still exists, so an empty folder here is not owed to the
      // cleanup at the end of the block.
      EXPECT_TRUE(NamesIn(dir.path() / "out").empty()) << "nothing rebuilt is left";
    }
    EXPECT_EQ(NamesIn(dir.path()), pieces) << "the pieces' folder is as it was";
    for (std::size_t i = 0; i < parts.size(); ++i) {
      const std::string name = "p_" + std::to_string(i + 1);
      bool damaged = false;
      // The kind has to be compared along with the number: damage to volume 1 carries the number 1
      // too, yet it leaves p_1 whole, and p_1 must then still be checked.
      for (const Damage& d : c.damage)
        damaged = damaged || (d.what == Damage::kPiece && d.number == static_cast<int>(i + 1));
      if (!damaged) {
        EXPECT_EQ(dir.Read(name), parts[i]) << name;
      }
    }
  }
  EXPECT_TRUE(NamesIn(dir.path() / "out").empty()) << "the rebuilt files go with what tells them";
}

using Outcome = Rebuild::Outcome;
// The last field tells whether the file is deleted (true) or kept with changed bytes (false).
// Pieces are numbered from 1, volumes from 0, and the index is given 0.
constexpr Damage Removed(int piece) { return {Damage::kPiece, piece, true}; }
constexpr Damage Flipped(int piece) { return {Damage::kPiece, piece, false}; }

// The line between the outcomes is the number of sound volumes left against the number of lost
// pieces. With one volume, one lost piece is rebuilt and two fail; with two volumes, three lost
// pieces fail. A flipped piece missing from known must be found by the run itself, as must a
// removed one. When every volume is gone but the index is there, the set is still recognised and
// the run fails with a reason; only when the index is gone too does it end as kNoSet.
INSTANTIATE_TEST_SUITE_P(
    Sets, RebuildTest,
    ::testing::Values(
        RebuildCase{"TheFirstPieceRemoved",
                    1,
                    {Removed(1)},
                    {1},
                    Outcome::kRebuilt,
                    {1},
                    "1 piece is missing or damaged: p_1. Rebuild it from the recovery pieces?"},
        RebuildCase{"AMiddlePieceFlipped",
                    1,
                    {Flipped(3)},
                    {},
                    Outcome::kRebuilt,
                    {3},
                    "1 piece is missing or damaged: p_3. Rebuild it from the recovery pieces?"},
        RebuildCase{"TheShortLastPieceRemoved",
                    1,
                    {Removed(5)},
                    {5},
                    Outcome::kRebuilt,
                    {5},
                    "1 piece is missing or damaged: p_5. Rebuild it from the recovery pieces?"},
        RebuildCase{"TheShortLastPieceFlipped",
                    2,
                    {Flipped(5)},
                    {},
                    Outcome::kRebuilt,
                    {5},
                    "1 piece is missing or damaged: p_5. Rebuild it from the recovery pieces?"},
        RebuildCase{"TwoPiecesOfTwo",
                    2,
                    {Removed(1), Flipped(4)},
                    {1},
                    Outcome::kRebuilt,
                    {1, 4},
                    "2 pieces are missing or damaged: p_1, p_4. Rebuild them from the recovery pieces?"},
        RebuildCase{"ThePieceTheCallerFoundDamaged",
                    2,
                    {Flipped(2)},
                    {2},
                    Outcome::kRebuilt,
                    {2},
                    "1 piece is missing or damaged: p_2. Rebuild it from the recovery pieces?"},
        RebuildCase{"WithoutTheIndex",
                    2,
                    {{Damage::kIndex, 0, true}, Removed(2), Removed(3)},
                    {2, 3},
                    Outcome::kRebuilt,
                    {2, 3},
                    "2 pieces are missing or damaged: p_2, p_3. Rebuild them from the recovery pieces?"},
        RebuildCase{"TheIndexDamaged",
                    1,
                    {{Damage::kIndex, 0, false}, Flipped(2)},
                    {},
                    Outcome::kRebuilt,
                    {2},
                    "1 piece is missing or damaged: p_2. Rebuild it from the recovery pieces?"},
        RebuildCase{"AVolumeRemoved",
                    2,
                    {{Damage::kVolume, 0, true}, Flipped(2)},
                    {},
                    Outcome::kRebuilt,
                    {2},
                    "1 piece is missing or damaged: p_2. Rebuild it from the recovery pieces?"},
        RebuildCase{"AVolumeDamaged",
                    2,
                    {{Damage::kVolume, 1, false}, Removed(4)},
                    {4},
                    Outcome::kRebuilt,
                    {4},
                    "1 piece is missing or damaged: p_4. Rebuild it from the recovery pieces?"},
        RebuildCase{"NoneLost", 1, {}, {}, Outcome::kRebuilt, {}, ""},
        RebuildCase{"OneTooMany",
                    1,
                    {Removed(2), Flipped(3)},
                    {2},
                    Outcome::kFailed,
                    {2, 3},
                    "2 pieces are missing or damaged: p_2, p_3, and the recovery pieces left can rebuild 1 of them at "
                    "most"},
        RebuildCase{"OneTooManyOfTwo",
                    2,
                    {Removed(1), Removed(2), Removed(5)},
                    {1, 2, 5},
                    Outcome::kFailed,
                    {1, 2, 5},
                    "3 pieces are missing or damaged: p_1, p_2, p_5, and the recovery pieces left can rebuild 2 of "
                    "them at most"},
        RebuildCase{"TheVolumeLostToo",
                    1,
                    {{Damage::kVolume, 0, false}, Removed(2)},
                    {2},
                    Outcome::kFailed,
                    {2},
                    "1 piece is missing or damaged: p_2, and no recovery piece is left to rebuild it"},
        RebuildCase{"EveryVolumeLost",
                    2,
                    {{Damage::kVolume, 0, true}, {Damage::kVolume, 1, true}, Removed(2), Removed(3)},
                    {2, 3},
                    Outcome::kFailed,
                    {2, 3},
                    "2 pieces are missing or damaged: p_2, p_3, and no recovery piece is left to rebuild them"},
        RebuildCase{"NothingOfTheSetLeft",
                    1,
                    {{Damage::kVolume, 0, true}, {Damage::kIndex, 0, true}, Removed(2)},
                    {2},
                    Outcome::kNoSet,
                    {2},
                    ""},
        RebuildCase{"ARemovedPieceTheCallerDidNotName",
                    1,
                    {Removed(2)},
                    {},
                    Outcome::kRebuilt,
                    {2},
                    "1 piece is missing or damaged: p_2. Rebuild it from the recovery pieces?"},
        RebuildCase{"EveryVolumeDamagedButTheIndex",
                    2,
                    {{Damage::kVolume, 0, false}, {Damage::kVolume, 1, false}, Removed(2), Removed(3)},
                    {2, 3},
                    Outcome::kFailed,
                    {2, 3},
                    "2 pieces are missing or damaged: p_2, p_3, and no recovery piece is left to rebuild them"}),
    [](const auto& row) { return std::string(row.param.name); });

/// The words of a list of pieces: "p_1, p_3".
std::string Listed(const std::vector<std::int64_t>& numbers) {
  // Words that are still empty mark the first name, which takes no comma before it.
  std::string words;
  for (const std::int64_t n : numbers)
    words += (words.empty() ? "p_" : ", p_") + std::to_string(n);
  return words;
}

// Goes through the sets bit by bit: for K recovery pieces, each mask of lost pieces up to K + 1 of
// them, with each mask of volumes kept. With five pieces that is 15 × 2 runs for K = 1, 25 × 4 for
// K = 2 and 30 × 8 for K = 3, 370 in all.
TEST(RebuildEveryChoice, EveryChoiceOfLostPiecesAndOfVolumesKeptForKUpTo3) {
  const std::vector<std::string> parts = Pieces();
  const std::vector<pieces::Digest> digests = DigestsOf(parts);
  for (int k = 1; k <= 3; ++k) {
    // Bit p stands for piece p + 1. The mask starts at 1 because at least one piece has to be lost
    // for a question or a failure to be expected.
    for (unsigned lostMask = 1; lostMask < 1U << parts.size(); ++lostMask) {
      const int lostCount = std::popcount(lostMask);
      // K + 1 lost pieces already fail with every volume kept, so larger losses would only repeat
      // that case.
      if (lostCount > k + 1) continue;
      // Starts at 0, the case in which no volume is left and the index alone tells of the set.
      for (unsigned keptMask = 0; keptMask < 1U << k; ++keptMask) {
        SCOPED_TRACE(testing::Message() << "K " << k << ", lost " << lostMask << ", volumes kept " << keptMask);
        TempFolder dir;
        fs::create_directory(dir.path() / "out");
        const std::string base = dir.Path("p_");
        SetOptions options;
        options.recovery = k;
        ASSERT_TRUE(WriteSet(base, parts, options));
        for (int e = 0; e < k; ++e) {
          // Bit e set means volume e stays. For K = 3 and a mask of 5 (binary 101), volume 1 is
          // removed and volumes 0 and 2 are kept.
          if (!(keptMask >> e & 1)) Apply(dir, {Damage::kVolume, e, true});
        }
        // The odd pieces damaged, the even ones missing.
        std::vector<std::int64_t> lost, missing;
        // For a mask of 22 (binary 10110) the lost pieces are 2, 3 and 5: piece 2 is deleted, 3
        // and 5 are changed in place. The list comes out ascending, the order in which the run
        // must report it.
        for (std::size_t p = 0; p < parts.size(); ++p) {
          if (!(lostMask >> p & 1)) continue;
          const int n = static_cast<int>(p + 1);
          lost.push_back(n);
          // The run is told only of the missing pieces; the damaged ones it has to find by their
          // digests, or the lists compared below would differ.
          if (n % 2 == 0) missing.push_back(n);
          Apply(dir, {Damage::kPiece, n, n % 2 == 0});
        }
        const int kept = std::popcount(keptMask);
        // Only the number of volumes kept counts, not which ones: any choice of them must rebuild
        // as many pieces as it has volumes.
        const bool rebuilt = lostCount <= kept;
        ScriptedMessageBoxes boxes;
        if (rebuilt) boxes.Answer(IDYES);
        const RebuildRequest request{.pieceBase = CString(base),
                                     .output = CString(dir.Path("out/result")),
                                     .count = static_cast<std::int64_t>(digests.size()),
                                     .digest = DigestOf(digests),
                                     .lost = missing};
        const Rebuild rebuild = RebuildLostPieces(request, RecoverySetFiles(CString(base)));
        EXPECT_EQ(rebuild.lost, lost);
        // The part of the text that the question and the failure share, for instance "2 pieces are
        // missing or damaged: p_1, p_4".
        const std::string said = (lostCount == 1 ? "1 piece is" : std::to_string(lostCount) + " pieces are") +
                                 " missing or damaged: " + Listed(lost);
        if (rebuilt) {
          ASSERT_EQ(rebuild.outcome, Rebuild::Outcome::kRebuilt);
          EXPECT_EQ(boxes.texts(),
                    std::vector<std::string>{said + (lostCount == 1 ? ". Rebuild it" : ". Rebuild them") +
                                             " from the recovery pieces?"});
          for (const std::int64_t n : lost) {
            const CString* file = rebuild.rebuilt.FileOf(n);
            ASSERT_NE(file, nullptr) << n;
            // Compared with == inside EXPECT_TRUE, so a mismatch reports the piece's number
            // without printing its bytes.
            EXPECT_TRUE(ReadFile(file->str()) == parts[static_cast<std::size_t>(n - 1)]) << "piece " << n;
          }
        } else {
          ASSERT_EQ(rebuild.outcome, Rebuild::Outcome::kFailed);
          ASSERT_TRUE(rebuild.end);
          // "It" or "them" has to be chosen only when no volume is kept. With one or more kept, a
          // failure means at least two lost pieces, so "of them" fits: three lost with two kept
          // gives "can rebuild 2 of them at most".
          EXPECT_EQ(rebuild.end->boxes.front().text.str(),
                    said + (kept == 0 ? std::string(", and no recovery piece is left to rebuild ") +
                                            (lostCount == 1 ? "it" : "them")
                                      : ", and the recovery pieces left can rebuild " + std::to_string(kept) +
                                            " of them at most"));
          EXPECT_TRUE(boxes.texts().empty()) << "nothing asked";
          EXPECT_TRUE(NamesIn(dir.path() / "out").empty()) << "nothing written";
        }
      }
    }
  }
}

// Starts each test with a sound set in a fresh folder, which the test then spoils in its own way.
// The digests are a member because the request reaches them by reference through DigestOf.
class RebuildFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directory(dir_.path() / "out");
    // With the options left at their defaults the set is p.par2 and one volume, p.vol000+001.par2.
    // A fatal failure here keeps the test's body from running on half a set.
    ASSERT_TRUE(WriteSet(base_, parts_, options_));
  }

  // Looks up the set's files anew at each call, so a test may replace or add volumes between two
  // runs.
  Rebuild Run(const std::vector<std::int64_t>& known) {
    RebuildRequest request{.pieceBase = CString(base_),
                           .output = CString(dir_.Path("out/result")),
                           .count = static_cast<std::int64_t>(digests_.size()),
                           .digest = DigestOf(digests_),
                           .lost = known};
    return RebuildLostPieces(request, RecoverySetFiles(CString(base_)));
  }

  TempFolder dir_;
  // Members are initialised in the order they are declared: base_ needs dir_ before it, and
  // digests_ needs parts_.
  std::string base_ = dir_.Path("p_");
  std::vector<std::string> parts_ = Pieces();
  std::vector<pieces::Digest> digests_ = DigestsOf(parts_);
  SetOptions options_;
  ScriptedMessageBoxes boxes_;
};

TEST_F(RebuildFolderTest, FindsTheIndexAndEveryVolumeOfTheBaseInTheFolder) {
  // Three empty files, so the names alone decide. The first is a volume of this base with fewer
  // digits in its numbers and must be found; the other two have another base and an ending after
  // ".par2", and must be left out.
  dir_.Write("p.vol07+02.par2", "");
  dir_.Write("q.vol000+001.par2", "");
  dir_.Write("p.vol000+001.par2.tmp", "");
  std::vector<std::string> found;
  for (const CString& file : RecoverySetFiles(CString(base_)))
    found.push_back(file.str());
  EXPECT_EQ(found, (std::vector<std::string>{dir_.Path("p.par2"), dir_.Path("p.vol000+001.par2"),
                                             dir_.Path("p.vol07+02.par2")}));
  // The index comes first when it is there; without it the list begins with the first volume.
  fs::remove(dir_.Path("p.par2"));
  EXPECT_EQ(RecoverySetFiles(CString(base_)).front().str(), dir_.Path("p.vol000+001.par2"));
  // A folder that does not exist gives an empty list and no exception.
  EXPECT_TRUE(RecoverySetFiles(CString(dir_.Path("none/p_"))).empty());
}

TEST_F(RebuildFolderTest, NoAnswerYesRebuildsNothing) {
  fs::remove(dir_.Path("p_2"));
  for (const int answer : {IDNO, IDCANCEL}) {
    // Forgets the box of the pass before, so that the count below is of this run alone.
    boxes_.clear();
    boxes_.Answer(answer);
    const Rebuild rebuild = Run({2});
    EXPECT_EQ(rebuild.outcome, Rebuild::Outcome::kDeclined);
    EXPECT_EQ(boxes_.shown().size(), 1u);
    EXPECT_TRUE(NamesIn(dir_.path() / "out").empty());
  }
}

TEST_F(RebuildFolderTest, TheRebuiltFilesGoWhenTheyAreNoLongerNeeded) {
  fs::remove(dir_.Path("p_2"));
  // Takes the name the rebuilt piece would get, so the run has to find another one and must leave
  // this file's bytes alone, both while it writes and when it cleans up.
  dir_.Write("out/p_2.tmp", "someone's");
  boxes_.Answer(IDYES);
  {
    const Rebuild rebuild = Run({2});
    ASSERT_EQ(rebuild.outcome, Rebuild::Outcome::kRebuilt);
    ASSERT_NE(rebuild.rebuilt.FileOf(2), nullptr);
    EXPECT_EQ(rebuild.rebuilt.FileOf(2)->str(), dir_.Path("out/p_2.tmp1")) << "never over a file there";
    // A piece that was not rebuilt has no file, even though it is sound in the pieces' folder.
    EXPECT_EQ(rebuild.rebuilt.FileOf(1), nullptr);
    EXPECT_EQ(ReadFile(dir_.Path("out/p_2.tmp1")), parts_[1]);
  }
  EXPECT_EQ(NamesIn(dir_.path() / "out"), (std::set<std::string>{"p_2.tmp"}));
  EXPECT_EQ(dir_.Read("out/p_2.tmp"), "someone's");
}

// The foreign set is sound in itself and has the same names, sizes and number of pieces, so only
// what it tells of their contents can give it away. It must count as no set at all, with no box
// shown, and not as a failure.
TEST_F(RebuildFolderTest, ASetOfOtherPiecesIsNoneOfTheirs) {
  // The same names, of another file divided before: the set tells other heads.
  std::vector<std::string> older = Cut(Pattern(4333, 6), 1000);
  TempFolder other;
  ASSERT_TRUE(WriteSet(other.Path("p_"), older, options_));
  // Both files are replaced, since one volume of the right set would be enough to rebuild from
  // even with a foreign index.
  for (const std::string name : {"p.par2", "p.vol000+001.par2"})
    fs::copy_file(other.Path(name), dir_.Path(name), fs::copy_options::overwrite_existing);
  fs::remove(dir_.Path("p_3"));
  const Rebuild rebuild = Run({3});
  EXPECT_EQ(rebuild.outcome, Rebuild::Outcome::kNoSet);
  EXPECT_TRUE(boxes_.shown().empty());

  // A set of more pieces, or of fewer, is none of theirs either.
  TempFolder longer;
  std::vector<std::string> more = parts_;
  // The first five pieces are the same as those in the folder; only the count differs, six in the
  // set against the five of the request.
  more.push_back("sixth");
  ASSERT_TRUE(WriteSet(longer.Path("p_"), more, options_));
  for (const std::string name : {"p.par2", "p.vol000+001.par2"})
    fs::copy_file(longer.Path(name), dir_.Path(name), fs::copy_options::overwrite_existing);
  // Piece 3 is still missing from the removal above, so there is something to rebuild and only the
  // set is at fault.
  EXPECT_EQ(Run({3}).outcome, Rebuild::Outcome::kNoSet);
}

TEST_F(RebuildFolderTest, NoChoiceOfTheRecoveryPiecesLeftIsTold) {
  // A second volume whose slice has the exponent 65535: every constant to
  // that power is 1, so it holds what the slice of exponent 0 holds, and
  // with it no two pieces can be told apart.
  std::string volume = dir_.Read("p.vol000+001.par2");
  const std::uint32_t exponent = 65535;
  // Changes the volume's first packet in place: its exponent is at byte 64, its length at byte 8
  // and its MD5 at byte 16. The copy takes the number in the machine's own byte order, which has
  // to be little-endian as the format's is.
  std::memcpy(volume.data() + 64, &exponent, 4);
  std::uint64_t length = 0;
  std::memcpy(&length, volume.data() + 8, 8);
  // The length counts the whole packet, while the MD5 covers it from byte 32 on, hence the 32
  // taken off. Without a new MD5 the packet would count as damaged, and the run would end with the
  // message of too few recovery pieces instead.
  const recovery::Md5Digest md5 = recovery::Md5Of(volume.data() + 32, static_cast<std::size_t>(length) - 32);
  std::memcpy(volume.data() + 16, md5.data(), md5.size());
  dir_.Write("p.vol65535+001.par2", volume);
  fs::remove(dir_.Path("p_1"));
  fs::remove(dir_.Path("p_4"));
  // Two pieces lost and two recovery slices left: by number alone this could be rebuilt. But both
  // slices hold the same sum of the pieces, one equation for two unknowns, so the reason given
  // must differ from that of too few volumes.
  const Rebuild rebuild = Run({1, 4});
  EXPECT_EQ(rebuild.outcome, Rebuild::Outcome::kFailed);
  ASSERT_TRUE(rebuild.end);
  EXPECT_EQ(rebuild.end->boxes.front().text.str(),
            "2 pieces are missing or damaged: p_1, p_4, and no choice of the recovery pieces left can rebuild them");
  EXPECT_TRUE(boxes_.shown().empty());
}

TEST_F(RebuildFolderTest, ManyNamesAreCutShort) {
  TempFolder many;
  // 60 bytes cut by 4 make 15 pieces. Twelve of them are removed, as many as there are recovery
  // pieces, so the rebuild just succeeds while the list is longer than the question shows: ten
  // names, then "…".
  std::vector<std::string> small = Cut(Pattern(60, 3), 4);
  SetOptions twelve;
  twelve.recovery = 12;
  ASSERT_TRUE(WriteSet(many.Path("p_"), small, twelve));
  std::vector<std::int64_t> known;
  for (int n = 1; n <= 12; ++n) {
    fs::remove(many.Path("p_" + std::to_string(n)));
    known.push_back(n);
  }
  const std::vector<pieces::Digest> digests = DigestsOf(small);
  boxes_.Answer(IDYES);
  RebuildRequest request{.pieceBase = CString(many.Path("p_")),
                         .output = CString(many.Path("result")),
                         .count = static_cast<std::int64_t>(digests.size()),
                         .digest = DigestOf(digests),
                         .lost = known};
  const Rebuild rebuild = RebuildLostPieces(request, RecoverySetFiles(CString(many.Path("p_"))));
  EXPECT_EQ(rebuild.outcome, Rebuild::Outcome::kRebuilt);
  EXPECT_EQ(boxes_.texts(), (std::vector<std::string>{
                                "12 pieces are missing or damaged: p_1, p_2, p_3, p_4, p_5, p_6, p_7, p_8, p_9, p_10, "
                                "…. Rebuild them from the recovery pieces?"}));
  for (int n = 1; n <= 12; ++n)
    EXPECT_EQ(ReadFile(rebuild.rebuilt.FileOf(n)->str()), small[static_cast<std::size_t>(n - 1)]);
  // The words that tell of the rebuild afterwards name the pieces without their folder, although
  // the base passed in has one.
  EXPECT_EQ(RebuiltWords(CString(many.Path("p_")), {3, 7}).str(), "Rebuilt from the recovery pieces: p_3, p_7.");
}

TEST_F(RebuildFolderTest, ARebuiltPieceIsKeptOnlyWhenItMatchesItsLine) {
  // A check file that vouches for other bytes of piece 2 than the set's.
  fs::remove(dir_.Path("p_2"));
  std::vector<pieces::Digest> other = digests_;
  // Only the line of piece 2 differs; the other four still match their files, so piece 2 stays the
  // only one lost.
  other[1] = DigestsOf({"not the piece"}).front();
  boxes_.Answer(IDYES);
  RebuildRequest request{.pieceBase = CString(base_),
                         .output = CString(dir_.Path("out/result")),
                         .count = static_cast<std::int64_t>(other.size()),
                         .digest = DigestOf(other),
                         .lost = {2}};
  // The mismatch can show only once the piece is rebuilt, so the question is asked and answered
  // first. The file written by then must be neither offered nor left in the output's folder.
  const Rebuild rebuild = RebuildLostPieces(request, RecoverySetFiles(CString(base_)));
  EXPECT_EQ(rebuild.outcome, Rebuild::Outcome::kFailed);
  ASSERT_TRUE(rebuild.end);
  EXPECT_EQ(rebuild.end->boxes.front().text.str(),
            "Piece " + dir_.Path("p_2") +
                ", rebuilt from the recovery pieces, does not match its line in the check "
                "file");
  EXPECT_EQ(rebuild.rebuilt.FileOf(2), nullptr);
  EXPECT_TRUE(NamesIn(dir_.path() / "out").empty());
}

// Stops the run in two places: before it has looked at the pieces, and from within the question,
// which is nevertheless answered with yes. Neither pass may leave a file, so the second starts
// from the same folder as the first.
TEST_F(RebuildFolderTest, AStopEndsItAtTheNextBlockAndLeavesNothing) {
  fs::remove(dir_.Path("p_2"));
  for (const bool afterTheQuestion : {false, true}) {
    SCOPED_TRACE(afterTheQuestion ? "while it rebuilds" : "while it looks at the pieces");
    ScriptedMessageBoxes boxes;
    bool stop = !afterTheQuestion;
    if (afterTheQuestion) {
      boxes.Answer(IDYES);
      // Runs while the box is up, so the stop is already set when the rebuilding that the yes
      // allows begins.
      boxes.OnEachBox([&](const ShownBox&) { stop = true; });
    }
    RebuildRequest request{.pieceBase = CString(base_),
                           .output = CString(dir_.Path("out/result")),
                           .count = static_cast<std::int64_t>(digests_.size()),
                           .digest = DigestOf(digests_),
                           .lost = {2},
                           .goOn = [&] { return !stop; }};
    const Rebuild rebuild = RebuildLostPieces(request, RecoverySetFiles(CString(base_)));
    EXPECT_EQ(rebuild.outcome, Rebuild::Outcome::kStopped);
    // No box in the first pass proves that the stop took hold before the question; one box in the
    // second, that it came after.
    EXPECT_EQ(boxes.shown().size(), afterTheQuestion ? 1u : 0u);
    EXPECT_EQ(rebuild.rebuilt.FileOf(2), nullptr);
    EXPECT_TRUE(NamesIn(dir_.path() / "out").empty());
  }
}

}  // namespace
