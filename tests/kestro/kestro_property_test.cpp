// kestro's pieces for many lengths and sizes: in number order they are the
// source, and each but the last holds exactly the piece size.
#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/check_lines.h"
#include "test_support.h"

namespace kestro_test {
namespace {

struct Shape {
  std::size_t length;  ///< Bytes of the source.
  std::size_t kb;      ///< Piece size in KB.
};

/// Lengths and sizes drawn from a fixed seed, so that a failure repeats:
/// random ones, exact multiples of the piece size, 0 and the bytes next to
/// a multiple.
std::vector<Shape> Shapes() {
  std::mt19937 random(20240611);
  std::uniform_int_distribution<std::size_t> kb(1, 40);
  std::uniform_int_distribution<std::size_t> count(0, 6);
  std::vector<Shape> shapes{{0, 1}, {1024, 1}, {1023, 1}, {1025, 1}};
  for (int i = 0; i < 40; ++i) {
    const std::size_t size = kb(random);
    const std::size_t multiple = count(random) * size * 1024;
    switch (i % 4) {
      case 0:
        shapes.push_back({std::uniform_int_distribution<std::size_t>(0, 250000)(random), size});
        break;
      case 1:
        shapes.push_back({multiple, size});
        break;
      case 2:
        shapes.push_back({multiple + 1, size});
        break;
      default:
        shapes.push_back({multiple == 0 ? 0 : multiple - 1, size});
        break;
    }
  }
  return shapes;
}

TEST(KestroPieces, ConcatenatedInOrderTheyAreTheSource) {
  TempFolder scratch;
  unsigned seed = 0;
  for (const Shape& shape : Shapes()) {
    SCOPED_TRACE(testing::Message() << shape.length << " bytes in " << shape.kb << " KB pieces");
    TempFolder dir;
    const std::string source = Pattern(shape.length, ++seed);
    WriteFile(dir.Path("source"), source);

    StdoutCapture capture(scratch.Path("out"));
    const int status = RunMain({dir.Path("source"), dir.Path("PART"), std::to_string(shape.kb)});
    EXPECT_EQ(capture.Finish(), "");
    EXPECT_EQ(status, 0);

    const std::size_t piece_size = shape.kb * 1024;
    const std::size_t count = shape.length / piece_size + 1;
    std::vector<std::string> names{"source"};
    std::string joined;
    for (std::size_t k = 1; k <= count; ++k) {
      names.push_back("PART_" + std::to_string(k));
      const std::string piece = ReadFile(dir.Path(names.back()));
      if (k < count) {
        EXPECT_EQ(piece.size(), piece_size) << names.back();
      } else {
        EXPECT_LT(piece.size(), piece_size) << names.back();
      }
      joined += piece;
    }
    EXPECT_TRUE(joined == source) << "the pieces in order differ from the source";
    EXPECT_EQ(ReadFile(dir.Path("PART.xxh128")), CheckLinesOf(dir.Path("PART_"), static_cast<std::int64_t>(count)));
    names.push_back("PART.xxh128");
    std::sort(names.begin(), names.end());
    EXPECT_EQ(ListDir(dir.path()), names) << "no other file";
  }
}

}  // namespace
}  // namespace kestro_test
