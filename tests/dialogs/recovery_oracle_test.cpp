// The recovery sets of both programs, with Debian's par2 as the oracle:
// par2 verify passes on them; with pieces, a volume or the index lost or
// damaged, par2 repair and Unite each give the file back byte for byte,
// the user's pieces untouched; one piece too many lost is refused, and
// Unite writes nothing then; a divide stopped, or ended by a signal, leaves
// no recovery file.
#include <gtest/gtest.h>
#include <QTest>

#include <csignal>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "dialog_test.h"
#include "pieces/names.h"
#include "support/child_run.h"
#include "support/hooked_files.h"
#include "support/recovery_sets.h"
#include "support/set_damage.h"
#include "support/unite_texts.h"
#include "support/watched_child.h"

namespace fs = std::filesystem;

namespace {

/// Pieces of 1 KB: four whole ones and a short last one, or four whole
/// ones, after which kestro makes an empty fifth.
constexpr std::size_t kPiece = 1024;
constexpr std::size_t kShortLast = 4 * kPiece + 300;
constexpr std::size_t kWholePieces = 4 * kPiece;

enum class Maker { kDivide, kKestro };

std::set<std::string> NamesIn(const fs::path& folder) {
  std::set<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder))
    names.insert(entry.path().filename().string());
  return names;
}

class RecoveryOracleTest : public DialogTest {
 protected:
  /// Divides $D/source.bin into pieces of 1 KB named p_, with recovery volumes.
  void Make(Maker maker, int recovery) {
    if (maker == Maker::kKestro) {
      const ChildRun run =
          RunChild(KESTRO_PATH, {"-r", std::to_string(recovery), dir_.Path("source.bin"), dir_.Path("p"), "1"});
      ASSERT_EQ(run.status, 0) << run.out << run.err;
      return;
    }
    CDivideDlg dialog;
    RunToOk(dialog, dir_.Path("source.bin"),
            [&](DialogDriver& d) {
              d.Type(IDC_TARGET, dir_.Path("p"));
              d.Type(IDC_PIECE_SIZE, "1");
              d.Type(IDC_RECOVERY_PIECES, std::to_string(recovery));
            },
            {});
    ASSERT_EQ(boxes_.texts(), std::vector<std::string>{"Successful"});
    boxes_.clear();
  }

  void Apply(const Damage& d) { ::Apply(dir_, d); }

  /// par2 repair in a copy of the folder; the pieces joined after it.
  /// Returns par2's status; *joined the pieces 1, 2, … it left, joined.
  int Par2Repair(std::string* joined) {
    const fs::path copy = dir_.path() / "par2";
    fs::create_directory(copy);
    for (const fs::directory_entry& entry : fs::directory_iterator(dir_.path())) {
      if (entry.is_regular_file()) fs::copy_file(entry.path(), copy / entry.path().filename());
    }
    // Without its index, par2 is given a volume.
    const Par2Run run =
        RunPar2(copy.string(), {"repair", fs::exists(copy / "p.par2") ? "p.par2" : "p.vol000+001.par2"});
    joined->clear();
    for (int n = 1; fs::exists(copy / ("p_" + std::to_string(n))); ++n)
      *joined += ReadFile((copy / ("p_" + std::to_string(n))).string());
    fs::remove_all(copy);
    return run.status;
  }

  /// Unites the pieces into $D/out/united, answering yes to the question.
  void Unite(bool answerYes = true) {
    if (answerYes) boxes_.Answer(IDYES);
    CUniteDlg dialog;
    RunToOk(dialog, dir_.Path("p_1"), [&](DialogDriver& d) { d.Type(IDC_TARGET, dir_.Path("out/united")); }, {});
  }
};

