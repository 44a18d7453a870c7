#include "recovery/encoder.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <deque>
#include <mutex>
#include <new>
#include <thread>
#include <utility>

#include "recovery/field.h"
#include "recovery/packets.h"
#include "recovery/pool_thread.h"

namespace recovery {

namespace {

constexpr std::size_t kLine = 64;
constexpr unsigned kMostThreads = 16;
constexpr std::size_t kDefaultChunks = 16;
/// The least work of the field arithmetic worth a thread of its own, per chunk.
constexpr std::size_t kLeastStripe = 64 * 1024;
/// The bytes read back at a time: a thread is never away from its chunks longer.
constexpr std::size_t kStep = 1 << 20;
/// No packet to hash.
constexpr std::size_t kNoPacket = static_cast<std::size_t>(-1);

/// Where in its 64-byte line an address lies against the field's alignment.
std::size_t ShiftOf(const void* at) { return reinterpret_cast<std::uintptr_t>(at) % field::kAlignment; }

/// A buffer of bytes + 2 * kLine bytes whose data starts shift bytes past
/// a 64-byte boundary.
struct ShiftedBuffer {
  std::unique_ptr<std::byte[]> storage;
  std::byte* data = nullptr;
  void Make(std::size_t bytes, std::size_t shift) {
    storage = std::make_unique<std::byte[]>(bytes + 2 * kLine);
    const auto raw = reinterpret_cast<std::uintptr_t>(storage.get());
    data = storage.get() + ((kLine - raw % kLine) % kLine) + shift;
  }
};

}  // namespace

/// A chunk of one piece's bytes, on its way through the pool.
struct Chunk {
  ShiftedBuffer buffer;
  std::size_t piece = 0;
  std::int64_t offset = 0;  ///< of its first byte in the piece
  std::size_t length = 0;
  bool last = false;  ///< the piece's last chunk
  /// Of the last piece added: once its arithmetic is in, the slices are
  /// final up to its end, and the packets' MD5s go on to there.
  bool final = false;
  std::shared_ptr<const std::vector<Word>> factors;
  std::unique_ptr<ByteSource> written;  ///< the last chunk's, with read-back
  int pending = 0;                      ///< threads that still have to do their part
  int adding = 0;                       ///< threads of the field arithmetic among them
};

/// The MD5 of a recovery slice's packet, taken as the slice is final, a
/// step of kStep bytes at a time, by one thread at a time.
struct PacketHash {
  Md5 md5;                  ///< by the thread that takes the step
  std::int64_t hashed = 0;  ///< bytes of the slice in md5; under mutex
  std::int64_t ready = 0;   ///< bytes of the slice final; under mutex
  bool queued = false;      ///< in Pool::packet_steps or being hashed; under mutex
};

/// The read-back of a written piece, a step of kStep bytes at a time.
struct ReadBack {
  std::size_t piece = 0;
  std::unique_ptr<ByteSource> source;
  std::int64_t at = 0;
  Md5 md5;
  std::uint32_t crc = 0;
};

struct Encoder::Pool {
  const SetPlan& plan;
  std::vector<std::span<std::byte>> slices;
  std::size_t chunk_bytes;
  std::size_t shift = 0;  ///< of the chunks' data, that of the first slice
  unsigned thread_count;
  unsigned field_threads = 1;  ///< those that share the field arithmetic: 0 to field_threads - 1

  std::mutex mutex;
  std::condition_variable freed;  ///< a chunk is free, or all are done
  struct Queue {
    std::deque<Chunk*> chunks;
    std::condition_variable work;  ///< a chunk came, or the pool stops
  };
  std::vector<Queue> queues;  ///< one per thread
  std::vector<std::unique_ptr<Chunk>> chunks;
  std::vector<Chunk*> free_chunks;
  std::size_t busy = 0;  ///< chunks handed to the threads and not free yet
  bool read_back = false;
  std::deque<std::unique_ptr<ReadBack>> steps;  ///< read-backs to go on with, for any thread
  std::size_t reading = 0;                      ///< read-backs not done
  std::vector<PacketHash> packets;              ///< by exponent
  std::deque<std::size_t> packet_steps;         ///< exponents whose packets have bytes to hash, for any thread
  std::size_t packets_left = 0;                 ///< packets whose MD5 is not taken
  std::vector<Md5Digest> packet_digests;
  bool quitting = false;
  std::atomic<bool> stopped{false};
  std::atomic<bool> failed{false};         ///< error is set
  EncodeError error = EncodeError::kNone;  ///< the first one, under mutex

