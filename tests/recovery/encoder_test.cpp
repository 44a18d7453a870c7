// The encoder: the same volumes whatever its threads, chunks, blocks and
// order, every misuse or change of the source refused, and threads that
// leave the program's breaks to the program.
#include "recovery/encoder.h"

#include <pthread.h>
#include <signal.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "recovery/pool_thread.h"
#include "recovery/volumes.h"
#include "support/recovery_sets.h"
#include "support/temp_folder.h"

namespace {

/// Pieces past several chunks and past the 16 KiB head, the last one
/// short and odd; with 5 recovery slices, chunks of 64 KiB and more keep
/// several threads at the field arithmetic.
std::vector<std::string> Pieces() { return Cut(Pattern(4 * 150000 + 333, 5), 150000); }

// Builds one set as the reference and then the same pieces under other settings; the index and the
// volumes must match byte for byte, since neither the way the work is shared out nor the order of
// the pieces may show in them.
TEST(Encoder, MakesTheSameVolumesWhateverItsThreadsChunksBlocksAndOrder) {
  SetOptions reference;
  reference.recovery = 5;
  // One thread, so the reference does not depend on how several share the work.
  reference.encoder.threads = 1;
  // Set for the reference and cleared for the cases, so the comparison also holds the two settings
  // against each other.
  reference.packet_digests_after = true;
  const std::optional<MemorySet> expected = MakeSet(Pieces(), reference);
  ASSERT_TRUE(expected);
  const struct {
    const char* what;
    // The unnamed values are threads, chunk_bytes and chunks, in that order: {3, 64, 4} is 3
    // threads and 4 chunks of 64 bytes.
    recovery::EncoderOptions encoder;
    std::size_t block;
    bool reverse;
    std::size_t shift;
  } cases[] = {
      {"3 threads, chunks of 64 bytes: one at the field", {3, 64, 4}, 2048, false, 0},
      {"3 threads sharing chunks of 64 KiB", {3, 64 << 10, 4}, 2048, false, 0},
      {"7 threads sharing chunks of 192 KiB", {7, 192 << 10, 3}, 2048, false, 0},
      {"16 threads sharing chunks of 1 MiB", {16, 1 << 20, 2}, 2048, false, 0},
      {"one chunk in memory", {4, 128 << 10, 1}, 2048, false, 0},
      {"blocks of 1 byte", {4, 64 << 10, 3}, 1, false, 0},
      {"blocks larger than chunks", {5, 64 << 10, 0}, 100000, false, 0},
      {"the pieces last first", {4, 64 << 10, 0}, 2048, true, 0},
      {"volumes that lie otherwise against the field's alignment", {4, 64 << 10, 0}, 2048, false, 6},
      {"the machine's threads", {}, 2048, false, 2},
      {"MD5s from the pieces read back", {.threads = 4, .chunk_bytes = 64 << 10, .read_back = true}, 2048, false, 0},
      {"MD5s read back, one thread, one chunk",
       {.threads = 1, .chunk_bytes = 4096, .chunks = 1, .read_back = true},
       2048,
       true,
       6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Starts from the reference to keep its 5 recovery slices; with another number the volumes
    // could not match.
    SetOptions options = reference;
    options.encoder = c.encoder;
    options.block = c.block;
    options.reverse = c.reverse;
    options.shift = c.shift;
    options.packet_digests_after = false;
    const std::optional<MemorySet> made = MakeSet(Pieces(), options);
    ASSERT_TRUE(made);
    EXPECT_TRUE(made->index == expected->index);
    for (std::size_t e = 0; e < expected->volumes.size(); ++e)
      EXPECT_TRUE(made->volumes[e] == expected->volumes[e]) << e;
  }
}

/// One misuse or change, and the error it must give.
struct Misuse {
  const char* what;
  // Gets a fresh encoder and leaves it in its failed state; the loop below then asks Finish and
  // error() about it.
  void (*run)(recovery::Encoder&, const std::vector<std::string>&);
  recovery::EncodeError error;
};

// Drops Add's result, because the misuses are judged by a later call or by the error left behind.
void AddWhole(recovery::Encoder& encoder, const std::string& piece) { encoder.Add(piece.data(), piece.size()); }

TEST(Encoder, RefusesEveryPieceOtherThanItsPlanAndEveryMisuse) {
  using recovery::EncodeError;
  const Misuse cases[] = {
      {"a piece longer than planned",
       [](recovery::Encoder& e, const std::vector<std::string>& p) {
         // The piece is added at its full planned length first, so the single byte after it is the
         // one too many.
         e.BeginPiece(0);
         AddWhole(e, p[0]);
         EXPECT_FALSE(e.Add("x", 1));
       },
       EncodeError::kLength},
      {"a piece shorter than planned",
       [](recovery::Encoder& e, const std::vector<std::string>& p) {
         e.BeginPiece(1);
         // One byte short cannot be told while bytes may still come, so the refusal is EndPiece's.
         e.Add(p[1].data(), p[1].size() - 1);
         EXPECT_FALSE(e.EndPiece());
       },
       EncodeError::kLength},
      {"a piece whose head changed since it was planned",
       [](recovery::Encoder& e, const std::vector<std::string>& p) {
         std::string changed = p[2];
         // Offset 16383 is the last byte of the 16 KiB head. The length stays right, so only the
         // head's hash can tell the change.
         changed[16383] ^= 1;
         e.BeginPiece(2);
         AddWhole(e, changed);
         EXPECT_FALSE(e.EndPiece());
       },
       EncodeError::kHead},
      {"a piece begun twice",
       [](recovery::Encoder& e, const std::vector<std::string>& p) {
         e.BeginPiece(0);
         AddWhole(e, p[0]);
         e.EndPiece();
         EXPECT_FALSE(e.BeginPiece(0));
       },
       EncodeError::kOrder},
      {"bytes outside a piece",
       [](recovery::Encoder& e, const std::vector<std::string>&) { EXPECT_FALSE(e.Add("x", 1)); }, EncodeError::kOrder},
      {"a piece left open",
       [](recovery::Encoder& e, const std::vector<std::string>& p) {
         for (std::size_t i = 0; i < p.size(); ++i) {
           e.BeginPiece(i);
           AddWhole(e, p[i]);
           // All pieces but the last are ended. No piece is missing then, and Finish must tell
           // kOrder and not kMissing.
           if (i + 1 < p.size()) e.EndPiece();
         }
       },
       EncodeError::kOrder},
      {"a piece never added",
       [](recovery::Encoder& e, const std::vector<std::string>& p) {
         // Starting at 1 leaves out piece 0. Pieces may come in any order, so this is no error
         // until Finish.
         for (std::size_t i = 1; i < p.size(); ++i) {
           e.BeginPiece(i);
           AddWhole(e, p[i]);
           e.EndPiece();
         }
       },
       EncodeError::kMissing},
      {"a stop",
       [](recovery::Encoder& e, const std::vector<std::string>& p) {
         e.BeginPiece(0);
         AddWhole(e, p[0]);
         // A stop is final: the open piece cannot be ended, nor another begun.
         e.Stop();
         EXPECT_FALSE(e.EndPiece());
         EXPECT_FALSE(e.BeginPiece(1));
       },
       EncodeError::kStopped},
  };
  const std::vector<std::string> pieces = Pieces();
  const std::optional<MemorySet> set = MakeSet(pieces);
  ASSERT_TRUE(set);
  for (const Misuse& c : cases) {
    SCOPED_TRACE(c.what);
    // Declared before the encoder, so it is destroyed after it: the encoder works in this memory
    // and does not own it.
    std::vector<std::byte> slice(static_cast<std::size_t>(set->plan.slice_size()));
    recovery::Encoder encoder(set->plan, {slice}, {.threads = 3, .chunk_bytes = 4096, .chunks = 2});
    c.run(encoder, pieces);
    // Finish must fail without replacing the first error. After a piece too long, for example, the
    // piece is also still open, yet kLength stays.
    EXPECT_FALSE(encoder.Finish());
    EXPECT_EQ(encoder.error(), c.error);
  }
}

/// The threads of this process, by their ids.
std::set<std::string> Threads() {
  // Linux lists a process's threads as folders named by their ids under /proc/self/task.
  std::set<std::string> ids;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task"))
    ids.insert(entry.path().filename().string());
  return ids;
}

/// The signals that thread id blocks, as /proc tells them.
std::uint64_t BlockedBy(const std::string& id) {
  std::ifstream status("/proc/self/task/" + id + "/status");
  for (std::string line; std::getline(status, line);) {
    // The 7 skipped characters are "SigBlk:"; strtoull passes over the blank after them and reads
    // the mask as hex.
    if (line.rfind("SigBlk:", 0) == 0) return std::strtoull(line.c_str() + 7, nullptr, 16);
  }
  ADD_FAILURE() << "no SigBlk for thread " << id;
  // No bits set, so a caller that expects blocked signals fails as well.
  return 0;
}

// Signal n is bit n - 1 of the mask: SIGHUP (1) gives 0x1, SIGINT (2) 0x2 and SIGTERM (15) 0x4000,
// together 0x4003.
constexpr std::uint64_t Bit(int signal) { return std::uint64_t{1} << (signal - 1); }
constexpr std::uint64_t kBreaks = Bit(SIGINT) | Bit(SIGTERM) | Bit(SIGHUP);

TEST(PoolThread, TakesNoBreakAndLeavesTheCallersSignalsAsTheyWere) {
  sigset_t before, after, inside;
  // With a null set nothing is changed; the call only reads the current mask.
  pthread_sigmask(SIG_BLOCK, nullptr, &before);
  // The thread writes into inside by reference, so it must be joined before that is read.
  recovery::StartPoolThread([&inside] { pthread_sigmask(SIG_BLOCK, nullptr, &inside); }).join();
  pthread_sigmask(SIG_BLOCK, nullptr, &after);
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    EXPECT_TRUE(sigismember(&inside, signal)) << signal;
    // Compared with the mask from before, not with "unblocked", since the test may itself be
    // started with some of these blocked.
    EXPECT_EQ(sigismember(&after, signal), sigismember(&before, signal)) << signal;
  }
  // A fault of the pool's own (a mapped file cut short) still reaches its handler.
  EXPECT_FALSE(sigismember(&inside, SIGBUS));
  // A fault raised while its signal is blocked ends the process without running the handler.
  EXPECT_FALSE(sigismember(&inside, SIGSEGV));
}

TEST(Encoder, ItsThreadsLeaveTheBreaksSentToTheProcessToTheProgram) {
  // Taken before any encoder exists here. Threads that MakeSet left running would be counted as
  // the pool's and break the count of 4.
  const std::set<std::string> before = Threads();
  const std::vector<std::string> pieces = Pieces();
  const std::optional<MemorySet> set = MakeSet(pieces);
  ASSERT_TRUE(set);
  std::vector<std::byte> slice(static_cast<std::size_t>(set->plan.slice_size()));
  // The pool starts with the constructor and no piece is needed; the encoder must stay alive while
  // its threads are listed.
  recovery::Encoder encoder(set->plan, {slice}, {.threads = 4});
  int pool = 0;
  for (const std::string& id : Threads()) {
    if (before.count(id)) continue;
    ++pool;
    EXPECT_EQ(BlockedBy(id) & kBreaks, kBreaks) << "thread " << id;
  }
  EXPECT_EQ(pool, 4);
}

TEST(Encoder, RefusesSlicesThatWouldNotHoldThePieces) {
  // Slices of 8 bytes cannot hold the piece of 12.
  const recovery::SetPlan plan(8, {{"p_1", 12, {}}});
  // The piece of 12 fits into slices of 16, but the buffer handed over has only 8 bytes.
  const recovery::SetPlan fits(16, {{"p_1", 12, {}}});
  const struct {
    const char* what;
    const recovery::SetPlan& plan;
    std::size_t slice;
  } cases[] = {{"a piece larger than the slice size", plan, 8}, {"slices of another size", fits, 8}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::byte> slice(c.slice);
    // A constructor returns nothing, so the bad sizes show at the first call and in error().
    recovery::Encoder encoder(c.plan, {slice});
    EXPECT_FALSE(encoder.BeginPiece(0));
    EXPECT_FALSE(encoder.Add("123456789012", 12));
    EXPECT_EQ(encoder.error(), recovery::EncodeError::kLength);
  }
}

TEST(Encoder, RefusesAPieceReadBackThatIsNotTheBytesAdded) {
  using recovery::EncodeError;
  const std::vector<std::string> pieces = Pieces();
  const std::optional<MemorySet> set = MakeSet(pieces);
  ASSERT_TRUE(set);
  std::string changed = pieces[1];
  // Byte 140000 lies far past the 16 KiB head and within the piece's 150000, so the head's hash
  // cannot tell this change; only reading the whole piece back can.
  changed[140000] ^= 4;
  const struct {
    const char* what;
    std::unique_ptr<recovery::ByteSource> (*written)(const std::string& piece, const std::string& changed);
    EncodeError error;
  } cases[] = {
      {"the piece as added",
       [](const std::string& p, const std::string&) -> std::unique_ptr<recovery::ByteSource> {
         return std::make_unique<MemorySource>(p);
       },
       EncodeError::kNone},
      {"no piece to read back",
       [](const std::string&, const std::string&) -> std::unique_ptr<recovery::ByteSource> { return nullptr; },
       EncodeError::kOrder},
      {"a piece changed since its copy",
       [](const std::string&, const std::string& c) -> std::unique_ptr<recovery::ByteSource> {
         return std::make_unique<MemorySource>(c);
       },
       EncodeError::kChanged},
      {"a piece cut since its copy",
       [](const std::string& p, const std::string&) -> std::unique_ptr<recovery::ByteSource> {
         return std::make_unique<MemorySource>(p.substr(0, p.size() - 1));
       },
       EncodeError::kChanged},
      {"a piece that cannot be read back",
       [](const std::string& p, const std::string&) -> std::unique_ptr<recovery::ByteSource> {
         return std::make_unique<MemorySource>(p, 100000);
       },
       EncodeError::kChanged},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::byte> slice(static_cast<std::size_t>(set->plan.slice_size()));
    recovery::Encoder encoder(set->plan, {slice}, {.threads = 3, .chunk_bytes = 4096, .chunks = 2, .read_back = true});
    for (std::size_t i = 0; i < pieces.size(); ++i) {
      encoder.BeginPiece(i);
      AddWhole(encoder, pieces[i]);
      // Only piece 1 gets the source under test; the others read back as added, so an error can
      // come from that one alone. The result is not checked here but through Finish and error()
      // below.
      encoder.EndPiece(i == 1 ? c.written(pieces[i], changed) : std::make_unique<MemorySource>(pieces[i]));
    }
    EXPECT_EQ(encoder.Finish(), c.error == EncodeError::kNone);
    EXPECT_EQ(encoder.error(), c.error);
  }
}

TEST(Encoder, AStopFromAnotherThreadEndsACopyThatWaitsForTheThreads) {
  // Large slices, one chunk in memory and one thread: the copy waits for
  // the pool at nearly every chunk, and a stop must free it.
  const std::string piece = Pattern(8 << 20, 2);
  // The plan needs the hash of the head, so just the first kHeadSize bytes are added.
  recovery::HeadHash head;
  head.Add(piece.data(), recovery::kHeadSize);
  const recovery::SetPlan plan(static_cast<std::int64_t>(piece.size()),
                               {{"p_1", static_cast<std::int64_t>(piece.size()), head.Result()}});
  std::vector<std::vector<std::byte>> volumes(8, std::vector<std::byte>(piece.size()));
  // Views of the buffers in volumes, which must be neither resized nor destroyed while the encoder
  // runs.
  std::vector<std::span<std::byte>> slices(volumes.begin(), volumes.end());
  recovery::Encoder encoder(plan, slices, {.threads = 1, .chunk_bytes = 4096, .chunks = 1});
  // Written by this thread and read by the other, hence atomic. It holds the stop back until one
  // Add has returned, so the stop meets a copy under way.
  std::atomic<bool> added_some{false};
  std::thread stopper([&] {
    while (!added_some)
      std::this_thread::yield();
    encoder.Stop();
  });
  ASSERT_TRUE(encoder.BeginPiece(0));
  bool refused = false;
  // Up to 4096 blocks of 2048 bytes, left at the first refusal. If the stop did not wake a waiting
  // Add, the test would hang here.
  for (std::size_t at = 0; at < piece.size() && !refused; at += 2048) {
    refused = !encoder.Add(piece.data() + at, 2048);
    // Set after a refusal too, so the other thread's wait ends in either case.
    added_some = true;
  }
  // The other thread uses the encoder and the flag by reference, so it must end before they go.
  stopper.join();
  EXPECT_TRUE(refused);
  EXPECT_EQ(encoder.error(), recovery::EncodeError::kStopped);
}

}  // namespace
