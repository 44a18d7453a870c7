// The check file's hash and lines, as xxh128sum writes and reads them.
#include "pieces/check_file.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Hashes bytes in blocks of a chosen size and takes the digest as the 32 digits that open a check
// file line, so the hash and its printed form are tested together. The hash is first fed stale
// bytes and restarted, which must leave no trace in the result. The tests below then parse such
// lines back and spoil them one way at a time.
std::string HexOf(const std::string& bytes, std::size_t block) {
  pieces::PieceHash hash;
  hash.Add("stale", 5);
  hash.Restart();
  for (std::size_t at = 0; at < bytes.size(); at += block)
    hash.Add(bytes.data() + at, std::min(block, bytes.size() - at));
  return pieces::Line(hash.Result(), "x").substr(0, 32);
}

TEST(CheckFile, HashesAsXxh128sumPrintsThemWhateverTheBlocks) {
  // xxh128sum's own output for these bytes.
  EXPECT_EQ(HexOf("", 1), "99aa06d3014798d86001c324468d497f");
  EXPECT_EQ(HexOf("abc", 1), "06b05ab6733a618578af5f94892f3950");
  EXPECT_EQ(HexOf("abc", 3), "06b05ab6733a618578af5f94892f3950");
  // Blocks of 2048 end in one of 904 bytes, blocks of 7 in one of 2, so the short last block is
  // covered both ways.
  const std::string many(5000, 'q');
  EXPECT_EQ(HexOf(many, 2048), HexOf(many, 7));
}

TEST(CheckFile, ALineHasNoRoomForANewlineInAName) {
  EXPECT_FALSE(pieces::FitsLine("a\nb_1"));
  EXPECT_TRUE(pieces::FitsLine("a b\\c_1"));
}

TEST(CheckFile, ReadsBackTheLinesItWritesAndNothingElse) {
  pieces::PieceHash hash;
  hash.Add("piece", 5);
  const std::string line = pieces::Line(hash.Result(), "result_1");
  ASSERT_EQ(line.back(), '\n');
  // ParseLine takes the line without its newline, which is cut off here.
  const std::optional<pieces::Listed> read = pieces::ParseLine(line.substr(0, line.size() - 1));
  ASSERT_TRUE(read);
  EXPECT_EQ(read->digest, hash.Result());
  EXPECT_EQ(read->fileName, "result_1");

  // The loop raises the name's letters too, so only the 32 digits are used below and the name is
  // put back in lower case.
  std::string upper = line.substr(0, line.size() - 1);
  for (char& c : upper)
    if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');
  ASSERT_TRUE(pieces::ParseLine(upper.substr(0, 32) + "  result_1"));
  EXPECT_EQ(pieces::ParseLine(upper.substr(0, 32) + "  result_1")->digest, hash.Result());

  // Good digits, so that each line built from them is refused for the one thing its message names.
  const std::string hex = line.substr(0, 32);
  const char* bad[] = {"", "  result_1", "result_1"};
  for (const char* text : bad)
    EXPECT_FALSE(pieces::ParseLine(text)) << text;
  EXPECT_FALSE(pieces::ParseLine(hex + "  ")) << "no name";
  EXPECT_FALSE(pieces::ParseLine(hex + " result_1")) << "one space";
  EXPECT_FALSE(pieces::ParseLine(hex.substr(1) + "  result_1")) << "31 digits";
  EXPECT_FALSE(pieces::ParseLine("g" + hex.substr(1) + "  result_1")) << "not hex";
  EXPECT_FALSE(pieces::ParseLine(hex + "0  result_1")) << "33 digits";
}

}  // namespace
