// The recovery slices of a set, accumulated as the pieces' bytes are copied:
// a pool of threads adds each chunk of a piece, times its powers of the
// piece's constant, into the recovery slices (each thread over stripes of
// its own), and takes the MD5 and CRC32 of each slice, while the caller goes
// on copying; with the last piece, the MD5 of each recovery slice's packet
// as the slice becomes final.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "recovery/byte_source.h"
#include "recovery/digest.h"
#include "recovery/set_plan.h"

namespace recovery {

/// How an Encoder works.
struct EncoderOptions {
  /// threads of the pool; 0: the machine's cores (at most 16); as many of
  /// them as the system can start, and std::bad_alloc when it can start none
  unsigned threads = 0;
  std::size_t chunk_bytes = 1 << 20;  ///< bytes handed to the pool at a time (a multiple of 64)
  std::size_t chunks = 0;             ///< chunks in memory at most; 0: 16
  /// Take each piece's MD5 from the piece read back once it is written (the
  /// source given to EndPiece), by whichever thread is free, so that the
  /// MD5s of several pieces are taken at once while the copy goes on and
  /// the chunks are free as soon as the field arithmetic is done. The CRC32
  /// of the bytes read back must be that of the bytes added. The last piece
  /// added is hashed from its chunks all the same: no copy waits for it.
  bool read_back = false;
};

/// What a piece's packets need once its bytes are all in.
struct PieceDigests {
  Md5Digest whole{};      ///< the MD5 of the piece
  Md5Digest slice{};      ///< the MD5 of its slice: the piece, padded with zeros to the slice size
  std::uint32_t crc = 0;  ///< the CRC32 of that slice
};

/// What went wrong in an Encoder; the first one is kept.
enum class EncodeError {
  kNone,
  kStopped,  ///< Stop was called
  kOrder,    ///< a piece begun twice, or bytes outside a piece, or a piece left open
  kLength,   ///< a piece of another length than its plan's
  kHead,     ///< a piece whose first bytes differ from those of its plan: the source changed
  kMissing,  ///< Finish before every piece of the set was added
  kChanged,  ///< a piece read back is not the bytes added, or cannot be read
};

/// Accumulates the recovery slices of plan's set. The caller adds every
/// piece with bytes, each once, in any order (the order of the copy, or
/// read back afterwards): BeginPiece, Add as the bytes come, EndPiece;
/// then Finish. Memory: a few chunks, whatever the pieces' size; the slices
/// are the caller's (for large ones, files mapped into memory).
class Encoder {
 public:
  /// slices[e] (each plan.slice_size() bytes, all zero) becomes the recovery
  /// slice of exponent e. plan and slices must outlive the encoder. Slices
  /// of another size, or a plan with a piece larger than its slices, fail
  /// every call (kLength).
  Encoder(const SetPlan& plan, std::vector<std::span<std::byte>> slices, const EncoderOptions& options = {});
  /// Stops the pool (Stop) unless Finish was done, and waits for its threads.
  ~Encoder();
  Encoder(const Encoder&) = delete;
  Encoder& operator=(const Encoder&) = delete;

  /// Starts the bytes of piece (in piece order, from 0). False after an error.
  bool BeginPiece(std::size_t piece);
  /// Adds the next count bytes of the piece begun. False after an error:
  /// more bytes than its plan's length, or one before (the copy ends).
  bool Add(const void* bytes, std::size_t count);
  /// Ends the piece begun: false when its length or its head differ from
  /// its plan's (the source changed since it was planned), or after an
  /// error. With read_back, written (the piece as written, all its bytes in
  /// it) is read back for its MD5: a piece with bytes needs it.
  bool EndPiece(std::unique_ptr<ByteSource> written = nullptr);
  /// Waits until every chunk has been added in and every MD5 taken. False after an error, or
  /// when a piece with bytes was never added; then the slices are no use.
  bool Finish();
  /// Stops: what is still queued is dropped, every call from now fails
  /// (kStopped) and the slices are no use. Any thread may call it.
  void Stop();

  EncodeError error() const;
  /// After a Finish that succeeded: the digests of piece.
  const PieceDigests& digests(std::size_t piece) const;
  /// The same for every piece, in piece order.
  const std::vector<PieceDigests>& all_digests() const;
  /// After a Finish that succeeded: the MD5 of each recovery slice's packet
  /// (RecvSlicDigest), by exponent, taken while the last piece was added.
  const std::vector<Md5Digest>& packet_digests() const;
  unsigned threads() const;

 private:
  struct Pool;
  std::unique_ptr<Pool> pool_;
};

}  // namespace recovery