  struct Hashing {
    Md5 md5;
    std::uint32_t crc = 0;
  };
  std::vector<Hashing> hashing;  ///< per piece, by its thread only
  std::vector<PieceDigests> digests;

  // The copy's side.
  std::vector<char> added;  ///< per piece: begun
  std::size_t ended = 0;    ///< pieces with bytes that were ended
  std::int64_t begun = 0;   ///< pieces with bytes that were begun
  bool final = false;       ///< the piece begun is the last with bytes
  bool open = false;
  std::size_t piece = 0;
  std::int64_t offset = 0;
  HeadHash head;
  std::shared_ptr<const std::vector<Word>> factors;
  Chunk* current = nullptr;

  std::vector<std::thread> threads;

  Pool(const SetPlan& p, std::vector<std::span<std::byte>> s, const EncoderOptions& options)
      : plan(p), slices(std::move(s)) {
    chunk_bytes = std::max<std::size_t>(kLine, options.chunk_bytes / kLine * kLine);
    read_back = options.read_back;
    thread_count =
        options.threads != 0 ? options.threads : std::clamp(std::thread::hardware_concurrency(), 1U, kMostThreads);
    if (!slices.empty()) shift = ShiftOf(slices.front().data());
    const std::size_t count = options.chunks != 0 ? options.chunks : kDefaultChunks;
    for (std::size_t i = 0; i < count; ++i) {
      chunks.push_back(std::make_unique<Chunk>());
      chunks.back()->buffer.Make(chunk_bytes, shift);
      free_chunks.push_back(chunks.back().get());
    }
    hashing.resize(plan.piece_count());
    digests.resize(plan.piece_count());
    added.assign(plan.piece_count(), 0);
    packets = std::vector<PacketHash>(slices.size());
    for (std::size_t e = 0; e < slices.size(); ++e)
      packets[e].md5 = RecvSlicDigestStart(plan.set_id(), static_cast<std::uint32_t>(e));
    packets_left = plan.slice_count() > 0 ? slices.size() : 0;
    packet_digests.resize(slices.size());
    queues = std::vector<Queue>(thread_count);
    // Small slices leave too little work to share: the threads' wake-ups
    // would cost more.
    const std::size_t work =
        slices.size() * static_cast<std::size_t>(std::min<std::int64_t>(plan.slice_size(), chunk_bytes));
    field_threads = static_cast<unsigned>(std::clamp<std::size_t>(work / kLeastStripe, 1, thread_count));
    for (const auto& slice : slices) {
      if (static_cast<std::int64_t>(slice.size()) != plan.slice_size()) Fail(EncodeError::kLength);
    }
    if (plan.slice_count() > kMaxInputSlices) Fail(EncodeError::kOrder);
    // A piece past its slice would be added past the slices' ends.
    for (std::size_t i = 0; i < plan.piece_count(); ++i) {
      if (plan.piece(i).length > plan.slice_size()) Fail(EncodeError::kLength);
    }
    threads.reserve(thread_count);
    {
      // The threads wait for the lock until their number is known.
      const std::lock_guard lock(mutex);
      for (unsigned t = 0; t < thread_count; ++t) {
        std::thread thread = StartPoolThread([this, t] { Run(t); });
        if (!thread.joinable()) break;
        threads.push_back(std::move(thread));
      }
      // No room for more: the pool works with those it has.
      thread_count = static_cast<unsigned>(threads.size());
      field_threads = std::min(field_threads, std::max(thread_count, 1U));
      // The MD5s of the pieces read back take threads of their own, which
      // no chunk waits for.
      if (read_back && thread_count > 1) field_threads = std::min(field_threads, thread_count / 2);
    }
    if (threads.empty()) throw std::bad_alloc();
  }