TEST_F(RecoveryOracleTest, Par2VerifiesTheSetsOfBothPrograms) {
  for (const Maker maker : {Maker::kDivide, Maker::kKestro}) {
    for (const std::size_t length : {kShortLast, kWholePieces, std::size_t{1}}) {
      for (const int recovery : {1, 2, 3}) {
        if (length == 1 && recovery > 1) continue;
        SCOPED_TRACE((maker == Maker::kDivide ? "Divide, " : "kestro, ") + std::to_string(length) + " bytes, " +
                     std::to_string(recovery) + " recovery pieces");
        for (const std::string& name : NamesIn(dir_.path()))
          fs::remove_all(dir_.path() / name);
        dir_.Write("source.bin", Pattern(length, 11));
        Make(maker, recovery);
        const Par2Run run = RunPar2(dir_.path().string(), {"verify", "p.par2"});
        EXPECT_EQ(run.status, 0) << run.out;
        EXPECT_NE(run.out.find("All files are correct, repair is not required."), std::string::npos) << run.out;
        for (int e = 0; e < recovery; ++e)
          EXPECT_TRUE(dir_.Exists(pieces::RecoveryVolumeName("p_", e))) << e;
        EXPECT_FALSE(dir_.Exists(pieces::RecoveryVolumeName("p_", recovery)));
        std::set<std::string> expected = {"source.bin", "p.par2", "p.xxh128"};
        for (int e = 0; e < recovery; ++e)
          expected.insert(pieces::RecoveryVolumeName("p_", e));
        const int count = static_cast<int>(length / kPiece) + (length % kPiece != 0 || maker == Maker::kKestro);
        for (int n = 1; n <= count; ++n)
          expected.insert("p_" + std::to_string(n));
        EXPECT_EQ(NamesIn(dir_.path()), expected) << "no temporary file is left";
        // The check file lists the pieces alone.
        const std::string lines = dir_.Read("p.xxh128");
        EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), count);
      }
    }
  }
}

struct RepairRow {
  const char* name;
  Maker maker;
  int recovery;
  std::vector<Damage> damage;
  bool repaired;     ///< within what the set can rebuild
  std::string told;  ///< Unite's question, or why it cannot
};
void PrintTo(const RepairRow& row, std::ostream* os) { *os << row.name; }

class RecoveryRepairTest : public RecoveryOracleTest, public testing::WithParamInterface<RepairRow> {};

TEST_P(RecoveryRepairTest, Par2AndUniteEachGiveTheFileBackOrRefuseAlike) {
  const RepairRow& row = GetParam();
  const std::string source = Pattern(kShortLast, 13);
  dir_.Write("source.bin", source);
  fs::create_directory(dir_.path() / "out");
  Make(row.maker, row.recovery);
  for (const Damage& d : row.damage)
    Apply(d);
  std::map<std::string, std::string> before;
  for (const std::string& name : NamesIn(dir_.path())) {
    if (fs::is_regular_file(dir_.path() / name)) before[name] = dir_.Read(name);
  }

  std::string joined;
  const int par2 = Par2Repair(&joined);
  EXPECT_EQ(par2 == 0, row.repaired) << "par2 repair's status " << par2;
  if (row.repaired) {
    EXPECT_TRUE(joined == source) << "par2 repair gives the file back";
  }

  Unite(row.repaired);
  std::map<std::string, std::string> after;
  for (const std::string& name : NamesIn(dir_.path())) {
    if (fs::is_regular_file(dir_.path() / name)) after[name] = dir_.Read(name);
  }
  EXPECT_TRUE(after == before) << "the pieces and the set are untouched";
  const std::vector<std::string> texts = boxes_.texts();
  ASSERT_FALSE(texts.empty());
  if (row.repaired) {
    EXPECT_EQ(texts.front(), row.told);
    EXPECT_TRUE(ReadFile(dir_.Path("out/united")) == source) << "Unite gives the file back";
    EXPECT_EQ(NamesIn(dir_.path() / "out"), std::set<std::string>{"united"});
    EXPECT_EQ(texts.back().rfind("Uniting files finished...\n", 0), 0u) << texts.back();
    EXPECT_NE(texts.back().find("Rebuilt from the recovery pieces: "), std::string::npos) << texts.back();
  } else {
    EXPECT_EQ(texts.front(), row.told);
    EXPECT_EQ(texts.back(), "Error occured...");
    EXPECT_TRUE(NamesIn(dir_.path() / "out").empty()) << "nothing written";
    EXPECT_EQ(texts.size(), 2u) << "no question asked";
  }
}

