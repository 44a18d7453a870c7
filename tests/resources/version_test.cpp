// Version information 1.
#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "res/quarnel_resources.h"
#include "res/resource.h"

namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

/// The "Key\0Value" texts of the string block, split.
Pairs StringBlock(const VERSIONINFO& version) {
  Pairs pairs;
  for (const STRINGTABLEENTRY& entry : version.strings) {
    const char* key = entry.text;
    const char* value = key + std::strlen(key) + 1;
    pairs.emplace_back(key, value);
  }
  return pairs;
}

TEST(Version, FixedFields) {
  const VERSIONINFO* version = AfxFindVersionInfo();
  ASSERT_NE(version, nullptr);
  EXPECT_EQ(std::vector<WORD>(std::begin(version->fileVersion), std::end(version->fileVersion)),
            (std::vector<WORD>{1, 0, 0, 0}));
  EXPECT_EQ(std::vector<WORD>(std::begin(version->productVersion), std::end(version->productVersion)),
            (std::vector<WORD>{1, 0, 0, 0}));
  EXPECT_EQ(version->fileFlagsMask, 0x3Fu);
  EXPECT_EQ(version->fileFlags, 0u);
  EXPECT_EQ(version->fileOS, 4u);
  EXPECT_EQ(version->fileType, 1u);
  EXPECT_EQ(version->fileSubtype, 0u);
  EXPECT_STREQ(version->stringBlock, "040904b0");
  EXPECT_EQ(version->translationLanguage, 0x0409);
  EXPECT_EQ(version->translationCodePage, 1200);
}

TEST(Version, StringBlockPairs) {
  const VERSIONINFO* version = AfxFindVersionInfo();
  ASSERT_NE(version, nullptr);
  const Pairs expected = {
      {"FileDescription", "Quarnel : To split / divide and to unite back files"},
      {"FileVersion", "1, 0, 0, 0"},
      {"InternalName", "quarnel"},
      {"OriginalFilename", "quarnel.EXE"},
      {"ProductName", "Quarnel"},
      {"ProductVersion", "1, 0, 0, 0"},
  };
  EXPECT_EQ(StringBlock(*version), expected);
}

TEST(Version, TextVersionsMatchTheNumbers) {
  const VERSIONINFO* version = AfxFindVersionInfo();
  ASSERT_NE(version, nullptr);
  const auto text = [](const WORD(&v)[4]) {
    return std::to_string(v[0]) + ", " + std::to_string(v[1]) + ", " + std::to_string(v[2]) + ", " +
           std::to_string(v[3]);
  };
  int found = 0;
  for (const auto& [key, value] : StringBlock(*version)) {
    if (key == "FileVersion") {
      EXPECT_EQ(value, text(version->fileVersion));
      ++found;
    } else if (key == "ProductVersion") {
      EXPECT_EQ(value, text(version->productVersion));
      ++found;
    }
  }
  EXPECT_EQ(found, 2);
}

}  // namespace