  ~Pool() {
    {
      const std::lock_guard lock(mutex);
      quitting = true;
    }
    for (auto& queue : queues)
      queue.work.notify_all();
    for (auto& thread : threads)
      thread.join();
  }

  /// Keeps the first error. Under mutex.
  void Fail(EncodeError what) {
    if (error == EncodeError::kNone) error = what;
    failed = true;
  }

  bool Failed() const { return failed; }

  void Stop() {
    {
      const std::lock_guard lock(mutex);
      stopped = true;
      Fail(EncodeError::kStopped);
    }
    freed.notify_all();
  }

  /// A free chunk, waiting for one; nullptr after an error.
  Chunk* Take() {
    std::unique_lock lock(mutex);
    freed.wait(lock, [this] { return !free_chunks.empty() || error != EncodeError::kNone; });
    if (error != EncodeError::kNone) return nullptr;
    Chunk* chunk = free_chunks.back();
    free_chunks.pop_back();
    return chunk;
  }

  /// The thread that takes the checksums of the piece of: one past the
  /// field arithmetic where there is one.
  unsigned HashThread(std::size_t of) const {
    if (field_threads == thread_count) return static_cast<unsigned>(of % thread_count);
    return field_threads + static_cast<unsigned>(of % (thread_count - field_threads));
  }

  /// Whether thread t takes read-backs and packets' MD5s: those past the
  /// field arithmetic where there are, so that no chunk waits for them.
  bool TakesSteps(unsigned t) const { return t >= field_threads || field_threads == thread_count; }

  /// Hands current to the threads of the field arithmetic and to the one
  /// of its piece's checksums.
  void Submit(bool last) {
    Chunk* chunk = std::exchange(current, nullptr);
    chunk->last = last;
    chunk->factors = factors;
    if (chunk->length % 2 != 0) chunk->buffer.data[chunk->length] = std::byte{0};
    const unsigned hasher = HashThread(chunk->piece);
    {
      const std::lock_guard lock(mutex);
      chunk->pending = static_cast<int>(field_threads + (hasher >= field_threads ? 1 : 0));
      chunk->adding = static_cast<int>(field_threads);
      ++busy;
      for (unsigned t = 0; t < field_threads; ++t)
        queues[t].chunks.push_back(chunk);
      if (hasher >= field_threads) queues[hasher].chunks.push_back(chunk);
    }
    for (unsigned t = 0; t < field_threads; ++t)
      queues[t].work.notify_one();
    if (hasher >= field_threads) queues[hasher].work.notify_one();
  }

  /// Gives back a chunk that was never handed out.
  void Give(Chunk* chunk) {
    {
      const std::lock_guard lock(mutex);
      free_chunks.push_back(chunk);
    }
    freed.notify_all();
  }

  void Run(unsigned t) {
    ShiftedBuffer scratch;  // for slices that lie otherwise than the chunks
    std::vector<std::byte> step_buffer;
    std::size_t packet = kNoPacket;
    for (;;) {
      Chunk* chunk = nullptr;
      std::unique_ptr<ReadBack> step;
      {
        std::unique_lock lock(mutex);
        const bool steps_too = TakesSteps(t);
        queues[t].work.wait(lock, [&] {
          return quitting || !queues[t].chunks.empty() || (steps_too && (!steps.empty() || !packet_steps.empty()));
        });
        if (!queues[t].chunks.empty()) {
          // Its own chunks first: every chunk waits for all its threads.
          chunk = queues[t].chunks.front();
          queues[t].chunks.pop_front();
        } else if (steps_too && !steps.empty()) {
          step = std::move(steps.front());
          steps.pop_front();
        } else if (steps_too && !packet_steps.empty()) {
          packet = packet_steps.front();
          packet_steps.pop_front();
        } else {
          return;
        }
      }
      if (step) {
        if (step_buffer.empty()) step_buffer.resize(kStep);
        Step(std::move(step), &step_buffer);
        continue;
      }
      if (packet != kNoPacket) {
        HashPacket(std::exchange(packet, kNoPacket));
        continue;
      }
      if (!stopped) {
        if (t < field_threads) AddIn(*chunk, t, &scratch);
        if (HashThread(chunk->piece) == t) Hash(*chunk);
      }
      bool free_now;
      {
        const std::lock_guard lock(mutex);
        // The packets' MD5s need the arithmetic alone, not the piece's MD5.
        if (t < field_threads && --chunk->adding == 0 && chunk->final) PacketsReady(*chunk);
        free_now = --chunk->pending == 0;
        if (free_now) {
          chunk->factors.reset();
          chunk->written.reset();
          free_chunks.push_back(chunk);
          --busy;
        }
      }
      if (free_now) freed.notify_all();
    }
  }

