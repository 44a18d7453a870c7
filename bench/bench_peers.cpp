// bench_peers: times quarnel-bench and kestro against split and cat on the
// same bytes, and checks that each output equals its peer's byte for byte.
//
//   bench_peers [--bin DIR] [--quick] [--repeats N] [--folders LIST]
//               [--cases LIST] [--small BYTES] [--big BYTES] [--many BYTES]
//               [--rec-small BYTES]
//               [--warm-mib MIB] [--only LIST] [--base DIR]
//               [--full] [--verbose]
//
// --bin: where quarnel-bench and kestro are (default: this program's own
// folder). --base: where another build of them is, for example one of an
// earlier commit; then divide and kestro run against that build's own
// instead of against split, each output compared piece by piece. --folders: a comma list of folders to work in (default
// /dev/shm and /var/tmp: tmpfs and the root file system). --cases: a comma list of
//   tiny    1 byte in 1200 KB pieces (the start-up cost)
//   small   --small bytes (512 MiB) in 1200 KB pieces
//   big     --big bytes (2 GiB + 1 MiB) in 1200 KB pieces
//   big100  --big bytes in 100 MiB pieces
//   many    --many bytes (256 MiB) in 1 KB pieces
//   count16 2^16 pieces of 1 KB, a sparse file
//   count20 2^20 pieces of 1 KB, a sparse file
//   rec10   --rec-small bytes (1 GiB) in 10 pieces with 1 recovery piece (tmpfs only)
//   rec1200 --big bytes in 1200 KB pieces with recovery pieces for 10% of
//           the pieces (tmpfs only)
// (default all). --only: a comma list of the pairs to run (default all):
//   divide       quarnel-bench divide against split -b
//   kestro       kestro against split -b
//   unite        quarnel-bench unite against cat
//   divide-sum   quarnel-bench divide against split -b, then xxh128sum of
//                the pieces into p.xxh128 (big and many only)
//   kestro-sum   kestro against the same (big and many only)
//   unite-check  quarnel-bench unite of pieces with their check file
//                against xxh128sum -c, then cat (big, many, count16 and
//                count20 only)
//   divide-rec   quarnel-bench divide with recovery pieces against
//                quarnel-bench divide without (rec10 and rec1200 only)
//   divide-par2  quarnel-bench divide with recovery pieces against split -b,
//                then par2 create of the same slices: -s the piece size, -c
//                the recovery pieces (rec10 and rec1200 only)
//   kestro-par2  kestro -r against the same (rec10 and rec1200 only)
//   unite-repair quarnel-bench unite of the pieces and recovery set of
//                quarnel-bench divide, piece 3 lost, answering Yes to its
//                rebuilding, against par2 repair, then cat (rec10 and
//                rec1200 only)
// divide-sum, kestro-sum and unite-check are the peers that make the same
// two results as ours: the pieces (or the file) and the pieces' check; each
// side B of two programs is timed as one run of both, the second started
// when the first has ended well, as `split ... && xxh128sum p_* > p.xxh128`
// would; so are the par2 peers of the recovery pairs. The recovery cases
// run the recovery pairs alone, on tmpfs alone, and the first set of each
// pair is checked by par2 verify outside the timing; their budgets are
// told met or missed without changing the exit status.
// --quick: 64 MiB, 256 MiB and 16 MiB (--rec-small 256 MiB), 4 runs, 1 GiB
// warm-up.
// With count16 or count20 among the cases, each work folder on tmpfs also
// times the way to the first piece at those counts (and with --full at
// 2^24 pieces, 16 GiB sparse): from OK (quarnel-bench) or from the start
// (kestro, split) to the creation of the first piece (for the unite: of
// the output), seen through inotify, after which the run is killed. The
// budgets are checked at the end: at most 1 s to the first piece at 2^24
// pieces, at most 0.3 s from OK to the output of the unite of 2^20 pieces
// with their check file, and the cost per piece at 2^20 within 1.15 times
// its cost at 2^16 for quarnel-bench divide, kestro and quarnel-bench unite
// (with and without the check file); the CPU ratios
// of PrintRatioBudgets, in both orders, are told met or missed without
// changing the exit status.
// Sizes take a K, M or G suffix (powers of 1024).
//
// Each pair runs --repeats (default 6) runs a side, in both orders: A B,
// then B A, then A B ..., every run into an empty folder; outputs are
// compared and removed after each pair of runs, outside the timing. The
// ratios are given for each order, each side in the same place: the runs
// of each side that ran first of their pair, and those that ran right
// after the other side's run (ours after the peer's, the peer's after
// ours). Just before each run, --warm-mib (2048) MiB
// of memory is taken and given back (on tmpfs as a file of the work
// folder, elsewhere as process memory), so that no run pays for memory
// that the host has taken back from the VM; the load average then is
// kept with the run. Runs are timed through fork, exec and wait4, from a
// launcher process forked at the start, so that a run's peak memory (its
// ru_maxrss) does not count this program's lists of names: CPU is user +
// system time of the child. --verbose prints every run.
//
// Everything made in the work folders is removed at the end. Exits 0 when
// every run succeeded, every output matched and the budgets of the first
// piece and of the cost per piece were met, else 1.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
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
#include <utility>
#include <vector>

#include "file_system.h"

namespace fs = std::filesystem;

