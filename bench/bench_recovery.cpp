// bench_recovery: times the recovery layer's encoder, at one thread and at
// the machine's, against `par2 create` making the same slices (-s the piece
// size, -c K), on the same pieces; and the read of the pieces' heads that
// the encoder needs before piece 1.
//
//   bench_recovery [--folder DIR] [--quick] [--repeats N] [--cases LIST]
//                  [--threads N] [--chunks N] [--read-back] [--no-par2]
//                  [--no-repair]
//
// --folder: where to work (default /dev/shm, tmpfs); par2 writes its set
// beside the pieces, which it must lie above. --cases: a comma list of
//   k1      1 GiB in 10 pieces (104858 KB), K = 1
//   k175    2 GiB + 1 MiB in 1200 KB pieces (1749), K = 175
// (default both). --quick: a tenth of the bytes, 1 run a side. --repeats:
// runs of each (default 3), alternating. --threads: the pool's threads for
// the "N threads" runs (default the encoder's own choice). --chunks: the
// chunks of 1 MiB the encoder holds (default its own, 16). --read-back: the
// encoder takes each piece's MD5 from the piece file read back.
//
// Then, unless --no-repair, the third piece of a set of the layer's is
// lost and rebuilt, alternately by the layer (the set's files scanned,
// the piece rebuilt into a mapped file from the other pieces and the
// volumes) and by `par2 repair` (which checks every piece first); each
// rebuilt piece is compared with the lost one, outside the timing.
//
// Each run is a child of this program, timed by wait4: CPU is its user +
// system time, peak its ru_maxrss (which counts the volumes' pages mapped,
// as they are touched) and "heap" its anonymous memory at the end, before
// the encoder is gone. The layer's side takes the pieces' heads (16 KiB at
// each piece's start: read from the pieces, which hold the source's bytes,
// so that the source need not stay on tmpfs; "heads s" is their time), then reads each piece in 1 MiB
// reads and hands the bytes to the encoder in 2048-byte calls, as the copy's
// watch does; its volumes are mapped files of the work folder. Before each
// run 2 GiB is taken and given back on the work folder (see bench/README.md).
// The layer's set of the first run is checked with `par2 verify`, outside
// the timing. Everything made is removed at the end.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "recovery/byte_source.h"
#include "recovery/encoder.h"
#include "recovery/regions.h"
#include "recovery/repair.h"
#include "recovery/set_plan.h"
#include "recovery/set_reader.h"
#include "recovery/volumes.h"

namespace fs = std::filesystem;

namespace {

struct Case {
  std::string name;
  std::int64_t length;
  std::int64_t piece_size;
  std::int64_t recovery;
};

struct Options {
  std::string folder = "/dev/shm";
  bool quick = false;
  int repeats = 3;
  std::vector<std::string> cases{"k1", "k175"};
  unsigned threads = 0;
  std::size_t chunks = 0;
  bool par2 = true;
  bool read_back = false;
  bool repair = true;
};

struct Timed {
  bool ok = false;
  double wall = 0;
  double cpu = 0;
  double peak_mib = 0;
  std::string out;  ///< what the child printed
};

double Seconds(const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; }

/// Runs body in a child, its standard output captured.
Timed RunChild(const std::function<int()>& body) {
  int pipefd[2];
  if (::pipe(pipefd) != 0) return {};
  std::fflush(stdout);  // else the child would print it again
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(pipefd[1], 1);
    ::close(pipefd[0]);
    ::close(pipefd[1]);
    const int status = body();
    std::fflush(stdout);
    ::_exit(status);
  }
  ::close(pipefd[1]);
  Timed timed;
  char buffer[4096];
  for (ssize_t got; (got = ::read(pipefd[0], buffer, sizeof buffer)) > 0;)
    timed.out.append(buffer, static_cast<std::size_t>(got));
  ::close(pipefd[0]);
  int status = 0;
  rusage usage{};
  ::wait4(pid, &status, 0, &usage);
  timed.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  timed.cpu = Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
  timed.peak_mib = static_cast<double>(usage.ru_maxrss) / 1024.0;
  timed.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return timed;
}

