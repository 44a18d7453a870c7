/*
 * Checks how names of numbered pieces are put together and taken apart again. Tables of cases
 * cover building a name from a base and a number, cutting a name back to its base, and reading the
 * number after a given base, so these operations have to agree on one form of name. Another table
 * covers the result name proposed beside a chosen file.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

#include "engine/piece_names.h"

TEST(BuildPieceName, AppendsTheNumberWithoutLeadingZeros) {
  struct Case {
    const char* base;
    // Held in 64 bits: the cases go past 16 bits with 65536 and past a signed 32-bit integer with
    // 3000000000.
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
    EXPECT_EQ(BuildPieceName(c.base, c.number).str(), c.name) << c.base << c.number;
}

// In "/data/x__" the final "_" is passed over and the cut falls after the one before it, giving
// "/data/x_". With no "_" left to cut at, the name comes back unchanged.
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
    EXPECT_EQ(PieceBaseFromName(c.name).str(), c.base) << c.name;
}

// What follows the last "/" is replaced, extension included; a name without "/" becomes just
// "result".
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
    EXPECT_EQ(DefaultTargetName(c.chosen).str(), c.proposal) << c.chosen;
}

TEST(PieceNames, LongNamesAreBuiltWhole) {
  // The base has 903 characters, so a fixed buffer of a few hundred would cut it short.
  const std::string base = "/" + std::string(600, 'd') + "/" + std::string(300, 'p') + "_";
  const CString name = BuildPieceName(base, 123);
  EXPECT_EQ(name.str(), base + "123");
  EXPECT_EQ(PieceBaseFromName(name).str(), base);
  EXPECT_EQ(DefaultTargetName(name + ".bin").str(), "/" + std::string(600, 'd') + "/result");
}

TEST(PieceNumberOf, ReadsOnlyPieceNumbersAsBuilt) {
  struct Case {
    const char* name;
    const char* base;
    // Empty unless the name is the base followed by digits alone, the first not 0. A number too
    // large for 64 bits is held at INT64_MAX, not refused.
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
    EXPECT_EQ(PieceNumberOf(c.name, c.base), c.number) << c.name;
}
