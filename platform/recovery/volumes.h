// The files of a recovery set: the index file holds the critical packets
// (Main, each piece's File Description and slice checksums, Creator); each
// volume holds the packet of one recovery slice, then the same critical
// packets, so that any one file is enough to find the set.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "recovery/encoder.h"
#include "recovery/set_plan.h"

namespace recovery {

/// The program that the Creator packet names.
inline constexpr std::string_view kCreator = "Quarnel";

/// The critical packets of plan's set once every piece is in, with the
/// digests of each piece (in piece order): the whole index file.
std::string CriticalPackets(const SetPlan& plan, const std::vector<PieceDigests>& digests,
                            std::string_view creator = kCreator);
/// Their length, which the plan alone tells.
std::int64_t CriticalLength(const SetPlan& plan, std::string_view creator = kCreator);

/// The length of a volume: its slice's packet, then the critical packets.
std::int64_t VolumeLength(const SetPlan& plan, std::string_view creator = kCreator);
/// The recovery slice inside volume (VolumeLength bytes), for the encoder.
std::span<std::byte> VolumeSlice(std::span<std::byte> volume, const SetPlan& plan);

/// Completes volumes[e] (VolumeLength bytes each, whose slice holds the
/// recovery slice of exponent e): the head of the slice's packet, with its
/// MD5, and the critical packets after it; up to threads at a time.
void CompleteVolumes(const std::vector<std::span<std::byte>>& volumes, const SetPlan& plan, std::string_view critical,
                     unsigned threads = 0);
/// The same with the MD5 of each slice's packet known (by exponent, from
/// Encoder::packet_digests): no byte of the slices is read.
void CompleteVolumes(const std::vector<std::span<std::byte>>& volumes, const SetPlan& plan, std::string_view critical,
                     const std::vector<Md5Digest>& packet_digests, unsigned threads = 0);

}  // namespace recovery
