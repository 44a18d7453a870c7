/*
 * Builds recovery sets for tests, in memory or on disk, and runs par2 in a folder to collect its
 * output. Both builders take the same path: a plan from the pieces' lengths and head hashes, then
 * one pass of the pieces through the encoder, then the critical packets from its digests, and last
 * the completed volumes. The encoder works on slices that lie inside the volumes, so the memory
 * behind them must outlive it.
 */
#include "support/recovery_sets.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>

#include "recovery/regions.h"
#include "recovery/volumes.h"
#include "support/temp_folder.h"

std::vector<std::string> Cut(const std::string& source, std::size_t size) {
  std::vector<std::string> pieces;
  std::size_t at = 0;
  do {
    pieces.push_back(source.substr(at, size));
    // Reached again only after a full piece, so at never passes the end, where substr would throw.
    // With size 4, 10 bytes give 4, 4 and 2; 8 bytes give 4, 4 and 0.
    at += size;
  } while (pieces.back().size() == size);
  return pieces;
}

namespace {

recovery::SetPlan PlanOf(const std::vector<std::string>& pieces, const std::string& name_base,
                         const SetOptions& options) {
  const std::int64_t piece_size =
      options.piece_size != 0 ? options.piece_size : static_cast<std::int64_t>(pieces.front().size());
  std::vector<recovery::PieceFacts> facts;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    recovery::HeadHash head;
    head.Add(pieces[i].data(), std::min<std::size_t>(pieces[i].size(), recovery::kHeadSize));
    // Names count from 1 and indexes from 0: pieces[0] becomes data_1.
    facts.push_back({name_base + std::to_string(i + 1), static_cast<std::int64_t>(pieces[i].size()), head.Result()});
  }
  return recovery::SetPlan(recovery::SliceSizeOf(piece_size), std::move(facts));
}

/// Adds every piece to encoder, in blocks, in the order options ask;
/// before each, written(i) runs.
bool Encode(recovery::Encoder* encoder, const std::vector<std::string>& pieces, const SetOptions& options,
            const std::function<void(std::size_t)>& written) {
  for (std::size_t n = 0; n < pieces.size(); ++n) {
    // The encoder is told the index in the plan, so the order of adding can differ from it: of 3
    // pieces, reverse adds 2, 1, 0.
    const std::size_t i = options.reverse ? pieces.size() - 1 - n : n;
    if (written) written(i);
    EXPECT_TRUE(encoder->BeginPiece(i));
    // The last block is cut to what is left: 5000 bytes in blocks of 2048 go as 2048, 2048 and
    // 904. An empty piece gets no Add, but is still begun and ended.
    for (std::size_t at = 0; at < pieces[i].size(); at += options.block)
      EXPECT_TRUE(encoder->Add(pieces[i].data() + at, std::min(options.block, pieces[i].size() - at)));
    EXPECT_TRUE(encoder->EndPiece(options.encoder.read_back ? std::make_unique<MemorySource>(pieces[i]) : nullptr));
  }
  if (!encoder->Finish()) {
    ADD_FAILURE() << "the encoder failed: " << static_cast<int>(encoder->error());
    return false;
  }
  return true;
}

}  // namespace

std::int64_t MemorySource::ReadAt(std::int64_t offset, std::span<std::byte> into) {
  // Judged by the bytes asked for, not by those there: with fail_at_ 50, a read of 50 at 0 works
  // and one of 51 fails, even when fewer bytes are held.
  if (fail_at_ >= 0 && offset + static_cast<std::int64_t>(into.size()) > fail_at_) {
    errno = EIO;
    return -1;
  }
  if (offset >= static_cast<std::int64_t>(bytes_.size())) return 0;
  const std::size_t count = std::min(into.size(), bytes_.size() - static_cast<std::size_t>(offset));
  std::memcpy(into.data(), bytes_.data() + offset, count);
  return static_cast<std::int64_t>(count);
}