int Exec(const std::string& folder, const std::vector<std::string>& args) {
  if (::chdir(folder.c_str()) != 0) return 126;
  const int null = ::open("/dev/null", O_WRONLY);
  ::dup2(null, 1);
  ::dup2(null, 2);
  std::vector<char*> argv;
  for (const auto& arg : args)
    argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  ::execvp(argv[0], argv.data());
  return 127;
}

/// length bytes that differ from block to block.
void MakeSource(const std::string& path, std::int64_t length) {
  std::vector<std::uint64_t> block(1 << 17);  // 1 MiB
  std::uint64_t state = 88172645463325252ULL;
  std::ofstream out(path, std::ios::binary);
  for (std::int64_t at = 0; at < length;) {
    for (auto& word : block) {
      state ^= state << 13;
      state ^= state >> 7;
      state ^= state << 17;
      word = state;
    }
    const auto step = static_cast<std::streamsize>(std::min<std::int64_t>(length - at, 1 << 20));
    out.write(reinterpret_cast<const char*>(block.data()), step);
    at += step;
  }
}

/// The pieces of source, as split makes them: dir/p_1, dir/p_2, …
std::vector<std::string> Cut(const std::string& source, const std::string& dir, std::int64_t piece_size) {
  std::vector<std::string> names;
  std::ifstream in(source, std::ios::binary);
  std::vector<char> buffer(1 << 20);
  for (int number = 1;; ++number) {
    std::int64_t left = piece_size;
    std::ofstream out;
    while (left > 0) {
      in.read(buffer.data(), static_cast<std::streamsize>(std::min<std::int64_t>(left, 1 << 20)));
      const std::streamsize got = in.gcount();
      if (got <= 0) break;
      if (!out.is_open()) {
        names.push_back("p_" + std::to_string(number));
        out.open(dir + "/" + names.back(), std::ios::binary);
      }
      out.write(buffer.data(), got);
      left -= got;
    }
    if (left > 0) return names;
  }
}

/// Takes 2 GiB on folder and gives it back.
void Warm(const std::string& folder) {
  const std::string path = folder + "/warm.tmp";
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
  if (fd < 0) return;
  (void)::posix_fallocate(fd, 0, std::int64_t{2} << 30);
  ::close(fd);
  ::unlink(path.c_str());
}

std::string AnonymousMemory() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("RssAnon:", 0) == 0) return line.substr(8);
  }
  return "?";
}

