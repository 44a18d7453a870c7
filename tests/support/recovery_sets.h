// A recovery set written to disk the way the programs write one: the heads
// of the pieces first, then one pass over their bytes in blocks, into
// volumes held in memory; and the par2 oracle run on it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "recovery/encoder.h"
#include "recovery/set_plan.h"
#include "recovery/set_reader.h"

/// How WriteSet writes a set.
struct SetOptions {
  std::int64_t recovery = 1;              ///< K, the recovery slices
  std::int64_t piece_size = 0;            ///< 0: the first piece's length
  std::size_t block = 2048;               ///< the copy's block
  recovery::EncoderOptions encoder = {};  ///< threads, chunks
  bool reverse = false;                   ///< add the pieces last first
  std::size_t shift = 0;                  ///< MakeSet: volume e starts e times this far past a 64-byte line
  /// each volume's packet MD5 taken from the volume once the encoder is
  /// done, not from the encoder
  bool packet_digests_after = false;
};

/// A set made in memory: the heap stands for the mapped volumes.
struct MemorySet {
  recovery::SetPlan plan;
  std::string index;
  std::vector<std::string> volumes;  ///< by exponent
};

/// The set of pieces named name_base + number, made in memory.
std::optional<MemorySet> MakeSet(const std::vector<std::string>& pieces, const SetOptions& options = {},
                                 const std::string& name_base = "data_");

/// Bytes in memory to read, failing from fail_at on when that is not -1.
class MemorySource : public recovery::ByteSource {
 public:
  explicit MemorySource(std::string bytes, std::int64_t fail_at = -1) : bytes_(std::move(bytes)), fail_at_(fail_at) {}
  std::int64_t ReadAt(std::int64_t offset, std::span<std::byte> into) override;
  std::int64_t Size() override { return static_cast<std::int64_t>(bytes_.size()); }

 private:
  std::string bytes_;
  std::int64_t fail_at_;
};

/// Writes pieces[i] as piece_base + (i + 1), the index and the K volumes
/// beside them. Returns the plan; fails the test and returns nullopt when a
/// step fails.
std::optional<recovery::SetPlan> WriteSet(const std::string& piece_base, const std::vector<std::string>& pieces,
                                          const SetOptions& options = {});

/// The pieces of source in pieces of size bytes, kestro's way: an empty last
/// piece when size divides the length.
std::vector<std::string> Cut(const std::string& source, std::size_t size);

/// The outcome of par2 run in folder with args.
struct Par2Run {
  int status = -1;
  std::string out;
};
/// (with one thread: par2 -t1 -T1).
Par2Run RunPar2(const std::string& folder, const std::vector<std::string>& args);
