// kestro as a program: pieces, sizes, refusals and a full disk.
#include <sys/mount.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "test_support.h"

namespace kestro_test {
namespace {

enum class Source { kFile, kMissing, kDirectory };

/// One run: args and out use $S for the source and $D for the piece base.
struct SplitCase {
  const char* name;
  Source source;
  std::size_t source_size;
  std::vector<std::string> args;
  int status;
  std::string out;
  std::vector<std::size_t> pieces;  ///< Sizes of $D_1, $D_2, ... in order.
  std::string dest = "PART";
};

void PrintTo(const SplitCase& c, std::ostream* os) { *os << c.name; }

const std::string kUsage =
    "\nUsage : KESTRO source_file_name dest_file_name [size]\n";
const std::string kSizeMessage =
    "\nError defining size, use : KESTRO source_file_name dest_file_name "
    "[size]\nSize is in Kb\n";
constexpr std::size_t kDefault = 1228800;

const SplitCase kSplitCases[] = {
    {"EmptySourceGivesOneEmptyPiece", Source::kFile, 0, {"$S", "$D", "1"}, 0, "", {0}},
    {"ExactMultipleGivesTrailingEmptyPiece", Source::kFile, 2048, {"$S", "$D", "1"}, 0, "",
     {1024, 1024, 0}},
    {"ShortSourceGivesOnePiece", Source::kFile, 500, {"$S", "$D", "1"}, 0, "", {500}},
    {"Size1Of2500Bytes", Source::kFile, 2500, {"$S", "$D", "1"}, 0, "", {1024, 1024, 452}},
    {"Size100Of256000Bytes", Source::kFile, 256000, {"$S", "$D", "100"}, 0, "",
     {102400, 102400, 51200}},
    {"DefaultIs1200KB", Source::kFile, 2 * kDefault + 7, {"$S", "$D"}, 0, "",
     {kDefault, kDefault, 7}},
    {"DigitsUpToALetter", Source::kFile, 20481, {"$S", "$D", "10K"}, 0, "",
     {10240, 10240, 1}},
    {"LeadingBlanks", Source::kFile, 20481, {"$S", "$D", " \t 10"}, 0, "",
     {10240, 10240, 1}},
    {"PlusSign", Source::kFile, 4097, {"$S", "$D", "+2"}, 0, "", {2048, 2048, 1}},
    {"DigitsUpToAPoint", Source::kFile, 4097, {"$S", "$D", "2.5"}, 0, "", {2048, 2048, 1}},
    {"TwoGiBPieceAccepted", Source::kFile, 100, {"$S", "$D", "2097152"}, 0, "", {100}},
    {"LargestSizeThatFits", Source::kFile, 100, {"$S", "$D", "9007199254740991"}, 0, "",
     {100}},
    {"WordsAfterTheThirdIgnored", Source::kFile, 1500, {"$S", "$D", "1", "7", "x"}, 0, "",
     {1024, 476}},
    {"Part9ThenPart10", Source::kFile, 10 * 1024 + 1, {"$S", "$D", "1"}, 0, "",
     {1024, 1024, 1024, 1024, 1024, 1024, 1024, 1024, 1024, 1024, 1}},
    {"LongPieceBaseUsedWhole", Source::kFile, 1500, {"$S", "$D", "1"}, 0, "", {1024, 476},
     std::string(240, 'p')},
    {"NoArguments", Source::kFile, 10, {}, 1, kUsage, {}},
    {"OneArgument", Source::kFile, 10, {"$S"}, 1, kUsage, {}},
    {"SizeZero", Source::kFile, 10, {"$S", "$D", "0"}, 1, kSizeMessage, {}},
    {"SizeNegative", Source::kFile, 10, {"$S", "$D", "-5"}, 1, kSizeMessage, {}},
    {"SizeWithoutDigits", Source::kFile, 10, {"$S", "$D", "K"}, 1, kSizeMessage, {}},
    {"SizeEmpty", Source::kFile, 10, {"$S", "$D", ""}, 1, kSizeMessage, {}},
    {"SizeJustPastInt64", Source::kFile, 10, {"$S", "$D", "9007199254740992"}, 1,
     kSizeMessage, {}},
    {"SizePastAnyWord", Source::kFile, 10, {"$S", "$D", "99999999999999999999999"}, 1,
     kSizeMessage, {}},
    {"SizeCheckedBeforeSource", Source::kMissing, 0, {"$S", "$D", "0"}, 1, kSizeMessage,
     {}},
    {"MissingSource", Source::kMissing, 0, {"$S", "$D"}, 1, "Error opening file $S", {}},
    {"PieceCannotBeCreated", Source::kFile, 10, {"$S", "$D", "1"}, 1,
     "\nError creating file $D_1...", {}, "missing/PART"},
    {"SourceCannotBeRead", Source::kDirectory, 0, {"$S", "$D", "1"}, 1,
     "Error reading file $S", {0}},
};

class SplitTest : public testing::TestWithParam<SplitCase> {};

TEST_P(SplitTest, Run) {
  const SplitCase& c = GetParam();
  TempFolder dir;
  const std::string source_path = dir.Path("source");
  const std::string dest = dir.Path(c.dest);
  const std::string source = RandomBytes(c.source_size, 7);
  if (c.source == Source::kFile)
    WriteFile(source_path, source);
  if (c.source == Source::kDirectory) {
    ASSERT_EQ(mkdir(source_path.c_str(), 0755), 0);
  }
  std::vector<std::string> args;
  for (const std::string& arg : c.args)
    args.push_back(Expand(arg, source_path, dest));

  KestroRun run = RunKestro(args);

  EXPECT_EQ(run.status, c.status);
  EXPECT_EQ(run.out, Expand(c.out, source_path, dest));
  EXPECT_EQ(run.err, "");
  std::vector<std::string> expected_names;
  if (c.source != Source::kMissing)
    expected_names.push_back("source");
  std::size_t offset = 0;
  for (std::size_t k = 1; k <= c.pieces.size(); ++k) {
    const std::string name = dest + "_" + std::to_string(k);
    expected_names.push_back(name.substr(dir.path().string().size() + 1));
    ASSERT_LE(offset + c.pieces[k - 1], source.size());
    EXPECT_EQ(ReadFile(name), source.substr(offset, c.pieces[k - 1])) << name;
    offset += c.pieces[k - 1];
  }
  std::sort(expected_names.begin(), expected_names.end());
  EXPECT_EQ(ListDir(dir.path()), expected_names);
}

INSTANTIATE_TEST_SUITE_P(Kestro, SplitTest, testing::ValuesIn(kSplitCases),
                         [](const auto& test) { return test.param.name; });

TEST(KestroStartup, ClosedStandardInputTakesNoFile) {
  TempFolder dir;
  const std::string source = RandomBytes(1500, 3);
  WriteFile(dir.Path("source"), source);
  KestroRun run = RunKestro({dir.Path("source"), dir.Path("PART"), "1"},
                            {.close_stdin = true});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(ReadFile(dir.Path("PART_1")) + ReadFile(dir.Path("PART_2")), source);
}

TEST(KestroCollision, APieceThatIsTheSourceIsNeverEmptied) {
  TempFolder dir;
  const std::string source = RandomBytes(3000, 5);
  WriteFile(dir.Path("data_1"), source);
  ASSERT_EQ(symlink(dir.path().c_str(), dir.Path("link").c_str()), 0);
  for (const std::string& dest : {dir.Path("data"), dir.Path("link/data")}) {
    SCOPED_TRACE(dest);
    KestroRun run = RunKestro({dir.Path("data_1"), dest, "1"}, {});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "\nFile " + dest + "_1 is the file being divided, not overwritten\n");
    EXPECT_EQ(ReadFile(dir.Path("data_1")), source);
    EXPECT_EQ(ListDir(dir.path()), (std::vector<std::string>{"data_1", "link"}));
  }
}

/// Unmounts a file system when it goes.
class Mount {
 public:
  /// Mounts a tmpfs of size bytes on dir; mounted() tells whether it worked.
  Mount(const std::string& dir, std::size_t size) : dir_(dir) {
    const std::string options = "size=" + std::to_string(size);
    mounted_ = mount("tmpfs", dir.c_str(), "tmpfs", 0, options.c_str()) == 0;
    error_ = mounted_ ? 0 : errno;
  }
  ~Mount() {
    if (mounted_)
      umount2(dir_.c_str(), MNT_DETACH);
  }
  Mount(const Mount&) = delete;
  Mount& operator=(const Mount&) = delete;
  bool mounted() const { return mounted_; }
  int error() const { return error_; }

