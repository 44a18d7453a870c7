// The field and the input slices' constants, against values worked out by
// hand from the generator x^16 + x^12 + x^3 + x + 1.
#include "recovery/field.h"

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstring>

namespace {

// Checks the arithmetic from single words up to whole regions. Products, quotients and powers are
// held against worked values, then the input constants against powers of 2, and last MultiplyAdd
// against Multiply word by word, so the region test relies on the first one.
TEST(Field, MultipliesModuloTheGenerator) {
  const struct {
    recovery::Word a, b, product;
  } cases[] = {
      {2, 0x8000, 0x100B},  // x^16 = x^12 + x^3 + x + 1
      {0x100B, 2, 0x2016}, {3, 3, 5}, {0, 0x1234, 0}, {1, 0xBEEF, 0xBEEF},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(recovery::field::Multiply(c.a, c.b), c.product) << c.a << " × " << c.b;
    // Zero has no inverse, so the way back is tried only for divisors other than 0.
    if (c.b != 0) {
      EXPECT_EQ(recovery::field::Divide(c.product, c.b), c.a);
    }
  }
  EXPECT_EQ(recovery::field::Power(2, 16), 0x100B);
  EXPECT_EQ(recovery::field::Power(2, 65535), 1);  // 2 generates the field
  EXPECT_EQ(recovery::field::Power(0x1234, 0), 1);
}

TEST(Field, GivesTheInputSlicesTwoToTheExponentsThatNoneOf3_5_17_257Divides) {
  // Exponents 1, 2, 4, 7, 8, 11, 13, 14, 16, 19, …, the last one 65534.
  const struct {
    std::int64_t index;
    // Two to the exponent at that index: index 8 has exponent 16, and 2^16 reduces to 0x100B.
    // Index 32767 is the last of the 32768 exponents.
    recovery::Word constant;
  } cases[] = {{0, 2},    {1, 4},     {2, 16},     {3, 128},    {4, 256},       {5, 2048},
               {6, 8192}, {7, 16384}, {8, 0x100B}, {9, 0x8058}, {32767, 0x8805}};
  for (const auto& c : cases)
    EXPECT_EQ(recovery::InputConstant(c.index), c.constant) << c.index;
}

TEST(Field, MultipliesRegionsInPlaceAddingWhatIsThereWhateverTheirAlignment) {
  alignas(64) std::array<std::byte, 1100> source{};
  alignas(64) std::array<std::byte, 1100> dest{};
  // Steps of 2 keep the shift a whole number of words while moving it off the 64-byte alignment.
  for (std::size_t shift = 0; shift < 16; shift += 2) {
    // All even, as a region is made of 2-byte words. Several lie just beside 16 and 256, where a
    // loop over wide blocks would leave a rest.
    for (std::size_t count : {2, 4, 12, 14, 30, 200, 254, 256, 258, 270, 1000}) {
      for (std::size_t i = 0; i < count; ++i)
        source[shift + i] = static_cast<std::byte>(i * 37 + shift);
      // Filled anew each round, because MultiplyAdd adds into what the last round left.
      for (std::size_t i = 0; i < count; ++i)
        dest[shift + i] = static_cast<std::byte>(i * 11);
      recovery::field::MultiplyAdd(source.data() + shift, dest.data() + shift, count, 0x1234);
      for (std::size_t w = 0; w < count / 2; ++w) {
        const auto word = [&](const std::array<std::byte, 1100>& bytes) {
          return static_cast<recovery::Word>(std::to_integer<unsigned>(bytes[shift + 2 * w]) |
                                             std::to_integer<unsigned>(bytes[shift + 2 * w + 1]) << 8);
        };
        // MultiplyAdd has overwritten dest, so the old word is worked out again from the fill, low
        // byte first: for w = 1 the bytes are 22 and 33, which give 0x2116. Adding in this field
        // is XOR.
        const recovery::Word before = static_cast<recovery::Word>((2 * w * 11 & 0xFF) | ((2 * w + 1) * 11 & 0xFF) << 8);
        EXPECT_EQ(word(dest), before ^ recovery::field::Multiply(word(source), 0x1234))
            << "shift " << shift << ", count " << count << ", word " << w;
      }
    }
  }
}

}  // namespace
