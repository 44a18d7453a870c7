// The two checksums of a recovery set: MD5 (libmd) and CRC32 (zlib).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace recovery {

/// An MD5 digest, as the packets hold it.
using Md5Digest = std::array<std::uint8_t, 16>;

/// An MD5 taken piece by piece.
class Md5 {
 public:
  Md5();
  ~Md5();
  Md5(const Md5& other);
  Md5& operator=(const Md5& other);

  /// Adds the next count bytes.
  void Add(const void* bytes, std::size_t count);
  /// Adds count zero bytes.
  void AddZeros(std::uint64_t count);
  /// The digest of what was added; adding may go on after it.
  Md5Digest Result() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

/// The MD5 of count bytes.
Md5Digest Md5Of(const void* bytes, std::size_t count);

/// The CRC32 of what crc covers followed by count bytes (crc 0: none yet).
std::uint32_t Crc32Add(std::uint32_t crc, const void* bytes, std::size_t count);
/// The same followed by count zero bytes.
std::uint32_t Crc32AddZeros(std::uint32_t crc, std::uint64_t count);

}  // namespace recovery
