// Bytes to read back: a set's files, and the pieces.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace recovery {

/// Bytes to read: one narrow interface over a file (OpenFileSource) or, in
/// tests, memory.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  /// Reads up to into.size() bytes from offset. Returns the count read
  /// (fewer only at the end), or -1 (errno).
  virtual std::int64_t ReadAt(std::int64_t offset, std::span<std::byte> into) = 0;
  /// The length, or -1 (errno).
  virtual std::int64_t Size() = 0;
};

/// The regular file at path, opened for reading without waiting (a FIFO
/// or a device is refused). nullptr with errno.
std::unique_ptr<ByteSource> OpenFileSource(const std::string& path);

}  // namespace recovery