constexpr Damage Removed(int piece) { return {Damage::kPiece, piece, true}; }
constexpr Damage Flipped(int piece) { return {Damage::kPiece, piece, false}; }
constexpr Damage VolumeRemoved(int e) { return {Damage::kVolume, e, true}; }
constexpr Damage VolumeFlipped(int e) { return {Damage::kVolume, e, false}; }
constexpr Damage IndexRemoved() { return {Damage::kIndex, 0, true}; }
constexpr Damage IndexFlipped() { return {Damage::kIndex, 0, false}; }

const std::string kOne = "1 piece is missing or damaged: ";
const std::string kRebuildIt = ". Rebuild it from the recovery pieces?";

INSTANTIATE_TEST_SUITE_P(
    Sets, RecoveryRepairTest,
    testing::Values(
        RepairRow{"DivideFirstRemoved", Maker::kDivide, 1, {Removed(1)}, true, kOne + "p_1" + kRebuildIt},
        RepairRow{"DivideMiddleFlipped", Maker::kDivide, 1, {Flipped(3)}, true, kOne + "p_3" + kRebuildIt},
        RepairRow{"DivideShortLastRemoved", Maker::kDivide, 1, {Removed(5)}, true, kOne + "p_5" + kRebuildIt},
        RepairRow{"DivideShortLastFlipped", Maker::kDivide, 1, {Flipped(5)}, true, kOne + "p_5" + kRebuildIt},
        RepairRow{
            "DivideIndexRemoved", Maker::kDivide, 1, {IndexRemoved(), Removed(2)}, true, kOne + "p_2" + kRebuildIt},
        RepairRow{
            "DivideIndexFlipped", Maker::kDivide, 1, {IndexFlipped(), Flipped(4)}, true, kOne + "p_4" + kRebuildIt},
        RepairRow{"DivideTwoOfTwo",
                  Maker::kDivide,
                  2,
                  {Removed(1), Flipped(5)},
                  true,
                  "2 pieces are missing or damaged: p_1, p_5. Rebuild them from the recovery pieces?"},
        RepairRow{
            "DivideAVolumeRemoved", Maker::kDivide, 2, {VolumeRemoved(0), Flipped(3)}, true, kOne + "p_3" + kRebuildIt},
        RepairRow{
            "DivideAVolumeFlipped", Maker::kDivide, 2, {VolumeFlipped(1), Removed(1)}, true, kOne + "p_1" + kRebuildIt},
        RepairRow{"DivideOneTooMany",
                  Maker::kDivide,
                  1,
                  {Removed(1), Removed(3)},
                  false,
                  "2 pieces are missing or damaged: p_1, p_3, and the recovery pieces left can rebuild 1 of them at "
                  "most"},
        RepairRow{"DivideOneTooManyOfTwo",
                  Maker::kDivide,
                  2,
                  {Removed(2), Removed(3), Removed(4)},
                  false,
                  "3 pieces are missing or damaged: p_2, p_3, p_4, and the recovery pieces left can rebuild 2 of "
                  "them at most"},
        RepairRow{"DivideTheVolumeLostToo",
                  Maker::kDivide,
                  1,
                  {VolumeRemoved(0), Removed(2)},
                  false,
                  kOne + "p_2, and no recovery piece is left to rebuild it"},
        RepairRow{"KestroFirstFlipped", Maker::kKestro, 1, {Flipped(1)}, true, kOne + "p_1" + kRebuildIt},
        RepairRow{"KestroMiddleRemoved", Maker::kKestro, 1, {Removed(3)}, true, kOne + "p_3" + kRebuildIt},
        RepairRow{"KestroShortLastFlipped", Maker::kKestro, 1, {Flipped(5)}, true, kOne + "p_5" + kRebuildIt},
        RepairRow{"KestroIndexRemoved",
                  Maker::kKestro,
                  2,
                  {IndexRemoved(), Removed(1), Removed(4)},
                  true,
                  "2 pieces are missing or damaged: p_1, p_4. Rebuild them from the recovery pieces?"},
        RepairRow{
            "KestroAVolumeFlipped", Maker::kKestro, 2, {VolumeFlipped(0), Flipped(2)}, true, kOne + "p_2" + kRebuildIt},
        RepairRow{"KestroOneTooMany",
                  Maker::kKestro,
                  2,
                  {Removed(1), Flipped(2), Removed(5)},
                  false,
                  "3 pieces are missing or damaged: p_1, p_2, p_5, and the recovery pieces left can rebuild 2 of "
                  "them at most"}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(RecoveryOracleTest, AStoppedDivideLeavesNoRecoveryFile) {
  dir_.Write("source.bin", Pattern(kShortLast, 11));
  int writes = 0;
  CDialog* running = nullptr;
  winfile::HookedFiles hooked([&] {
    if (++writes == 2) QTest::mouseClick(CheckedDriver(*running).Control(IDCANCEL), Qt::LeftButton);
  });
  boxes_.Answer(IDYES);  // to "Stop dividing?"
  CDivideDlg dialog;
  running = &dialog;
  RunToOk(dialog, dir_.Path("source.bin"),
          [](DialogDriver& d) {
            d.Type(IDC_PIECE_SIZE, "1");
            d.Type(IDC_RECOVERY_PIECES, "2");
          },
          {});
  EXPECT_EQ(boxes_.texts().front(), "Stop dividing?");
  for (const std::string& name : NamesIn(dir_.path()))
    EXPECT_EQ(name.find(".par2"), std::string::npos) << name;
}

/// Where a signal meets a divide with recovery pieces, through the programs.
struct BreakRow {
  const char* name;
  bool kestro;
  int signal;
  const char* writeInto;  ///< the file at whose first write it comes
  bool temporariesLeft;   ///< SIGKILL: nothing removes them
  bool whole = false;     ///< the run was past its last piece, and finished: the set is whole
};
void PrintTo(const BreakRow& row, std::ostream* os) { *os << row.name; }

class RecoveryBreakTest : public testing::TestWithParam<BreakRow> {
 protected:
  TempFolder dir_;
};

TEST_P(RecoveryBreakTest, ADivideEndedByASignalLeavesNoRecoveryFile) {
  const BreakRow& row = GetParam();
  dir_.Write("src.bin", Pattern(8 * 1024 + 5, 3));
  std::vector<std::string> args = {"-r", "2", dir_.Path("src.bin"), dir_.Path("result"), "1"};
  if (!row.kestro) args = {"divide", dir_.Path("src.bin"), dir_.Path("result"), "1", "2"};
  WatchedChild child(row.kestro ? KESTRO_PATH : QUARNEL_BENCH_PATH, args, true);
  if (!child.traced()) GTEST_SKIP() << "no trace here, which the point of the signal needs";
  ASSERT_TRUE(child.RunUntilWriteInto(row.writeInto)) << "it never wrote into " << row.writeInto;
  child.Signal(row.signal);
  const ChildRun run = child.Finish();
  EXPECT_EQ(run.status, 128 + row.signal) << run.out << run.err;
  bool temporaries = false;
  int set = 0;
  for (const std::string& name : NamesIn(dir_.path())) {
    set += name == "result.par2" || pieces::IsRecoveryVolumeOf(name, "result_");
    temporaries = temporaries || name.find(".par2.tmp") != std::string::npos;
  }
  EXPECT_EQ(temporaries, row.temporariesLeft);
  if (row.whole) {
    EXPECT_EQ(set, 3) << "the index and both volumes";
    EXPECT_TRUE(dir_.Exists("result.xxh128"));
    EXPECT_EQ(RunPar2(dir_.path().string(), {"verify", "result.par2"}).status, 0);
  } else {
    EXPECT_EQ(set, 0) << "no recovery file";
    // What is left is no set to par2.
    EXPECT_NE(RunPar2(dir_.path().string(), {"verify", "result.par2"}).status, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Signals, RecoveryBreakTest,
    testing::Values(BreakRow{"KestroTermInAPiece", true, SIGTERM, "result_3", false},
                    BreakRow{"KestroIntInTheLastPiece", true, SIGINT, "result_9", false},
                    BreakRow{"KestroTermAtTheCheckFile", true, SIGTERM, "result.xxh128.tmp", false},
                    BreakRow{"KestroKillInAPiece", true, SIGKILL, "result_3", true},
                    BreakRow{"DivideTermInAPiece", false, SIGTERM, "result_3", false},
                    BreakRow{"DivideHupInThePieceBeforeTheLast", false, SIGHUP, "result_8", false},
                    // Past the last piece, Divide sees no more stop: it
                    // finishes, then the program ends by the signal.
                    BreakRow{"DivideHupAtTheCheckFile", false, SIGHUP, "result.xxh128.tmp", false, true},
                    BreakRow{"DivideKillInAPiece", false, SIGKILL, "result_3", true}),
    [](const auto& row) { return std::string(row.param.name); });

/// Two divides with recovery pieces into the same pieces at once, each a
/// program of its own: the first stands still in piece 3 while the second
/// runs to its end.
class RecoveryRaceTest : public testing::TestWithParam<bool> {
 protected:
  TempFolder dir_;
};

TEST_P(RecoveryRaceTest, TheSetThatCameFirstStaysAndTheOtherLeavesNone) {
  const bool kestroFirst = GetParam();
  constexpr std::size_t kMiB = 1024 * 1024;
  dir_.Write("first.bin", Pattern(4 * kMiB, 5));
  dir_.Write("second.bin", Pattern(2 * kMiB + kMiB / 2, 6));
  const std::vector<std::string> firstArgs =
      kestroFirst ? std::vector<std::string>{"-r", "1", dir_.Path("first.bin"), dir_.Path("result"), "1024"}
                  : std::vector<std::string>{"divide", dir_.Path("first.bin"), dir_.Path("result"), "1024", "1"};
  WatchedChild first(kestroFirst ? KESTRO_PATH : QUARNEL_BENCH_PATH, firstArgs, true);
  if (!first.traced()) GTEST_SKIP() << "no trace of a program here, which standing it still needs";
  ASSERT_TRUE(first.RunUntilWriteInto("/result_3"));
  const ChildRun second =
      RunChild(QUARNEL_BENCH_PATH, {"divide", dir_.Path("second.bin"), dir_.Path("result"), "1024", "1"});
  ASSERT_EQ(second.status, 0) << second.out << second.err;
  const std::string index = dir_.Read("result.par2");
  const std::string volume = dir_.Read("result.vol000+001.par2");
  first.Release();
  const ChildRun firstRun = first.Finish();
  EXPECT_EQ(firstRun.status, 1) << "only one succeeds";
  const std::string told = "The recovery file " + dir_.Path("result.vol000+001.par2") +
                           " appeared during this divide: another divide into these pieces may be running. It is "
                           "kept, and this divide leaves no recovery file.";
  EXPECT_NE(firstRun.out.find(told), std::string::npos) << firstRun.out;
  EXPECT_EQ(dir_.Read("result.par2"), index) << "the set that came first stays";
  EXPECT_EQ(dir_.Read("result.vol000+001.par2"), volume);
  for (const std::string& name : NamesIn(dir_.path()))
    EXPECT_EQ(name.find(".par2.tmp"), std::string::npos) << name;
}

INSTANTIATE_TEST_SUITE_P(Races, RecoveryRaceTest, testing::Values(false, true),
                         [](const auto& row) { return std::string(row.param ? "KestroFirst" : "DivideFirst"); });

}  // namespace
