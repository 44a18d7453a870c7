// What this process holds open, to tell that a run left nothing open.
#pragma once

#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

/// The files this process has open now, sorted, one a line; the listing's
/// own descriptor, and those of /proc, left out.
inline std::string OpenDescriptors() {
  std::vector<std::string> open;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code error;
    const std::filesystem::path target = std::filesystem::read_symlink(entry.path(), error);
    if (!error && target.string().rfind("/proc/", 0) != 0) open.push_back(target.string());
  }
  std::sort(open.begin(), open.end());
  std::string lines;
  for (const std::string& name : open)
    lines += name + "\n";
  return lines;
}
