// bench_peers: times quarnel-bench and kestro against split and cat on the
// same bytes, and checks that each output equals its peer's byte for byte.
//
//   bench_peers [--bin DIR] [--repeats N] [--piece-kb KB] [--big BYTES]
//               [--small BYTES] [--folder DIR] [--only divide|unite|kestro]
//               [--sizes LIST] [--verbose]
//
// --bin: where quarnel-bench and kestro are (default: this program's own
// folder). --repeats: runs per side and size (default 7). --sizes: a comma list of tiny, small, big (default all three;
// tiny is one byte and shows the start-up cost). Each pair runs A B A B ...,
// every run into an empty folder, timed through fork, exec and wait4: CPU
// is user + system time of the child, peak memory its ru_maxrss.
// --verbose prints every run as it ends.
//
// The work folder is /dev/shm when it has room for three copies of the big
// file, else $TMPDIR or /tmp. Everything made there is removed at the end.
// Exits 0 when every run succeeded and every output matched, else 1.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr std::int64_t kMiB = 1024 * 1024;

struct Options {
  std::string bin;
  int repeats = 7;
  std::int64_t pieceKb = 1200;
  std::int64_t big = 2048 * kMiB + kMiB;
  std::int64_t small = 64 * kMiB;
  std::string folder;
  std::string only;
  bool verbose = false;
  std::vector<std::string> sizes{"tiny", "small", "big"};
};

/// What one run of a program cost.
struct Cost {
  double user = 0;
  double sys = 0;
  double wall = 0;                           ///< seconds
  long peakKb = 0;                           ///< ru_maxrss
  double cpu() const { return user + sys; }  ///< user + system seconds
};

[[noreturn]] void Die(const std::string& what) {
  std::fprintf(stderr, "bench_peers: %s\n", what.c_str());
  std::exit(1);
}

std::string Errno(const std::string& what) { return what + ": " + std::strerror(errno); }

double Seconds(const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; }

/// Runs argv with standard output to out (or the log) and standard error to
/// log. Returns the cost, or nullopt (after printing the log) when it did
/// not exit with status 0.
std::optional<Cost> Run(const std::vector<std::string>& argv, const std::string& out, const std::string& log) {
  std::vector<char*> args;
  for (const std::string& arg : argv)
    args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = ::fork();
  if (pid < 0) Die(Errno("fork"));
  if (pid == 0) {
    const int logFd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int outFd = out.empty() ? logFd : ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int inFd = ::open("/dev/null", O_RDONLY);
    if (logFd < 0 || outFd < 0 || inFd < 0 || ::dup2(inFd, 0) < 0 || ::dup2(outFd, 1) < 0 || ::dup2(logFd, 2) < 0) {
      _exit(126);
    }
    // kestro asks on its terminal before replacing a piece; it has none here.
    ::setsid();
    ::execvp(args[0], args.data());
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (::wait4(pid, &status, 0, &usage) != pid) Die(Errno("wait4"));
  const auto end = std::chrono::steady_clock::now();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "bench_peers: %s failed (status %d); its output:\n", argv[0].c_str(),
                 WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status));
    if (FILE* file = std::fopen(log.c_str(), "r")) {
      char line[512];
      while (std::fgets(line, sizeof line, file))
        std::fputs(line, stderr);
      std::fclose(file);
    }
    return std::nullopt;
  }
  Cost cost;
  cost.user = Seconds(usage.ru_utime);
  cost.sys = Seconds(usage.ru_stime);
  cost.wall = std::chrono::duration<double>(end - start).count();
  cost.peakKb = usage.ru_maxrss;
  return cost;
}

/// Writes bytes of pseudo-random data (the same for every run) to path.
void MakeSource(const std::string& path, std::int64_t bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) Die(Errno("create " + path));
  std::vector<std::uint64_t> block(kMiB / 8);
  std::uint64_t state = 0x9e3779b97f4a7c15ULL;
  for (std::int64_t done = 0; done < bytes;) {
    for (std::uint64_t& word : block) {
      state ^= state << 13;
      state ^= state >> 7;
      state ^= state << 17;
      word = state * 0x2545f4914f6cdd1dULL;
    }
    const auto chunk = static_cast<std::size_t>(std::min<std::int64_t>(kMiB, bytes - done));
    for (std::size_t put = 0; put < chunk;) {
      const ssize_t n = ::write(fd, reinterpret_cast<const char*>(block.data()) + put, chunk - put);
      if (n <= 0) Die(Errno("write " + path));
      put += static_cast<std::size_t>(n);
    }
    done += static_cast<std::int64_t>(chunk);
  }
  if (::close(fd) != 0) Die(Errno("close " + path));
}

