// Reading a recovery set back: the files are scanned for packets, each
// packet's MD5 is checked, and the critical packets and the recovery slices
// are gathered by set; a damaged packet is passed over.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "recovery/byte_source.h"
#include "recovery/packets.h"

namespace recovery {

/// A recovery slice found whole: its packet's MD5 was right.
struct FoundSlice {
  std::size_t file = 0;     ///< among the files scanned
  std::int64_t offset = 0;  ///< of the slice's first byte
  std::int64_t size = 0;
};

/// One recovery set, as its packets in the files tell it.
struct FoundSet {
  Md5Digest set_id{};
  std::optional<MainFacts> main;
  std::map<FileId, FileDescFacts> descriptions;
  std::map<FileId, IfscFacts> checksums;
  std::map<std::uint32_t, FoundSlice> slices;  ///< by exponent

  /// The description of input slice (in the set's order), or nullptr.
  const FileDescFacts* described(std::int64_t slice) const;
  /// The input slice of the file named name, or -1.
  std::int64_t slice_named(std::string_view name) const;
  /// Every slice described, with one slice per file, and the slice size known.
  bool complete() const;
  /// The exponents of the recovery slices of the set's slice size.
  std::vector<std::uint32_t> usable_exponents() const;
};

/// What the scan found in one file.
struct ScannedFile {
  /// Every byte of it lies in packets that were whole, from its first to
  /// its last, and it could be read to its end.
  bool whole = false;
  /// The sets of those packets, each once.
  std::vector<Md5Digest> sets;
};

/// The sets whose packets files hold, by ID. A file that cannot be read
/// is passed over from where it fails. With each, what was found in every
/// file, in their order.
std::vector<FoundSet> ScanFiles(std::span<ByteSource* const> files, std::vector<ScannedFile>* each = nullptr);

}  // namespace recovery
