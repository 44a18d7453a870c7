// kestro as a program: pieces, sizes and the refusals of its arguments.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dos/kestro.h"
#include "support/check_lines.h"
#include "test_support.h"

namespace kestro_test {
namespace {

// With kMissing no source file is created, so a size message in that case proves that the size is
// checked before the source is opened.
enum class Source { kFile, kMissing };

/// One run in a fresh folder ("$D" in args): the source is $D/source, the
/// second argument is the piece base.
struct SplitCase {
  const char* name;
  Source source;
  std::size_t source_size;
  std::vector<std::string> args;
  int status;
  std::string out;
  // On success the sizes must add up to source_size, including a final 0 after an exact multiple.
  // Left empty for a refused run.
  std::vector<std::size_t> pieces;  ///< Sizes of the pieces 1, 2, ... in order.
};

void PrintTo(const SplitCase& c, std::ostream* os) { *os << c.name; }

const std::string kUsage = "\nUsage : KESTRO source_file_name dest_file_name [size]\n";
const std::string kSizeMessage =
    "\nError defining size, use : KESTRO source_file_name dest_file_name "
    "[size]\nSize is in Kb\n";
// The piece size in bytes when no third word is given: 1200 * 1024.
constexpr std::size_t kDefault = 1228800;

// The limits come from the byte count having to fit a signed 64-bit integer. 9007199254740991 KB
// is 9223372036854774784 bytes and fits; one KB more is 2^63 and does not, nor does 8589934592G,
// which is 2^33 * 2^30. The size -9007199254740993 would wrap round to a large positive count if
// multiplied unchecked, so it must be refused as well. Fractions must come to whole bytes: 2.5 KB
// is 2560, while 1.0001 KB is 1024.1024 and is refused.
const SplitCase kSplitCases[] = {
    {"ExactMultipleGivesTrailingEmptyPiece",
     Source::kFile,
     2048,
     {"$D/source", "$D/PART", "1"},
     0,
     "",
     {1024, 1024, 0}},
    {"ShortSourceGivesOnePiece", Source::kFile, 500, {"$D/source", "$D/PART", "1"}, 0, "", {500}},
    {"Size1Of2500Bytes", Source::kFile, 2500, {"$D/source", "$D/PART", "1"}, 0, "", {1024, 1024, 452}},
    {"Size100Of256000Bytes", Source::kFile, 256000, {"$D/source", "$D/PART", "100"}, 0, "", {102400, 102400, 51200}},
    {"DefaultIs1200KB", Source::kFile, 2 * kDefault + 7, {"$D/source", "$D/PART"}, 0, "", {kDefault, kDefault, 7}},
    {"UnitK", Source::kFile, 20481, {"$D/source", "$D/PART", "10K"}, 0, "", {10240, 10240, 1}},
    {"UnitMiBAfterASpace",
     Source::kFile,
     2 * 1048576 + 1,
     {"$D/source", "$D/PART", "1 MiB"},
     0,
     "",
     {1048576, 1048576, 1}},
    {"LeadingBlanks", Source::kFile, 20481, {"$D/source", "$D/PART", " \t 10"}, 0, "", {10240, 10240, 1}},
    {"PlusSign", Source::kFile, 4097, {"$D/source", "$D/PART", "+2"}, 0, "", {2048, 2048, 1}},
    {"DecimalKB", Source::kFile, 5121, {"$D/source", "$D/PART", "2.5"}, 0, "", {2560, 2560, 1}},
    {"TwoGiBPieceAccepted", Source::kFile, 100, {"$D/source", "$D/PART", "2097152"}, 0, "", {100}},
    {"LargestSizeThatFits", Source::kFile, 100, {"$D/source", "$D/PART", "9007199254740991"}, 0, "", {100}},
    {"WordsAfterTheThirdIgnored", Source::kFile, 1500, {"$D/source", "$D/PART", "1", "7", "x"}, 0, "", {1024, 476}},
    {"Part9ThenPart10",
     Source::kFile,
     10 * 1024 + 1,
     {"$D/source", "$D/PART", "1"},
     0,
     "",
     {1024, 1024, 1024, 1024, 1024, 1024, 1024, 1024, 1024, 1024, 1}},
    {"LongPieceBaseUsedWhole",
     Source::kFile,
     1500,
     {"$D/source", "$D/" + std::string(240, 'p'), "1"},
     0,
     "",
     {1024, 476}},
    {"NoArguments", Source::kFile, 10, {}, 1, kUsage, {}},
    {"OneArgument", Source::kFile, 10, {"$D/source"}, 1, kUsage, {}},
    {"SizeZero", Source::kFile, 10, {"$D/source", "$D/PART", "0"}, 1, kSizeMessage, {}},
    {"SizeNegative", Source::kFile, 10, {"$D/source", "$D/PART", "-5"}, 1, kSizeMessage, {}},
    {"SizeWithoutDigits", Source::kFile, 10, {"$D/source", "$D/PART", "K"}, 1, kSizeMessage, {}},
    {"SizeEmpty", Source::kFile, 10, {"$D/source", "$D/PART", ""}, 1, kSizeMessage, {}},
    {"SizeJustPastInt64", Source::kFile, 10, {"$D/source", "$D/PART", "9007199254740992"}, 1, kSizeMessage, {}},
    {"SizeJustPastTheLowestByteCount",
     Source::kFile,
     10,
     {"$D/source", "$D/PART", "-9007199254740993"},
     1,
     kSizeMessage,
     {}},
    {"SizePastAnyWord", Source::kFile, 10, {"$D/source", "$D/PART", "99999999999999999999999"}, 1, kSizeMessage, {}},
    {"SizeCheckedBeforeSource", Source::kMissing, 0, {"$D/source", "$D/PART", "0"}, 1, kSizeMessage, {}},
    {"SizeWithJunkAfterTheNumber", Source::kFile, 10, {"$D/source", "$D/PART", "10X"}, 1, kSizeMessage, {}},
    {"SizeWithAnUnknownUnit", Source::kFile, 10, {"$D/source", "$D/PART", "1T"}, 1, kSizeMessage, {}},
    {"SizeNotWholeBytes", Source::kFile, 10, {"$D/source", "$D/PART", "1.0001"}, 1, kSizeMessage, {}},
    {"SizeJustPastInt64InGiB", Source::kFile, 10, {"$D/source", "$D/PART", "8589934592G"}, 1, kSizeMessage, {}},
    {"JunkCheckedBeforeSource", Source::kMissing, 0, {"$D/source", "$D/PART", "1M5"}, 1, kSizeMessage, {}},
};

class SplitTest : public testing::TestWithParam<SplitCase> {};

TEST_P(SplitTest, Run) {
  const SplitCase& c = GetParam();
  TempFolder dir;
  const std::string source_path = dir.Path("source");
  const std::string source = Pattern(c.source_size, 7);
  if (c.source == Source::kFile) WriteFile(source_path, source);
  std::vector<std::string> args;
  for (const std::string& arg : c.args)
    args.push_back(dir.Expand(arg));
  // Empty when a case gives fewer than two words; such a case lists no pieces, so the value is
  // then never used to build a path.
  const std::string dest = args.size() > 1 ? args[1] : "";

  ChildRun run = RunKestro(args);

  EXPECT_EQ(run.status, c.status);
  EXPECT_EQ(run.out, dir.Expand(c.out));
  EXPECT_EQ(run.err, "");
  // Built up as the full content of the folder after the run: the source if there was one, each
  // piece, and the check file on success.
  std::vector<std::string> expected_names;
  if (c.source != Source::kMissing) expected_names.push_back("source");
  std::size_t offset = 0;
  for (std::size_t k = 1; k <= c.pieces.size(); ++k) {
    const std::string name = dest + "_" + std::to_string(k);
    // Cuts the folder's path and the slash after it, since the listing holds bare names.
    expected_names.push_back(name.substr(dir.path().string().size() + 1));
    // Stops on a table entry whose sizes exceed the source, before substr could throw or return a
    // short piece. An empty last piece passes: for 2048 bytes the offset is then 2048, and substr
    // gives an empty string there.
    ASSERT_LE(offset + c.pieces[k - 1], source.size());
    EXPECT_EQ(ReadFile(name), source.substr(offset, c.pieces[k - 1])) << name;
    offset += c.pieces[k - 1];
  }
  // A run that went through leaves the check file of its pieces.
  if (c.status == 0 && !c.pieces.empty()) {
    // The prefix includes the underscore, the same one the piece names start with, so both calls
    // here describe the same set of pieces.
    const std::string check = CheckPathOf(dest + "_");
    expected_names.push_back(check.substr(dir.path().string().size() + 1));
    EXPECT_EQ(ReadFile(check), CheckLinesOf(dest + "_", static_cast<std::int64_t>(c.pieces.size())));
  }
  // Pieces were added in number order, but the listing is in byte order, where PART_10 comes
  // before PART_2.
  std::sort(expected_names.begin(), expected_names.end());
  // Any extra file fails here, and a refused run must leave just the source, or nothing at all
  // when it was missing.
  EXPECT_EQ(ListDir(dir.path()), expected_names);
}

INSTANTIATE_TEST_SUITE_P(Kestro, SplitTest, testing::ValuesIn(kSplitCases),
                         [](const auto& test) { return test.param.name; });

// With descriptor 0 closed, the next file a process opens gets that number, as POSIX hands out the
// lowest free one. The split must still come out right when a source or piece could land where
// standard input belongs.
TEST(KestroStartup, ClosedStandardInputTakesNoFile) {
  TempFolder dir;
  const std::string source = Pattern(1500, 3);
  WriteFile(dir.Path("source"), source);
  ChildRun run = RunKestro({dir.Path("source"), dir.Path("PART"), "1"}, {.close_stdin = true});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "");
  // 1500 bytes at 1 KB make pieces of 1024 and 476 bytes; joined in order they must equal the
  // source.
  EXPECT_EQ(ReadFile(dir.Path("PART_1")) + ReadFile(dir.Path("PART_2")), source);
}

}  // namespace
}  // namespace kestro_test
