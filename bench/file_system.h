// What the benchmarks print about the folder they run in.
#pragma once

#include <sys/statfs.h>

#include <cstdio>
#include <string>

/// The name of the file system that holds folder ("tmpfs", "ext4", ...), its
/// type number when the name is not known, or "unknown" when statfs fails.
inline std::string FsName(const std::string& folder) {
  struct statfs info {};
  if (::statfs(folder.c_str(), &info) != 0) return "unknown";
  switch (static_cast<unsigned long>(info.f_type)) {
    case 0x01021994UL:
      return "tmpfs";
    case 0xEF53UL:
      return "ext4";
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
