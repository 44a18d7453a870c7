// Copies one large file in 2048-byte blocks, as the range copy does, through
// the real file layer at several buffer sizes and through bare system calls,
// and prints the rate of each. Usage: bench_winfile [MiB [repeats [folder]]]
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "file_system.h"
#include "support/lcreat.h"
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

/// User + system seconds of this process so far.
double CpuSeconds() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
  };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

/// One way to copy: bare system calls (no sizes) or the layer with sizes.
struct Way {
  std::string name;
  bool bare = false;
  BufferSizes sizes;
  std::vector<double> cpu;  ///< CPU seconds of each copy
  long calls = 0;           ///< System calls of one copy, counted by the I/O pulse.
};

/// System calls of the copy being timed, counted by the I/O pulse.
long g_calls = 0;

/// Copies once the given way, timing its CPU; the target goes afterwards.
void CopyOnce(Way* way, const std::string& from, const std::string& to, std::int64_t size) {
  g_calls = 0;
  SetIoPulse([] { ++g_calls; });
  std::int64_t copied = 0;
  const double before = CpuSeconds();
  if (way->bare) {
    copied = CopyUnbuffered(from, to);
  } else {
    PosixFileInterface files(way->sizes);
    FileInterface* const previous = SetFileInterface(&files);
    copied = CopyThroughLayer(from, to);
    SetFileInterface(previous);
  }
  way->cpu.push_back(CpuSeconds() - before);
  SetIoPulse(nullptr);
  way->calls = g_calls;
  if (copied != size) {
    std::fprintf(stderr, "bench_winfile: copied %lld of %lld bytes\n", static_cast<long long>(copied),
                 static_cast<long long>(size));
    std::exit(1);
  }
  if (::unlink(to.c_str()) != 0) Die("unlink " + to);
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t mid = values.size() / 2;
  return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

/// Measures every way in folder, the ways in turn on each repeat.
void MeasureIn(const std::string& parent, std::int64_t size, int repeats) {
  std::string folder = parent + "/bench_winfile-XXXXXX";
  if (!::mkdtemp(folder.data())) Die("mkdtemp " + folder);
  const std::string source = folder + "/source", target = folder + "/target";
  MakeSource(source, size);
  CopyUnbuffered(source, target);  // Warms the page cache.
  ::unlink(target.c_str());

  std::vector<Way> ways;
  ways.push_back({"none (bare syscalls)", true, {}, {}, 0});
  const auto kib = [](std::size_t bytes) { return std::to_string(bytes / 1024) + " KiB"; };
  for (std::size_t buffer = 16384; buffer <= (std::size_t{1} << 20); buffer *= 2) {
    ways.push_back({"both " + kib(buffer), false, {buffer, buffer}, {}, 0});
  }
  for (std::size_t buffer = 65536; buffer <= (std::size_t{1} << 20); buffer *= 2) {
    if (buffer != kDefaultReadWindow) {
      ways.push_back(
          {"read " + kib(buffer) + ", write " + kib(kDefaultWriteBuffer), false, {buffer, kDefaultWriteBuffer}, {}, 0});
    }
    if (buffer != kDefaultWriteBuffer) {
      ways.push_back(
          {"read " + kib(kDefaultReadWindow) + ", write " + kib(buffer), false, {kDefaultReadWindow, buffer}, {}, 0});
    }
  }
  for (int run = 0; run < repeats; ++run) {
    for (Way& way : ways)
      CopyOnce(&way, source, target, size);
  }
  std::printf("\ncopy of %lld MiB in %lld-byte blocks in %s (%s), median CPU of %d\n\n",
              static_cast<long long>(size / kMiB), static_cast<long long>(kBlock), folder.c_str(),
              FsName(folder).c_str(), repeats);
  std::printf("| buffers | CPU s | MiB per CPU s | system calls |\n|---|--:|--:|--:|\n");
  for (const Way& way : ways) {
    const double cpu = Median(way.cpu);
    std::printf("| %s | %.3f | %.0f | %ld |\n", way.name.c_str(), cpu, static_cast<double>(size) / kMiB / cpu,
                way.calls);
  }
  std::fflush(stdout);
  if (::unlink(source.c_str()) != 0) Die("unlink " + source);
  if (::rmdir(folder.c_str()) != 0) Die("rmdir " + folder);
}

}  // namespace

int main(int argc, char** argv) {
  const std::int64_t size = (argc > 1 ? std::atoll(argv[1]) : 256) * kMiB;
  if (size <= 0) {
    std::fprintf(stderr, "usage: bench_winfile [MiB [repeats [folder...]]]\n");
    return 2;
  }
  const int repeats = std::max(1, argc > 2 ? std::atoi(argv[2]) : 5);
  std::vector<std::string> folders;
  for (int i = 3; i < argc; ++i)
    folders.emplace_back(argv[i]);
  if (folders.empty()) folders = {"/dev/shm", "/var/tmp"};
  for (const std::string& folder : folders)
    MeasureIn(folder, size, repeats);
  return 0;
}
