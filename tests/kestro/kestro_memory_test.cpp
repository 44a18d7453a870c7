// No memory left, at each allocation of a run in turn: kestro ends with
// "Error allocating memory..." and status 1, never an abort; the unfinished
// piece goes, the whole ones stay with the mark of a divide that did not
// finish, and nothing it opened stays open.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dos/kestro.h"
#include "support/check_lines.h"
#include "support/failing_allocations.h"
#include "support/open_descriptors.h"
#include "test_support.h"

namespace kestro_test {
namespace {

struct MemoryCase {
  const char* name;
  std::vector<std::string> before;  ///< pieces there before, "old" each
};

void PrintTo(const MemoryCase& c, std::ostream* os) { *os << c.name; }

class KestroMemoryTest : public testing::TestWithParam<MemoryCase> {};

TEST_P(KestroMemoryTest, EachAllocationThatFailsEndsTheRunWithTheMessage) {
  const MemoryCase& c = GetParam();
  const std::string source = Pattern(2 * 1024 + 300, 8);
  long failures = 0;
  for (long at = 1;; ++at) {
    SCOPED_TRACE("allocation " + std::to_string(at));
    TempFolder dir;
    TempFolder scratch;
    dir.Write("source", source);
    for (const std::string& name : c.before)
      dir.Write(name, "old");
    std::vector<std::string> words{"kestro", dir.Path("source"), dir.Path("p"), "1"};
    std::vector<char*> argv;
    for (std::string& word : words)
      argv.push_back(word.data());
    argv.push_back(nullptr);
    const std::string open = OpenDescriptors();
    int status = 0;
    std::string out;
    {
      StdoutCapture capture(scratch.Path("out"));
      failing_allocations::FailAt(at);
      status = kestro_main(static_cast<int>(words.size()), argv.data());
      const bool failed = failing_allocations::Failed();
      failing_allocations::FailAt(0);
      out = capture.Finish();
      if (!failed) {
        // Past the last allocation: the run went through.
        EXPECT_EQ(status, c.before.empty() ? 0 : 1) << out;
        EXPECT_GT(failures, 10) << "few allocations were tried";
        break;
      }
    }
    ++failures;
    EXPECT_EQ(OpenDescriptors(), open) << "nothing of the run stays open";
    // A run that could go on past the failure (a buffer it did without)
    // ends as it would; any other ends with the message.
    if (status == 0) continue;
    EXPECT_EQ(status, 1) << out;
    const std::size_t told = out.find("\nError allocating memory...");
    if (told == std::string::npos) {
      // Only a question without a terminal ends it otherwise, before the failure came.
      EXPECT_FALSE(c.before.empty()) << out;
      continue;
    }
    // Whole pieces only: the one the failure cut short is gone.
    std::size_t whole = 0;
    for (int n = 1; n <= 3; ++n) {
      const std::string piece = "p_" + std::to_string(n);
      if (!dir.Exists(piece)) break;
      const std::string bytes = dir.Read(piece);
      if (bytes == "old") break;
      EXPECT_TRUE(bytes == source.substr(static_cast<std::size_t>(n - 1) * 1024, 1024)) << piece << "\n" << out;
      ++whole;
    }
    EXPECT_FALSE(dir.Exists("p.xxh128")) << out;
    if (whole > 0) {
      EXPECT_TRUE(dir.Exists("p.xxh128.tmp")) << "the mark stays once a piece was made\n" << out;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Memory, KestroMemoryTest,
                         testing::Values(MemoryCase{"NewPieces", {}}, MemoryCase{"AnExistingPiece", {"p_2"}}),
                         [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace kestro_test
