// GF(2^16) with the generator x^16 + x^12 + x^3 + x + 1, the field of the
// recovery slices, through GF-Complete; and the constants of the input
// slices.
#pragma once

#include <cstddef>
#include <cstdint>

namespace recovery {

/// An element of the field; a slice is read as such words, little-endian.
using Word = std::uint16_t;

/// The most input slices a set may have: the count of the constants.
inline constexpr std::int64_t kMaxInputSlices = 32768;

/// The field's operations. Safe to call from any thread.
namespace field {

Word Multiply(Word a, Word b);
/// a / b, for b other than 0.
Word Divide(Word a, Word b);
/// base to the power exponent (0 to the power 0 is 1).
Word Power(Word base, std::uint32_t exponent);

/// The alignment that MultiplyAdd asks of its two regions alike.
inline constexpr std::size_t kAlignment = 16;

/// dest[i] += factor × source[i] for each word of the count bytes (even) of
/// both regions, which must lie alike against kAlignment.
void MultiplyAdd(const std::byte* source, std::byte* dest, std::size_t count, Word factor);

}  // namespace field

/// The constant of input slice index (from 0 below kMaxInputSlices): 2 to
/// the power of the index-th exponent, from 1 up, that none of 3, 5, 17 and
/// 257 divides.
Word InputConstant(std::int64_t index);

}  // namespace recovery