/// One encoding of the pieces in dir into out/p.par2 and its volumes.
int Encode(const Case& c, const std::string& dir, const std::vector<std::string>& pieces, const std::string& out,
           unsigned threads, std::size_t chunks, bool read_back) {
  const auto start = std::chrono::steady_clock::now();
  std::vector<recovery::PieceFacts> facts;
  std::vector<char> head(recovery::kHeadSize);
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    // The same bytes as at the piece's offset in the source, which is gone.
    const int fd = ::open((dir + "/" + pieces[i]).c_str(), O_RDONLY);
    const std::int64_t length = std::min(c.piece_size, c.length - static_cast<std::int64_t>(i) * c.piece_size);
    const ssize_t got = ::pread(fd, head.data(), head.size(), 0);
    ::close(fd);
    recovery::HeadHash hash;
    hash.Add(head.data(), static_cast<std::size_t>(std::max<ssize_t>(got, 0)));
    facts.push_back({pieces[i], length, hash.Result()});
  }
  const double heads = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const recovery::SetPlan plan(recovery::SliceSizeOf(c.piece_size), std::move(facts));
  std::vector<std::unique_ptr<recovery::Region>> regions;
  std::vector<std::span<std::byte>> volumes, slices;
  for (std::int64_t e = 0; e < c.recovery; ++e) {
    regions.push_back(recovery::Regions().CreateNew(recovery::VolumeName(out + "/p_", static_cast<std::uint32_t>(e)),
                                                    recovery::VolumeLength(plan)));
    if (!regions.back()) return 2;
    volumes.push_back(regions.back()->bytes());
    slices.push_back(recovery::VolumeSlice(volumes.back(), plan));
  }
  std::string anonymous;
  {
    recovery::Encoder encoder(plan, slices,
                              {.threads = threads, .chunk_bytes = 1 << 20, .chunks = chunks, .read_back = read_back});
    std::vector<char> buffer(1 << 20);
    for (std::size_t i = 0; i < pieces.size(); ++i) {
      const int fd = ::open((dir + "/" + pieces[i]).c_str(), O_RDONLY);
      encoder.BeginPiece(i);
      for (ssize_t got; (got = ::read(fd, buffer.data(), buffer.size())) > 0;) {
        for (ssize_t at = 0; at < got; at += 2048)
          encoder.Add(buffer.data() + at, static_cast<std::size_t>(std::min<ssize_t>(2048, got - at)));
      }
      ::close(fd);
      if (!encoder.EndPiece(read_back ? recovery::OpenFileSource(dir + "/" + pieces[i]) : nullptr)) return 3;
    }
    if (!encoder.Finish()) return 4;
    const std::string critical = recovery::CriticalPackets(plan, encoder.all_digests());
    recovery::CompleteVolumes(volumes, plan, critical, encoder.packet_digests());
    for (auto& region : regions) {
      if (!region->Close()) return 5;
    }
    std::ofstream(recovery::IndexName(out + "/p_"), std::ios::binary) << critical;
    anonymous = AnonymousMemory();
    std::printf("%u|%.4f|%s", encoder.threads(), heads, anonymous.c_str());
  }
  return 0;
}

/// Rebuilds pieces[lost] of the set in out into out/rebuilt, from the other
/// pieces in dir.
int Rebuild(const Case& c, const std::string& dir, const std::vector<std::string>& pieces, const std::string& out,
            std::size_t lost) {
  std::vector<std::unique_ptr<recovery::ByteSource>> owned;
  std::vector<recovery::ByteSource*> files;
  owned.push_back(recovery::OpenFileSource(recovery::IndexName(out + "/p_")));
  for (std::int64_t e = 0; e < c.recovery; ++e)
    owned.push_back(recovery::OpenFileSource(recovery::VolumeName(out + "/p_", static_cast<std::uint32_t>(e))));
  for (const auto& file : owned) {
    if (file) files.push_back(file.get());
  }
  const std::vector<recovery::FoundSet> sets = recovery::ScanFiles(files);
  const auto set = std::find_if(sets.begin(), sets.end(), [](const auto& s) { return s.complete(); });
  if (set == sets.end()) return 6;
  const std::vector<std::int64_t> slices{set->slice_named(pieces[lost])};
  const recovery::RepairChoice choice = recovery::ChooseRepair(*set, slices);
  if (choice.outcome != recovery::RepairOutcome::kRepaired) return 7;
  std::unique_ptr<recovery::Region> rebuilt =
      recovery::Regions().CreateNew(out + "/rebuilt", set->described(slices[0])->length);
  if (!rebuilt) return 8;
  const recovery::RepairResult result = recovery::Repair(
      *set, choice, slices, files,
      [&](std::int64_t slice) { return recovery::OpenFileSource(dir + "/" + set->described(slice)->name); },
      {rebuilt->bytes()});
  if (result.outcome != recovery::RepairOutcome::kRepaired) return 9;
  return rebuilt->Close() ? 0 : 10;
}