  /// A chunk of the last piece is added in: every chunk before it is too
  /// (each thread takes its chunks in turn), so the slices are final up to
  /// its end, and to theirs after the piece's last chunk. Under mutex.
  void PacketsReady(const Chunk& chunk) {
    const std::int64_t ready = chunk.last ? plan.slice_size() : chunk.offset + static_cast<std::int64_t>(chunk.length);
    for (std::size_t e = 0; e < packets.size(); ++e) {
      packets[e].ready = ready;
      if (!packets[e].queued && packets[e].hashed < ready) {
        packets[e].queued = true;
        packet_steps.push_back(e);
      }
    }
    for (auto& queue : queues)
      queue.work.notify_one();
  }

  /// The next kStep bytes of the packet of exponent e that are final; at
  /// the slice's end, its MD5.
  void HashPacket(std::size_t e) {
    PacketHash& packet = packets[e];
    std::int64_t from;
    std::int64_t to;
    {
      const std::lock_guard lock(mutex);
      from = packet.hashed;
      to = std::min(packet.ready, from + static_cast<std::int64_t>(kStep));
    }
    if (!stopped) packet.md5.Add(slices[e].data() + from, static_cast<std::size_t>(to - from));
    bool done = false;
    {
      const std::lock_guard lock(mutex);
      if (stopped) {
        packet.queued = false;
        return;
      }
      packet.hashed = to;
      if (to == plan.slice_size()) {
        packet_digests[e] = packet.md5.Result();
        packet.queued = false;
        done = --packets_left == 0;
      } else if (to < packet.ready) {
        packet_steps.push_back(e);
      } else {
        packet.queued = false;
      }
    }
    if (done) freed.notify_all();
  }

  /// Hands a read-back to the threads.
  void Hand(std::unique_ptr<ReadBack> step) {
    {
      const std::lock_guard lock(mutex);
      steps.push_back(std::move(step));
    }
    for (auto& queue : queues)
      queue.work.notify_one();
  }

  /// A read-back is over, done or dropped.
  void ReadBackOver() {
    {
      const std::lock_guard lock(mutex);
      --reading;
    }
    freed.notify_all();
  }

  /// The next kStep bytes of a read-back; at its end, its piece's MD5s.
  void Step(std::unique_ptr<ReadBack> step, std::vector<std::byte>* buffer) {
    const std::int64_t length = plan.piece(step->piece).length;
    if (stopped) return ReadBackOver();
    const auto wanted = static_cast<std::size_t>(std::min<std::int64_t>(kStep, length - step->at));
    const std::int64_t got = step->source->ReadAt(step->at, {buffer->data(), wanted});
    bool changed = got != static_cast<std::int64_t>(wanted);
    if (!changed) {
      step->md5.Add(buffer->data(), wanted);
      step->crc = Crc32Add(step->crc, buffer->data(), wanted);
      step->at += static_cast<std::int64_t>(wanted);
      if (step->at < length) return Hand(std::move(step));
      // The CRC32 of the bytes added was final before the read-back began.
      changed = step->crc != hashing[step->piece].crc;
    }
    if (changed) {
      const std::lock_guard lock(mutex);
      Fail(EncodeError::kChanged);
    } else {
      PieceDigests& done = digests[step->piece];
      done.whole = step->md5.Result();
      step->md5.AddZeros(static_cast<std::uint64_t>(plan.slice_size() - length));
      done.slice = step->md5.Result();
    }
    ReadBackOver();
  }

