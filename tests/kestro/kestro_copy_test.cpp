// kestro's copy over the watching runtime: the size of every read and write.
#include <string>

#include <gtest/gtest.h>

#include "fake_runtime.h"
#include "test_support.h"

namespace kestro_test {
namespace {

TEST(KestroCopy, MovesAtMost24576BytesPerCall) {
  TempFolder dir;
  const std::string source = Pattern(256000, 13);
  WriteFile(dir.Path("source"), source);
  FakeRuntime fake(dir.Path("source"));
  dosrt::ScopedDosRuntime installed(&fake);

  EXPECT_EQ(RunMain({dir.Path("source"), dir.Path("PART"), "100"}), 0);

  EXPECT_EQ(fake.block_size, 24576u);
  EXPECT_EQ(fake.largest_read, 24576);
  EXPECT_EQ(fake.largest_write, 24576);
  EXPECT_EQ(fake.open_handles, 0);
  EXPECT_EQ(fake.live_blocks, 0);
  EXPECT_EQ(ReadFile(dir.Path("PART_3")), source.substr(204800));
}

}  // namespace
}  // namespace kestro_test