 private:
  std::string dir_;
  bool mounted_ = false;
  int error_ = 0;
};

enum class FullDisk { kSmallTmpfs, kFileSizeLimit };

void PrintTo(FullDisk way, std::ostream* os) {
  *os << (way == FullDisk::kSmallTmpfs ? "SmallTmpfs" : "FileSizeLimit");
}

class FullDiskTest : public testing::TestWithParam<FullDisk> {};

TEST_P(FullDiskTest, ReportedWithStatus1) {
  constexpr std::size_t kRoom = 64 * 1024;
  TempFolder dir;
  const std::string source = RandomBytes(300 * 1024, 5);
  WriteFile(dir.Path("source"), source);
  const std::string small = dir.Path("small");
  ASSERT_EQ(mkdir(small.c_str(), 0755), 0);
  std::string dest = dir.Path("PART");
  RunOptions options;
  std::optional<Mount> mount;
  if (GetParam() == FullDisk::kSmallTmpfs) {
    mount.emplace(small, kRoom);
    if (!mount->mounted())
      GTEST_SKIP() << "no tmpfs here: " << std::strerror(mount->error());
    dest = small + "/PART";
  } else {
    options.file_size_limit = kRoom;
  }

  KestroRun run = RunKestro({dir.Path("source"), dest, "100"}, options);

  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "Error writing file " + dest + "_1");
  const std::string piece = ReadFile(dest + "_1");
  EXPECT_LT(piece.size(), 102400u);
  EXPECT_EQ(piece, source.substr(0, piece.size()));
  struct stat ignored;
  EXPECT_NE(stat((dest + "_2").c_str(), &ignored), 0) << "no piece after the failure";
}

INSTANTIATE_TEST_SUITE_P(Kestro, FullDiskTest,
                         testing::Values(FullDisk::kSmallTmpfs, FullDisk::kFileSizeLimit),
                         testing::PrintToStringParamName());

}  // namespace
}  // namespace kestro_test
