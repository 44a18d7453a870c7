/*
 * Gathers recovery sets from files that may be damaged or hold foreign bytes. ScanFiles passes one
 * list of sets through every file, so packets of a set spread over several files meet in one
 * FoundSet. For each file, ScanFile searches for the packet magic and TakePacket checks the digest
 * and stores what the packet says; both read through one Window. The FoundSet queries then join
 * the Main packet's ID order with the descriptions.
 */
#include "recovery/set_reader.h"

#include <algorithm>
#include <cstring>

#include "recovery/field.h"

namespace recovery {

namespace {

/// The largest packet other than a recovery slice that is read whole.
constexpr std::int64_t kMostPacket = 64 << 20;
// Also the largest step TakePacket hashes at once: From cannot hold more than this.
constexpr std::size_t kWindow = 1 << 20;

/// Reads exactly count bytes at offset into out; false otherwise.
bool ReadExactly(ByteSource* file, std::int64_t offset, std::byte* out, std::size_t count) {
  return file->ReadAt(offset, {out, count}) == static_cast<std::int64_t>(count);
}

// The reference points into the vector, so a later call that adds a set may invalidate it.
FoundSet& SetOf(std::vector<FoundSet>* sets, const Md5Digest& id) {
  for (FoundSet& set : *sets) {
    if (set.set_id == id) return set;
  }
  sets->emplace_back();
  sets->back().set_id = id;
  return sets->back();
}

/// A file read through a window of it.
class Window {
 public:
  Window(ByteSource* file, std::int64_t size) : file_(file), size_(size), bytes_(kWindow) {}

  std::int64_t size() const { return size_; }

  /// The bytes from at to the window's end, read anew from at when the
  /// window does not hold want bytes there; fewer only at the file's end,
  /// none after a failed read.
  std::span<const std::byte> From(std::int64_t at, std::size_t want) {
    // A range partly past the window's end also refills it: 64 bytes at 1048550 end at 1048614,
    // beyond a window of 1048576 from 0. Spans returned earlier then show other bytes.
    if (at < start_ || at + static_cast<std::int64_t>(want) > start_ + length_) {
      start_ = at;
      // A negative result becomes an empty window, which keeps the subtraction below from going
      // under zero.
      length_ = std::max<std::int64_t>(file_->ReadAt(at, bytes_), 0);
    }
    return std::span<const std::byte>(bytes_).subspan(static_cast<std::size_t>(at - start_),
                                                      static_cast<std::size_t>(start_ + length_ - at));
  }

  /// Reads exactly count bytes at at into out, through the window when it
  /// holds them. False otherwise.
  bool Read(std::int64_t at, std::byte* out, std::size_t count) {
    if (count <= kWindow) {
      const std::span<const std::byte> held = From(at, count);
      if (held.size() < count) return false;
      std::memcpy(out, held.data(), count);
      return true;
    }
    return ReadExactly(file_, at, out, count);
  }

