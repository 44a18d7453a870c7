// The piece sizes both programs read, typed as a user types them: one table
// for the divide dialog's size field and for kestro's size argument.
#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <ostream>

namespace size_cases {

struct SizeCase {
  const char* text;
  std::optional<std::int64_t> bytes;  ///< nullopt: refused with the size message
};

inline void PrintTo(const SizeCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }

constexpr std::int64_t kKiB = 1024;
constexpr std::int64_t kMiB = 1024 * kKiB;
constexpr std::int64_t kGiB = 1024 * kMiB;
constexpr std::int64_t kMost = std::numeric_limits<std::int64_t>::max();
constexpr std::optional<std::int64_t> kRefused = std::nullopt;

inline constexpr SizeCase kSizeCases[] = {
    // Digits alone are KB, as they always were.
    {"1", kKiB},
    {"1400", 1400 * kKiB},
    {"0000000000000000000000000001", kKiB},
    {"+4", 4 * kKiB},
    {"9007199254740991", 9007199254740991 * kKiB},
    // Every unit, in every case, 1024-based.
    {"3k", 3 * kKiB},
    {"3K", 3 * kKiB},
    {"3kb", 3 * kKiB},
    {"3KB", 3 * kKiB},
    {"3kB", 3 * kKiB},
    {"3kib", 3 * kKiB},
    {"3KiB", 3 * kKiB},
    {"3KIB", 3 * kKiB},
    {"700m", 700 * kMiB},
    {"700M", 700 * kMiB},
    {"700mb", 700 * kMiB},
    {"700MB", 700 * kMiB},
    {"700Mb", 700 * kMiB},
    {"700mib", 700 * kMiB},
    {"700MiB", 700 * kMiB},
    {"700mIB", 700 * kMiB},
    {"2g", 2 * kGiB},
    {"2G", 2 * kGiB},
    {"2gb", 2 * kGiB},
    {"2GB", 2 * kGiB},
    {"2gB", 2 * kGiB},
    {"2gib", 2 * kGiB},
    {"2GiB", 2 * kGiB},
    {"2GIB", 2 * kGiB},
    // Blanks before and after the number and between it and the unit.
    {"700 M", 700 * kMiB},
    {"700  MiB", 700 * kMiB},
    {"700\tGB", 700 * kGiB},
    {"   3", 3 * kKiB},
    {"3\t", 3 * kKiB},
    {" 1.5 M ", 3 * kMiB / 2},
    // A decimal number gives a whole number of bytes, or is refused.
    {"2.5", 2560},
    {"1.5M", 3 * kMiB / 2},
    {"0.5", 512},
    {"0.25g", kGiB / 4},
    {"0.0009765625", 1},
    {"1.50000000000000000000000000000000000000M", 3 * kMiB / 2},
    {"1.0001", kRefused},
    {"0.3", kRefused},
    {"0.001G", kRefused},
    {"0.00048828125", kRefused},
    // The largest size, in each unit, and one byte more.
    {"9007199254740991.9990234375K", kMost},
    {"8796093022207.99999904632568359375M", kMost},
    {"8589934591.999999999068677425384521484375G", kMost},
    {"9007199254740992", kRefused},
    {"8796093022208M", kRefused},
    {"8589934592G", kRefused},
    {"99999999999999999999999", kRefused},
    // No size at all, and sizes below one byte.
    {"", kRefused},
    {"\t", kRefused},
    {"0", kRefused},
    {"+0", kRefused},
    {"0.0M", kRefused},
    {"-3", kRefused},
    {"-1M", kRefused},
    {" - 3", kRefused},
    // Anything else after the number, or instead of it.
    {"12abc", kRefused},
    {"10X", kRefused},
    {"1T", kRefused},
    {"1B", kRefused},
    {"1MK", kRefused},
    {"1M5", kRefused},
    {"1 K B", kRefused},
    {"1.5 MiBs", kRefused},
    {"1 0", kRefused},
    {"2,5", kRefused},
    {"1e3", kRefused},
    {"0x10", kRefused},
    {".5", kRefused},
    {"5.", kRefused},
    {"1..5", kRefused},
    {"1.5.5", kRefused},
    {"++1", kRefused},
    {"K", kRefused},
    {"M1", kRefused},
    {"2\303\251", kRefused},  // 2é
    {"\303\2512", kRefused},  // é2
};

}  // namespace size_cases
