// How the files of a set of pieces are named: the pieces, the way back to
// their base, the proposal after a file is chosen, the check file, and the
// parts of a path.
#include "pieces/names.h"
#include "pieces/staged_file.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

namespace {

// The number is put straight after the base, which brings its own underscore: an empty base gives
// the bare number. 3000000000 does not fit in 32 bits, so it shows that the number is kept in 64.
TEST(BuildPieceName, AppendsTheNumberWithoutLeadingZeros) {
  struct Case {
    const char* base;
    std::int64_t number;
    const char* name;
  } cases[] = {
      {"/data/result_", 1, "/data/result_1"},
      {"/data/result_", 9, "/data/result_9"},
      {"/data/result_", 10, "/data/result_10"},
      {"/data/result_", 65536, "/data/result_65536"},
      {"_", 3, "_3"},
      {"", 2, "2"},
      {"/data/result_", 3000000000LL, "/data/result_3000000000"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(pieces::BuildPieceName(c.base, c.number), c.name) << c.base << c.number;
}

// A final underscore is passed over and the one before it taken, so "/data/x__" gives "/data/x_".
// Where no underscore has anything after it, the name comes back whole.
TEST(PieceBaseFromName, CutsAfterTheLastUnderscoreThatHasSomethingAfterIt) {
  struct Case {
    const char* name;
    const char* base;
  } cases[] = {
      {"/data/result_1", "/data/result_"},
      {"/data/result_12", "/data/result_"},
      {"/data/my_file_3", "/data/my_file_"},
      {"/media/my_files/archive", "/media/my_"},  // the directory part is scanned too
      {"/data/result_", "/data/result_"},         // a final "_" does not count
      {"/data/archive", "/data/archive"},
      {"_1", "_"},
      {"a", "a"},
      {"_", "_"},
      {"", ""},
      {"/data/x__", "/data/x_"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(pieces::PieceBaseFromName(c.name), c.base) << c.name;
}

// Everything after the last slash is replaced, the extension or piece number with it; a name
// without a slash gives a bare "result".
TEST(DefaultTargetName, KeepsTheDirectoryAndProposesResult) {
  struct Case {
    const char* chosen;
    const char* proposal;
  } cases[] = {
      {"/data/archive.zip", "/data/result"},
      {"/data/a.b", "/data/result"},
      {"/pieces/data_1", "/pieces/result"},
      {"/top", "/result"},
      {"relative", "result"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(pieces::DefaultTargetName(c.chosen), c.proposal) << c.chosen;
}

// The base has 903 characters and the name 906, so a buffer of a few hundred would cut them. The
// only underscore is the one that ends the base, which makes the way back exact.
TEST(PieceNames, LongNamesAreBuiltWhole) {
  const std::string base = "/" + std::string(600, 'd') + "/" + std::string(300, 'p') + "_";
  const std::string name = pieces::BuildPieceName(base, 123);
  EXPECT_EQ(name, base + "123");
  EXPECT_EQ(pieces::PieceBaseFromName(name), base);
  EXPECT_EQ(pieces::DefaultTargetName(name + ".bin"), "/" + std::string(600, 'd') + "/result");
}

// The reverse of BuildPieceName: what it would not write, such as a zero, a sign, a space or a
// leading zero, is no piece number. Digits too many for 64 bits give INT64_MAX instead of nullopt,
// so such a name still counts as a piece, one with a very high number. The base needs no
// underscore: "/d/data3" is piece 3 of "/d/data".
TEST(PieceNumberOf, ReadsOnlyPieceNumbersAsBuilt) {
  struct Case {
    const char* name;
    const char* base;
    std::optional<std::int64_t> number;
  } cases[] = {
      {"/d/p_1", "/d/p_", 1},
      {"/d/p_4", "/d/p_", 4},
      {"/d/p_10", "/d/p_", 10},
      {"/d/p_3000000000", "/d/p_", 3000000000LL},
      {"/d/p_99999999999999999999999", "/d/p_", INT64_MAX},
      {"/d/p_0", "/d/p_", std::nullopt},
      {"/d/p_04", "/d/p_", std::nullopt},
      {"/d/p_+4", "/d/p_", std::nullopt},
      {"/d/p_-4", "/d/p_", std::nullopt},
      {"/d/p_4x", "/d/p_", std::nullopt},
      {"/d/p_ 4", "/d/p_", std::nullopt},
      {"/d/p_", "/d/p_", std::nullopt},
      {"/d/q_4", "/d/p_", std::nullopt},
      {"/d/data3", "/d/data", 3},
      {"7", "", 7},
  };
  for (const Case& c : cases)
    EXPECT_EQ(pieces::PieceNumberOf(c.name, c.base), c.number) << c.name;
}

// Only one underscore is dropped, and only at the end: "/a_b/c__" keeps the one in its folder and
// one of its last two. A base without a final underscore is kept whole.
TEST(CheckFileName, IsThePieceBaseWithoutItsLastUnderscore) {
  const struct {
    const char* base;
    const char* name;
  } cases[] = {{"/data/result_", "/data/result.xxh128"},
               {"result_", "result.xxh128"},
               {"/a_b/c__", "/a_b/c_.xxh128"},
               {"/data/plain", "/data/plain.xxh128"}};
  for (const auto& c : cases)
    EXPECT_EQ(pieces::CheckFileName(c.base), c.name) << c.base;
}

// The exponent is padded to three digits and grows beyond them when it must: 7 gives vol007, 1000
// gives vol1000. The part after the plus is 001 in each name.
TEST(RecoveryNames, TheIndexAndEachVolumeAreNamedAfterTheBaseAsTheCheckFileIs) {
  const struct {
    const char* base;
    std::int64_t exponent;
    const char* index;
    const char* volume;
  } cases[] = {
      {"/data/result_", 0, "/data/result.par2", "/data/result.vol000+001.par2"},
      {"/data/result_", 7, "/data/result.par2", "/data/result.vol007+001.par2"},
      {"result_", 42, "result.par2", "result.vol042+001.par2"},
      {"/a_b/c__", 999, "/a_b/c_.par2", "/a_b/c_.vol999+001.par2"},
      {"/data/plain", 1000, "/data/plain.par2", "/data/plain.vol1000+001.par2"},
      {"/d/p_", 32767, "/d/p.par2", "/d/p.vol32767+001.par2"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(pieces::RecoveryIndexName(c.base), c.index) << c.base;
    EXPECT_EQ(pieces::RecoveryVolumeName(c.base, c.exponent), c.volume) << c.base << c.exponent;
  }
}

// The name comes without its folder and is compared with the last part of the base, less one
// underscore. Both numbers may have any count of digits but at least one, so other programs'
// volumes are matched too, while the index is not. The case of the extension counts.
TEST(RecoveryNames, TheVolumesOfABaseAreThoseAnyProgramNames) {
  const struct {
    const char* name;
    const char* base;
    bool volume;
  } cases[] = {
      {"p.vol000+001.par2", "/d/p_", true},
      {"p.vol1000+001.par2", "/d/p_", true},
      {"p.vol00+02.par2", "/d/p_", true},  // as par2 create names a volume of two slices
      {"p.vol0+1.par2", "p_", true},
      {"p.par2", "/d/p_", false},
      {"p.vol000+001.par2.tmp", "/d/p_", false},
      {"p.vol000-001.par2", "/d/p_", false},
      {"p.vol000.par2", "/d/p_", false},
      {"p.vol+001.par2", "/d/p_", false},
      {"p.vol000+.par2", "/d/p_", false},
      {"p.volx00+001.par2", "/d/p_", false},
      {"q.vol000+001.par2", "/d/p_", false},
      {"pp.vol000+001.par2", "/d/p_", false},
      {"p_.vol000+001.par2", "/d/p__", true},
      {"p.vol000+001.PAR2", "/d/p_", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(pieces::IsRecoveryVolumeOf(c.name, c.base), c.volume) << c.name << " of " << c.base;
}

TEST(PathParts, TheFileNameAfterTheLastSlashAndTheFolderUpToIt) {
  EXPECT_EQ(pieces::FileNameOf("/data/result_12"), "result_12");
  EXPECT_EQ(pieces::FileNameOf("result_12"), "result_12");
  // The folder keeps its final slash, and doubled slashes stay as they are, so folder and file
  // name joined give the path again. Only a path without a slash differs: its folder is ".", which
  // can be opened where an empty string could not.
  const struct {
    const char* path;
    const char* folder;
  } cases[] = {{"/data/result_", "/data/"}, {"result_", "."}, {"/result_", "/"}, {"a//result_", "a//"},
               {"./result_", "./"},         {"a/b/", "a/b/"}, {"", "."}};
  for (const auto& c : cases)
    EXPECT_EQ(pieces::FolderOf(c.path), c.folder) << c.path;
}

// One check file suffix is taken off, with a temporary ending if there is one, and an underscore
// is put on: "x.xxh128.xxh128" gives "x.xxh128_". The ending is ".tmp" alone or with a number up
// to 99 as TemporaryName writes it, so tmp0, tmp01 and tmp100 are refused.
TEST(PieceBaseOfCheckFile, TakesThePiecesBackFromTheCheckFileOrATemporaryNameOfIt) {
  const struct {
    const char* path;
    std::optional<std::string> base;
  } cases[] = {{"/data/result.xxh128", "/data/result_"},
               {"/a_b/set.xxh128.tmp", "/a_b/set_"},
               {"/a_b/set.xxh128.tmp99", "/a_b/set_"},
               {"x.xxh128.xxh128", "x.xxh128_"},
               {".xxh128", "_"},
               {"/data/result.xxh128.tmp100", std::nullopt},
               {"/data/result.xxh128.tmp01", std::nullopt},
               {"/data/result.xxh128.tmp0", std::nullopt},
               {"/data/result.xxh1281", std::nullopt},
               {"/data/result_1", std::nullopt},
               {"/data/result.xxh128.bak", std::nullopt}};
  for (const auto& c : cases)
    EXPECT_EQ(pieces::PieceBaseOfCheckFile(c.path), c.base) << c.path;
  // Each temporary name leads back to its pieces, and to the check file they have.
  for (int attempt = 0; attempt < pieces::kTemporaryNames; ++attempt) {
    // Going through all the attempts keeps the two functions in step: a temporary name that did
    // not lead back would not be known as belonging to its pieces.
    const std::string temporary = pieces::TemporaryName("/d/p.xxh128", attempt);
    EXPECT_EQ(pieces::PieceBaseOfCheckFile(temporary), "/d/p_") << temporary;
  }
  // The first attempt has no number, which is why "tmp0" is refused above.
  EXPECT_EQ(pieces::TemporaryName("/d/p.xxh128", 0), "/d/p.xxh128.tmp");
  EXPECT_EQ(pieces::TemporaryName("/d/p.xxh128", 7), "/d/p.xxh128.tmp7");
}

}  // namespace
