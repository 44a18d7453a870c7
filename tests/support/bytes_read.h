// Counts the bytes that this thread's read calls took from files, as the
// kernel counts them (rchar of /proc/thread-self/io): what strace would add
// up over every read and pread, whatever layer made them.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

/// The bytes read by this thread since construction or the last Take.
class BytesRead {
 public:
  BytesRead() { Take(); }

  /// The bytes read since the last Take (or the construction), then starts
  /// again from 0. -1 when the system does not tell.
  std::int64_t Take() {
    const std::int64_t now = Counter();
    if (now < 0) return -1;
    const std::int64_t read = now - since_;
    // The count now includes the read of the counter before it.
    since_ = now + last_size_;
    return read;
  }

 private:
  /// rchar now, not counting this read of it; -1 when not told.
  std::int64_t Counter() {
    char text[1024];
    const int fd = ::open("/proc/thread-self/io", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return -1;
    const ssize_t got = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    if (got <= 0) return -1;
    text[got] = '\0';
    last_size_ = got;
    const char* rchar = std::strstr(text, "rchar: ");
    return rchar ? std::strtoll(rchar + 7, nullptr, 10) : -1;
  }

  std::int64_t since_ = 0;
  std::int64_t last_size_ = 0;
};