  /// Thread t's part of the field arithmetic of chunk: of the bytes of all
  /// slices at the chunk's place, laid end to end, the t-th of field_threads
  /// stripes, the same for every chunk at that place: no two threads ever
  /// add into the same bytes.
  void AddIn(const Chunk& chunk, unsigned t, ShiftedBuffer* scratch) {
    const std::size_t k = slices.size();
    if (k == 0) return;
    const std::size_t total = k * chunk_bytes;
    const auto bound = [&](unsigned i) { return total / field_threads * i / kLine * kLine; };
    const std::size_t from = bound(t);
    const std::size_t to = t + 1 == field_threads ? total : bound(t + 1);
    const std::size_t length = (chunk.length + 1) / 2 * 2;
    for (std::size_t at = from; at < to;) {
      const std::size_t e = at / chunk_bytes;
      const std::size_t start = at - e * chunk_bytes;
      const std::size_t end = std::min(to - e * chunk_bytes, chunk_bytes);
      at = e * chunk_bytes + end;
      if (start >= length) continue;
      const std::size_t stop = std::min(end, length);
      std::byte* dest = slices[e].data() + chunk.offset + start;
      const std::byte* source = chunk.buffer.data + start;
      if (ShiftOf(dest) != ShiftOf(source)) {
        if (!scratch->storage) scratch->Make(chunk_bytes, 0);
        std::byte* moved = scratch->data - ShiftOf(scratch->data) + ShiftOf(dest) + field::kAlignment;
        std::memcpy(moved, source, stop - start);
        source = moved;
      }
      field::MultiplyAdd(source, dest, stop - start, (*chunk.factors)[e]);
    }
  }

