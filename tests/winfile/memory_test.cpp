// No memory left at each allocation of the file layer's calls in turn: the
// call that meets it throws std::bad_alloc and leaves nothing open behind
// it, and a file that CreateNew made for a handle it could not give goes.
#include <string>

#include <gtest/gtest.h>

#include "support/failing_allocations.h"
#include "support/open_descriptors.h"
#include "support/temp_folder.h"
#include "winfile/posix_file.h"

namespace winfile {
namespace {

/// The calls of a run, one after another: each step names the call it makes.
enum class Step { kNone, kCreate, kWrite, kCloseNew, kOpen, kRead, kClose, kOpenAgain, kCloseAgain, kList, kDone };

struct MemoryCase {
  const char* name;
  bool keeping;  ///< closed handles are kept for the next open
};

void PrintTo(const MemoryCase& c, std::ostream* os) { *os << c.name; }

class FileLayerMemoryTest : public testing::TestWithParam<MemoryCase> {};

TEST_P(FileLayerMemoryTest, ACallThatFindsNoMemoryLeavesNothingOpen) {
  const std::string bytes = Pattern(5000, 2);
  long failures = 0;
  for (long at = 1;; ++at) {
    SCOPED_TRACE("allocation " + std::to_string(at));
    TempFolder dir;
    dir.Write("old", bytes);
    const std::string open = OpenDescriptors();
    Step step = Step::kNone;
    bool threw = false;
    {
      PosixFileInterface files;
      files.KeepClosedHandles(GetParam().keeping);
      failing_allocations::FailAt(at);
      try {
        char buffer[6000];
        FileStatus status;
        step = Step::kCreate;
        const HFILE made = files.CreateNew(dir.Path("new").c_str(), &status);
        step = Step::kWrite;
        static_cast<void>(files.Write(made, bytes.data(), static_cast<std::int64_t>(bytes.size())));
        step = Step::kCloseNew;
        static_cast<void>(files.Close(made));
        step = Step::kOpen;
        HFILE old = files.OpenRegular(dir.Path("old").c_str(), OF_READ, &status);
        step = Step::kRead;
        static_cast<void>(files.Read(old, buffer, sizeof buffer));
        step = Step::kClose;
        static_cast<void>(files.Close(old));
        step = Step::kOpenAgain;
        old = files.OpenRegular(dir.Path("old").c_str(), OF_READ, &status);
        step = Step::kCloseAgain;
        static_cast<void>(files.Close(old));
        step = Step::kList;
        static_cast<void>(files.ListFolder(dir.Path("").c_str(), [](const char*) { return true; }));
        step = Step::kDone;
      } catch (const std::bad_alloc&) {
        threw = true;
      }
      const bool failed = failing_allocations::Failed();
      failing_allocations::FailAt(0);
      files.CloseKeptHandles();
      if (!failed) {
        EXPECT_EQ(step, Step::kDone);
        EXPECT_GT(failures, 3) << "few allocations were tried";
        break;
      }
    }
    ++failures;
    EXPECT_EQ(OpenDescriptors(), open) << "nothing stays open, step " << static_cast<int>(step);
    if (threw && step == Step::kCreate) {
      EXPECT_FALSE(dir.Exists("new")) << "made for a handle that was never given";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Memory, FileLayerMemoryTest,
                         testing::Values(MemoryCase{"ClosedHandlesClosed", false},
                                         MemoryCase{"ClosedHandlesKept", true}),
                         [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace winfile
