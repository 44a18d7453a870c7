/*
 * Makes repeatable test bytes, moves whole files to and from memory with plain POSIX calls, and
 * counts the layer's pulses. The file functions go round the layer under test, so they can check
 * what it really left on disk. Errors are reported as test failures at the place where they
 * happen.
 */
#include "test_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <gtest/gtest.h>

namespace winfile::testfiles {

Bytes Pattern(std::size_t count, unsigned seed) {
  Bytes bytes(count);
  // The state depends on the seed alone, so equal arguments give equal bytes on each run.
  std::uint32_t state = seed * 2654435761u + 1;
  for (auto& byte : bytes) {
    state = state * 1664525u + 1013904223u;
    byte = static_cast<unsigned char>(state >> 24);
  }
  return bytes;
}

Bytes ReadFileBytes(const std::string& path) {
  Bytes bytes;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    ADD_FAILURE() << "open " << path << ": " << std::strerror(errno);
    return bytes;
  }
  unsigned char chunk[65536];
  for (;;) {
    const ssize_t got = ::read(fd, chunk, sizeof chunk);
    // An interrupted call moved nothing and is repeated; a result of 0 is the end of the file.
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) ADD_FAILURE() << "read " << path << ": " << std::strerror(errno);
    if (got <= 0) break;
    bytes.insert(bytes.end(), chunk, chunk + got);
  }
  ::close(fd);
  return bytes;
}

void WriteFileBytes(const std::string& path, const Bytes& bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  ASSERT_GE(fd, 0) << "open " << path << ": " << std::strerror(errno);
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t put = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (put < 0 && errno == EINTR) continue;
    ASSERT_GT(put, 0) << "write " << path << ": " << std::strerror(errno);
    // write may take fewer bytes than offered, so the next round goes on from there.
    done += static_cast<std::size_t>(put);
  }
  ASSERT_EQ(::close(fd), 0) << "close " << path << ": " << std::strerror(errno);
}

std::int64_t FileSize(const std::string& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 ? status.st_size : -1;
}

// count_ is declared before previous_, so it is 0 before the first pulse can arrive. Counters that
// overlap must end in reverse order, as each puts back the callback it found.
PulseCounter::PulseCounter() : previous_(SetIoPulse([this] { ++count_; })) {}

PulseCounter::~PulseCounter() { SetIoPulse(std::move(previous_)); }

int PulseCounter::Take() {
  const int count = count_;
  count_ = 0;
  return count;
}

}  // namespace winfile::testfiles
