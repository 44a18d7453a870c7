// kestro's hashes of its pieces: copy_piece hashes the very bytes it
// writes, and a run killed between its last piece and the rename of their
// check file leaves none to vouch for them.
#include <sys/types.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "dos/kestro.h"
#include "fake_runtime.h"
#include "pieces/check_file.h"
#include "support/check_lines.h"
#include "test_support.h"

namespace kestro_test {
namespace {

TEST(KestroCheckFile, KilledBeforeTheRenameLeavesNone) {
  TempFolder dir;
  WriteFile(dir.Path("source"), Pattern(3000, 5));
  std::fflush(stdout);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    FakeRuntime fake(dir.Path("source"));
    fake.before_rename = [](const std::string&, const std::string&) { _exit(9); };
    InstalledFake installed(&fake);
    RunMain({dir.Path("source"), dir.Path("PART"), "1"});
    _exit(0);
  }
  EXPECT_EQ(WaitStatus(child), 9);
  EXPECT_EQ(ReadFile(dir.Path("PART_3")).size(), 952u);
  EXPECT_FALSE(std::filesystem::exists(dir.Path("PART.xxh128")));

  // The next run makes it beside what the killed one left.
  FakeRuntime fake(dir.Path("source"));
  fake.keys = {0x1579};
  InstalledFake installed(&fake);
  StdoutCapture capture(dir.Path("out"));
  EXPECT_EQ(RunMain({dir.Path("source"), dir.Path("PART"), "1"}), 0);
  capture.Finish();
  EXPECT_EQ(ReadFile(dir.Path("PART.xxh128")), CheckLinesOf(dir.Path("PART_"), 4 - 1));
}

TEST(KestroCheckFile, CopyPieceHashesWhatItWrites) {
  TempFolder dir;
  const std::string source = Pattern(100000, 6);
  WriteFile(dir.Path("source"), source);
  WriteFile(dir.Path("piece"), "");
  pieces::PieceHash hash;
  ASSERT_EQ(copy_piece(dir.Path("source").c_str(), dir.Path("piece").c_str(), 1000, 60000, nullptr, nullptr, &hash),
            60000);
  pieces::PieceHash expected;
  expected.Add(source.data() + 1000, 60000);
  EXPECT_EQ(hash.Result(), expected.Result());
}

}  // namespace
}  // namespace kestro_test
