/*
 * Gives each test a folder of its own and reads and writes files with plain system calls, so the
 * results do not pass through the file layer. The folder's methods turn a name into a full path
 * and hand it to the free functions. Those report trouble as test failures with the errno text and
 * then return, so a caller runs on after a failure unless it checks for one.
 */
#include "support/temp_folder.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#include <gtest/gtest.h>

namespace fs = std::filesystem;

TempFolder::TempFolder() {
  std::string pattern = (fs::temp_directory_path() / "quarnel-test-XXXXXX").string();
  // mkdtemp replaces the X's in place, so pattern holds the real name afterwards.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempFolder::~TempFolder() {
  std::error_code ignored;
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  fs::remove_all(path_, ignored);
}

void TempFolder::Write(const std::string& name, const std::string& bytes) const { WriteFile(Path(name), bytes); }

std::string TempFolder::Read(const std::string& name) const { return ReadFile(Path(name)); }

std::string TempFolder::Expand(std::string text) const { return ::Expand(std::move(text), path_.string()); }

// A linear congruential generator modulo 2^32, so equal size and seed give equal bytes on every
// run. Each byte is taken from the top bits, because the low eight bits of such a generator repeat
// after at most 256 steps.
std::string Pattern(std::size_t size, unsigned seed) {
  std::string bytes(size, '\0');
  std::uint32_t state = seed * 2654435761u + 1;
  for (char& byte : bytes) {
    state = state * 1664525u + 1013904223u;
    byte = static_cast<char>(state >> 24);
  }
  return bytes;
}

std::string ReadFile(const std::string& path) {
  std::string bytes;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    ADD_FAILURE() << "cannot open " << path << ": " << std::strerror(errno);
    return bytes;
  }
  char chunk[65536];
  for (;;) {
    const ssize_t got = ::read(fd, chunk, sizeof chunk);
    // A signal that interrupts the read before any data came is no error; the same read is made
    // again.
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) ADD_FAILURE() << "cannot read " << path << ": " << std::strerror(errno);
    if (got <= 0) break;
    bytes.append(chunk, static_cast<std::size_t>(got));
  }
  ::close(fd);
  return bytes;
}

void WriteFile(const std::string& path, const std::string& bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  ASSERT_GE(fd, 0) << "cannot create " << path << ": " << std::strerror(errno);
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t put = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (put < 0 && errno == EINTR) continue;
    // A write of 0 bytes also stops the loop, which would otherwise spin without progress.
    if (put <= 0) {
      ADD_FAILURE() << "cannot write " << path << ": " << (put < 0 ? std::strerror(errno) : "nothing written");
      ::close(fd);
      return;
    }
    done += static_cast<std::size_t>(put);
  }
  ASSERT_EQ(::close(fd), 0) << "cannot close " << path << ": " << std::strerror(errno);
}

// Without O_TRUNC the bytes outside the written range stay. The write is made once, so a short
// count fails the test instead of being continued.
void WriteAt(const std::string& path, std::int64_t offset, const std::string& bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
  ASSERT_GE(fd, 0) << "cannot open " << path << ": " << std::strerror(errno);
  const ssize_t put = ::pwrite(fd, bytes.data(), bytes.size(), offset);
  // Saved because close may change errno before the message about the write is built.
  const int error = errno;
  EXPECT_EQ(::close(fd), 0) << "cannot close " << path << ": " << std::strerror(errno);
  ASSERT_EQ(put, static_cast<ssize_t>(bytes.size()))
      << "cannot write " << path << " at " << offset << ": " << std::strerror(error);
}

std::string ReadAt(const std::string& path, std::int64_t offset, std::size_t count) {
  std::string bytes(count, '\0');
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    ADD_FAILURE() << "cannot open " << path << ": " << std::strerror(errno);
    return {};
  }
  const ssize_t got = ::pread(fd, bytes.data(), count, offset);
  if (got < 0) ADD_FAILURE() << "cannot read " << path << " at " << offset << ": " << std::strerror(errno);
  ::close(fd);
  // Cuts the zero-filled buffer to what was read: 10 bytes asked for 4 before the end give 4, and
  // a failed read gives an empty string.
  bytes.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
  return bytes;
}

std::int64_t FileSize(const std::string& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 ? status.st_size : -1;
}

std::vector<std::string> ListDir(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  // Directory order is unspecified, so sorting makes the list comparable.
  std::sort(names.begin(), names.end());
  return names;
}

std::string Replace(std::string text, std::string_view mark, std::string_view value) {
  // The search resumes behind the inserted value. With mark "$D" and value "x$D", "a$Db" becomes
  // "ax$Db" and the search goes on at 4, past the new mark. An empty mark would match forever, so
  // mark must not be empty.
  for (auto at = text.find(mark); at != std::string::npos; at = text.find(mark, at + value.size()))
    text.replace(at, mark.size(), value);
  return text;
}

std::string Expand(std::string text, std::string_view folder) { return Replace(std::move(text), "$D", folder); }