namespace {

constexpr std::int64_t kMiB = 1024 * 1024;
/// Stack limit of a child with many arguments (cat of 262,144 pieces).
constexpr rlim_t kArgumentStack = 256 * 1024 * 1024;

struct Options {
  std::string bin;
  int repeats = 6;
  std::int64_t small = 512 * kMiB;
  std::int64_t big = 2048 * kMiB + kMiB;
  std::int64_t many = 256 * kMiB;
  std::int64_t warmMiB = 2048;
  std::int64_t recSmall = 1024 * kMiB;
  std::vector<std::string> folders{"/dev/shm", "/var/tmp"};
  std::vector<std::string> cases{"tiny", "small", "big", "big100", "many", "count16", "count20", "rec10", "rec1200"};
  bool full = false;              ///< also the way to the first piece at 2^24 pieces
  std::vector<std::string> only;  ///< the pairs to run, by their words; empty: all
  std::string base;               ///< the other build's folder, or none
  bool verbose = false;
};

/// What one run of a program cost.
struct Cost {
  double user = 0;
  double sys = 0;
  double wall = 0;                           ///< seconds
  long peakKb = 0;                           ///< ru_maxrss
  bool first = false;                        ///< ran first of its pair of runs
  double load = 0;                           ///< the 1-minute load average just before the run
  double cpu() const { return user + sys; }  ///< user + system seconds
  /// The cost of this run and then of next, as one run of the two.
  Cost Then(const Cost& next) const {
    return {user + next.user, sys + next.sys, wall + next.wall, std::max(peakKb, next.peakKb), first, load};
  }
};

/// The work folders made so far; Die removes them.
std::vector<std::string> g_workFolders;

[[noreturn]] void Die(const std::string& what) {
  std::fprintf(stderr, "bench_peers: %s\n", what.c_str());
  for (const std::string& work : g_workFolders) {
    std::error_code ignored;
    fs::remove_all(work, ignored);
  }
  std::exit(1);
}

std::string Errno(const std::string& what) { return what + ": " + std::strerror(errno); }

double Seconds(const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; }

/// Reads or writes exactly count bytes. Returns false at the end or on error.
bool ReadAll(int fd, void* data, std::size_t count) {
  auto* bytes = static_cast<char*>(data);
  while (count > 0) {
    const ssize_t got = ::read(fd, bytes, count);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    bytes += got;
    count -= static_cast<std::size_t>(got);
  }
  return true;
}

bool WriteAll(int fd, const void* data, std::size_t count) {
  const auto* bytes = static_cast<const char*>(data);
  while (count > 0) {
    const ssize_t put = ::write(fd, bytes, count);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    bytes += put;
    count -= static_cast<std::size_t>(put);
  }
  return true;
}

/// How one launched run ended.
struct Ended {
  int status = -1;  ///< wait4's status, -1 when it could not be started
  rusage usage{};
  double wall = 0;
};

/// In a child of the launcher: reads the request of length bytes (the
/// argument words, then out, log and cwd, each ending in a zero byte) and
/// runs it with standard output to out (or the log) and standard error to
/// the log. Returns only by ending the process.
[[noreturn]] void StartRequested(int socket, std::uint64_t length) {
  std::vector<char> request(length);
  if (!ReadAll(socket, request.data(), request.size())) _exit(126);
  ::close(socket);
  std::vector<char*> words;
  for (std::size_t at = 0; at < request.size(); at += std::strlen(request.data() + at) + 1)
    words.push_back(request.data() + at);
  if (words.size() < 4) _exit(126);
  const char* cwd = words.back();
  words.pop_back();
  const char* log = words.back();
  words.pop_back();
  const char* out = words.back();
  words.pop_back();
  words.push_back(nullptr);
  const int logFd = ::open(log, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const int outFd = *out == '\0' ? logFd : ::open(out, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const int inFd = ::open("/dev/null", O_RDONLY);
  if (logFd < 0 || outFd < 0 || inFd < 0 || ::dup2(inFd, 0) < 0 || ::dup2(outFd, 1) < 0 || ::dup2(logFd, 2) < 0) {
    _exit(126);
  }
  // kestro asks on its terminal before replacing a piece; it has none here.
  ::setsid();
  // Room for cat's arguments: the kernel gives them a quarter of the stack.
  const rlimit stack{kArgumentStack, kArgumentStack};
  if (*cwd != '\0' && ::chdir(cwd) != 0) _exit(126);
  if (words.size() > 1000 && ::setrlimit(RLIMIT_STACK, &stack) != 0) _exit(126);
  ::execvp(words[0], words.data());
  _exit(127);
}

/// Starts every timed run from a process forked when this one was small.
/// A child's ru_maxrss counts the memory it shared with the process it was
/// forked from until its exec, and this process comes to hold the names
/// of 262,144 pieces; the launcher holds next to nothing, so a run's peak
/// memory is its own.
class Launcher {
 public:
  /// Forks the launcher. Call before anything large is allocated.
  void Start() {
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) Die(Errno("socketpair"));
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid < 0) Die(Errno("fork"));
    if (pid == 0) {
      ::close(ends[0]);
      Serve(ends[1]);
    }
    ::close(ends[1]);
    socket_ = ends[0];
  }

  /// Runs argv (see StartRequested) and returns how it ended.
  Ended Run(const std::vector<std::string>& argv, const std::string& out, const std::string& log,
            const std::string& cwd) {
    std::string request;
    for (const std::string& word : argv)
      request.append(word).push_back('\0');
    for (const std::string* word : {&out, &log, &cwd})
      request.append(*word).push_back('\0');
    const std::uint64_t length = request.size();
    Ended ended;
    if (!WriteAll(socket_, &length, sizeof length) || !WriteAll(socket_, request.data(), request.size()) ||
        !ReadAll(socket_, &ended, sizeof ended)) {
      Die("the launcher of the runs has gone");
    }
    return ended;
  }

 private:
  /// The launcher's loop: one request at a time, until the socket closes.
  [[noreturn]] static void Serve(int socket) {
    for (;;) {
      std::uint64_t length = 0;
      if (!ReadAll(socket, &length, sizeof length)) _exit(0);
      Ended ended;
      const auto start = std::chrono::steady_clock::now();
      const pid_t pid = ::fork();
      if (pid == 0) StartRequested(socket, length);
      if (pid < 0) {
        // Nobody takes the request: read it away.
        char skip[4096];
        for (std::uint64_t left = length; left > 0; left -= std::min<std::uint64_t>(left, sizeof skip)) {
          if (!ReadAll(socket, skip, static_cast<std::size_t>(std::min<std::uint64_t>(left, sizeof skip)))) _exit(1);
        }
      } else if (::wait4(pid, &ended.status, 0, &ended.usage) != pid) {
        ended.status = -1;
      }
      ended.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      if (!WriteAll(socket, &ended, sizeof ended)) _exit(1);
    }
  }

  int socket_ = -1;
};

Launcher g_launcher;

/// Runs argv with standard output to out (or the log) and standard error to
/// log, in cwd when given. Returns the cost, or nullopt (after printing the
/// log) when it did not exit with status 0.
std::optional<Cost> Run(const std::vector<std::string>& argv, const std::string& out, const std::string& log,
                        const std::string& cwd = "") {
  const Ended ended = g_launcher.Run(argv, out, log, cwd);
  const int status = ended.status;
  const rusage& usage = ended.usage;
  if (status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "bench_peers: %s failed (status %d); its output:\n", argv[0].c_str(),
                 status == -1        ? -1
                 : WIFEXITED(status) ? WEXITSTATUS(status)
                                     : -WTERMSIG(status));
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
  cost.wall = ended.wall;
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

/// Makes path a file of bytes that are all holes.
void MakeSparseSource(const std::string& path, std::int64_t bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0 || ::ftruncate(fd, bytes) != 0 || ::close(fd) != 0) Die(Errno("sparse " + path));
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

/// Compares numbered pieces with split's pieces in name order (the file
/// notPiece of split's folder and par2's files there left out). A last empty
/// numbered piece is allowed (kestro makes one when the file is a multiple
/// of the piece size); split makes none. Returns false on a difference
/// (printed).
bool ComparePieces(const std::vector<std::string>& ours, const std::string& splitFolder,
                   const std::string& notPiece = "") {
  std::vector<std::string> theirs;
  for (const std::string& name : SortedFiles(splitFolder)) {
    if (name != notPiece && !name.ends_with(".par2")) theirs.push_back(splitFolder + "/" + name);
  }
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

/// Compares the numbered pieces of two folders. Returns false on a
/// difference (printed).
bool SamePieces(const std::string& folderA, const std::string& folderB) {
  const std::vector<std::string> a = NumberedPieces(folderA, "p_");
  const std::vector<std::string> b = NumberedPieces(folderB, "p_");
  if (a.size() != b.size()) {
    std::fprintf(stderr, "bench_peers: %zu pieces against the base's %zu\n", a.size(), b.size());
    return false;
  }
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (!SameBytes(a[i], b[i])) {
      std::fprintf(stderr, "bench_peers: %s differs from %s\n", a[i].c_str(), b[i].c_str());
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
  /// With first given, of the runs that ran first of their pair (true)
  /// or second (false) only.
  template <typename Figure>
  double MedianOf(Figure figure, std::optional<bool> first = std::nullopt) const {
    std::vector<double> values;
    for (const Cost& c : runs) {
      if (!first || c.first == *first) values.push_back(std::invoke(figure, c));
    }
    return Median(values);
  }
  std::size_t RunsOf(bool first) const {
    return static_cast<std::size_t>(
        std::count_if(runs.begin(), runs.end(), [first](const Cost& c) { return c.first == first; }));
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
  std::string fs;
  std::string caseName;
  std::int64_t bytes = 0;
  std::int64_t pieceKb = 0;
  Side a, b;
};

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

/// A count of bytes with an optional K, M or G suffix, or -1.
std::int64_t ParseBytes(const std::string& text) {
  char* end = nullptr;
  const long long number = std::strtoll(text.c_str(), &end, 10);
  if (end == text.c_str() || number < 0) return -1;
  const std::string suffix = end;
  if (suffix.empty()) return number;
  if (suffix == "K") return number * 1024;
  if (suffix == "M") return number * kMiB;
  if (suffix == "G") return number * 1024 * kMiB;
  return -1;
}

std::vector<std::string> SplitList(const std::string& list) {
  std::vector<std::string> items;
  for (std::size_t at = 0; at <= list.size();) {
    const std::size_t comma = std::min(list.find(',', at), list.size());
    if (comma > at) items.push_back(list.substr(at, comma - at));
    at = comma + 1;
  }
  return items;
}

Options Parse(int argc, char** argv) {
  Options options;
  const auto value = [&](int& i) -> std::string {
    if (i + 1 >= argc) Die(std::string("missing value after ") + argv[i]);
    return argv[++i];
  };
  // --quick first, so that options after it override its sizes.
  for (int i = 1; i < argc; ++i) {
    if (std::string(argv[i]) == "--quick") {
      options.repeats = 4;
      options.small = 64 * kMiB;
      options.big = 256 * kMiB;
      options.many = 16 * kMiB;
      options.recSmall = 256 * kMiB;
      options.warmMiB = 1024;
    }
  }
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--quick") continue;
    if (arg == "--bin")
      options.bin = value(i);
    else if (arg == "--repeats")
      options.repeats = std::atoi(value(i).c_str());
    else if (arg == "--small")
      options.small = ParseBytes(value(i));
    else if (arg == "--big")
      options.big = ParseBytes(value(i));
    else if (arg == "--many")
      options.many = ParseBytes(value(i));
    else if (arg == "--rec-small")
      options.recSmall = ParseBytes(value(i));
    else if (arg == "--warm-mib")
      options.warmMiB = std::atoll(value(i).c_str());
    else if (arg == "--folders")
      options.folders = SplitList(value(i));
    else if (arg == "--cases")
      options.cases = SplitList(value(i));
    else if (arg == "--only")
      options.only = SplitList(value(i));
    else if (arg == "--base")
      options.base = value(i);
    else if (arg == "--verbose")
      options.verbose = true;
    else if (arg == "--full")
      options.full = true;
    else
      Die("unknown argument " + arg);
  }
  if (options.repeats < 1 || options.small < 1 || options.big < 1 || options.many < 1 || options.recSmall < 1 ||
      options.warmMiB < 0 || options.folders.empty()) {
    Die("bad numbers or an empty list");
  }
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

/// The whole of a small file's first line, or "".
std::string FirstLine(const char* path) { return LineOf(path, ""); }

/// Takes mib MiB of memory and gives it back: on tmpfs as a file in folder
/// (the memory that tmpfs files get), elsewhere as memory of this process
/// (the free memory that the page cache gets). A VM that handed idle memory
/// back to its host pays for it again on first touch; this pays it here.
void Warm(const std::string& folder, std::int64_t mib) {
  if (mib == 0) return;
  const std::int64_t bytes = mib * kMiB;
  if (FsName(folder) == "tmpfs") {
    const std::string path = folder + "/warm";
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) Die(Errno("create " + path));
    const int failed = ::posix_fallocate(fd, 0, bytes);
    ::close(fd);
    if (::unlink(path.c_str()) != 0) Die(Errno("unlink " + path));
    if (failed == 0) return;
  }
  void* memory = ::mmap(nullptr, static_cast<std::size_t>(bytes), PROT_READ | PROT_WRITE,
                        MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
  if (memory == MAP_FAILED) Die(Errno("mmap for the warm-up"));
  ::munmap(memory, static_cast<std::size_t>(bytes));
}

/// One file divided (and its pieces united) in one folder.
struct Case {
  std::string name;
  std::int64_t bytes = 0;
  std::int64_t pieceKb = 0;
  bool sparse = false;        ///< a file of holes only
  std::int64_t recovery = 0;  ///< recovery pieces: a case of the recovery pairs alone
};

Case MakeCase(const std::string& name, const Options& options) {
  if (name == "tiny") return {name, 1, 1200};
  if (name == "small") return {name, options.small, 1200};
  if (name == "big") return {name, options.big, 1200};
  if (name == "big100") return {name, options.big, 102400};
  if (name == "many") return {name, options.many, 1};
  if (name == "count16") return {name, (std::int64_t{1} << 16) * 1024, 1, true};
  if (name == "count20") return {name, (std::int64_t{1} << 20) * 1024, 1, true};
  if (name == "rec10") return {name, options.recSmall, (options.recSmall / 10 + 1023) / 1024, false, 1};
  if (name == "rec1200") {
    const std::int64_t pieces = (options.big + 1200 * 1024 - 1) / (1200 * 1024);
    return {name, options.big, 1200, false, std::max<std::int64_t>(1, (pieces + 5) / 10)};
  }
  Die("unknown case " + name);
}

std::string PieceText(std::int64_t kb) {
  return kb % 1024 == 0 ? std::to_string(kb / 1024) + " MiB" : std::to_string(kb) + " KB";
}

/// The pair name of each side A, by the --only word.
const char* const kDivide = "quarnel-bench divide / split -b";
const char* const kKestro = "kestro / split -b";
const char* const kUnite = "quarnel-bench unite / cat";
/// The fair pairs: the peers that make what ours make, the check file too.
const char* const kDivideSum = "quarnel-bench divide / split -b && xxh128sum";
const char* const kKestroSum = "kestro / split -b && xxh128sum";
const char* const kUniteCheck = "quarnel-bench unite (check file) / xxh128sum -c && cat";
/// The recovery pairs.
const char* const kDivideRec = "quarnel-bench divide with recovery / without";
const char* const kDividePar2 = "quarnel-bench divide with recovery / split -b && par2 create";
const char* const kKestroPar2 = "kestro -r / split -b && par2 create";
const char* const kUniteRepair = "quarnel-bench unite (rebuilding) / par2 repair && cat";

/// argv followed by names, or where the names would pass the most that
/// Linux takes of arguments, a run of xargs that gives argv the names
/// written to the file list, a few million bytes of them a run.
std::vector<std::string> ManyNamesCommand(std::vector<std::string> argv, const std::vector<std::string>& names,
                                          const std::string& list) {
  std::size_t argumentBytes = 0;
  for (const std::string& name : names)
    argumentBytes += name.size() + 1 + sizeof(char*);
  if (argumentBytes <= 4 * kMiB) {
    argv.insert(argv.end(), names.begin(), names.end());
    return argv;
  }
  FILE* file = std::fopen(list.c_str(), "w");
  if (!file) Die(Errno("create " + list));
  for (const std::string& name : names)
    std::fprintf(file, "%s\n", name.c_str());
  if (std::fclose(file) != 0) Die(Errno("write " + list));
  std::vector<std::string> xargs{"xargs", "-a", list, "-s", "4000000"};
  xargs.insert(xargs.end(), argv.begin(), argv.end());
  return xargs;
}

/// XXH3-128 of no bytes: the line of the empty last piece that kestro
/// makes after a source of whole pieces, where split makes none.
constexpr const char* kEmptyHash = "99aa06d3014798d86001c324468d497f";

/// True when the check files a (ours) and b hold the same hashes in the
/// same order, whatever names they give (a may end with the line of an
/// empty piece more); reports a difference.
bool SameHashes(const std::string& a, const std::string& b) {
  const auto hashes = [](const std::string& path) {
    std::vector<std::string> all;
    if (FILE* file = std::fopen(path.c_str(), "r")) {
      char line[4096];
      while (std::fgets(line, sizeof line, file))
        all.emplace_back(line, std::strcspn(line, " "));
      std::fclose(file);
    }
    return all;
  };
  std::vector<std::string> ours = hashes(a);
  const std::vector<std::string> theirs = hashes(b);
  if (ours.size() == theirs.size() + 1 && ours.back() == kEmptyHash) ours.pop_back();
  if (!ours.empty() && ours == theirs) return true;
  std::fprintf(stderr, "bench_peers: the hashes of %s differ from those of %s\n", a.c_str(), b.c_str());
  return false;
}

/// Prints the machine, its kernel's build and its load; returns the machine
/// in one line, for the tables' heading.
std::string PrintMachine() {
  utsname system{};
  ::uname(&system);
  std::string cpu = LineOf("/proc/cpuinfo", "model name");
  if (const std::size_t colon = cpu.find(": "); colon != std::string::npos) cpu = cpu.substr(colon + 2);
  std::string memory = LineOf("/proc/meminfo", "MemTotal:");
  memory.erase(0, memory.find_first_not_of(' '));
  char machine[1024];
  std::snprintf(machine, sizeof machine, "Machine: %s, %ld CPUs, %s memory; %s %s, Debian %s", cpu.c_str(),
                ::sysconf(_SC_NPROCESSORS_ONLN), memory.c_str(), system.sysname, system.release,
                FirstLine("/etc/debian_version").c_str());
  std::printf("%s; load average %s\n", machine, LoadAverage().c_str());
  std::printf("Kernel build: %s\n", system.version);
  return machine;
}

/// The programs timed against their peers.
struct Programs {
  std::string quarnel;  ///< quarnel-bench
  std::string kestro;
  /// With --base: the other build's, which divide and kestro run against
  /// instead of split.
  std::optional<std::pair<std::string, std::string>> base;
};

/// Runs the pairs that options ask for on case c in the work folder work
/// (on the file system fsName): divide and kestro against split (or the
/// base build's own) and against split then xxh128sum, unite against cat
/// and against xxh128sum -c then cat. Appends a result per pair to
/// results. Returns false when a run failed or an output differed from its
/// peer's (reported).
bool RunCase(const Case& c, const std::string& work, const std::string& fsName, const Options& options,
             const Programs& programs, std::vector<PairResult>& results) {
  const std::string src = work + "/source";
  const std::string dirA = work + "/a";
  const std::string dirB = work + "/b";
  const std::string pieces = work + "/pieces";
  const std::string log = work + "/log";
  const auto want = [&](const std::string& pair) {
    return options.only.empty() || std::find(options.only.begin(), options.only.end(), pair) != options.only.end();
  };
  // The peers that make the same two results as ours (the pieces and their
  // check), in the cases of 1200 KB and of 1 KB pieces; not against a base.
  const bool fair = !programs.base && (c.name == "big" || c.name == "many");

  if (FreeBytes(work) < 3 * c.bytes + 64 * kMiB) {
    std::printf("%s: no room for three copies of %s; skipped\n", c.name.c_str(), SizeText(c.bytes).c_str());
    return true;
  }
  bool ok = true;
  const std::int64_t piece = c.pieceKb * 1024;
  const std::string pieceKb = std::to_string(c.pieceKb);
  const std::string pieceBytes = std::to_string(piece);
  std::printf("%s: %lld bytes in pieces of %s\n", c.name.c_str(), static_cast<long long>(c.bytes),
              PieceText(c.pieceKb).c_str());
  std::fflush(stdout);
  if (c.sparse) {
    MakeSparseSource(src, c.bytes);
  } else {
    MakeSource(src, c.bytes);
  }

  const std::string suffixDigits = std::to_string(std::max<std::size_t>(6, std::to_string(c.bytes / piece).size()));
  // split's names are folder/PREFIX000000, ...; prefix p_ for the pieces
  // compared with ours, x_ for the pieces renamed p_1, p_2, ... (p_100000
  // is a name of both kinds).
  const auto runSplit = [&](const std::string& folder, const char* prefix = "p_") {
    return Run({"split", "-b", pieceBytes, "-a", suffixDigits, "-d", src, folder + "/" + prefix}, "", log);
  };
  // The peer of the dividers that makes the check file too: split, then
  // xxh128sum of its pieces in their order into p.xxh128, the two runs'
  // costs added as one run of `split ... && xxh128sum p_* > p.xxh128`.
  const auto runSplitAndSum = [&](const std::string& folder) -> std::optional<Cost> {
    const std::optional<Cost> split = runSplit(folder);
    if (!split) return std::nullopt;
    const std::optional<Cost> sum = Run(ManyNamesCommand({"xxh128sum"}, SortedFiles(folder), work + "/sum-list"),
                                        folder + "/p.xxh128", log, folder);
    if (!sum) return std::nullopt;
    return split->Then(*sum);
  };
  // Each timed run starts in an empty folder, just after the warm-up.
  const auto timed = [&](const std::string& folder, const std::function<std::optional<Cost>()>& run) {
    MakeFolder(folder);
    Warm(work, options.warmMiB);
    const double load = std::atof(LoadAverage().c_str());
    std::optional<Cost> cost = run();
    if (cost) cost->load = load;
    return cost;
  };

  // Times side A against side B, run after run, in both orders: A then B
  // in the first pair, B then A in the second, and so on. After each pair
  // of runs, same() checks (and reports) that the outputs are alike; then
  // both outputs go, outside the timing.
  const auto timePair = [&](PairResult r, const std::function<std::optional<Cost>()>& runA,
                            const std::function<std::optional<Cost>()>& runB, const std::function<bool()>& same) {
    for (int rep = 0; rep < options.repeats && ok; ++rep) {
      const bool aFirst = rep % 2 == 0;
      std::optional<Cost> a, b;
      if (aFirst) {
        a = timed(dirA, runA);
        if (a) b = timed(dirB, runB);
      } else {
        b = timed(dirB, runB);
        if (b) a = timed(dirA, runA);
      }
      if (!a || !b) {
        ok = false;
        break;
      }
      a->first = aFirst;
      b->first = !aFirst;
      r.a.runs.push_back(*a);
      r.b.runs.push_back(*b);
      if (options.verbose) {
        std::printf("  %s%s: %.3f s CPU (%.3f user) | %s: %.3f s CPU (%.3f user)\n", aFirst ? "" : "(second) ",
                    r.a.name.c_str(), a->cpu(), a->user, r.b.name.c_str(), b->cpu(), b->user);
        std::fflush(stdout);
      }
      if (!same()) ok = false;
      Remove(dirA);
      Remove(dirB);
    }
    results.push_back(r);
  };

  // command(program, folder): the run of program into folder.
  using Command = std::function<std::vector<std::string>(const std::string& program, const std::string& folder)>;
  const auto againstSplit = [&](const char* pair, const std::string& name, const std::string& program,
                                const std::string& baseProgram, const Command& command) {
    if (programs.base) {
      timePair(
          {pair, fsName, c.name, c.bytes, c.pieceKb, {name, {}}, {name + " (base)", {}}},
          [&] { return Run(command(program, dirA), "", log); },
          [&] { return Run(command(baseProgram, dirB), "", log); }, [&] { return SamePieces(dirA, dirB); });
      return;
    }
    timePair(
        {pair, fsName, c.name, c.bytes, c.pieceKb, {name, {}}, {"split -b", {}}},
        [&] { return Run(command(program, dirA), "", log); }, [&] { return runSplit(dirB); },
        [&] { return ComparePieces(NumberedPieces(dirA, "p_"), dirB); });
  };
  // The same, against split then xxh128sum: the pieces, and the hashes of
  // the two check files line by line.
  const auto againstSplitAndSum = [&](const char* pair, const std::string& name, const std::string& program,
                                      const Command& command) {
    timePair(
        {pair, fsName, c.name, c.bytes, c.pieceKb, {name, {}}, {"split && xxh128sum", {}}},
        [&] { return Run(command(program, dirA), "", log); }, [&] { return runSplitAndSum(dirB); },
        [&] {
          return ComparePieces(NumberedPieces(dirA, "p_"), dirB, "p.xxh128") &&
                 SameHashes(dirA + "/p.xxh128", dirB + "/p.xxh128");
        });
  };
  const Command divide = [&](const std::string& program, const std::string& folder) {
    return std::vector<std::string>{program, "divide", src, folder + "/p", pieceKb};
  };
  const Command kestro = [&](const std::string& program, const std::string& folder) {
    return std::vector<std::string>{program, src, folder + "/p", pieceKb};
  };
  if (c.recovery > 0) {
    // The recovery pairs alone, of the recovery cases alone.
    const std::string recovery = std::to_string(c.recovery);
    const std::string sliceBytes = std::to_string((piece + 3) / 4 * 4);
    const Command divideRec = [&](const std::string& program, const std::string& folder) {
      return std::vector<std::string>{program, "divide", src, folder + "/p", pieceKb, recovery};
    };
    const Command kestroRec = [&](const std::string& program, const std::string& folder) {
      return std::vector<std::string>{program, "-r", recovery, src, folder + "/p", pieceKb};
    };
    // par2 verify on the first set of each pair, outside the timing.
    const auto verified = [&](const std::string& folder) {
      if (Run({"par2", "verify", "-q", "p.par2"}, "", log, folder)) return true;
      std::fprintf(stderr, "bench_peers: par2 verify refused the set in %s\n", folder.c_str());
      return false;
    };
    // split, then par2 create of the same slices over its pieces, as one
    // run of `split ... && par2 create -s SLICE -c K q.par2 p_*`.
    const auto runSplitAndPar2 = [&](const std::string& folder) -> std::optional<Cost> {
      const std::optional<Cost> split = runSplit(folder);
      if (!split) return std::nullopt;
      std::vector<std::string> create{"par2", "create", "-q", "-s" + sliceBytes, "-c" + recovery, "q.par2"};
      const std::vector<std::string> names = SortedFiles(folder);
      create.insert(create.end(), names.begin(), names.end());
      const std::optional<Cost> par2 = Run(create, "", log, folder);
      if (!par2) return std::nullopt;
      return split->Then(*par2);
    };
    const auto againstPar2 = [&](const char* pair, const std::string& name, const std::string& program,
                                 const Command& command) {
      bool first = true;
      timePair(
          {pair, fsName, c.name, c.bytes, c.pieceKb, {name, {}}, {"split && par2 create", {}}},
          [&] { return Run(command(program, dirA), "", log); }, [&] { return runSplitAndPar2(dirB); },
          [&] {
            const bool checked = !first || verified(dirA);
            first = false;
            return checked && ComparePieces(NumberedPieces(dirA, "p_"), dirB, "p.xxh128");
          });
    };
    if (fsName != "tmpfs" || programs.base) {
      std::printf("%s: on tmpfs alone, not against a base; skipped\n", c.name.c_str());
    } else {
      if (want("divide-rec")) {
        bool first = true;
        timePair(
            {kDivideRec,
             fsName,
             c.name,
             c.bytes,
             c.pieceKb,
             {"quarnel-bench divide -r " + recovery, {}},
             {"quarnel-bench divide", {}}},
            [&] { return Run(divideRec(programs.quarnel, dirA), "", log); },
            [&] { return Run(divide(programs.quarnel, dirB), "", log); },
            [&] {
              const bool checked = !first || verified(dirA);
              first = false;
              return checked && SamePieces(dirA, dirB) && SameHashes(dirA + "/p.xxh128", dirB + "/p.xxh128");
            });
      }
      if (want("divide-par2") && ok)
        againstPar2(kDividePar2, "quarnel-bench divide -r " + recovery, programs.quarnel, divideRec);
      if (want("kestro-par2") && ok) againstPar2(kKestroPar2, "kestro -r " + recovery, programs.kestro, kestroRec);
      if (want("unite-repair") && ok) {
        // The set of a divide with its third piece lost; ours rebuilds it
        // beside the output and unites, par2 repair rebuilds it among the
        // pieces (where it goes again after each run, outside the timing),
        // then cat joins them.
        MakeFolder(pieces);
        if (!Run(divideRec(programs.quarnel, pieces), "", log)) Die("the divide of the pieces to rebuild failed");
        Remove(src);
        const std::string lost = pieces + "/p_3";
        const std::string kept = work + "/p_3";
        if (::rename(lost.c_str(), kept.c_str()) != 0) Die(Errno("rename " + lost));
        const std::vector<std::string> numbered = [&] {
          std::vector<std::string> names;
          for (std::int64_t n = 1; n <= (c.bytes + piece - 1) / piece; ++n)
            names.push_back("p_" + std::to_string(n));
          return names;
        }();
        // The check file, the index and the volumes beside the pieces.
        const std::size_t setFiles = 2 + static_cast<std::size_t>(c.recovery);
        std::vector<std::string> cat{"cat"};
        cat.insert(cat.end(), numbered.begin(), numbered.end());
        const auto runRepairAndCat = [&]() -> std::optional<Cost> {
          const std::optional<Cost> repair = Run({"par2", "repair", "-q", "p.par2"}, "", log, pieces);
          if (!repair) return std::nullopt;
          const std::optional<Cost> joined = Run(cat, dirB + "/out", log, pieces);
          if (!joined) return std::nullopt;
          // Outside the timing: the piece rebuilt is the one lost, and goes
          // again before ours runs.
          const bool rebuilt = SameBytes(lost, kept) && SortedFiles(pieces).size() == numbered.size() + setFiles;
          Remove(lost);
          if (!rebuilt) {
            std::fprintf(stderr, "bench_peers: par2 repair did not give %s back alone\n", lost.c_str());
            return std::nullopt;
          }
          return repair->Then(*joined);
        };
        timePair(
            {kUniteRepair,
             fsName,
             c.name,
             c.bytes,
             c.pieceKb,
             {"quarnel-bench unite (rebuilding)", {}},
             {"par2 repair && cat", {}}},
            [&] {
              return Run({programs.quarnel, "unite", pieces + "/p_1", dirA + "/out"}, "", log);
            },
            runRepairAndCat,
            [&] {
              // Ours leaves the pieces' folder as it was: one piece short.
              const bool same = FileSize(dirA + "/out") == c.bytes && SameBytes(dirA + "/out", dirB + "/out") &&
                                SortedFiles(pieces).size() == numbered.size() - 1 + setFiles;
              if (!same) std::fprintf(stderr, "bench_peers: the united files differ\n");
              return same;
            });
        Remove(pieces);
        Remove(kept);
      }
    }
    Remove(src);
    return ok;
  }
  if (want("divide")) {
    againstSplit(kDivide, "quarnel-bench divide", programs.quarnel, programs.base ? programs.base->first : "", divide);
  }
  if (want("divide-sum") && fair && ok)
    againstSplitAndSum(kDivideSum, "quarnel-bench divide", programs.quarnel, divide);
  if (want("kestro") && ok) {
    againstSplit(kKestro, "kestro", programs.kestro, programs.base ? programs.base->second : "", kestro);
  }
  if (want("kestro-sum") && fair && ok) againstSplitAndSum(kKestroSum, "kestro", programs.kestro, kestro);
  // In the cases of 2^16 and 2^20 pieces too, for the cost per piece with
  // the check file.
  const bool counted = !programs.base && (c.name == "count16" || c.name == "count20");
  const bool uniteCheck = want("unite-check") && (fair || counted);
  if ((want("unite") || uniteCheck) && ok) {
    // The pieces both sides unite, made by split and given kestro's
    // names; the source goes, so that three copies of the file need
    // room at most.
    MakeFolder(pieces);
    if (!runSplit(pieces, "x_")) Die("split could not make the pieces to unite");
    const std::vector<std::string> names = SortedFiles(pieces);
    std::vector<std::string> numbered;
    for (std::size_t i = 0; i < names.size(); ++i) {
      numbered.push_back("p_" + std::to_string(i + 1));
      if (::rename((pieces + "/" + names[i]).c_str(), (pieces + "/" + numbered.back()).c_str()) != 0)
        Die(Errno("rename"));
    }
    // Linux takes at most 6 MiB of arguments whatever the stack: more
    // names go to cat through xargs, a few runs of cat of 4 MB of names
    // each, all timed as cat's side.
    const std::string catList = work + "/cat-list";
    const std::vector<std::string> catArgs = ManyNamesCommand({"cat"}, numbered, catList);
    const std::string catName = catArgs[0] == "cat" ? "cat" : "cat (xargs)";
    Remove(src);
    const auto sameOut = [&] {
      if (FileSize(dirA + "/out") == c.bytes && SameBytes(dirA + "/out", dirB + "/out")) return true;
      std::fprintf(stderr, "bench_peers: the united files differ\n");
      return false;
    };
    const auto runUnite = [&] { return Run({programs.quarnel, "unite", pieces + "/p_1", dirA + "/out"}, "", log); };
    const auto runCat = [&] { return Run(catArgs, dirB + "/out", log, pieces); };
    if (want("unite") && ok) {
      timePair({kUnite, fsName, c.name, c.bytes, c.pieceKb, {"quarnel-bench unite", {}}, {catName, {}}}, runUnite,
               runCat, sameOut);
    }
    if (uniteCheck && ok) {
      // The pieces' check file, as a divide writes it; with it the unite
      // checks every piece as it copies it, and the peer checks them all
      // first: xxh128sum -c, then cat, as one run.
      const std::string sumList = work + "/sum-list";
      if (!Run(ManyNamesCommand({"xxh128sum"}, numbered, sumList), pieces + "/p.xxh128", log, pieces))
        Die("xxh128sum could not make the check file of the pieces");
      const auto runCheckAndCat = [&]() -> std::optional<Cost> {
        const std::optional<Cost> check = Run({"xxh128sum", "-c", "p.xxh128"}, "", log, pieces);
        if (!check) return std::nullopt;
        const std::optional<Cost> joined = runCat();
        if (!joined) return std::nullopt;
        return check->Then(*joined);
      };
      timePair({kUniteCheck,
                fsName,
                c.name,
                c.bytes,
                c.pieceKb,
                {"quarnel-bench unite", {}},
                {"xxh128sum -c && " + catName, {}}},
               runUnite, runCheckAndCat, sameOut);
      Remove(sumList);
    }
    Remove(pieces);
    Remove(catList);
  }
  Remove(src);
  return ok;
}

/// The budgets of the way to the first piece and of the cost per piece.
constexpr double kFirstPieceBudget = 1.0;  ///< seconds to the first piece at 2^24 pieces
constexpr double kFirstByteBudget = 0.3;   ///< seconds to the checked unite's output at 2^20 pieces
/// The unite whose way to its output has kFirstByteBudget.
const char* const kCheckedUnite = "quarnel-bench unite (check file)";
constexpr double kPerPieceGrowthBudget = 1.15;  ///< cost per piece at 2^20 over that at 2^16
/// The longest wait for a first piece before the run is given up.
constexpr double kFirstPieceWait = 600;

double MonotonicNow() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

/// Runs argv (in cwd when given), standard output to out, and watches folder
/// through inotify for the creation of name. Returns the seconds from the
/// run's start, or with sayOk from the "OK at" line that quarnel-bench
/// prints, to that creation; the run is then killed. nullopt (reported)
/// when the run ended first or the wait lasted too long.
std::optional<double> TimeToFirst(const std::vector<std::string>& argv, const std::string& folder,
                                  const std::string& name, const std::string& out, bool sayOk) {
  const int watch = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  if (watch < 0 || ::inotify_add_watch(watch, folder.c_str(), IN_CREATE) < 0) Die(Errno("inotify on " + folder));
  std::fflush(nullptr);
  const double start = MonotonicNow();
  const pid_t pid = ::fork();
  if (pid < 0) Die(Errno("fork"));
  if (pid == 0) {
    ::setsid();
    if (sayOk) ::setenv("QUARNEL_BENCH_SAY_OK", "1", 1);
    const int outFd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int nullFd = ::open("/dev/null", O_RDWR);
    if (outFd < 0 || nullFd < 0 || ::dup2(nullFd, 0) < 0 || ::dup2(outFd, 1) < 0 || ::dup2(nullFd, 2) < 0) _exit(126);
    std::vector<char*> words;
    for (const std::string& word : argv)
      words.push_back(const_cast<char*>(word.c_str()));
    words.push_back(nullptr);
    ::execvp(words[0], words.data());
    _exit(127);
  }
  std::optional<double> seen;
  bool ended = false;
  alignas(inotify_event) char events[64 * 1024];
  while (!seen && !ended && MonotonicNow() - start < kFirstPieceWait) {
    pollfd wait{watch, POLLIN, 0};
    if (::poll(&wait, 1, 100) > 0) {
      const ssize_t got = ::read(watch, events, sizeof events);
      for (ssize_t at = 0; at < got;) {
        const auto* event = reinterpret_cast<const inotify_event*>(events + at);
        if (event->len > 0 && name == event->name) seen = MonotonicNow();
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    }
    int status = 0;
    if (!seen && ::waitpid(pid, &status, WNOHANG) == pid) ended = true;
  }
  if (!ended) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
  }
  ::close(watch);
  if (!seen) {
    std::fprintf(stderr, "bench_peers: %s made no %s in %s\n", argv[0].c_str(), name.c_str(), folder.c_str());
    return std::nullopt;
  }
  if (!sayOk) return *seen - start;
  const std::string line = LineOf(out.c_str(), "OK at ");
  if (line.empty()) {
    std::fprintf(stderr, "bench_peers: %s said nothing of its OK\n", argv[0].c_str());
    return std::nullopt;
  }
  return *seen - static_cast<double>(std::atoll(line.c_str())) / 1e9;
}

/// The times to the first piece of one program at one count.
struct FirstTimes {
  std::string program;
  int log2 = 0;  ///< 2^log2 pieces
  std::vector<double> seconds;
};

/// Times the way to the first piece at each count that options ask for
/// (2^16 and 2^20 with the cases count16 and count20, 2^24 with --full), in
/// an empty folder of work, from sparse sources of that many 1 KB pieces.
/// Returns false when a run failed.
bool TimeFirstPieces(const std::string& work, const Options& options, const Programs& programs,
                     std::vector<FirstTimes>& times) {
  const auto chosen = [&](const char* name) {
    return std::find(options.cases.begin(), options.cases.end(), name) != options.cases.end();
  };
  std::vector<int> counts;
  if (chosen("count16")) counts.push_back(16);
  if (chosen("count20")) counts.push_back(20);
  if (options.full) counts.push_back(24);
  const std::string src = work + "/first-source";
  const std::string folder = work + "/first";
  const std::string pieces = work + "/first-pieces";
  const std::string out = work + "/first-out";
  for (const int log2 : counts) {
    const std::int64_t count = std::int64_t{1} << log2;
    std::printf("to the first piece: %lld pieces of 1 KB\n", static_cast<long long>(count));
    std::fflush(stdout);
    MakeSparseSource(src, count * 1024);
    const std::string digits = std::to_string(std::max<std::size_t>(6, std::to_string(count).size()));
    struct Program {
      std::string name;
      std::vector<std::string> argv;
      std::string first;
      bool sayOk;
      bool checkFile = false;  ///< the pieces' check file beside them, made before the first run
    };
    std::vector<Program> runs{
        {"quarnel-bench divide", {programs.quarnel, "divide", src, folder + "/p", "1"}, "p_1", true},
        {"kestro", {programs.kestro, src, folder + "/p", "1"}, "p_1", false},
        {"split -b",
         {"split", "-b", "1024", "-a", digits, "-d", src, folder + "/p_"},
         "p_" + std::string(static_cast<std::size_t>(std::stoi(digits)), '0'),
         false},
    };
    // The unite needs the pieces themselves: not at 2^24, 16 GiB of them.
    if (log2 < 24) {
      MakeFolder(pieces);
      if (!Run({"split", "-b", "1024", "-a", digits, "-d", src, pieces + "/x_"}, "", out)) return false;
      const std::vector<std::string> names = SortedFiles(pieces);
      for (std::size_t i = 0; i < names.size(); ++i) {
        if (::rename((pieces + "/" + names[i]).c_str(), (pieces + "/p_" + std::to_string(i + 1)).c_str()) != 0)
          Die(Errno("rename"));
      }
      runs.push_back(
          {"quarnel-bench unite", {programs.quarnel, "unite", pieces + "/p_1", folder + "/out"}, "out", true});
      // With the check file a divide writes, which tells which pieces are
      // there: the unite's usual case.
      runs.push_back({kCheckedUnite, {programs.quarnel, "unite", pieces + "/p_1", folder + "/out"}, "out", true, true});
    }
    const int repeats = log2 >= 24 ? std::min(options.repeats, 3) : options.repeats;
    for (const Program& program : runs) {
      if (program.checkFile) {
        std::vector<std::string> numbered;
        for (std::int64_t n = 1; n <= count; ++n)
          numbered.push_back("p_" + std::to_string(n));
        const std::string sumList = work + "/first-sum-list";
        if (!Run(ManyNamesCommand({"xxh128sum"}, numbered, sumList), pieces + "/p.xxh128", out, pieces)) return false;
        Remove(sumList);
      }
      FirstTimes result{program.name, log2, {}};
      for (int rep = 0; rep < repeats; ++rep) {
        MakeFolder(folder);
        const std::optional<double> seconds = TimeToFirst(program.argv, folder, program.first, out, program.sayOk);
        Remove(folder);
        if (!seconds) return false;
        result.seconds.push_back(*seconds);
        if (options.verbose) std::printf("  %s: %.3f s\n", program.name.c_str(), *seconds);
      }
      times.push_back(result);
    }
    Remove(pieces);
    Remove(src);
    Remove(out);
  }
  return true;
}

/// Prints the medians of the way to the first piece and checks its budget.
/// Returns false when the budget is missed.
bool PrintFirstPieceTable(const std::vector<FirstTimes>& times) {
  if (times.empty()) return true;
  std::printf(
      "\nFrom OK (quarnel-bench) or the start (kestro, split) to the first piece (the unite: its output), "
      "in an empty folder on tmpfs, median seconds:\n\n");
  std::printf("| program | pieces | runs | seconds |\n|---|--:|--:|--:|\n");
  bool met = true;
  bool byteMet = true;
  for (const FirstTimes& t : times) {
    const double median = Median(t.seconds);
    std::printf("| %s | 2^%d | %zu | %.3f |\n", t.program.c_str(), t.log2, t.seconds.size(), median);
    if (t.log2 == 24 && t.program != "split -b" && median > kFirstPieceBudget) met = false;
    if (t.log2 == 20 && t.program == kCheckedUnite && median > kFirstByteBudget) byteMet = false;
  }
  const bool measured = std::any_of(times.begin(), times.end(), [](const FirstTimes& t) { return t.log2 == 24; });
  if (measured) {
    std::printf("\nBudget: at most %.1f s to the first piece at 2^24 pieces: %s\n", kFirstPieceBudget,
                met ? "met" : "MISSED");
  }
  const bool checked = std::any_of(times.begin(), times.end(),
                                   [](const FirstTimes& t) { return t.log2 == 20 && t.program == kCheckedUnite; });
  if (checked) {
    std::printf("\nBudget: at most %.1f s from OK to the output of the unite with a check file at 2^20 pieces: %s\n",
                kFirstByteBudget, byteMet ? "met" : "MISSED");
  }
  return met && byteMet;
}

/// Prints the cost per piece at 2^16 and 2^20 pieces, ours beside split and
/// cat, and checks its budget. Returns false when the budget is missed.
bool PrintPerPieceTable(const std::vector<PairResult>& results) {
  bool met = true;
  bool any = false;
  for (const char* pair : {kDivide, kKestro, kUnite, kUniteCheck}) {
    for (const PairResult& at16 : results) {
      if (at16.pair != pair || at16.caseName != "count16") continue;
      const auto at20 = std::find_if(results.begin(), results.end(), [&](const PairResult& r) {
        return r.pair == pair && r.caseName == "count20" && r.fs == at16.fs;
      });
      if (at20 == results.end()) continue;
      if (!any) {
        std::printf("\nCost per piece (median CPU over the pieces), 1 KB pieces of a sparse file:\n\n");
        std::printf("| program | fs | µs at 2^16 | µs at 2^20 | 2^20 / 2^16 |\n|---|---|--:|--:|--:|\n");
        any = true;
      }
      for (const bool sideA : {true, false}) {
        const Side& s16 = sideA ? at16.a : at16.b;
        const Side& s20 = sideA ? at20->a : at20->b;
        const double us16 = s16.MedianOf(&Cost::cpu) / static_cast<double>(std::int64_t{1} << 16) * 1e6;
        const double us20 = s20.MedianOf(&Cost::cpu) / static_cast<double>(std::int64_t{1} << 20) * 1e6;
        const double growth = us16 > 0 ? us20 / us16 : 0;
        const std::string name = sideA && std::string(pair) == kUniteCheck ? kCheckedUnite : s16.name;
        std::printf("| %s | %s | %.2f | %.2f | %.2f%s |\n", name.c_str(), at16.fs.c_str(), us16, us20, growth,
                    sideA && growth > kPerPieceGrowthBudget ? " (MISSED)" : "");
        if (sideA && growth > kPerPieceGrowthBudget) met = false;
      }
    }
  }
  if (any) {
    std::printf("\nBudget: ours at 2^20 within %.2f times the cost per piece at 2^16: %s\n", kPerPieceGrowthBudget,
                met ? "met" : "MISSED");
  }
  return met;
}

/// The lowest and the highest 1-minute load average before the runs of r.
std::string LoadRange(const PairResult& r) {
  double low = 1e9, high = 0;
  for (const Side* side : {&r.a, &r.b}) {
    for (const Cost& c : side->runs) {
      low = std::min(low, c.load);
      high = std::max(high, c.load);
    }
  }
  char text[64];
  std::snprintf(text, sizeof text, "%.1f–%.1f", low, high);
  return text;
}

/// Prints every pair's medians: CPU, wall time and peak memory, then user
/// and system time, under the machine and the file systems.
void PrintCostTables(const std::string& machine, const std::vector<std::string>& fileSystems,
                     const std::vector<PairResult>& results) {
  std::printf("\n%s; file systems:", machine.c_str());
  for (const std::string& place : fileSystems)
    std::printf(" %s", place.c_str());
  std::printf("\n");
  std::printf(
      "\n| pair | fs | file | pieces | runs | CPU s A | CPU s B | CPU ratio | wall s A | wall s B | wall ratio | peak "
      "A | peak B | load |\n");
  std::printf("|---|---|---|---|--:|--:|--:|--:|--:|--:|--:|--:|--:|---|\n");
  for (const PairResult& r : results) {
    if (r.a.runs.empty()) continue;
    std::printf(
        "| %s | %s | %s | %s | %zu | %.3f | %.3f | **%.2f** | %.3f | %.3f | %.2f | %.1f MiB | %.1f MiB | %s |\n",
        (r.a.name + " / " + r.b.name).c_str(), r.fs.c_str(), SizeText(r.bytes).c_str(), PieceText(r.pieceKb).c_str(),
        r.a.runs.size(), r.a.MedianOf(&Cost::cpu), r.b.MedianOf(&Cost::cpu),
        r.a.MedianOf(&Cost::cpu) / r.b.MedianOf(&Cost::cpu), r.a.MedianOf(&Cost::wall), r.b.MedianOf(&Cost::wall),
        r.a.MedianOf(&Cost::wall) / r.b.MedianOf(&Cost::wall), static_cast<double>(r.a.PeakKb()) / 1024,
        static_cast<double>(r.b.PeakKb()) / 1024, LoadRange(r).c_str());
  }
  std::printf(
      "\nMedian user and system seconds:\n\n| pair | fs | file | pieces | user A | sys A | user B | sys B "
      "|\n|---|---|---|---|--:|--:|--:|--:|\n");
  for (const PairResult& r : results) {
    if (r.a.runs.empty()) continue;
    std::printf("| %s | %s | %s | %s | %.3f | %.3f | %.3f | %.3f |\n", (r.a.name + " / " + r.b.name).c_str(),
                r.fs.c_str(), SizeText(r.bytes).c_str(), PieceText(r.pieceKb).c_str(), r.a.MedianOf(&Cost::user),
                r.a.MedianOf(&Cost::sys), r.b.MedianOf(&Cost::user), r.b.MedianOf(&Cost::sys));
  }
}

/// The CPU ratio A/B of r's medians, each side in the same place of its
/// pairs: first (true: after the pair before was compared and removed) or
/// second (false: right after the other side's run).
double RatioOf(const PairResult& r, bool first) {
  const double b = r.b.MedianOf(&Cost::cpu, first);
  return b > 0 ? r.a.MedianOf(&Cost::cpu, first) / b : 0;
}

/// The ratio in both places, "first / second", or "" when either has no
/// run.
std::string BothOrders(const PairResult& r) {
  if (r.a.RunsOf(true) == 0 || r.a.RunsOf(false) == 0) return "";
  char cell[64];
  std::snprintf(cell, sizeof cell, "%.2f / %.2f", RatioOf(r, true), RatioOf(r, false));
  return cell;
}

/// Prints the CPU ratios by case, one column a pair, in both orders: the
/// median of A's runs over B's where each ran first of its pair, then where
/// each ran second (ours right after the peer's run, and the peer's right
/// after ours).
void PrintRatioTable(const std::vector<PairResult>& results, bool againstBase) {
  const char* const pairs[] = {kDivide, kKestro, kUnite, kDivideSum, kKestroSum, kUniteCheck};
  std::printf(
      "\nCPU ratio A/B (medians), each first of its pair / each right after the other's run:\n\n| fs | file | pieces | "
      "%s | unite/cat | divide / "
      "split && xxh128sum | kestro / split && xxh128sum | unite (check file) / xxh128sum -c && cat |\n",
      againstBase ? "divide/base | kestro/base" : "divide/split | kestro/split");
  std::printf("|---|---|---|--:|--:|--:|--:|--:|--:|\n");
  std::vector<std::pair<std::string, std::string>> rows;
  for (const PairResult& r : results) {
    if (std::find(rows.begin(), rows.end(), std::pair{r.fs, r.caseName}) == rows.end())
      rows.emplace_back(r.fs, r.caseName);
  }
  for (const auto& [fsName, caseName] : rows) {
    const PairResult* any = nullptr;
    std::string cells;
    for (const char* pair : pairs) {
      const PairResult* found = nullptr;
      for (const PairResult& r : results) {
        if (r.fs == fsName && r.caseName == caseName && r.pair == pair && !r.a.runs.empty()) found = &r;
      }
      cells += " " + (found ? BothOrders(*found) : std::string()) + " |";
      if (found) any = found;
    }
    if (any) {
      std::printf("| %s | %s | %s |%s\n", fsName.c_str(), SizeText(any->bytes).c_str(), PieceText(any->pieceKb).c_str(),
                  cells.c_str());
    }
  }
}

/// A ratio that must hold in both orders: of pair, in case, on fs (any
/// when empty).
struct RatioBudget {
  const char* pair;
  const char* caseName;
  const char* fs;
  double most;
};

/// Prints every ratio budget that the runs measured, in both orders, and
/// whether it was met: only when it was in both. Returns false when one was
/// missed.
bool PrintRatioBudgets(const std::vector<PairResult>& results) {
  static const RatioBudget budgets[] = {
      {kDivideSum, "big", "", 0.75},    {kDivideSum, "many", "", 0.75},   {kKestroSum, "big", "", 0.75},
      {kKestroSum, "many", "", 0.75},   {kUniteCheck, "big", "", 0.80},   {kUniteCheck, "many", "", 0.90},
      {kDivide, "big", "tmpfs", 1.05},  {kKestro, "big", "tmpfs", 1.00},  {kUnite, "big", "tmpfs", 1.10},
      {kDivide, "many", "tmpfs", 1.30}, {kKestro, "many", "tmpfs", 1.20}, {kUnite, "many", "tmpfs", 1.60},
      {kDivide, "big", "ext4", 0.90},   {kKestro, "big", "ext4", 0.90},   {kUnite, "big", "ext4", 0.90},
      {kDivide, "many", "ext4", 0.90},  {kKestro, "many", "ext4", 0.90},  {kUnite, "many", "ext4", 0.90},
  };
  bool met = true;
  bool any = false;
  for (const RatioBudget& budget : budgets) {
    for (const PairResult& r : results) {
      if (r.pair != budget.pair || r.caseName != budget.caseName || (*budget.fs && r.fs != budget.fs)) continue;
      if (r.a.RunsOf(true) == 0 || r.a.RunsOf(false) == 0) continue;
      if (!any) {
        std::printf(
            "\nBudgets of the CPU ratio, each to hold in both orders:\n\n| pair | fs | file | pieces | budget | each "
            "first | each after the other | |\n|---|---|---|---|--:|--:|--:|---|\n");
        any = true;
      }
      const double first = RatioOf(r, true);
      const double second = RatioOf(r, false);
      const bool held = first <= budget.most && second <= budget.most;
      std::printf("| %s | %s | %s | %s | ≤ %.2f | %.2f | %.2f | %s |\n", r.pair.c_str(), r.fs.c_str(),
                  SizeText(r.bytes).c_str(), PieceText(r.pieceKb).c_str(), budget.most, first, second,
                  held ? "met" : "MISSED");
      if (!held) met = false;
    }
  }
  if (any) std::printf("\nBudgets of the CPU ratio: %s\n", met ? "all met" : "MISSED (see above)");
  return met;
}

/// A budget of a recovery pair: its CPU or wall ratio A/B over all its
/// runs, in case.
struct RecoveryBudget {
  const char* pair;
  const char* caseName;
  bool wall;  ///< the wall ratio, else the CPU ratio
  double most;
};

/// Prints every recovery budget that the runs measured, the ratio of the
/// medians of all runs and of each order, and whether it was met. Told,
/// not the status.
bool PrintRecoveryBudgets(const std::vector<PairResult>& results) {
  static const RecoveryBudget budgets[] = {
      {kDivideRec, "rec10", true, 1.5},     {kDividePar2, "rec10", false, 1.0},  {kKestroPar2, "rec10", false, 1.0},
      {kDividePar2, "rec1200", false, 0.5}, {kDividePar2, "rec1200", true, 0.5}, {kKestroPar2, "rec1200", false, 0.5},
      {kKestroPar2, "rec1200", true, 0.5},  {kUniteRepair, "rec10", true, 0.5},
  };
  bool met = true;
  bool any = false;
  for (const RecoveryBudget& budget : budgets) {
    for (const PairResult& r : results) {
      if (r.pair != budget.pair || r.caseName != budget.caseName || r.a.runs.empty()) continue;
      if (!any) {
        std::printf(
            "\nBudgets of the recovery pairs (medians of all runs; then of each first of its pair / each after "
            "the other):\n\n| pair | file | pieces | ratio | budget | all runs | by order | |\n"
            "|---|---|---|---|--:|--:|--:|---|\n");
        any = true;
      }
      const auto ratio = [&](std::optional<bool> first) {
        const double b = budget.wall ? r.b.MedianOf(&Cost::wall, first) : r.b.MedianOf(&Cost::cpu, first);
        const double a = budget.wall ? r.a.MedianOf(&Cost::wall, first) : r.a.MedianOf(&Cost::cpu, first);
        return b > 0 ? a / b : 0;
      };
      const double all = ratio(std::nullopt);
      char orders[64] = "";
      if (r.a.RunsOf(true) > 0 && r.a.RunsOf(false) > 0)
        std::snprintf(orders, sizeof orders, "%.2f / %.2f", ratio(true), ratio(false));
      const bool held = all <= budget.most;
      std::printf("| %s | %s | %s | %s | ≤ %.2f | %.2f | %s | %s |\n", r.pair.c_str(), SizeText(r.bytes).c_str(),
                  PieceText(r.pieceKb).c_str(), budget.wall ? "wall" : "CPU", budget.most, all, orders,
                  held ? "met" : "MISSED");
      if (!held) met = false;
    }
  }
  if (any) std::printf("\nBudgets of the recovery pairs: %s\n", met ? "all met" : "MISSED (see above)");
  return met;
}

/// Prints the per-byte cost: each program's median CPU per byte of the small
/// and the big file (both in 1200 KB pieces), and the same net of its
/// start-up (the median at one byte) where that was run.
void PrintPerByteTable(const std::vector<PairResult>& results, const Options& options) {
  std::printf(
      "\nCPU per byte (ns/B), median CPU over file size, small file (%s) against big file (%s), 1200 KB pieces; "
      "\"net\" subtracts the one-byte run's CPU:\n\n",
      SizeText(options.small).c_str(), SizeText(options.big).c_str());
  std::printf("| program | fs | small | big | big / small | small net | big net | big / small net |\n");
  std::printf("|---|---|--:|--:|--:|--:|--:|--:|\n");
  std::map<std::pair<std::string, std::string>, std::map<std::string, std::pair<double, std::int64_t>>> perSide;
  for (const PairResult& r : results) {
    if (r.a.runs.empty()) continue;
    perSide[{r.a.name, r.fs}][r.caseName] = {r.a.MedianOf(&Cost::cpu), r.bytes};
    perSide[{r.b.name + " (vs " + r.a.name + ")", r.fs}][r.caseName] = {r.b.MedianOf(&Cost::cpu), r.bytes};
  }
  for (const auto& [key, sizes] : perSide) {
    if (!sizes.count("small") || !sizes.count("big")) continue;
    const auto [smallCpu, smallBytes] = sizes.at("small");
    const auto [bigCpu, bigBytes] = sizes.at("big");
    const double sm = smallCpu / static_cast<double>(smallBytes) * 1e9;
    const double bg = bigCpu / static_cast<double>(bigBytes) * 1e9;
    std::printf("| %s | %s | %.3f | %.3f | %.2f |", key.first.c_str(), key.second.c_str(), sm, bg, bg / sm);
    if (sizes.count("tiny")) {
      const double fixed = sizes.at("tiny").first;
      const double sn = (smallCpu - fixed) / static_cast<double>(smallBytes) * 1e9;
      const double gn = (bigCpu - fixed) / static_cast<double>(bigBytes) * 1e9;
      std::printf(" %.3f | %.3f | %.2f |\n", sn, gn, gn / sn);
    } else {
      std::printf(" | | |\n");
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  g_launcher.Start();
  const Options options = Parse(argc, argv);
  const std::string machine = PrintMachine();
  Programs programs{options.bin + "/quarnel-bench", options.bin + "/kestro", std::nullopt};
  if (!options.base.empty()) {
    programs.base.emplace(options.base + "/quarnel-bench", options.base + "/kestro");
    std::printf("divide and kestro against the build in %s\n", options.base.c_str());
  }
  for (const std::string& program : {programs.quarnel, programs.kestro}) {
    if (::access(program.c_str(), X_OK) != 0) Die(Errno(program));
  }
  if (programs.base) {
    for (const std::string& program : {programs.base->first, programs.base->second}) {
      if (::access(program.c_str(), X_OK) != 0) Die(Errno(program));
    }
  }
  std::printf("%d runs per side, A B A B ...; %lld MiB taken and given back before each run\n", options.repeats,
              static_cast<long long>(options.warmMiB));
  std::fflush(stdout);

  std::vector<Case> cases;
  for (const std::string& name : options.cases)
    cases.push_back(MakeCase(name, options));

  bool ok = true;
  std::vector<PairResult> results;
  std::vector<FirstTimes> firstTimes;
  std::vector<std::string> fileSystems;  // Each folder and its file system.
  for (const std::string& parent : options.folders) {
    if (!ok) break;
    char pattern[4096];
    std::snprintf(pattern, sizeof pattern, "%s/quarnel-bench.XXXXXX", parent.c_str());
    if (!::mkdtemp(pattern)) Die(Errno("mkdtemp in " + parent));
    const std::string work = pattern;
    g_workFolders.push_back(work);
    const std::string fsName = FsName(work);
    fileSystems.push_back(parent + " " + fsName);
    std::printf("\nWork folder %s (%s, %s free)\n", work.c_str(), fsName.c_str(), SizeText(FreeBytes(work)).c_str());
    std::fflush(stdout);
    if (fsName == "tmpfs" && !programs.base) ok = TimeFirstPieces(work, options, programs, firstTimes);
    for (const Case& c : cases) {
      if (!ok) break;
      ok = RunCase(c, work, fsName, options, programs, results);
    }
  }
  for (const std::string& work : g_workFolders)
    Remove(work);

  PrintCostTables(machine, fileSystems, results);
  PrintRatioTable(results, programs.base.has_value());
  PrintPerByteTable(results, options);
  const bool firstMet = PrintFirstPieceTable(firstTimes);
  const bool perPieceMet = PrintPerPieceTable(results);
  // Told, not the status: make bench goes on to the benchmarks after this one.
  const bool ratiosMet = programs.base || PrintRatioBudgets(results);
  const bool recoveryMet = PrintRecoveryBudgets(results);
  std::printf("\nLoad average at the end: %s\n", LoadAverage().c_str());
  std::printf("\n%s\n", ok ? "Every output matched its peer's byte for byte." : "FAILED: see above.");
  if (!firstMet || !perPieceMet) std::printf("A budget was missed: see above.\n");
  if (!ratiosMet) std::printf("A budget of the CPU ratios was missed: see above.\n");
  if (!recoveryMet) std::printf("A budget of the recovery pairs was missed: see above.\n");
  return ok && firstMet && perPieceMet ? 0 : 1;
}
