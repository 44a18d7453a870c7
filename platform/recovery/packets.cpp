/*
 * Builds the packets of a recovery set as byte strings and reads headers and bodies back into
 * structs. The bodies made here are meant for Packet, which puts the length and MD5 in front; a
 * recovery slice gets RecvSlicHead instead, with its MD5 taken beforehand, so the slice need not
 * be copied into a string. Sizes are also told without building anything, so a change of layout
 * must reach the builder, the length and the parser together. Parsers check sizes before they
 * read, and leave comparing a packet with its MD5 to the caller.
 */
#include "recovery/packets.h"

#include <algorithm>
#include <cstring>

namespace recovery {

namespace {

// The length is given because the text holds a NUL, where a view of the bare literal would end
// after 4 bytes.
constexpr std::string_view kMagic{"PAR2\0PKT", 8};
// Indexed by the value of PacketType, so the order must follow the enum from kMain to kCreator.
// kOther has no entry and must not reach TypeText.
constexpr std::string_view kTypes[] = {
    {"PAR 2.0\0Main\0\0\0\0", 16}, {"PAR 2.0\0FileDesc", 16},  {"PAR 2.0\0IFSC\0\0\0\0", 16},
    {"PAR 2.0\0RecvSlic", 16},     {"PAR 2.0\0Creator\0", 16},
};

std::string_view TypeText(PacketType type) { return kTypes[static_cast<int>(type)]; }

// Rounds up to a multiple of 4: 5 gives 8 / 4 * 4 = 8, while 8 stays 8 and 0 stays 0.
std::int64_t Padded(std::int64_t length) { return (length + 3) / 4 * 4; }

void PutLittle(std::string* out, std::uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i)
    out->push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// Goes from the highest byte down: the bytes 34 12 give 0x12, then 0x1234. The caller must have
// checked that the bytes are there.
std::uint64_t GetLittle(const void* at, int bytes) {
  const auto* p = static_cast<const std::uint8_t*>(at);
  std::uint64_t value = 0;
  for (int i = bytes - 1; i >= 0; --i)
    value = value << 8 | p[i];
  return value;
}

void Put(std::string* out, const Md5Digest& digest) { out->append(reinterpret_cast<const char*>(digest.data()), 16); }

Md5Digest Get(const char* at) {
  Md5Digest digest;
  std::memcpy(digest.data(), at, 16);
  return digest;
}

/// text, NUL-padded to a multiple of 4.
void PutPadded(std::string* out, std::string_view text) {
  out->append(text);
  out->append(
      static_cast<std::size_t>(Padded(static_cast<std::int64_t>(text.size())) - static_cast<std::int64_t>(text.size())),
      '\0');
}

}  // namespace

std::string_view Magic() { return kMagic; }

FileId FileIdOf(const Md5Digest& head, std::int64_t length, std::string_view name) {
  std::string bytes;
  Put(&bytes, head);
  PutLittle(&bytes, static_cast<std::uint64_t>(length), 8);
  // The name is hashed without the NUL padding that FileDescBody gives it.
  bytes.append(name);
  return Md5Of(bytes.data(), bytes.size());
}

std::string Packet(const Md5Digest& set_id, PacketType type, std::string_view body) {
  // Gathered apart because the MD5 covers exactly these bytes yet stands before them in the
  // packet.
  std::string rest;
  Put(&rest, set_id);
  rest.append(TypeText(type));
  rest.append(body);
  std::string packet(kMagic);
  PutLittle(&packet, static_cast<std::uint64_t>(kHeaderSize) + body.size(), 8);
  Put(&packet, Md5Of(rest.data(), rest.size()));
  packet.append(rest);
  return packet;
}

std::string MainBody(std::int64_t slice_size, std::span<const FileId> sorted_ids) {
  std::string body;
  PutLittle(&body, static_cast<std::uint64_t>(slice_size), 8);
  PutLittle(&body, sorted_ids.size(), 4);
  for (const FileId& id : sorted_ids)
    Put(&body, id);
  return body;
}

std::string FileDescBody(const FileId& id, const Md5Digest& whole, const Md5Digest& head, std::int64_t length,
                         std::string_view name) {
  std::string body;
  Put(&body, id);
  Put(&body, whole);
  Put(&body, head);
  PutLittle(&body, static_cast<std::uint64_t>(length), 8);
  PutPadded(&body, name);
  return body;
}

std::string IfscBody(const FileId& id, const Md5Digest& slice, std::uint32_t crc) {
  std::string body;
  Put(&body, id);
  Put(&body, slice);
  PutLittle(&body, crc, 4);
  return body;
}

std::string CreatorBody(std::string_view creator) {
  std::string body;
  PutPadded(&body, creator);
  return body;
}

std::int64_t MainLength(std::int64_t files) { return kHeaderSize + 12 + 16 * files; }
std::int64_t FileDescLength(std::string_view name) {
  // 56 is three digests of 16 bytes and a length of 8. A name of 5 bytes pads to 8, so its packet
  // takes 64 + 56 + 8 = 128.
  return kHeaderSize + 56 + Padded(static_cast<std::int64_t>(name.size()));
}
std::int64_t CreatorLength(std::string_view creator) {
  return kHeaderSize + Padded(static_cast<std::int64_t>(creator.size()));
}

Md5 RecvSlicDigestStart(const Md5Digest& set_id, std::uint32_t exponent) {
  // These must be the bytes that RecvSlicHead writes after the digest, in the same order, or the
  // MD5 would not match the packet.
  std::string start;
  Put(&start, set_id);
  start.append(TypeText(PacketType::kRecvSlic));
  PutLittle(&start, exponent, 4);
  Md5 md5;
  md5.Add(start.data(), start.size());
  return md5;
}

Md5Digest RecvSlicDigest(const Md5Digest& set_id, std::uint32_t exponent, std::span<const std::byte> slice) {
  Md5 md5 = RecvSlicDigestStart(set_id, exponent);
  md5.Add(slice.data(), slice.size());
  return md5.Result();
}

std::string RecvSlicHead(const Md5Digest& set_id, std::uint32_t exponent, std::int64_t slice_size,
                         const Md5Digest& digest) {
  std::string head(kMagic);
  PutLittle(&head, static_cast<std::uint64_t>(kRecvSlicHead + slice_size), 8);
  Put(&head, digest);
  Put(&head, set_id);
  head.append(TypeText(PacketType::kRecvSlic));
  PutLittle(&head, exponent, 4);
  return head;
}

std::optional<Header> ParseHeader(std::span<const std::byte> bytes) {
  if (bytes.size() < static_cast<std::size_t>(kHeaderSize)) return std::nullopt;
  const char* at = reinterpret_cast<const char*>(bytes.data());
  if (std::string_view(at, kMagic.size()) != kMagic) return std::nullopt;
  Header header;
  const std::uint64_t length = GetLittle(at + 8, 8);
  // The upper bound keeps the length positive once it is cast to a signed type.
  if (length < static_cast<std::uint64_t>(kHeaderSize) || length % 4 != 0 || length > (std::uint64_t{1} << 62))
    return std::nullopt;
  header.length = static_cast<std::int64_t>(length);
  header.digest = Get(at + 16);
  header.set_id = Get(at + 32);
  const std::string_view type(at + 48, 16);
  // A type not in the table is no failure: the header is returned as kOther, so a reader can still
  // step over the packet by its length.
  header.type = PacketType::kOther;
  for (int t = 0; t < static_cast<int>(std::size(kTypes)); ++t) {
    if (type == kTypes[t]) header.type = static_cast<PacketType>(t);
  }
  return header;
}

std::optional<MainFacts> ParseMain(std::string_view body) {
  if (body.size() < 12) return std::nullopt;
  MainFacts facts;
  facts.slice_size = static_cast<std::int64_t>(GetLittle(body.data(), 8));
  const std::uint64_t count = GetLittle(body.data() + 8, 4);
  // A body of 44 bytes has room for (44 - 12) / 16 = 2 IDs, so a count of 3 is refused before
  // anything is read past the end. Bytes left over after the IDs are accepted.
  if (facts.slice_size <= 0 || facts.slice_size % 4 != 0 || count > (body.size() - 12) / 16) return std::nullopt;
  for (std::uint64_t i = 0; i < count; ++i)
    facts.ids.push_back(Get(body.data() + 12 + 16 * i));
  return facts;
}

std::optional<FileDescFacts> ParseFileDesc(std::string_view body) {
  if (body.size() < 56) return std::nullopt;
  FileDescFacts facts;
  facts.id = Get(body.data());
  facts.whole = Get(body.data() + 16);
  facts.head = Get(body.data() + 32);
  const std::uint64_t length = GetLittle(body.data() + 48, 8);
  if (length > (std::uint64_t{1} << 62)) return std::nullopt;
  facts.length = static_cast<std::int64_t>(length);
  std::string_view name = body.substr(56);
  // The padding's length is not stored, so all NULs at the end are dropped; a name of nothing else
  // becomes empty and is still returned.
  while (!name.empty() && name.back() == '\0')
    name.remove_suffix(1);
  facts.name = std::string(name);
  return facts;
}

std::optional<IfscFacts> ParseIfsc(std::string_view body) {
  // An ID, then 20 bytes per slice: 56 bytes hold two slices, and 16 hold none, which is accepted.
  if (body.size() < 16 || (body.size() - 16) % 20 != 0) return std::nullopt;
  IfscFacts facts;
  facts.id = Get(body.data());
  for (std::size_t at = 16; at < body.size(); at += 20)
    facts.slices.emplace_back(Get(body.data() + at), static_cast<std::uint32_t>(GetLittle(body.data() + at + 16, 4)));
  return facts;
}

}  // namespace recovery
