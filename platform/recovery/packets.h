// The packets of a PAR 2.0 recovery set: how they are made and read. Every
// integer is little-endian; every packet is a multiple of 4 bytes and starts
// with a header of 64 bytes: the magic, the packet's length, the MD5 of the
// rest from the set's ID on, the set's ID and the packet's type.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "recovery/digest.h"

namespace recovery {

/// The ID of a file of the set: the MD5 of the MD5 of its first 16 KiB, its
/// length (8 bytes) and its name.
using FileId = Md5Digest;

/// The bytes of a file's head that its ID and description hash.
inline constexpr std::int64_t kHeadSize = 16 * 1024;

/// The length of a packet's header.
inline constexpr std::int64_t kHeaderSize = 64;

enum class PacketType { kMain, kFileDesc, kIfsc, kRecvSlic, kCreator, kOther };

/// A file ID as the set's order takes it: compared as 16-byte strings.
FileId FileIdOf(const Md5Digest& head, std::int64_t length, std::string_view name);

/// One whole packet: the header for set_id and type, then body (a multiple
/// of 4 bytes).
std::string Packet(const Md5Digest& set_id, PacketType type, std::string_view body);

/// The body of the Main packet: slice size, then the IDs of the files of
/// the set, sorted.
std::string MainBody(std::int64_t slice_size, std::span<const FileId> sorted_ids);
/// The body of a file's description.
std::string FileDescBody(const FileId& id, const Md5Digest& whole, const Md5Digest& head, std::int64_t length,
                         std::string_view name);
/// The body of the slice checksums of a file of one slice.
std::string IfscBody(const FileId& id, const Md5Digest& slice, std::uint32_t crc);
/// The body of the Creator packet.
std::string CreatorBody(std::string_view creator);

/// The lengths of those packets, header included.
std::int64_t MainLength(std::int64_t files);
std::int64_t FileDescLength(std::string_view name);
inline constexpr std::int64_t kIfscLength = kHeaderSize + 16 + 20;
std::int64_t CreatorLength(std::string_view creator);
/// The header and the exponent before a recovery slice.
inline constexpr std::int64_t kRecvSlicHead = kHeaderSize + 4;

/// The first kRecvSlicHead bytes of the packet of the recovery slice with
/// exponent, whose slice_size bytes follow them: digest is the MD5 of the
/// packet from the set's ID to its end (RecvSlicDigest).
std::string RecvSlicHead(const Md5Digest& set_id, std::uint32_t exponent, std::int64_t slice_size,
                         const Md5Digest& digest);
/// That MD5, of set_id, the type, the exponent and slice.
Md5Digest RecvSlicDigest(const Md5Digest& set_id, std::uint32_t exponent, std::span<const std::byte> slice);
/// The part of it before the slice, for an MD5 taken as the slice is read.
Md5 RecvSlicDigestStart(const Md5Digest& set_id, std::uint32_t exponent);

/// A header as read, before its packet's MD5 is checked.
struct Header {
  std::int64_t length = 0;
  Md5Digest digest{};
  Md5Digest set_id{};
  PacketType type = PacketType::kOther;
};

/// Reads a header from the kHeaderSize bytes at bytes: nullopt without the
/// magic, or with a length that is below the header's, or no multiple of 4.
std::optional<Header> ParseHeader(std::span<const std::byte> bytes);
/// The magic that starts every packet.
std::string_view Magic();

/// What the bodies hold.
struct MainFacts {
  std::int64_t slice_size = 0;
  std::vector<FileId> ids;  ///< the files of the set, in their order
};
struct FileDescFacts {
  FileId id{};
  Md5Digest whole{};
  Md5Digest head{};
  std::int64_t length = 0;
  std::string name;
};
struct IfscFacts {
  FileId id{};
  /// Each slice's MD5 and CRC32.
  std::vector<std::pair<Md5Digest, std::uint32_t>> slices;
};

/// Read a packet's body; nullopt when it does not hold what its type needs.
std::optional<MainFacts> ParseMain(std::string_view body);
std::optional<FileDescFacts> ParseFileDesc(std::string_view body);
std::optional<IfscFacts> ParseIfsc(std::string_view body);

}  // namespace recovery
