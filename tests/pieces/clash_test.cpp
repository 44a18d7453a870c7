// The refusals of the names a divide is to write, over a folder of looks:
// which clash is told, of which names, and which names are looked at.
#include "pieces/clash.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace pieces {

/// A clash as a failure names it.
inline void PrintTo(const Clash& clash, std::ostream* os) {
  // Indexed by the value of the kind, so the texts must stand in the order of Clash::Kind.
  const char* kinds[] = {"the source", "one file", "no piece can be made"};
  *os << kinds[static_cast<int>(clash.kind)] << " at " << clash.number;
  if (clash.kind == Clash::Kind::kOneFile) *os << " with " << clash.earlier;
}

}  // namespace pieces

namespace {

using pieces::Clash;
using pieces::FileIdentity;
using pieces::Found;
using Kind = Clash::Kind;

// On device 1, as the files of Folder are, so a name given inode 100 there leads to the source
// itself.
constexpr FileIdentity kSource{1, 100};
constexpr std::int64_t kCheck = pieces::kCheckFile;
constexpr std::int64_t kIndex = pieces::kRecoveryIndex;
constexpr std::int64_t Volume(std::int64_t exponent) { return pieces::RecoveryVolumeNumber(exponent); }

/// A folder "/d/" of names, each leading to a file (by inode, on device
/// 1), or a FIFO (inode 0); it keeps the names looked at, in order.
class Folder : public pieces::NameLook {
 public:
  explicit Folder(std::map<std::string, std::uint64_t> names) : names_(std::move(names)) {}

  // Notes the name before looking it up, so looked() also tells of names that lead nowhere.
  Found Look(const std::string& name) override {
    looked_.push_back(name);
    const auto it = names_.find(name);
    if (it == names_.end()) return {};
    // The identity stays empty: a FIFO is refused for its kind, whatever file it is.
    if (it->second == 0) return {Found::Kind::kSpecial, {}};
    return {Found::Kind::kFile, {1, it->second}};
  }
  const std::vector<std::string>& looked() const { return looked_; }

