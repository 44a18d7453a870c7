// A file rewritten in place and touched back to its old time, as `touch -d`
// or a careful copy tool leaves it: its length and mtime say nothing of the
// change, only its ctime does.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>

#include "support/temp_folder.h"

/// Writes bytes into path at offset, then puts its mtime back as it was.
/// Returns once its ctime differs from the one before (the clock behind it
/// may be coarser than a write); fails the test when it cannot.
inline void RewriteWithItsTimeTouchedBack(const std::string& path, std::int64_t offset, const std::string& bytes) {
  struct stat before {};
  ASSERT_EQ(::stat(path.c_str(), &before), 0) << path;
  WriteAt(path, offset, bytes);
  const timespec times[2] = {{0, UTIME_OMIT}, before.st_mtim};
  const auto patience = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  struct stat after {};
  do {
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
    ASSERT_EQ(::stat(path.c_str(), &after), 0) << path;
  } while (after.st_ctim.tv_sec == before.st_ctim.tv_sec && after.st_ctim.tv_nsec == before.st_ctim.tv_nsec &&
           std::chrono::steady_clock::now() < patience);
  ASSERT_EQ(after.st_size, before.st_size) << path;
  ASSERT_TRUE(after.st_mtim.tv_sec == before.st_mtim.tv_sec && after.st_mtim.tv_nsec == before.st_mtim.tv_nsec)
      << path << ": the mtime is not put back";
  ASSERT_FALSE(after.st_ctim.tv_sec == before.st_ctim.tv_sec && after.st_ctim.tv_nsec == before.st_ctim.tv_nsec)
      << path << ": the ctime does not tell the change";
}