/// Whether files a and b hold the same bytes.
bool SameBytes(const std::string& a, const std::string& b) {
  std::ifstream in_a(a, std::ios::binary), in_b(b, std::ios::binary);
  std::vector<char> block_a(1 << 20), block_b(1 << 20);
  for (;;) {
    in_a.read(block_a.data(), static_cast<std::streamsize>(block_a.size()));
    in_b.read(block_b.data(), static_cast<std::streamsize>(block_b.size()));
    if (in_a.gcount() != in_b.gcount()) return false;
    if (in_a.gcount() == 0) return in_a.eof() && in_b.eof();
    if (!std::equal(block_a.begin(), block_a.begin() + in_a.gcount(), block_b.begin())) return false;
  }
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const auto next = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
    if (arg == "--folder") {
      options.folder = next();
    } else if (arg == "--quick") {
      options.quick = true;
      options.repeats = 1;
    } else if (arg == "--repeats") {
      options.repeats = std::max(1, std::atoi(next().c_str()));
    } else if (arg == "--threads") {
      options.threads = static_cast<unsigned>(std::atoi(next().c_str()));
    } else if (arg == "--chunks") {
      options.chunks = static_cast<std::size_t>(std::atoi(next().c_str()));
    } else if (arg == "--read-back") {
      options.read_back = true;
    } else if (arg == "--no-repair") {
      options.repair = false;
    } else if (arg == "--no-par2") {
      options.par2 = false;
    } else if (arg == "--cases") {
      options.cases.clear();
      std::string list = next();
      for (std::size_t at = 0; at <= list.size();) {
        const std::size_t comma = std::min(list.find(',', at), list.size());
        options.cases.push_back(list.substr(at, comma - at));
        at = comma + 1;
      }
    } else {
      std::fprintf(stderr, "bench_recovery: unknown option %s\n", arg.c_str());
      return 2;
    }
  }
  const std::int64_t scale = options.quick ? 10 : 1;
  std::vector<Case> cases;
  for (const std::string& name : options.cases) {
    if (name == "k1") cases.push_back({name, (std::int64_t{1} << 30) / scale, 104858 * 1024 / scale / 4 * 4, 1});
    if (name == "k175")
      cases.push_back({name, ((std::int64_t{2} << 30) + (1 << 20)) / scale, 1200 * 1024, 175 / scale});
  }
  double load[3] = {};
  if (::getloadavg(load, 3) < 0) load[0] = -1;
  std::printf("bench_recovery in %s, load average %.2f\n", options.folder.c_str(), load[0]);
  const std::string root = options.folder + "/bench-recovery-" + std::to_string(::getpid());
  fs::create_directories(root);
  bool failed = false;
  for (const Case& c : cases) {
    const std::string source = root + "/source";
    const std::string dir = root + "/pieces";
    const std::string out = root + "/out";
    fs::create_directories(dir);
    MakeSource(source, c.length);
    const std::vector<std::string> pieces = Cut(source, dir, c.piece_size);
    fs::remove(source);
    std::printf("\n%s: %lld bytes in %zu pieces of %lld, K = %lld\n", c.name.c_str(), static_cast<long long>(c.length),
                pieces.size(), static_cast<long long>(c.piece_size), static_cast<long long>(c.recovery));
    struct Side {
      std::string name;
      std::function<Timed()> run;
      std::vector<double> wall, cpu, peak;
      std::string note;
    };
    std::vector<Side> sides;
    for (const unsigned threads : {1U, options.threads}) {
      sides.push_back({threads == 1 ? "layer, 1 thread" : "layer, N threads",
                       [&, threads] {
                         return RunChild(
                             [&] { return Encode(c, dir, pieces, out, threads, options.chunks, options.read_back); });
                       },
                       {},
                       {},
                       {},
                       {}});
    }
    if (options.par2) {
      sides.push_back({"par2 create",
                       [&] {
                         return RunChild([&] {
                           std::vector<std::string> args{"par2",
                                                         "create",
                                                         "-q",
                                                         "-s" + std::to_string(recovery::SliceSizeOf(c.piece_size)),
                                                         "-c" + std::to_string(c.recovery),
                                                         "q.par2"};
                           args.insert(args.end(), pieces.begin(), pieces.end());
                           return Exec(dir, args);
                         });
                       },
                       {},
                       {},
                       {},
                       {}});
    }
    for (int repeat = 0; repeat < options.repeats; ++repeat) {
      for (Side& side : sides) {
        fs::remove_all(out);
        fs::create_directories(out);
        for (const auto& entry : fs::directory_iterator(dir)) {
          if (entry.path().filename().string().rfind("q.", 0) == 0) fs::remove(entry.path());
        }
        Warm(options.folder);
        const Timed timed = side.run();
        if (!timed.ok) {
          std::printf("  %s failed: %s\n", side.name.c_str(), timed.out.c_str());
          failed = true;
          continue;
        }
        side.wall.push_back(timed.wall);
        side.cpu.push_back(timed.cpu);
        side.peak.push_back(timed.peak_mib);
        side.note = timed.out;
        if (repeat == 0 && side.name == "layer, N threads") {
          // The layer's set, checked by par2 against the pieces.
          for (const std::string& piece : pieces)
            fs::create_symlink(dir + "/" + piece, out + "/" + piece);
          const Timed verify = RunChild([&] { return Exec(out, {"par2", "verify", "-q", "p.par2"}); });
          std::printf("  par2 verify of the layer's set: %s\n", verify.ok ? "all files correct" : "FAILED");
          failed |= !verify.ok;
        }
      }
    }
    std::printf("  %-18s %8s %8s %9s %9s %10s  %s\n", "side", "wall s", "CPU s", "MB/s", "CPU/par2", "peak MiB",
                "threads|heads s|heap at end");
    const double par2_cpu = options.par2 ? Median(sides.back().cpu) : 0;
    for (const Side& side : sides) {
      const double wall = Median(side.wall);
      const double cpu = Median(side.cpu);
      std::printf("  %-18s %8.3f %8.3f %9.0f %9.2f %10.1f  %s\n", side.name.c_str(), wall, cpu,
                  wall > 0 ? static_cast<double>(c.length) / wall / 1e6 : 0, par2_cpu > 0 ? cpu / par2_cpu : 0,
                  Median(side.peak), side.note.c_str());
    }
    if (options.repair && pieces.size() >= 3) {
      fs::remove_all(out);
      fs::create_directories(out);
      const std::size_t lost = 2;
      if (!RunChild([&] { return Encode(c, dir, pieces, out, options.threads, options.chunks, options.read_back); }).ok)
        failed = true;
      for (std::size_t i = 0; i < pieces.size(); ++i) {
        if (i != lost) fs::create_symlink(dir + "/" + pieces[i], out + "/" + pieces[i]);
      }
      std::vector<double> wall[2], cpu[2];
      for (int repeat = 0; repeat < options.repeats; ++repeat) {
        for (int side = 0; side < 2; ++side) {
          const std::string rebuilt = out + (side == 0 ? "/rebuilt" : "/" + pieces[lost]);
          fs::remove(rebuilt);
          Warm(options.folder);
          const Timed timed = side == 0 ? RunChild([&] { return Rebuild(c, dir, pieces, out, lost); }) : RunChild([&] {
            return Exec(out, {"par2", "repair", "-q", "p.par2"});
          });
          if (!timed.ok || !SameBytes(rebuilt, dir + "/" + pieces[lost])) {
            std::printf("  %s did not rebuild %s\n", side == 0 ? "the layer" : "par2 repair", pieces[lost].c_str());
            failed = true;
            continue;
          }
          wall[side].push_back(timed.wall);
          cpu[side].push_back(timed.cpu);
        }
      }
      std::printf(
          "  rebuilding %s: layer %.3f s wall, %.3f s CPU; par2 repair %.3f s wall, %.3f s CPU; wall %.2f, CPU %.2f\n",
          pieces[lost].c_str(), Median(wall[0]), Median(cpu[0]), Median(wall[1]), Median(cpu[1]),
          Median(wall[1]) > 0 ? Median(wall[0]) / Median(wall[1]) : 0,
          Median(cpu[1]) > 0 ? Median(cpu[0]) / Median(cpu[1]) : 0);
    }
    fs::remove_all(out);
    fs::remove_all(dir);
  }
  fs::remove_all(root);
  if (::getloadavg(load, 3) < 0) load[0] = -1;
  std::printf("\nload average at the end %.2f\n", load[0]);
  return failed ? 1 : 0;
}
