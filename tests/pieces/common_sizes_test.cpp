// The common sizes' figures, worked out again from the media and the mail
// they are for, and the manual page that lists them.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>

#include "pieces/common_sizes.h"

namespace {

using pieces::CommonSize;
using pieces::kCommonSizes;

constexpr std::int64_t kKiB = 1024;

/// The largest whole number of KB not above bytes.
constexpr std::int64_t WholeKb(std::int64_t bytes) { return bytes / kKiB; }

/// The bytes a mail takes for an attachment of bytes: base64 in lines of 76
/// characters (57 bytes each, the last one shorter) with CR LF, and 64 KB
/// for the rest of the mail.
constexpr std::int64_t MailBytes(std::int64_t bytes) {
  const std::int64_t lines = (bytes + 56) / 57;
  const std::int64_t lastLine = bytes - (lines - 1) * 57;
  return (lines - 1) * 78 + (lastLine + 2) / 3 * 4 + 2 + 64 * kKiB;
}

std::int64_t KbOf(const char* name) {
  for (const CommonSize& size : kCommonSizes) {
    if (std::string(size.name) == name) return size.kb;
  }
  ADD_FAILURE() << "no common size " << name;
  return 0;
}

TEST(CommonSizes, EachFigureIsWorkedOutFromItsMediumOrItsMail) {
  // FAT12 on 2880 sectors of 512 bytes: boot sector, two FATs of 9, a root of 224 entries.
  EXPECT_EQ(KbOf("3.5-inch floppy"), WholeKb((2880 - 1 - 2 * 9 - 224 * 32 / 512) * 512));
  EXPECT_EQ(KbOf("FAT32, largest file"), WholeKb((std::int64_t{4} << 30) - 1));
  // Optical discs: their sectors of 2048 bytes, 1,600 of them kept for the file system.
  EXPECT_EQ(KbOf("CD-R, 700 MB"), (std::int64_t{80} * 60 * 75 - 1600) * 2048 / kKiB);
  EXPECT_EQ(KbOf("DVD, single layer"), (std::int64_t{2295104} - 1600) * 2048 / kKiB);
  // Mail: the largest whole KB whose encoded mail is within the limit.
  for (const auto& [name, limit] : {std::pair{"E-mail, 10 MB", 10'000'000}, std::pair{"E-mail, 25 MB", 25'000'000}}) {
    SCOPED_TRACE(name);
    const std::int64_t kb = KbOf(name);
    EXPECT_LE(MailBytes(kb * kKiB), limit);
    EXPECT_GT(MailBytes((kb + 1) * kKiB), limit);
  }
}

TEST(CommonSizes, ThePiecesFitTheirMediaAndAreTheOnesListed) {
  // A piece of the floppy's size fits the disk's data area, one KB more does not.
  EXPECT_LE(KbOf("3.5-inch floppy") * kKiB, 2847 * 512);
  EXPECT_GT((KbOf("3.5-inch floppy") + 1) * kKiB, 2847 * 512);
  // FAT32 takes no file of 4 GiB.
  EXPECT_LT(KbOf("FAT32, largest file") * kKiB, std::int64_t{4} << 30);
  EXPECT_GE((KbOf("FAT32, largest file") + 1) * kKiB, std::int64_t{4} << 30);
  // A DVD's piece is larger than FAT32 takes: the list goes from the smallest up.
  std::int64_t before = 0;
  for (const CommonSize& size : kCommonSizes) {
    EXPECT_GT(size.kb, before) << size.name;
    before = size.kb;
  }
  EXPECT_EQ(std::size(kCommonSizes), 6u);
}

TEST(CommonSizes, KestrosManualPageListsEveryFigure) {
  std::ifstream page(KESTRO_MAN_PAGE);
  ASSERT_TRUE(page) << KESTRO_MAN_PAGE;
  const std::string text((std::istreambuf_iterator<char>(page)), std::istreambuf_iterator<char>());
  // A figure stands by itself: no digit or comma joins it on either side.
  const auto joins = [&](std::size_t at) { return at < text.size() && (std::isdigit(text[at]) || text[at] == ','); };
  for (const CommonSize& size : kCommonSizes) {
    const std::string figure = std::to_string(size.kb);
    bool found = false;
    for (std::size_t at = text.find(figure); at != std::string::npos && !found; at = text.find(figure, at + 1))
      found = (at == 0 || !joins(at - 1)) && !joins(at + figure.size());
    EXPECT_TRUE(found) << size.name << ": " << size.kb << " is not in the page";
  }
}

}  // namespace
