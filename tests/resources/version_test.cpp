// Version information 1.
#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "res/quarnel_resources.h"
#include "res/resource.h"
#include "support/expected_resources.h"

namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

/// The "Key\0Value" texts of the string block, split.
Pairs StringBlock(const VERSIONINFO& version) {
  Pairs pairs;
  // Each text holds two strings back to back, each ended by its own NUL, so it must contain a
  // value, even an empty one, after the key.
  for (const STRINGTABLEENTRY& entry : version.strings) {
    const char* key = entry.text;
    // strlen stops at the first NUL; the extra 1 steps over it. For "FileVersion", 11 characters,
    // the value begins at text + 12.
    const char* value = key + std::strlen(key) + 1;
    pairs.emplace_back(key, value);
  }
  return pairs;
}

TEST(Version, FixedFields) {
  const VERSIONINFO* version = AfxFindVersionInfo();
  ASSERT_NE(version, nullptr);
  const expected::VersionInfo& want = expected::kVersion;
  // The arrays become vectors so that all elements are compared at once, and a mismatch prints
  // both lists.
  EXPECT_EQ(std::vector<unsigned>(std::begin(version->fileVersion), std::end(version->fileVersion)), want.fileVersion);
  EXPECT_EQ(std::vector<unsigned>(std::begin(version->productVersion), std::end(version->productVersion)),
            want.productVersion);
  EXPECT_EQ(version->fileFlagsMask, want.fileFlagsMask);
  EXPECT_EQ(version->fileFlags, want.fileFlags);
  EXPECT_EQ(version->fileOS, want.fileOS);
  EXPECT_EQ(version->fileType, want.fileType);
  EXPECT_EQ(version->fileSubtype, want.fileSubtype);
  EXPECT_STREQ(version->stringBlock, want.stringBlock);
  EXPECT_EQ(version->translationLanguage, want.translationLanguage);
  EXPECT_EQ(version->translationCodePage, want.translationCodePage);
}

TEST(Version, StringBlockPairs) {
  const VERSIONINFO* version = AfxFindVersionInfo();
  ASSERT_NE(version, nullptr);
  // Vectors compare in sequence, so the order of the pairs counts as well as their texts.
  EXPECT_EQ(StringBlock(*version), expected::kVersion.strings);
}

TEST(Version, TextVersionsMatchTheNumbers) {
  const VERSIONINFO* version = AfxFindVersionInfo();
  ASSERT_NE(version, nullptr);
  // The parameter is a reference to an array, which keeps the length 4 in its type. Numbers 1, 2,
  // 3, 4 give "1, 2, 3, 4".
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
  // Without this count the test would pass on a block that has neither key, since the loop would
  // then compare nothing.
  EXPECT_EQ(found, 2);
}

}  // namespace