 private:
  std::map<std::string, std::uint64_t> names_;
  std::vector<std::string> looked_;
};

// One folder and the clash expected of it, nullopt where the names may all be written. Recovery
// comes last and defaults to 0, so cases without recovery files can leave it out.
struct FolderCase {
  const char* name;
  std::map<std::string, std::uint64_t> names;  ///< inode 100 is the source, 0 a FIFO
  std::int64_t count;
  std::optional<Clash> clash;
  std::int64_t recovery = 0;  ///< the recovery volumes asked for
};

// Each case gives FindClash no listing, so the names are tried one by one. In PairsInterleaved the
// file 9 has its second name at piece 4 and the file 5 at piece 7, so 4 with 3 is told. A source
// or a FIFO goes before any such pair, even at a later name.
TEST(FindClash, TellsTheClashOfTheNamesThatWouldBeWritten) {
  // The expected clash gives the kind, the number and, for one file, the earlier number. Among the
  // names that are no pieces, "earlier" is not the order of looking: the check file is told with
  // the index as the earlier, and volume 0 with volume 2. In ThePiecesSourceBeforeAVolumesFifo the
  // volume is told, though piece 1 is the source, because recovery names are looked at before
  // pieces. With a count of 0 nothing is told, even where the check file is the source.
  const FolderCase cases[] = {
      {"NoneThere", {}, 3, std::nullopt},
      {"OtherFiles", {{"/d/p_1", 5}, {"/d/p_3", 6}, {"/d/p.xxh128", 7}}, 3, std::nullopt},
      {"APieceIsTheSource", {{"/d/p_2", 100}}, 3, Clash{Kind::kSource, 2}},
      {"TheCheckFileIsTheSource", {{"/d/p.xxh128", 100}}, 3, Clash{Kind::kSource, kCheck}},
      {"AFifo", {{"/d/p_3", 0}}, 3, Clash{Kind::kSpecial, 3}},
      {"TwoNamesOfOneFile", {{"/d/p_1", 5}, {"/d/p_2", 5}}, 3, Clash{Kind::kOneFile, 2, 1}},
      {"APieceAndTheCheckFile", {{"/d/p.xxh128", 5}, {"/d/p_2", 5}}, 3, Clash{Kind::kOneFile, 2, kCheck}},
      // Of two such files, the one whose second name would be written first,
      // whichever file comes first by its identity.
      {"TwoPairs", {{"/d/p_5", 5}, {"/d/p_6", 5}, {"/d/p_1", 9}, {"/d/p_2", 9}}, 6, Clash{Kind::kOneFile, 2, 1}},
      {"TwoPairsTheOtherWay",
       {{"/d/p_5", 9}, {"/d/p_6", 9}, {"/d/p_1", 5}, {"/d/p_2", 5}},
       6,
       Clash{Kind::kOneFile, 2, 1}},
      {"PairsInterleaved",
       {{"/d/p_2", 5}, {"/d/p_7", 5}, {"/d/p_3", 9}, {"/d/p_4", 9}},
       7,
       Clash{Kind::kOneFile, 4, 3}},
      {"ThreeNamesOfOneFile",
       {{"/d/p_1", 5}, {"/d/p_3", 5}, {"/d/p_5", 5}, {"/d/p_2", 9}, {"/d/p_4", 9}},
       5,
       Clash{Kind::kOneFile, 3, 1}},
      // The source and a name where no piece can be made go first, the first
      // of them looked at.
      {"TheSourceBeforeAPair", {{"/d/p_1", 5}, {"/d/p_2", 5}, {"/d/p_3", 100}}, 3, Clash{Kind::kSource, 3}},
      {"AFifoBeforeTheSource", {{"/d/p_1", 0}, {"/d/p_2", 100}}, 3, Clash{Kind::kSpecial, 1}},
      {"TheSourceBeforeAFifo", {{"/d/p_1", 100}, {"/d/p_2", 0}}, 3, Clash{Kind::kSource, 1}},
      // Only the names that would be written.
      {"PastTheCount", {{"/d/p_1", 5}, {"/d/p_4", 5}, {"/d/p_5", 100}}, 3, std::nullopt},
      {"NoPieces", {{"/d/p.xxh128", 100}, {"/d/p_1", 100}}, 0, std::nullopt},
      // The recovery set's files, when it is asked for, as the check file.
      {"TheIndexIsTheSource", {{"/d/p.par2", 100}}, 3, Clash{Kind::kSource, kIndex}, 1},
      {"AVolumeIsTheSource", {{"/d/p.vol001+001.par2", 100}}, 3, Clash{Kind::kSource, Volume(1)}, 2},
      {"AVolumeIsAFifo", {{"/d/p.vol000+001.par2", 0}}, 3, Clash{Kind::kSpecial, Volume(0)}, 1},
      {"AVolumeAndAPiece", {{"/d/p.vol001+001.par2", 5}, {"/d/p_2", 5}}, 3, Clash{Kind::kOneFile, 2, Volume(1)}, 2},
      {"TheIndexAndTheCheckFile", {{"/d/p.par2", 5}, {"/d/p.xxh128", 5}}, 3, Clash{Kind::kOneFile, kCheck, kIndex}, 1},
      {"TwoVolumes",
       {{"/d/p.vol000+001.par2", 5}, {"/d/p.vol002+001.par2", 5}},
       3,
       Clash{Kind::kOneFile, Volume(0), Volume(2)},
       3},
      {"AVolumeBeforeAPair",
       {{"/d/p_1", 5}, {"/d/p_2", 5}, {"/d/p.vol000+001.par2", 9}, {"/d/p_3", 9}},
       3,
       Clash{Kind::kOneFile, 2, 1},
       1},
      {"ThePiecesSourceBeforeAVolumesFifo",
       {{"/d/p_1", 100}, {"/d/p.vol000+001.par2", 0}},
       3,
       Clash{Kind::kSpecial, Volume(0)},
       1},
      {"NoRecoveryAskedFor", {{"/d/p.par2", 100}, {"/d/p.vol000+001.par2", 100}}, 3, std::nullopt, 0},
      {"VolumesPastTheCount", {{"/d/p.vol002+001.par2", 100}}, 3, std::nullopt, 2},
  };
  for (const FolderCase& c : cases) {
    SCOPED_TRACE(c.name);
    Folder folder(c.names);
    const pieces::Looked looked = pieces::FindClash("/d/p_", c.count, nullptr, folder, kSource, c.recovery);
    EXPECT_EQ(looked.clash, c.clash);
  }
}

// Checks the names looked at as well as the clash. A listing spares the looks at pieces it does
// not hold, while the check file and the recovery names are looked at whether listed or not.
TEST(FindClash, LooksAtTheCheckFileThenTheListedPiecesOnly) {
  Folder folder({{"/d/p_2", 5}, {"/d/p_9", 5}});
  // A listing that holds pieces 2 and 9, and 12 past the count.
  pieces::ListedPieces listed;
  // The entries come out of order and mixed with names that are no pieces. p_12 is within the 100
  // the listing takes but past the count of 10 given to FindClash, so only 2 and 9 are left,
  // looked at in rising order. Returning true says that the folder could be listed.
  ASSERT_TRUE(listed.List("/d/p_", 100, [](const std::string&, const auto& each) {
    for (const char* entry : {"p_9", "x", "p_2", "p_12", "p.xxh128"})
      each(entry);
    return true;
  }));
  const pieces::Looked looked = pieces::FindClash("/d/p_", 10, &listed, folder, kSource);
  EXPECT_EQ(folder.looked(), (std::vector<std::string>{"/d/p.xxh128", "/d/p_2", "/d/p_9"}));
  EXPECT_EQ(looked.clash, (Clash{Kind::kOneFile, 9, 2}));

  // Piece 2 is the source, so the search ends there and p_3 is not looked at.
  Folder unlisted({{"/d/p_2", 100}});
  EXPECT_EQ(pieces::FindClash("/d/p_", 3, nullptr, unlisted, kSource).clash, (Clash{Kind::kSource, 2}));
  EXPECT_EQ(unlisted.looked(), (std::vector<std::string>{"/d/p.xxh128", "/d/p_1", "/d/p_2"}))
      << "every name up to the first to tell, where the folder cannot be listed";

  // The listing still holds piece 2 though this folder does not, so p_2 is looked at and found
  // missing. Two recovery volumes mean exponents 0 and 1.
  Folder recovery({{"/d/p_9", 5}});
  EXPECT_EQ(pieces::FindClash("/d/p_", 10, &listed, recovery, kSource, 2).clash, std::nullopt);
  EXPECT_EQ(recovery.looked(), (std::vector<std::string>{"/d/p.xxh128", "/d/p.par2", "/d/p.vol000+001.par2",
                                                         "/d/p.vol001+001.par2", "/d/p_2", "/d/p_9"}))
      << "the recovery set's names, each of them, before the listed pieces";
}

// The check made for each piece once its file is there: the file's identity is compared with the
// source, with the files FindClash found, and with the pieces made so far. A piece written over
// its own known file is no clash.
TEST(ClashWhileMaking, RefusesTheSourceAKnownFileOfAnotherNameAndAPieceMadeBefore) {
  Folder folder({{"/d/p.xxh128", 7}, {"/d/p_3", 8}, {"/d/p_5", 9}, {"/d/p.par2", 10}, {"/d/p.vol001+001.par2", 11}});
  // The five files have inodes of their own, none of them 100, so no clash is told and
  // looked.known can serve the cases below.
  const pieces::Looked looked = pieces::FindClash("/d/p_", 6, nullptr, folder, kSource, 2);
  ASSERT_FALSE(looked.clash);
  pieces::MadePieces made;
  // Pieces are numbered by the order of the calls: inode 21 becomes piece 1 and inode 22 piece 2,
  // as the cases "the first piece made" and "a piece made before" expect.
  made.Add({1, 21});
  made.Add({1, 22});
  // For two pieces the higher number is told with the lower as the earlier, whichever is being
  // made: piece 3 on the file of p_5, and piece 5 on the file of p_3, both give 5 with 3.
  const struct {
    const char* name;
    std::int64_t number;
    FileIdentity file;
    std::optional<Clash> clash;
  } cases[] = {
      {"new", 3, {1, 30}, std::nullopt},
      {"its own known file", 3, {1, 8}, std::nullopt},
      {"the source", 3, kSource, Clash{Kind::kSource, 3}},
      {"the file known at a later name", 3, {1, 9}, Clash{Kind::kOneFile, 5, 3}},
      {"the file known at an earlier name", 5, {1, 8}, Clash{Kind::kOneFile, 5, 3}},
      {"the check file", 3, {1, 7}, Clash{Kind::kOneFile, 3, kCheck}},
      {"a piece made before", 3, {1, 22}, Clash{Kind::kOneFile, 3, 2}},
      {"the first piece made", 4, {1, 21}, Clash{Kind::kOneFile, 4, 1}},
      {"the recovery index", 3, {1, 10}, Clash{Kind::kOneFile, 3, kIndex}},
      {"a recovery volume", 6, {1, 11}, Clash{Kind::kOneFile, 6, Volume(1)}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(pieces::ClashWhileMaking(c.number, c.file, kSource, looked.known, made), c.clash) << c.name;
  }
  // A removed file's inode can be given to the next file made. Unless the check file is forgotten,
  // a new piece that gets inode 7 would be refused as one file with it. The copy leaves
  // looked.known as it was.
  pieces::KnownFiles forgotten = looked.known;
  forgotten.Forget(kCheck);
  EXPECT_EQ(pieces::ClashWhileMaking(3, {1, 7}, kSource, forgotten, made), std::nullopt) << "the check file, removed";
}

}  // namespace