/// True when the files at a and b hold the same bytes.
bool SameBytes(const std::string& a, const std::string& b) {
  const int fa = ::open(a.c_str(), O_RDONLY);
  const int fb = ::open(b.c_str(), O_RDONLY);
  bool same = fa >= 0 && fb >= 0;
  std::vector<char> ba(kMiB), bb(kMiB);
  while (same) {
    ssize_t na = 0, nb = 0;
    // Both are read to the same length, so short reads cannot misalign them.
    while (na < static_cast<ssize_t>(kMiB)) {
      const ssize_t n = ::read(fa, ba.data() + na, kMiB - static_cast<std::size_t>(na));
      if (n < 0) same = false;
      if (n <= 0) break;
      na += n;
    }
    while (nb < static_cast<ssize_t>(kMiB)) {
      const ssize_t n = ::read(fb, bb.data() + nb, kMiB - static_cast<std::size_t>(nb));
      if (n < 0) same = false;
      if (n <= 0) break;
      nb += n;
    }
    if (na != nb || std::memcmp(ba.data(), bb.data(), static_cast<std::size_t>(na)) != 0) same = false;
    if (na == 0) break;
  }
  if (fa >= 0) ::close(fa);
  if (fb >= 0) ::close(fb);
  return same;
}

std::int64_t FileSize(const std::string& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 ? static_cast<std::int64_t>(status.st_size) : -1;
}

/// The files of folder, sorted by name.
std::vector<std::string> SortedFiles(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

/// Pieces base_1, base_2, ... that exist in folder.
std::vector<std::string> NumberedPieces(const std::string& folder, const std::string& base) {
  std::vector<std::string> paths;
  for (std::int64_t n = 1;; ++n) {
    const std::string path = folder + "/" + base + std::to_string(n);
    if (FileSize(path) < 0) break;
    paths.push_back(path);
  }
  return paths;
}

/// Compares numbered pieces with split's pieces in name order. A last empty
/// numbered piece is allowed (kestro makes one when the file is a multiple
/// of the piece size); split makes none. Returns false on a difference
/// (printed).
bool ComparePieces(const std::vector<std::string>& ours, const std::string& splitFolder) {
  std::vector<std::string> theirs;
  for (const std::string& name : SortedFiles(splitFolder))
    theirs.push_back(splitFolder + "/" + name);
  std::size_t count = ours.size();
  if (count == theirs.size() + 1 && FileSize(ours.back()) == 0) --count;
  if (count != theirs.size()) {
    std::fprintf(stderr, "bench_peers: %zu pieces against split's %zu\n", ours.size(), theirs.size());
    return false;
  }
  for (std::size_t i = 0; i < count; ++i) {
    if (!SameBytes(ours[i], theirs[i])) {
      std::fprintf(stderr, "bench_peers: %s differs from %s\n", ours[i].c_str(), theirs[i].c_str());
      return false;
    }
  }
  return true;
}

void Remove(const std::string& path) {
  std::error_code error;
  fs::remove_all(path, error);
  if (error) Die("remove " + path + ": " + error.message());
}

void MakeFolder(const std::string& path) {
  Remove(path);
  if (::mkdir(path.c_str(), 0755) != 0) Die(Errno("mkdir " + path));
}

double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t mid = values.size() / 2;
  return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

/// All runs of one side of a pair at one size.
struct Side {
  std::string name;
  std::vector<Cost> runs;
  /// The median over the runs of one figure of their cost (a field or a
  /// method of Cost).
  template <typename Figure>
  double MedianOf(Figure figure) const {
    std::vector<double> values;
    for (const Cost& c : runs)
      values.push_back(std::invoke(figure, c));
    return Median(values);
  }
  long PeakKb() const {
    long peak = 0;
    for (const Cost& c : runs)
      peak = std::max(peak, c.peakKb);
    return peak;
  }
};

struct PairResult {
  std::string pair;
  std::string size;
  std::int64_t bytes = 0;
  Side a, b;
};

std::string FsName(const std::string& folder) {
  struct statfs info {};
  if (::statfs(folder.c_str(), &info) != 0) return "unknown";
  switch (static_cast<unsigned long>(info.f_type)) {
    case 0x01021994UL:
      return "tmpfs";
    case 0xEF53UL:
      return "ext4 (or ext2/3)";
    case 0x58465342UL:
      return "xfs";
    case 0x9123683EUL:
      return "btrfs";
    case 0x794c7630UL:
      return "overlayfs";
    default: {
      char hex[32];
      std::snprintf(hex, sizeof hex, "type 0x%lx", static_cast<unsigned long>(info.f_type));
      return hex;
    }
  }
}

std::int64_t FreeBytes(const std::string& folder) {
  struct statvfs info {};
  if (::statvfs(folder.c_str(), &info) != 0) return 0;
  return static_cast<std::int64_t>(info.f_bavail) * static_cast<std::int64_t>(info.f_frsize);
}

std::string SizeText(std::int64_t bytes) {
  char text[64];
  if (bytes >= kMiB && bytes % kMiB == 0) {
    std::snprintf(text, sizeof text, "%lld MiB", static_cast<long long>(bytes / kMiB));
  } else if (bytes >= kMiB) {
    std::snprintf(text, sizeof text, "%.1f MiB", static_cast<double>(bytes) / kMiB);
  } else {
    std::snprintf(text, sizeof text, "%lld B", static_cast<long long>(bytes));
  }
  return text;
}

Options Parse(int argc, char** argv) {
  Options options;
  const auto value = [&](int& i) -> std::string {
    if (i + 1 >= argc) Die(std::string("missing value after ") + argv[i]);
    return argv[++i];
  };
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--bin")
      options.bin = value(i);
    else if (arg == "--repeats")
      options.repeats = std::atoi(value(i).c_str());
    else if (arg == "--piece-kb")
      options.pieceKb = std::atoll(value(i).c_str());
    else if (arg == "--big")
      options.big = std::atoll(value(i).c_str());
    else if (arg == "--small")
      options.small = std::atoll(value(i).c_str());
    else if (arg == "--folder")
      options.folder = value(i);
    else if (arg == "--only")
      options.only = value(i);
    else if (arg == "--verbose")
      options.verbose = true;
    else if (arg == "--sizes") {
      options.sizes.clear();
      std::string list = value(i);
      for (std::size_t at = 0; at <= list.size();) {
        const std::size_t comma = std::min(list.find(',', at), list.size());
        options.sizes.push_back(list.substr(at, comma - at));
        at = comma + 1;
      }
    } else {
      Die("unknown argument " + arg);
    }
  }
  if (options.repeats < 1 || options.pieceKb < 1 || options.big < 1 || options.small < 1) Die("bad numbers");
  if (options.bin.empty()) options.bin = fs::read_symlink("/proc/self/exe").parent_path().string();
  return options;
}

