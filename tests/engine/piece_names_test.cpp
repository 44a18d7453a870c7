// The piece names on the dialogs' CString: the rules of the pieces layer,
// whole however long the names.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "engine/piece_names.h"

TEST(PieceNames, LongNamesAreBuiltWhole) {
  const std::string base = "/" + std::string(600, 'd') + "/" + std::string(300, 'p') + "_";
  const CString name = BuildPieceName(base, 123);
  EXPECT_EQ(name.str(), base + "123");
  EXPECT_EQ(PieceBaseFromName(name).str(), base);
  EXPECT_EQ(PieceNumberOf(name, PieceBaseFromName(name)), 123);
  EXPECT_EQ(DefaultTargetName(name + ".bin").str(), "/" + std::string(600, 'd') + "/result");
}
