// kestro's recovery pieces as a program: the option before the words, and
// the refusals of what cannot be made, each before anything is written.
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "test_support.h"

namespace kestro_test {
namespace {

/// One run in a fresh folder ("$D" in args) that holds $D/source of
/// source_size bytes, and $D/p.par2 and $D/link_2 as other files.
struct OptionCase {
  const char* name;
  std::size_t source_size;
  std::vector<std::string> args;
  int status;
  std::string out;
  // Names are relative to the folder and may stand in any order, as the test sorts them. An empty
  // list means the folder must be unchanged.
  std::vector<std::string> made;  ///< the names the run adds to the folder
};

// Lets GoogleTest show a failing parameter by its name; without it the struct would be printed as
// raw bytes.
void PrintTo(const OptionCase& c, std::ostream* os) { *os << c.name; }

const std::string kUsage = "\nUsage : KESTRO source_file_name dest_file_name [size]\n";
const std::string kRecoveryMessage =
    "\nError defining recovery pieces, use : KESTRO -r K source_file_name dest_file_name [size]\nK is a number of "
    "pieces, 0 for none\n";
const std::string kSizeMessage =
    "\nError defining size, use : KESTRO source_file_name dest_file_name "
    "[size]\nSize is in Kb\n";
// What 3000 bytes make at 1 KB: pieces of 1024, 1024 and 952 bytes, and their check file. Like the
// messages above, it must be defined before kOptionCases, which copies it while this file's
// globals are initialized in order.
const std::vector<std::string> kThreePieces = {"P.xxh128", "P_1", "P_2", "P_3"};

// Some numbers behind the refusals: 2048 bytes at 1 KB split as 1024, 1024 and 0, so only 2 pieces
// can need recovery and K = 3 is too many. A size of 0.0009765625 KB is one byte, so 32769 source
// bytes give 32769 pieces with data, one past the limit. A K too large for 64 bits is reported as
// 9223372036854775807, the largest signed value.
const OptionCase kOptionCases[] = {
    {"NoneAskedFor", 3000, {"-r", "0", "$D/source", "$D/P", "1"}, 0, "", kThreePieces},
    {"NoneAskedForLong", 3000, {"--recovery=0", "$D/source", "$D/P", "1"}, 0, "", kThreePieces},
    {"TheOptionsEndAtTwoDashes", 3000, {"-r", "0", "--", "$D/source", "$D/P", "1"}, 0, "", kThreePieces},
    {"TheLastOneCounts", 3000, {"-r", "9", "-r0", "$D/source", "$D/P", "1"}, 0, "", kThreePieces},
    {"AnEmptySourceHasNoneToLose", 0, {"-r", "1", "$D/source", "$D/P", "1"}, 0, "", {"P.xxh128", "P_1"}},
    {"NoK", 3000, {"-r"}, 1, kRecoveryMessage, {}},
    {"NoOptionAfterTheWords", 3000, {"$D/source", "$D/P", "-r"}, 1, kSizeMessage, {}},
    {"KNoNumber", 3000, {"-r", "two", "$D/source", "$D/P", "1"}, 1, kRecoveryMessage, {}},
    {"KNegative", 3000, {"--recovery=-1", "$D/source", "$D/P", "1"}, 1, kRecoveryMessage, {}},
    {"KEmpty", 3000, {"--recovery=", "$D/source", "$D/P", "1"}, 1, kRecoveryMessage, {}},
    {"KGlued", 3000, {"-r2x", "$D/source", "$D/P", "1"}, 1, kRecoveryMessage, {}},
    {"KCheckedBeforeTheWords", 3000, {"-r", "x"}, 1, kRecoveryMessage, {}},
    {"KCheckedBeforeTheSize", 3000, {"-r", "x", "$D/source", "$D/P", "0"}, 1, kRecoveryMessage, {}},
    {"TooFewWords", 3000, {"-r", "2", "$D/source"}, 1, kUsage, {}},
    {"NoWords", 3000, {"--recovery=2"}, 1, kUsage, {}},
    {"TheSizeAfterTheOption", 3000, {"-r", "1", "$D/source", "$D/P", "0"}, 1, kSizeMessage, {}},
    {"MoreThanThePieces",
     3000,
     {"-r", "4", "$D/source", "$D/P", "1"},
     1,
     "\nError defining recovery pieces: 4 recovery pieces are more than the 3 pieces\n",
     {}},
    // The empty last piece of an exact multiple holds no byte to lose.
    {"MoreThanThePiecesWithBytes",
     2048,
     {"-r", "3", "$D/source", "$D/P", "1"},
     1,
     "\nError defining recovery pieces: 3 recovery pieces are more than the 2 pieces\n",
     {}},
    {"FarMore",
     3000,
     {"--recovery", "99999999999999999999", "$D/source", "$D/P", "1"},
     1,
     "\nError defining recovery pieces: 9223372036854775807 recovery pieces are more than the 3 pieces\n",
     {}},
    {"TooManyPieces",
     32769,
     {"-r", "1", "$D/source", "$D/P", "0.0009765625"},
     1,
     "\nError defining recovery pieces: the size makes 32769 pieces, and recovery pieces cover 32768 at most\n",
     {}},
    {"TheIndexIsTheSource",
     3000,
     {"-r", "1", "$D/p.par2", "$D/p", "1"},
     1,
     "\nFile $D/p.par2 is the file being divided, not overwritten\n",
     {}},
    {"AVolumeAndAPieceAreOneFile",
     3000,
     {"-r", "2", "$D/source", "$D/link", "1"},
     1,
     "\nFile $D/link_2 is the same file as $D/link.vol001+001.par2, not overwritten\n",
     {}},
};

class RecoveryOptionTest : public testing::TestWithParam<OptionCase> {};

TEST_P(RecoveryOptionTest, Run) {
  const OptionCase& c = GetParam();
  TempFolder dir;
  WriteFile(dir.Path("source"), Pattern(c.source_size, 7));
  WriteFile(dir.Path("p.par2"), Pattern(3000, 8));
  // Serves as the source in TheIndexIsTheSource, where the base $D/p makes the recovery index fall
  // on this very file.
  WriteFile(dir.Path("link_2"), "old");
  // One file under two names: with the base $D/link, piece 2 and the second recovery volume are
  // different paths to the same inode. Comparing names alone would miss that, and writing one
  // would destroy the other.
  ASSERT_EQ(::link(dir.Path("link_2").c_str(), dir.Path("link.vol001+001.par2").c_str()), 0);
  // Taken after the setup and before the run, so that later differences come from kestro alone.
  const std::vector<std::string> before = ListDir(dir.path());
  std::vector<std::string> args;
  for (const std::string& arg : c.args)
    args.push_back(dir.Expand(arg));

  const ChildRun run = RunKestro(args);

  EXPECT_EQ(run.status, c.status);
  // The expected text is expanded too, as some messages name files by their full path in this
  // run's folder.
  EXPECT_EQ(run.out, dir.Expand(c.out));
  EXPECT_EQ(run.err, "");
  // The whole listing is compared, so a temporary file left behind fails the case as surely as a
  // missing piece. Sorting puts the added names among the old ones, in byte order: "P.xxh128"
  // comes before "P_1".
  std::vector<std::string> expected = before;
  expected.insert(expected.end(), c.made.begin(), c.made.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(ListDir(dir.path()), expected);
  // The listing shows only names; reading the content shows that the file was not truncated or
  // rewritten through either of its two links.
  EXPECT_EQ(ReadFile(dir.Path("link_2")), "old");
}

INSTANTIATE_TEST_SUITE_P(Kestro, RecoveryOptionTest, testing::ValuesIn(kOptionCases),
                         [](const auto& test) { return test.param.name; });

}  // namespace
}  // namespace kestro_test