/// The first line of path that starts with key, without the key, or "".
std::string LineOf(const char* path, const std::string& key) {
  std::string found;
  if (FILE* file = std::fopen(path, "r")) {
    char line[512];
    while (std::fgets(line, sizeof line, file)) {
      if (std::strncmp(line, key.c_str(), key.size()) == 0) {
        found = line + key.size();
        while (!found.empty() && (found.back() == '\n' || found.back() == ' '))
          found.pop_back();
        break;
      }
    }
    std::fclose(file);
  }
  return found;
}

/// The load averages, which tell whether other work shared the machine.
std::string LoadAverage() { return LineOf("/proc/loadavg", ""); }

}  // namespace

int main(int argc, char** argv) {
  const Options options = Parse(argc, argv);
  utsname system{};
  ::uname(&system);
  std::string cpu = LineOf("/proc/cpuinfo", "model name");
  if (const std::size_t colon = cpu.find(": "); colon != std::string::npos) cpu = cpu.substr(colon + 2);
  std::printf("Machine: %s, %ld CPUs, Linux %s; load average %s\n", cpu.c_str(), ::sysconf(_SC_NPROCESSORS_ONLN),
              system.release, LoadAverage().c_str());
  const std::string quarnel = options.bin + "/quarnel-bench";
  const std::string kestro = options.bin + "/kestro";
  for (const std::string& program : {quarnel, kestro}) {
    if (::access(program.c_str(), X_OK) != 0) Die(Errno(program));
  }

  std::string base = options.folder;
  if (base.empty()) {
    base = "/dev/shm";
    if (::access(base.c_str(), W_OK) != 0 || FreeBytes(base) < 3 * options.big) {
      const char* tmp = std::getenv("TMPDIR");
      base = tmp && *tmp ? tmp : "/tmp";
    }
  }
  char pattern[4096];
  std::snprintf(pattern, sizeof pattern, "%s/quarnel-bench.XXXXXX", base.c_str());
  if (!::mkdtemp(pattern)) Die(Errno("mkdtemp in " + base));
  const std::string work = pattern;
  const std::int64_t piece = options.pieceKb * 1024;
  std::printf("Work folder %s (%s, %s free); piece size %lld KB = %lld bytes; %d runs per side\n", work.c_str(),
              FsName(work).c_str(), SizeText(FreeBytes(work)).c_str(), static_cast<long long>(options.pieceKb),
              static_cast<long long>(piece), options.repeats);
  std::fflush(stdout);

  const std::string src = work + "/source";
  const std::string dirA = work + "/a";
  const std::string dirB = work + "/b";
  const std::string pieces = work + "/pieces";
  const std::string log = work + "/log";
  const std::string pieceKb = std::to_string(options.pieceKb);
  const std::string pieceBytes = std::to_string(piece);
  bool ok = true;
  std::vector<PairResult> results;

  const auto want = [&](const std::string& pair) { return options.only.empty() || options.only == pair; };

  for (const std::string& size : options.sizes) {
    std::int64_t bytes = 0;
    if (size == "tiny")
      bytes = 1;
    else if (size == "small")
      bytes = options.small;
    else if (size == "big")
      bytes = options.big;
    else
      Die("unknown size " + size);
    std::printf("\n%s file: %lld bytes\n", size.c_str(), static_cast<long long>(bytes));
    std::fflush(stdout);
    MakeSource(src, bytes);

    // Splits src into a folder with split, returning the cost.
    const auto runSplit = [&](const std::string& folder) {
      MakeFolder(folder);
      return Run({"split", "-b", pieceBytes, "-a", "6", "-d", src, folder + "/p_"}, "", log);
    };

    // Times side A against side B, run after run; each run makes its own
    // folder afresh. After each pair of runs, same() checks (and reports)
    // that the outputs are alike.
    const auto timePair = [&](PairResult r, const std::function<std::optional<Cost>()>& runA,
                              const std::function<std::optional<Cost>()>& runB, const std::function<bool()>& same) {
      for (int rep = 0; rep < options.repeats && ok; ++rep) {
        const auto a = runA();
        const auto b = runB();
        if (!a || !b) {
          ok = false;
          break;
        }
        r.a.runs.push_back(*a);
        r.b.runs.push_back(*b);
        if (options.verbose) {
          std::printf("  %s: %.3f s CPU (%.3f user) | %s: %.3f s CPU (%.3f user)\n", r.a.name.c_str(), a->cpu(),
                      a->user, r.b.name.c_str(), b->cpu(), b->user);
          std::fflush(stdout);
        }
        if (!same()) ok = false;
      }
      results.push_back(r);
    };

    // Times program (making pieces named p_1, p_2, ... in its folder) against
    // split, and checks the pieces alike.
    const auto againstSplit = [&](const std::string& pair, const std::string& name,
                                  const std::function<std::vector<std::string>(const std::string&)>& command) {
      timePair(
          {pair, size, bytes, {name, {}}, {"split -b", {}}},
          [&] {
            MakeFolder(dirA);
            return Run(command(dirA), "", log);
          },
          [&] { return runSplit(dirB); }, [&] { return ComparePieces(NumberedPieces(dirA, "p_"), dirB); });
    };
    if (want("divide")) {
      againstSplit("quarnel-bench divide / split -b", "quarnel-bench divide", [&](const std::string& folder) {
        return std::vector<std::string>{quarnel, "divide", src, folder + "/p", pieceKb};
      });
    }
    if (want("kestro") && ok) {
      againstSplit("kestro / split -b", "kestro", [&](const std::string& folder) {
        return std::vector<std::string>{kestro, src, folder + "/p", pieceKb};
      });
    }
    Remove(dirA);
    Remove(dirB);
    if (want("unite") && ok) {
      // The pieces both sides unite, made by split and given kestro's names;
      // the source goes, so that three copies of the file need room at most.
      const auto made = runSplit(pieces);
      if (!made) Die("split could not make the pieces to unite");
      std::vector<std::string> names = SortedFiles(pieces);
      std::vector<std::string> catArgs{"cat"};
      for (std::size_t i = 0; i < names.size(); ++i) {
        const std::string path = pieces + "/p_" + std::to_string(i + 1);
        if (::rename((pieces + "/" + names[i]).c_str(), path.c_str()) != 0) Die(Errno("rename"));
        catArgs.push_back(path);
      }
      Remove(src);
      timePair(
          {"quarnel-bench unite / cat", size, bytes, {"quarnel-bench unite", {}}, {"cat", {}}},
          [&] {
            MakeFolder(dirA);
            return Run({quarnel, "unite", catArgs.at(1), dirA + "/out"}, "", log);
          },
          [&] {
            MakeFolder(dirB);
            return Run(catArgs, dirB + "/out", log);
          },
          [&] {
            if (FileSize(dirA + "/out") == bytes && SameBytes(dirA + "/out", dirB + "/out")) return true;
            std::fprintf(stderr, "bench_peers: the united files differ\n");
            return false;
          });
      Remove(dirA);
      Remove(dirB);
      Remove(pieces);
    }
    Remove(src);
    if (!ok) break;
  }
  Remove(work);

  // Tables.
  std::printf(
      "\n| pair | file | runs | CPU s A | CPU s B | CPU ratio | wall s A | wall s B | wall ratio | peak A | peak B "
      "|\n");
  std::printf("|---|---|--:|--:|--:|--:|--:|--:|--:|--:|--:|\n");
  for (const PairResult& r : results) {
    if (r.a.runs.empty()) continue;
    std::printf("| %s | %s | %zu | %.3f | %.3f | **%.2f** | %.3f | %.3f | %.2f | %.1f MiB | %.1f MiB |\n",
                r.pair.c_str(), SizeText(r.bytes).c_str(), r.a.runs.size(), r.a.MedianOf(&Cost::cpu),
                r.b.MedianOf(&Cost::cpu), r.a.MedianOf(&Cost::cpu) / r.b.MedianOf(&Cost::cpu),
                r.a.MedianOf(&Cost::wall), r.b.MedianOf(&Cost::wall),
                r.a.MedianOf(&Cost::wall) / r.b.MedianOf(&Cost::wall), static_cast<double>(r.a.PeakKb()) / 1024,
                static_cast<double>(r.b.PeakKb()) / 1024);
  }
  std::printf(
      "\nMedian user and system seconds:\n\n| pair | file | user A | sys A | user B | sys B "
      "|\n|---|---|--:|--:|--:|--:|\n");
  for (const PairResult& r : results) {
    if (r.a.runs.empty()) continue;
    std::printf("| %s | %s | %.3f | %.3f | %.3f | %.3f |\n", r.pair.c_str(), SizeText(r.bytes).c_str(),
                r.a.MedianOf(&Cost::user), r.a.MedianOf(&Cost::sys), r.b.MedianOf(&Cost::user),
                r.b.MedianOf(&Cost::sys));
  }

  // Per-byte cost: each program's median CPU per byte at each size, and the
  // same net of its start-up (the median at one byte) where that was run.
  std::map<std::string, std::map<std::string, std::pair<double, std::int64_t>>> perSide;
  for (const PairResult& r : results) {
    if (r.a.runs.empty()) continue;
    perSide[r.a.name][r.size] = {r.a.MedianOf(&Cost::cpu), r.bytes};
    const std::string peer = r.b.name + " (vs " + r.a.name + ")";
    perSide[peer][r.size] = {r.b.MedianOf(&Cost::cpu), r.bytes};
  }
  std::printf("\nCPU per byte (ns/B), median CPU over file size; \"net\" subtracts the one-byte run's CPU:\n\n");
  const std::string small = SizeText(options.small);
  std::printf("| program | %s | big | big / %s | %s net | big net | big / %s net |\n", small.c_str(), small.c_str(),
              small.c_str(), small.c_str());
  std::printf("|---|--:|--:|--:|--:|--:|--:|\n");
  for (const auto& [name, sizes] : perSide) {
    if (!sizes.count("small") || !sizes.count("big")) continue;
    const auto [smallCpu, smallBytes] = sizes.at("small");
    const auto [bigCpu, bigBytes] = sizes.at("big");
    const double s = smallCpu / static_cast<double>(smallBytes) * 1e9;
    const double g = bigCpu / static_cast<double>(bigBytes) * 1e9;
    std::printf("| %s | %.3f | %.3f | %.2f |", name.c_str(), s, g, g / s);
    if (sizes.count("tiny")) {
      const double fixed = sizes.at("tiny").first;
      const double sn = (smallCpu - fixed) / static_cast<double>(smallBytes) * 1e9;
      const double gn = (bigCpu - fixed) / static_cast<double>(bigBytes) * 1e9;
      std::printf(" %.3f | %.3f | %.2f |\n", sn, gn, gn / sn);
    } else {
      std::printf(" | | |\n");
    }
  }
  std::printf("\nLoad average at the end: %s\n", LoadAverage().c_str());
  std::printf("\n%s\n", ok ? "Every output matched its peer's byte for byte." : "FAILED: see above.");
  return ok ? 0 : 1;
}
