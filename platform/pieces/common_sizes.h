// The common piece sizes: each a whole number of KB that puts one piece on
// a medium or in a message, with the reason for its figure. The divide
// dialog offers them beside its size field, and kestro's manual page lists
// the same.
#pragma once

#include <cstdint>

namespace pieces {

struct CommonSize {
  const char* name;  ///< as the drop-down shows it
  std::int64_t kb;   ///< the size, in KB of 1024 bytes
};

/// From the smallest up.
inline constexpr CommonSize kCommonSizes[] = {
    // A 3.5-inch 1.44 MB floppy formatted with FAT12: 2880 sectors of 512
    // bytes, less the boot sector, two FATs of 9 sectors and a root folder of
    // 14 (224 entries of 32 bytes), leaves 2847 sectors: 1,457,664 bytes,
    // 1423.5 KB.
    {"3.5-inch floppy", 1423},
    // A mail of 10 MB (10,000,000 bytes, the smaller reading of the limit),
    // less 64 KB for its headers, its text and the MIME boundaries, leaves
    // 9,934,464 bytes. Base64 turns every 57 bytes into a line of 76
    // characters and CR LF: 78 bytes, the 4/3 growth and the line ends. So
    // 9,934,464 * 57 / 78 = 7,259,800 bytes, 7089.6 KB.
    {"E-mail, 10 MB", 7089},
    // The same for 25 MB: 24,934,464 * 57 / 78 = 18,221,339 bytes, 17794.3 KB.
    {"E-mail, 25 MB", 17794},
    // A CD-R of 700 MB holds 80 minutes of 75 sectors a second: 360,000
    // sectors of 2048 bytes, 720,000 KB. 1,600 sectors (3,200 KB) are left
    // for the file system (system area, ISO 9660 and Joliet descriptors,
    // path tables and folders), the padding that mastering tools add, and
    // the 150 or so sectors that many blanks lack: 716,800 KB, 700 MiB.
    {"CD-R, 700 MB", 716800},
    // FAT32 takes no file of 4 GiB or more: 4,294,967,295 bytes at most,
    // 4194303.99 KB.
    {"FAT32, largest file", 4194303},
    // A single-layer DVD+R holds 2,295,104 sectors of 2048 bytes (a DVD-R
    // 2,298,496, so the smaller fits both): 4,590,208 KB. Less the same
    // 1,600 sectors for the file system (the UDF bridge that a file this
    // large needs, with its anchors at both ends): 4,587,008 KB.
    {"DVD, single layer", 4587008},
};

}  // namespace pieces