  /// The checksums of chunk's piece, by the one thread that takes them;
  /// with read-back, the CRC32 alone, and at the piece's end its read-back;
  /// but the last piece added is hashed as it comes, since nothing comes
  /// after it that a read-back would let go on.
  void Hash(Chunk& chunk) {
    Hashing& state = hashing[chunk.piece];
    const bool reads_back = read_back && !chunk.final;
    if (!reads_back) state.md5.Add(chunk.buffer.data, chunk.length);
    state.crc = Crc32Add(state.crc, chunk.buffer.data, chunk.length);
    if (!chunk.last) return;
    PieceDigests& done = digests[chunk.piece];
    const std::int64_t padding = plan.slice_size() - chunk.offset - static_cast<std::int64_t>(chunk.length);
    done.crc = Crc32AddZeros(state.crc, static_cast<std::uint64_t>(padding));
    if (reads_back) {
      auto step = std::make_unique<ReadBack>();
      step->piece = chunk.piece;
      step->source = std::move(chunk.written);
      return Hand(std::move(step));
    }
    done.whole = state.md5.Result();
    state.md5.AddZeros(static_cast<std::uint64_t>(padding));
    done.slice = state.md5.Result();
  }
};

Encoder::Encoder(const SetPlan& plan, std::vector<std::span<std::byte>> slices, const EncoderOptions& options)
    : pool_(std::make_unique<Pool>(plan, std::move(slices), options)) {}

Encoder::~Encoder() { Stop(); }

bool Encoder::BeginPiece(std::size_t piece) {
  Pool& p = *pool_;
  if (p.Failed()) return false;
  if (p.open || piece >= p.plan.piece_count() || p.added[piece]) {
    const std::lock_guard lock(p.mutex);
    p.Fail(EncodeError::kOrder);
    return false;
  }
  p.added[piece] = 1;
  p.open = true;
  p.piece = piece;
  p.offset = 0;
  p.head = HeadHash();
  if (p.plan.piece(piece).length > 0) ++p.begun;
  p.final = p.plan.piece(piece).length > 0 && p.begun == p.plan.slice_count();
  // The factors of the piece's bytes in each recovery slice: its constant
  // to the power of the slice's exponent.
  auto factors = std::make_shared<std::vector<Word>>(p.slices.size());
  Word power = 1;
  for (auto& factor : *factors) {
    factor = power;
    power = field::Multiply(power, p.plan.constant(piece));
  }
  p.factors = std::move(factors);
  return true;
}

bool Encoder::Add(const void* bytes, std::size_t count) {
  Pool& p = *pool_;
  if (p.Failed()) return false;
  if (!p.open || p.offset + static_cast<std::int64_t>(count) > p.plan.piece(p.piece).length) {
    const std::lock_guard lock(p.mutex);
    p.Fail(p.open ? EncodeError::kLength : EncodeError::kOrder);
    return false;
  }
  p.head.Add(bytes, count);
  const auto* from = static_cast<const std::byte*>(bytes);
  while (count > 0) {
    if (p.current && p.current->length == p.chunk_bytes) p.Submit(false);
    if (!p.current) {
      p.current = p.Take();
      if (!p.current) return false;
      p.current->piece = p.piece;
      p.current->final = p.final;
      p.current->offset = p.offset;
      p.current->length = 0;
    }
    const std::size_t step = std::min(count, p.chunk_bytes - p.current->length);
    std::memcpy(p.current->buffer.data + p.current->length, from, step);
    p.current->length += step;
    p.offset += static_cast<std::int64_t>(step);
    from += step;
    count -= step;
  }
  return true;
}

bool Encoder::EndPiece(std::unique_ptr<ByteSource> written) {
  Pool& p = *pool_;
  if (p.Failed()) return false;
  const PieceFacts& facts = p.open ? p.plan.piece(p.piece) : PieceFacts{};
  EncodeError wrong = EncodeError::kNone;
  if (!p.open) {
    wrong = EncodeError::kOrder;
  } else if (p.offset != facts.length) {
    wrong = EncodeError::kLength;
  } else if (p.head.Result() != facts.head) {
    wrong = EncodeError::kHead;
  } else if (p.read_back && facts.length > 0 && !written) {
    wrong = EncodeError::kOrder;
  }
  p.open = false;
  if (wrong != EncodeError::kNone) {
    if (p.current) p.Give(std::exchange(p.current, nullptr));
    const std::lock_guard lock(p.mutex);
    p.Fail(wrong);
    return false;
  }
  if (p.current) {
    if (p.read_back && !p.final) {
      p.current->written = std::move(written);
      const std::lock_guard lock(p.mutex);
      ++p.reading;
    }
    p.Submit(true);
    ++p.ended;
  }
  return true;
}

bool Encoder::Finish() {
  Pool& p = *pool_;
  std::unique_lock lock(p.mutex);
  if (p.open) p.Fail(EncodeError::kOrder);
  if (p.ended != static_cast<std::size_t>(p.plan.slice_count())) p.Fail(EncodeError::kMissing);
  p.freed.wait(lock, [&] {
    return (p.busy == 0 && p.reading == 0 && (p.packets_left == 0 || p.error != EncodeError::kNone)) || p.stopped;
  });
  if (p.error != EncodeError::kNone) return false;
  // No piece with bytes: the slices stayed zero, and no chunk took their MD5s.
  if (p.plan.slice_count() == 0) {
    for (std::size_t e = 0; e < p.slices.size(); ++e)
      p.packet_digests[e] = RecvSlicDigest(p.plan.set_id(), static_cast<std::uint32_t>(e), p.slices[e]);
  }
  return true;
}

void Encoder::Stop() { pool_->Stop(); }

EncodeError Encoder::error() const {
  const std::lock_guard lock(pool_->mutex);
  return pool_->error;
}

const PieceDigests& Encoder::digests(std::size_t piece) const { return pool_->digests[piece]; }

const std::vector<PieceDigests>& Encoder::all_digests() const { return pool_->digests; }

const std::vector<Md5Digest>& Encoder::packet_digests() const { return pool_->packet_digests; }

unsigned Encoder::threads() const { return pool_->thread_count; }

}  // namespace recovery