 private:
  ByteSource* file_;
  std::int64_t size_;
  std::vector<std::byte> bytes_;
  std::int64_t start_ = 0;
  std::int64_t length_ = 0;
};

/// Checks the packet of header at at and takes it into sets. Returns
/// whether it was whole.
bool TakePacket(Window* file, std::size_t index, std::int64_t at, const Header& header, std::vector<FoundSet>* sets) {
  // Subtracting from the size, not adding to at, keeps a huge length in a damaged header from
  // overflowing.
  if (header.length > file->size() - at) return false;
  if (header.type == PacketType::kRecvSlic) {
    if (header.length < kRecvSlicHead) return false;
    // Streamed: a slice may be larger than memory should hold.
    Md5 md5;
    // The digest covers the packet from byte 32 on, after the magic, the length and the digest
    // itself. A packet of 3000032 bytes is hashed in steps of 1048576, 1048576 and 902848.
    for (std::int64_t from = at + 32; from < at + header.length;) {
      const auto step = static_cast<std::size_t>(std::min<std::int64_t>(kWindow, at + header.length - from));
      const std::span<const std::byte> held = file->From(from, step);
      if (held.size() < step) return false;
      md5.Add(held.data(), step);
      from += static_cast<std::int64_t>(step);
    }
    if (md5.Result() != header.digest) return false;
    std::byte exponent[4];
    if (!file->Read(at + kHeaderSize, exponent, 4)) return false;
    std::uint32_t e = 0;
    // The exponent is stored lowest byte first: 05 01 00 00 gives 261.
    for (int i = 3; i >= 0; --i)
      e = e << 8 | std::to_integer<std::uint32_t>(exponent[i]);
    // Only the slice's place is kept, not its bytes. A second packet of the same exponent leaves
    // the first in place and still counts as whole.
    SetOf(sets, header.set_id)
        .slices.try_emplace(e, FoundSlice{index, at + kRecvSlicHead, header.length - kRecvSlicHead});
    return true;
  }
  if (header.length > kMostPacket) return false;
  // Allocated only now that the length is known to fit both the file and the limit.
  std::string packet(static_cast<std::size_t>(header.length), '\0');
  if (!file->Read(at, reinterpret_cast<std::byte*>(packet.data()), packet.size())) return false;
  if (Md5Of(packet.data() + 32, packet.size() - 32) != header.digest) return false;
  const std::string_view body = std::string_view(packet).substr(kHeaderSize);
  FoundSet& set = SetOf(sets, header.set_id);
  switch (header.type) {
    case PacketType::kMain:
      // The set's ID is the MD5 of its Main packet's body.
      if (Md5Of(body.data(), body.size()) != header.set_id) return false;
      // The first Main packet that parses stays; one that does not parse is still a whole packet.
      if (auto main = ParseMain(body); main && !set.main) set.main = std::move(main);
      break;
    case PacketType::kFileDesc:
      if (auto desc = ParseFileDesc(body)) set.descriptions.try_emplace(desc->id, std::move(*desc));
      break;
    case PacketType::kIfsc:
      if (auto ifsc = ParseIfsc(body)) set.checksums.try_emplace(ifsc->id, std::move(*ifsc));
      break;
    // Packets of other types are not kept, but count as whole, so they do not spoil a file's whole
    // flag.
    default:
      break;
  }
  return true;
}

void ScanFile(ByteSource* source, std::size_t index, std::vector<FoundSet>* sets, ScannedFile* scanned) {
  Window file(source, source->Size());
  const std::string_view magic = Magic();
  std::int64_t at = 0;
  // Whole while each packet begins where the one before ended.
  bool whole = true;
  while (at + kHeaderSize <= file.size()) {
    const std::span<const std::byte> held = file.From(at, static_cast<std::size_t>(kHeaderSize));
    if (held.size() < static_cast<std::size_t>(kHeaderSize)) {
      whole = false;
      break;
    }
    const std::string_view text(reinterpret_cast<const char*>(held.data()), held.size());
    const std::size_t found = text.find(magic);
    if (found == std::string_view::npos) {
      whole = false;
      // The last bytes may begin a magic cut off by the window's end, so they are searched again:
      // with 1048576 bytes held and a magic of 8, at moves on by 1048569.
      at += static_cast<std::int64_t>(held.size() - magic.size() + 1);
      continue;
    }
    const std::int64_t start = at + static_cast<std::int64_t>(found);
    // Read may refill the window, so held and text must not be used from here on.
    std::byte head[kHeaderSize];
    const std::optional<Header> header = file.Read(start, head, sizeof head) ? ParseHeader(head) : std::nullopt;
    if (header && TakePacket(&file, index, start, *header, sets)) {
      // Bytes were skipped to reach this packet.
      if (start != at) whole = false;
      if (std::find(scanned->sets.begin(), scanned->sets.end(), header->set_id) == scanned->sets.end()) {
        scanned->sets.push_back(header->set_id);
      }
      at = start + header->length;
    } else {
      whole = false;
      // Moves one byte, not header->length: the length may itself be damaged, and a good packet
      // may begin inside this one.
      at = start + 1;
    }
  }
  // The comparison catches a tail too short for a header. An empty file comes out whole, with no
  // sets.
  scanned->whole = whole && at == file.size();
}

}  // namespace

const FileDescFacts* FoundSet::described(std::int64_t slice) const {
  // Main may list an ID whose description was not found, so callers must expect nullptr even for a
  // slice in range.
  if (!main || slice < 0 || slice >= static_cast<std::int64_t>(main->ids.size())) return nullptr;
  const auto it = descriptions.find(main->ids[static_cast<std::size_t>(slice)]);
  return it == descriptions.end() ? nullptr : &it->second;
}

std::int64_t FoundSet::slice_named(std::string_view name) const {
  if (!main) return -1;
  // If two files share a name, the lower slice wins.
  for (std::size_t i = 0; i < main->ids.size(); ++i) {
    const FileDescFacts* desc = described(static_cast<std::int64_t>(i));
    if (desc && desc->name == name) return static_cast<std::int64_t>(i);
  }
  return -1;
}

bool FoundSet::complete() const {
  if (!main || main->ids.empty() || static_cast<std::int64_t>(main->ids.size()) > kMaxInputSlices) return false;
  for (std::size_t i = 0; i < main->ids.size(); ++i) {
    const FileDescFacts* desc = described(static_cast<std::int64_t>(i));
    // Each file is one slice, so its length must lie between 1 and the slice size.
    if (!desc || desc->length <= 0 || desc->length > main->slice_size) return false;
  }
  return true;
}

std::vector<std::uint32_t> FoundSet::usable_exponents() const {
  std::vector<std::uint32_t> exponents;
  if (!main) return exponents;
  for (const auto& [exponent, slice] : slices) {
    // A slice of another size can have a right digest and still not fit this set. The map's order
    // makes the exponents ascend.
    if (slice.size == main->slice_size) exponents.push_back(exponent);
  }
  return exponents;
}

std::vector<FoundSet> ScanFiles(std::span<ByteSource* const> files, std::vector<ScannedFile>* each) {
  std::vector<FoundSet> sets;
  std::vector<ScannedFile> scanned(files.size());
  // The index i becomes FoundSlice::file, so it has meaning only with files in this same order.
  for (std::size_t i = 0; i < files.size(); ++i)
    ScanFile(files[i], i, &sets, &scanned[i]);
  if (each) *each = std::move(scanned);
  return sets;
}

}  // namespace recovery
