/*
 * Computes MD5 and CRC-32 over bytes given in parts, and over runs of zeros without a buffer from
 * the caller. Md5 holds its running context, while the CRC functions keep no state: the caller
 * passes each result into the next call. Both zero functions feed one shared block through the
 * ordinary add.
 */
#include "recovery/digest.h"

#include <md5.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <limits>

namespace recovery {

namespace {

/// Zeros to feed the checksums from.
constexpr std::size_t kZerosSize = 64 * 1024;
const std::array<std::uint8_t, kZerosSize> kZeros{};

/// The most that one call of zlib takes.
constexpr std::size_t kCrcStep = std::numeric_limits<uInt>::max() / 2;

}  // namespace

struct Md5::State {
  MD5_CTX context;
};

Md5::Md5() : state_(std::make_unique<State>()) { MD5Init(&state_->context); }
Md5::~Md5() = default;
Md5::Md5(const Md5& other) : state_(std::make_unique<State>(*other.state_)) {}
Md5& Md5::operator=(const Md5& other) {
  *state_ = *other.state_;
  return *this;
}

void Md5::Add(const void* bytes, std::size_t count) {
  MD5Update(&state_->context, static_cast<const std::uint8_t*>(bytes), count);
}

void Md5::AddZeros(std::uint64_t count) {
  while (count > 0) {
    // 150000 zeros go in as 65536, 65536 and 18928.
    const std::size_t step = static_cast<std::size_t>(std::min<std::uint64_t>(count, kZerosSize));
    Add(kZeros.data(), step);
    count -= step;
  }
}

Md5Digest Md5::Result() const {
  // MD5Final changes the context it finishes, so it gets a copy and Add can go on afterwards.
  MD5_CTX copy = state_->context;
  Md5Digest digest;
  MD5Final(digest.data(), &copy);
  return digest;
}

Md5Digest Md5Of(const void* bytes, std::size_t count) {
  Md5 md5;
  md5.Add(bytes, count);
  return md5.Result();
}

std::uint32_t Crc32Add(std::uint32_t crc, const void* bytes, std::size_t count) {
  const auto* at = static_cast<const Bytef*>(bytes);
  uLong value = crc;
  while (count > 0) {
    // zlib takes the length as a uInt, which a larger count would not fit.
    const std::size_t step = std::min(count, kCrcStep);
    value = crc32(value, at, static_cast<uInt>(step));
    at += step;
    count -= step;
  }
  return static_cast<std::uint32_t>(value);
}

std::uint32_t Crc32AddZeros(std::uint32_t crc, std::uint64_t count) {
  while (count > 0) {
    const std::size_t step = static_cast<std::size_t>(std::min<std::uint64_t>(count, kZerosSize));
    crc = Crc32Add(crc, kZeros.data(), step);
    count -= step;
  }
  return crc;
}

}  // namespace recovery