std::optional<MemorySet> MakeSet(const std::vector<std::string>& pieces, const SetOptions& options,
                                 const std::string& name_base) {
  MemorySet set{PlanOf(pieces, name_base, options), {}, {}};
  const auto length = static_cast<std::size_t>(recovery::VolumeLength(set.plan));
  // Each volume in a buffer of its own that starts options.shift past a line.
  std::vector<std::vector<std::byte>> buffers;
  std::vector<std::span<std::byte>> volumes;
  std::vector<std::span<std::byte>> slices;
  for (std::int64_t e = 0; e < options.recovery; ++e) {
    // The 128 spare bytes cover at most 63 to reach a 64-byte line and 63 of shift. Growing the
    // outer vector moves the inner ones without moving their bytes, so earlier spans stay valid.
    buffers.emplace_back(length + 128);
    const auto raw = reinterpret_cast<std::uintptr_t>(buffers.back().data());
    // An address 16 past a line moves on by 48. The shift wraps at 64: with shift 24, volume 2
    // starts 48 past a line and volume 3 starts 8 past.
    volumes.emplace_back(buffers.back().data() + (64 - raw % 64) % 64 + options.shift * e % 64, length);
    slices.push_back(recovery::VolumeSlice(volumes.back(), set.plan));
  }
  recovery::Encoder encoder(set.plan, slices, options.encoder);
  if (!Encode(&encoder, pieces, options, {})) return std::nullopt;
  set.index = recovery::CriticalPackets(set.plan, encoder.all_digests());
  if (options.packet_digests_after) {
    recovery::CompleteVolumes(volumes, set.plan, set.index);
  } else {
    recovery::CompleteVolumes(volumes, set.plan, set.index, encoder.packet_digests());
  }
  for (const auto& volume : volumes)
    set.volumes.emplace_back(reinterpret_cast<const char*>(volume.data()), volume.size());
  return set;
}

std::optional<recovery::SetPlan> WriteSet(const std::string& piece_base, const std::vector<std::string>& pieces,
                                          const SetOptions& options) {
  // Without a slash rfind gives npos, and adding 1 wraps to 0, which keeps the whole string.
  const std::string name_base = piece_base.substr(piece_base.rfind('/') + 1);
  recovery::SetPlan plan = PlanOf(pieces, name_base, options);
  const std::int64_t volume_length = recovery::VolumeLength(plan);
  std::vector<std::unique_ptr<recovery::Region>> regions;
  std::vector<std::span<std::byte>> volumes;
  std::vector<std::span<std::byte>> slices;
  for (std::int64_t e = 0; e < options.recovery; ++e) {
    const std::string name = recovery::VolumeName(piece_base, static_cast<std::uint32_t>(e));
    regions.push_back(recovery::Regions().CreateNew(name, volume_length));
    if (!regions.back()) {
      ADD_FAILURE() << "cannot make " << name << ": " << std::strerror(errno);
      return std::nullopt;
    }
    volumes.push_back(regions.back()->bytes());
    slices.push_back(recovery::VolumeSlice(volumes.back(), plan));
  }
  recovery::Encoder encoder(plan, slices, options.encoder);
  // Each piece's file is written just before that piece is encoded, from the same bytes in memory.
  if (!Encode(&encoder, pieces, options,
              [&](std::size_t i) { WriteFile(piece_base + std::to_string(i + 1), pieces[i]); }))
    return std::nullopt;
  const std::string critical = recovery::CriticalPackets(plan, encoder.all_digests());
  if (options.packet_digests_after) {
    recovery::CompleteVolumes(volumes, plan, critical);
  } else {
    recovery::CompleteVolumes(volumes, plan, critical, encoder.packet_digests());
  }
  // A region that fails to close fails the test, but the index is still written and the plan
  // returned.
  for (auto& region : regions)
    EXPECT_TRUE(region->Close()) << std::strerror(errno);
  WriteFile(recovery::IndexName(piece_base), critical);
  return plan;
}

Par2Run RunPar2(const std::string& folder, const std::vector<std::string>& args) {
  Par2Run run;
  int out[2];
  // Status stays -1 when par2 was never started.
  if (::pipe(out) != 0) return run;
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(out[1], 1);
    ::dup2(out[1], 2);
    ::close(out[0]);
    ::close(out[1]);
    // The child leaves by _exit, so it neither runs the test program's exit handlers nor flushes
    // its copied stdio buffers. 126 means the folder could not be entered, 127 that par2 could not
    // be executed.
    if (::chdir(folder.c_str()) != 0) ::_exit(126);
    std::vector<char*> argv{const_cast<char*>(PAR2_PATH)};
    for (const auto& arg : args)
      argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    ::setenv("OMP_NUM_THREADS", "1", 1);
    ::execv(PAR2_PATH, argv.data());
    ::_exit(127);
  }
  ::close(out[1]);
  char buffer[4096];
  // Read to the end before waiting: a child with more output than the pipe holds would block and
  // never exit. The end comes only once the parent's own write end is closed too.
  for (ssize_t got; (got = ::read(out[0], buffer, sizeof buffer)) != 0;) {
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) break;
    run.out.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(out[0]);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // A death by signal is kept apart from an exit code as the shell does it: signal 9 gives 137.
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return run;
}
