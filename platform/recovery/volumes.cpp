/*
 * Builds the critical packets as one string and lays out each volume in memory as packet head,
 * recovery slice, critical packets. The lengths follow from the plan alone, so buffers can be
 * sized before any digest exists. The slice must already be in its place, found with VolumeSlice,
 * when CompleteVolumes runs, which writes only the bytes around it. Both forms of CompleteVolumes
 * share one worker loop and differ only in where the packet's MD5 comes from.
 */
#include "recovery/volumes.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <thread>

#include "recovery/packets.h"
#include "recovery/pool_thread.h"

namespace recovery {

std::string CriticalPackets(const SetPlan& plan, const std::vector<PieceDigests>& digests, std::string_view creator) {
  std::string packets = Packet(plan.set_id(), PacketType::kMain, plan.main_body());
  // Pieces follow in slice order, not piece order, so digests is indexed by p and needs an entry
  // for each p met here.
  for (std::int64_t slice = 0; slice < plan.slice_count(); ++slice) {
    const std::size_t p = plan.piece_of_slice(slice);
    const PieceFacts& piece = plan.piece(p);
    packets += Packet(plan.set_id(), PacketType::kFileDesc,
                      FileDescBody(plan.file_id(p), digests[p].whole, piece.head, piece.length, piece.name));
    packets += Packet(plan.set_id(), PacketType::kIfsc, IfscBody(plan.file_id(p), digests[p].slice, digests[p].crc));
  }
  packets += Packet(plan.set_id(), PacketType::kCreator, CreatorBody(creator));
  return packets;
}

std::int64_t CriticalLength(const SetPlan& plan, std::string_view creator) {
  // Must add up the same packets that CriticalPackets writes for the same creator: Complete copies
  // critical whole behind the slice and checks no room.
  std::int64_t length = MainLength(plan.slice_count()) + CreatorLength(creator);
  for (std::int64_t slice = 0; slice < plan.slice_count(); ++slice)
    length += FileDescLength(plan.piece(plan.piece_of_slice(slice)).name) + kIfscLength;
  return length;
}

std::int64_t VolumeLength(const SetPlan& plan, std::string_view creator) {
  return kRecvSlicHead + plan.slice_size() + CriticalLength(plan, creator);
}

std::span<std::byte> VolumeSlice(std::span<std::byte> volume, const SetPlan& plan) {
  return volume.subspan(static_cast<std::size_t>(kRecvSlicHead), static_cast<std::size_t>(plan.slice_size()));
}

namespace {

/// Completes the volumes, each packet's MD5 from packet_digests, or when
/// that is null, taken from its slice.
void Complete(const std::vector<std::span<std::byte>>& volumes, const SetPlan& plan, std::string_view critical,
              const std::vector<Md5Digest>* packet_digests, unsigned threads) {
  const auto complete = [&](std::size_t e) {
    const std::span<std::byte> volume = volumes[e];
    const auto exponent = static_cast<std::uint32_t>(e);
    const std::string head = RecvSlicHead(
        plan.set_id(), exponent, plan.slice_size(),
        packet_digests ? (*packet_digests)[e] : RecvSlicDigest(plan.set_id(), exponent, VolumeSlice(volume, plan)));
    std::memcpy(volume.data(), head.data(), head.size());
    std::memcpy(volume.data() + kRecvSlicHead + plan.slice_size(), critical.data(), critical.size());
  };
  if (threads == 0) threads = std::max(1U, std::thread::hardware_concurrency());
  // No more threads than volumes: 8 threads for 3 volumes become 3, two started below and the
  // caller itself. With no volumes, none starts.
  threads = static_cast<unsigned>(std::min<std::size_t>(threads, volumes.size()));
  std::atomic<std::size_t> next{0};
  std::vector<std::thread> pool;
  // Room made beforehand keeps push_back from throwing while thread is still joinable, as
  // destroying it then would end the program.
  pool.reserve(threads);
  for (unsigned t = 1; t < threads; ++t) {
    std::thread thread = StartPoolThread([&] {
      for (std::size_t e; (e = next++) < volumes.size();)
        complete(e);
    });
    // No room for more: this thread does the rest.
    if (!thread.joinable()) break;
    pool.push_back(std::move(thread));
  }
  for (std::size_t e; (e = next++) < volumes.size();)
    complete(e);
  // The workers hold next and complete by reference, so they must end before this function
  // returns.
  for (auto& thread : pool)
    thread.join();
}

}  // namespace

void CompleteVolumes(const std::vector<std::span<std::byte>>& volumes, const SetPlan& plan, std::string_view critical,
                     unsigned threads) {
  Complete(volumes, plan, critical, nullptr, threads);
}

void CompleteVolumes(const std::vector<std::span<std::byte>>& volumes, const SetPlan& plan, std::string_view critical,
                     const std::vector<Md5Digest>& packet_digests, unsigned threads) {
  Complete(volumes, plan, critical, &packet_digests, threads);
}

}  // namespace recovery
