#include "recovery/field.h"

extern "C" {
#include <gf_complete.h>
}

#include <array>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace recovery {

namespace {

/// The library's field, made once; its default for w = 16 is our generator.
/// Its tables are only read after the start, by any thread.
gf_t& Field() {
  static gf_t* const made = [] {
    static gf_t gf;
    if (gf_init_easy(&gf, 16) == 0) {
      std::fputs("recovery: GF-Complete cannot make GF(2^16)\n", stderr);
      std::abort();
    }
    return &gf;
  }();
  return *made;
}

/// The exponents of the input constants, made once.
const std::array<std::uint16_t, kMaxInputSlices>& Exponents() {
  static const auto made = [] {
    std::array<std::uint16_t, kMaxInputSlices> exponents{};
    std::uint32_t n = 0;
    for (auto& exponent : exponents) {
      do {
        ++n;
      } while (n % 3 == 0 || n % 5 == 0 || n % 17 == 0 || n % 257 == 0);
      exponent = static_cast<std::uint16_t>(n);
    }
    return exponents;
  }();
  return made;
}

}  // namespace

namespace field {

namespace {

/// Below this many bytes a region is multiplied word by word.
constexpr std::size_t kSmallRegion = 256;

}  // namespace

Word Multiply(Word a, Word b) { return static_cast<Word>(Field().multiply.w32(&Field(), a, b)); }

Word Divide(Word a, Word b) { return static_cast<Word>(Field().divide.w32(&Field(), a, b)); }

Word Power(Word base, std::uint32_t exponent) {
  Word result = 1;
  Word square = base;
  for (; exponent != 0; exponent >>= 1) {
    if (exponent & 1) result = Multiply(result, square);
    square = Multiply(square, square);
  }
  return result;
}

void MultiplyAdd(const std::byte* source, std::byte* dest, std::size_t count, Word factor) {
  if (factor == 0 || count == 0) return;
  if (count < kSmallRegion) {
    // The library's region calls fail on a few bytes that do not start
    // on its alignment: word by word.
    for (std::size_t at = 0; at + 1 < count; at += 2) {
      const auto word =
          static_cast<Word>(std::to_integer<unsigned>(source[at]) | std::to_integer<unsigned>(source[at + 1]) << 8);
      const Word product = Multiply(word, factor);
      dest[at] ^= static_cast<std::byte>(product & 0xFF);
      dest[at + 1] ^= static_cast<std::byte>(product >> 8);
    }
    return;
  }
  constexpr std::size_t kStep = std::size_t{1} << 30;  // the library counts bytes in an int
  for (std::size_t done = 0; done < count; done += kStep) {
    const std::size_t step = count - done < kStep ? count - done : kStep;
    // The library reads its source only; its signature does not say so.
    Field().multiply_region.w32(&Field(), const_cast<std::byte*>(source + done), dest + done, factor,
                                static_cast<int>(step), 1);
  }
}

}  // namespace field

Word InputConstant(std::int64_t index) { return field::Power(2, Exponents()[static_cast<std::size_t>(index)]); }

}  // namespace recovery
