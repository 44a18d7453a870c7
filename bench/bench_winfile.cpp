// Copies one large file in 2048-byte blocks, as the range copy does, through
// the real file layer at several buffer sizes and through bare system calls,
// and prints the rate of each. Usage: bench_winfile [MiB [repeats [folder]]]
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "winfile/posix_file.h"
#include "winfile/winfile.h"

namespace {

using namespace winfile;

constexpr std::int64_t kBlock = 2048;
constexpr std::int64_t kMiB = 1 << 20;

[[noreturn]] void Die(const std::string& what) {
  std::fprintf(stderr, "bench_winfile: %s: %s\n", what.c_str(), std::strerror(errno));
  std::exit(1);
}

/// Makes path a file of size bytes that are not all alike.
void MakeSource(const std::string& path, std::int64_t size) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) Die("create " + path);
  std::vector<unsigned char> chunk(kMiB);
  std::uint32_t state = 12345;
  for (std::int64_t done = 0; done < size; done += kMiB) {
    for (auto& byte : chunk)
      byte = static_cast<unsigned char>((state = state * 1664525u + 1013904223u) >> 24);
    const auto count = static_cast<std::size_t>(std::min(kMiB, size - done));
    for (std::size_t put = 0; put < count;) {
      const ssize_t n = ::write(fd, chunk.data() + put, count - put);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) Die("write " + path);
      put += static_cast<std::size_t>(n);
    }
  }
  if (::close(fd) != 0) Die("close " + path);
}

/// The copy as the range copy does it: one _lread and one _lwrite a block.
std::int64_t CopyThroughLayer(const std::string& from, const std::string& to) {
  char block[kBlock];
  const HFILE source = _lopen(from.c_str(), OF_READ);
  if (source <= 0) Die("_lopen " + from);
  const HFILE target = _lcreat(to.c_str(), 0);
  if (target <= 0) Die("_lcreat " + to);
  std::int64_t total = 0;
  for (;;) {
    const std::int64_t got = _lread(source, block, kBlock);
    if (got < 0) Die("_lread " + from);
    if (got == 0) break;
    if (_lwrite(target, block, got) != got) Die("_lwrite " + to);
    total += got;
  }
  if (_lclose(source) != 0) Die("_lclose " + from);
  if (_lclose(target) != 0) Die("_lclose " + to);
  return total;
}

/// The same copy with one bare read and one bare write system call a block;
/// gives the I/O pulse before each call, as the layer does.
std::int64_t CopyUnbuffered(const std::string& from, const std::string& to) {
  char block[kBlock];
  GiveIoPulse();
  const int source = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (source < 0) Die("open " + from);
  GiveIoPulse();
  const int target = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (target < 0) Die("open " + to);
  std::int64_t total = 0;
  for (;;) {
    GiveIoPulse();
    const ssize_t got = ::read(source, block, kBlock);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) Die("read " + from);
    if (got == 0) break;
    GiveIoPulse();
    if (::write(target, block, static_cast<std::size_t>(got)) != got) Die("write " + to);
    total += got;
  }
  GiveIoPulse();
  if (::close(source) != 0) Die("close " + from);
  GiveIoPulse();
  if (::close(target) != 0) Die("close " + to);
  return total;
}

struct Result {
  double best_seconds = 0;
  double median_seconds = 0;
  long calls = 0;  ///< System calls of one copy, counted by the I/O pulse.
};

template <typename Copy>
Result Measure(Copy copy, const std::string& from, const std::string& to, std::int64_t size, int repeats) {
  std::vector<double> times;
  long calls = 0;
  SetIoPulse([&calls] { ++calls; });
  for (int run = 0; run < repeats; ++run) {
    calls = 0;
    const auto start = std::chrono::steady_clock::now();
    const std::int64_t copied = copy(from, to);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    if (copied != size) {
      std::fprintf(stderr, "bench_winfile: copied %lld of %lld bytes\n", static_cast<long long>(copied),
                   static_cast<long long>(size));
      std::exit(1);
    }
    if (::unlink(to.c_str()) != 0) Die("unlink " + to);
    times.push_back(took.count());
  }
  SetIoPulse({});
  std::sort(times.begin(), times.end());
  return Result{times.front(), times[times.size() / 2], calls};
}

void PrintRow(const char* name, const Result& result, std::int64_t size) {
  const double mib = static_cast<double>(size) / kMiB;
  std::printf("%-22s %9.0f %9.0f %11.3f %12ld\n", name, mib / result.best_seconds, mib / result.median_seconds,
              result.best_seconds, result.calls);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  const std::int64_t size = (argc > 1 ? std::atoll(argv[1]) : 256) * kMiB;
  if (size <= 0) {
    std::fprintf(stderr, "usage: bench_winfile [MiB [repeats [folder]]]\n");
    return 2;
  }
  const int repeats = std::max(1, argc > 2 ? std::atoi(argv[2]) : 5);
  const char* tmp = std::getenv("TMPDIR");
  std::string folder = argc > 3 ? argv[3] : (tmp && *tmp ? tmp : "/tmp");
  folder += "/bench_winfile-XXXXXX";
  if (!::mkdtemp(folder.data())) Die("mkdtemp " + folder);
  const std::string source = folder + "/source", target = folder + "/target";

  MakeSource(source, size);
  CopyUnbuffered(source, target);  // Warms the page cache.
  ::unlink(target.c_str());

  std::printf("copy of %lld MiB in %lld-byte blocks, best of %d (%s)\n", static_cast<long long>(size / kMiB),
              static_cast<long long>(kBlock), repeats, folder.c_str());
  std::printf("%-22s %9s %9s %11s %12s\n", "buffer", "best MiB/s", "med MiB/s", "best s", "syscalls");
  PrintRow("none (bare syscalls)", Measure(CopyUnbuffered, source, target, size, repeats), size);
  for (std::size_t buffer = 4096; buffer <= (std::size_t{1} << 20); buffer *= 2) {
    PosixFileInterface files(buffer);
    FileInterface* const previous = SetFileInterface(&files);
    char name[32];
    std::snprintf(name, sizeof name, "%zu KiB%s", buffer / 1024, buffer == kDefaultBufferSize ? " (default)" : "");
    PrintRow(name, Measure(CopyThroughLayer, source, target, size, repeats), size);
    SetFileInterface(previous);
  }
  if (::unlink(source.c_str()) != 0) Die("unlink " + source);
  if (::rmdir(folder.c_str()) != 0) Die("rmdir " + folder);
  return 0;
}
