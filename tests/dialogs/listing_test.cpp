// The look at the piece names before the first piece, from one listing of
// their folder: the divide's refusals and the unite's count, on a file
// system that folds case, where case is kept and where the folder cannot
// be listed; and the bar, which shows that the program is busy meanwhile.
#include <gtest/gtest.h>
#include <QTimer>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "dialog_test.h"
#include "dialogs/dialog_files.h"
#include "res/resource.h"
#include "support/casefold_mount.h"
#include "support/child_run.h"
#include "support/fault_winfile.h"
#include "support/folder_snapshot.h"
#include "support/unite_texts.h"

namespace fs = std::filesystem;
using winfile::FaultWinFile;
using winfile::FileCall;
using winfile::ScopedFileInterface;

namespace {

/// FaultWinFile with a listing that runs during before each entry it tells,
/// or that fails as a folder that may be searched but not read does.
class ListingFiles : public FaultWinFile {
 public:
  std::function<void()> during;
  bool fails = false;

  bool ListFolder(const char* folder, const std::function<bool(const char* name)>& each) override {
    if (fails) {
      errno = EACCES;
      return false;
    }
    return FaultWinFile::ListFolder(folder, [&](const char* name) {
      if (during) during();
      return each(name);
    });
  }
};

enum class Run { kDivide, kUnite };
enum class Folder {
  kFolding,   ///< a case-folding file system, as a FAT stick is
  kKeeping,   ///< the temporary folder, which keeps case
  kUnlisted,  ///< the temporary folder, whose listing fails
};

constexpr std::int64_t kLargest = std::numeric_limits<std::int64_t>::max();
const std::string kSource = Pattern(5000, 3);  // at 2 KB: pieces of 2048, 2048 and 904 bytes

void Write(const fs::path& d, const std::string& name, const std::string& bytes) { WriteFile(d / name, bytes); }
void Source(const fs::path& d) { Write(d, "src.bin", kSource); }
/// The pieces of kSource, named from base; past piece 3, a piece of another file.
void Pieces(const fs::path& d, const std::string& base, std::initializer_list<int> numbers) {
  for (const int n : numbers) {
    const auto number = static_cast<std::size_t>(n);
    Write(d, base + std::to_string(n), n <= 3 ? kSource.substr((number - 1) * 2048, 2048) : Pattern(100, 50));
  }
}

/// One run. Names are relative to the row's folder; "$D" in a text stands for it.
struct ListingRow {
  const char* name;
  Run run;
  Folder folder;
  std::function<void(const fs::path& d)> setup;
  std::string chosen;  ///< Chosen with Browse.
  std::string target;  ///< Typed into the second field.
  std::vector<int> answers;
  std::vector<std::string> boxes;
  std::set<std::string> may_change;  ///< Entries that may be made or changed.
  std::map<std::string, std::string> after = {};
  bool marked = false;  ///< The divide ended early and left its mark, NAME.xxh128.tmp.
};

void PrintTo(const ListingRow& row, std::ostream* os) { *os << row.name; }

const std::string kOneFile = " are one file: choose another name";
const std::string kItself = " would be the file being divided itself: choose another name";
const std::set<std::string> kThreePieces = {"g_1", "g_2", "g_3", "g.xxh128"};

// clang-format off
const ListingRow kRows[] = {
    // A piece name finds the entry that differs from it in case, and is
    // refused before anything is written, in either case.
    {"DividePiecesHardLinked", Run::kDivide, Folder::kFolding,
     [](const fs::path& d) { Source(d); Write(d, "g_2", "old"); fs::create_hard_link(d / "g_2", d / "g_3"); },
     "src.bin", "$D/g", {}, {"Pieces $D/g_2 and $D/g_3" + kOneFile}, {}},
    {"DividePiecesHardLinkedInOtherCase", Run::kDivide, Folder::kFolding,
     [](const fs::path& d) { Source(d); Write(d, "G_2", "old"); fs::create_hard_link(d / "G_2", d / "G_3"); },
     "src.bin", "$D/g", {}, {"Pieces $D/g_2 and $D/g_3" + kOneFile}, {}},
    {"DividePiecesHardLinkedInBothCases", Run::kDivide, Folder::kFolding,
     [](const fs::path& d) { Source(d); Write(d, "g_1", "old"); fs::create_hard_link(d / "g_1", d / "G_3"); },
     "src.bin", "$D/g", {}, {"Pieces $D/g_1 and $D/g_3" + kOneFile}, {}},
    {"DividePiecesHardLinkedInOtherCaseOfTheBase", Run::kDivide, Folder::kFolding,
     [](const fs::path& d) { Source(d); Write(d, "g_1", "old"); fs::create_hard_link(d / "g_1", d / "g_2"); },
     "src.bin", "$D/G", {}, {"Pieces $D/G_1 and $D/G_2" + kOneFile}, {}},
    {"DividePiecesSymlinkedInOtherCase", Run::kDivide, Folder::kFolding,
     [](const fs::path& d) { Source(d); Write(d, "old", "old"); fs::create_symlink("old", d / "G_1");
                             fs::create_symlink("OLD", d / "g_3"); },
     "src.bin", "$D/g", {}, {"Pieces $D/g_1 and $D/g_3" + kOneFile}, {}},
    {"DividePieceIsTheSource", Run::kDivide, Folder::kFolding,
     [](const fs::path& d) { Write(d, "g_2", kSource); },
     "g_2", "$D/g", {}, {"Piece $D/g_2" + kItself}, {}},
    {"DividePieceIsTheSourceInOtherCase", Run::kDivide, Folder::kFolding,
     [](const fs::path& d) { Write(d, "G_2", kSource); },
     "G_2", "$D/g", {}, {"Piece $D/g_2" + kItself}, {}},
    {"DividePieceIsALinkToTheSourceInOtherCase", Run::kDivide, Folder::kFolding,
     [](const fs::path& d) { Source(d); fs::create_symlink("SRC.BIN", d / "G_3"); },
     "src.bin", "$D/g", {}, {"Piece $D/g_3" + kItself}, {}},
    {"DividePieceIsAHardLinkToTheSourceInOtherCase", Run::kDivide, Folder::kFolding,
     [](const fs::path& d) { Source(d); fs::create_hard_link(d / "src.bin", d / "G_1"); },
     "src.bin", "$D/g", {}, {"Piece $D/g_1" + kItself}, {}},
    {"DivideCheckFileIsTheSourceInOtherCase", Run::kDivide, Folder::kFolding,
     [](const fs::path& d) { Source(d); fs::create_hard_link(d / "src.bin", d / "G.XXH128"); },
     "src.bin", "$D/g", {}, {"The check file $D/g.xxh128" + kItself}, {}},
    {"DivideExistingPieceInOtherCaseIsAskedAbout", Run::kDivide, Folder::kFolding,
     [](const fs::path& d) { Source(d); Write(d, "G_2", "old"); },
     "src.bin", "$D/g", {IDNO}, {"File $D/g_2 alread exists, overwrite it ?", "Error occured..."}, {"g_1"}, {}, true},
    // Where case is kept, those are other files.
    {"DividePiecesInOtherCaseWhereCaseIsKept", Run::kDivide, Folder::kKeeping,
     [](const fs::path& d) { Source(d); Write(d, "G_2", "old"); fs::create_hard_link(d / "G_2", d / "G_3");
                             fs::create_hard_link(d / "src.bin", d / "G_1"); },
     "src.bin", "$D/g", {}, {"Successful"}, kThreePieces, {{"G_2", "old"}, {"G_1", kSource}}},
    // Where the folder cannot be listed, every name is looked up.
    {"DividePiecesHardLinkedInAFolderThatCannotBeListed", Run::kDivide, Folder::kUnlisted,
     [](const fs::path& d) { Source(d); Write(d, "g_2", "old"); fs::create_hard_link(d / "g_2", d / "g_3"); },
     "src.bin", "$D/g", {}, {"Pieces $D/g_2 and $D/g_3" + kOneFile}, {}},
    {"DividePieceIsTheSourceInAFolderThatCannotBeListed", Run::kDivide, Folder::kUnlisted,
     [](const fs::path& d) { Source(d); fs::create_symlink("src.bin", d / "g_3"); },
     "src.bin", "$D/g", {}, {"Piece $D/g_3" + kItself}, {}},
    {"DivideInAFolderThatCannotBeListed", Run::kDivide, Folder::kUnlisted, Source,
     "src.bin", "$D/g", {}, {"Successful"}, kThreePieces, {{"g_3", kSource.substr(4096)}}},

    // The unite counts the pieces that are there, in whatever case.
    {"UnitePiecesInOtherCase", Run::kUnite, Folder::kFolding,
     [](const fs::path& d) { Pieces(d, "P_", {1, 2, 3}); },
     "p_1", "$D/out", {IDYES}, {kUncheckedQuestion, kUnitedUnchecked}, {"out"}, {{"out", kSource}}},
    {"UnitePiecesInBothCases", Run::kUnite, Folder::kFolding,
     [](const fs::path& d) { Pieces(d, "p_", {1, 3}); Pieces(d, "P_", {2}); },
     "p_1", "$D/out", {IDYES}, {kUncheckedQuestion, kUnitedUnchecked}, {"out"}, {{"out", kSource}}},
    {"UniteGapBeforeAPieceInOtherCase", Run::kUnite, Folder::kFolding,
     [](const fs::path& d) { Pieces(d, "p_", {1, 2}); Pieces(d, "P_", {4}); },
     "p_1", "$D/out", {}, {"Error opening file $D/p_3", "Error occured..."}, {}},
    {"UniteOutputIsAPieceInOtherCase", Run::kUnite, Folder::kFolding,
     [](const fs::path& d) { Pieces(d, "p_", {1, 3}); Pieces(d, "P_", {2}); fs::create_hard_link(d / "P_2", d / "out"); },
     "p_1", "$D/out", {}, {"The output $D/out is the piece $D/p_2 itself: choose another output file"}, {}},
    // Where case is kept, a name in other case is no piece, nor a gap.
    {"UnitePiecesInOtherCaseWhereCaseIsKept", Run::kUnite, Folder::kKeeping,
     [](const fs::path& d) { Pieces(d, "p_", {1, 2}); Pieces(d, "P_", {3, 4}); },
     "p_1", "$D/out", {IDYES}, {kUncheckedQuestion, kUnitedUnchecked}, {"out"}, {{"out", kSource.substr(0, 4096)}}},
    {"UniteGapBeforeAnEntryOfThatName", Run::kUnite, Folder::kKeeping,
     [](const fs::path& d) { Pieces(d, "p_", {1, 2}); fs::create_symlink("nowhere", d / "p_4"); },
     "p_1", "$D/out", {}, {"Error opening file $D/p_3", "Error occured..."}, {}},
    // Where the folder cannot be listed, the pieces are looked up until one
    // is missing, and a gap cannot be told.
    {"UniteInAFolderThatCannotBeListed", Run::kUnite, Folder::kUnlisted,
     [](const fs::path& d) { Pieces(d, "p_", {1, 2, 3}); },
     "p_1", "$D/out", {IDYES}, {kUncheckedQuestion, kUnitedUnchecked}, {"out"}, {{"out", kSource}}},
    {"UniteGapInAFolderThatCannotBeListed", Run::kUnite, Folder::kUnlisted,
     [](const fs::path& d) { Pieces(d, "p_", {1, 2, 4}); },
     "p_1", "$D/out", {IDYES}, {kUncheckedQuestion, kUnitedUnchecked}, {"out"}, {{"out", kSource.substr(0, 4096)}}},
    {"UniteOutputIsAPieceInAFolderThatCannotBeListed", Run::kUnite, Folder::kUnlisted,
     [](const fs::path& d) { Pieces(d, "p_", {1, 2, 3}); fs::create_hard_link(d / "p_3", d / "out"); },
     "p_1", "$D/out", {}, {"The output $D/out is the piece $D/p_3 itself: choose another output file"}, {}},
};
// clang-format on

class ListingTest : public DialogTest {};

class ListingMatrix : public DialogTest, public testing::WithParamInterface<ListingRow> {
 protected:
  TempFolder backing_;
  std::optional<CaseFoldingMount> folding_;  ///< after dir_, so that it goes first
};

TEST_P(ListingMatrix, RefusedOrCountedAsTheNamesThatAreThere) {
  const ListingRow& row = GetParam();
  const fs::path folder = dir_.path() / "work";
  fs::create_directory(folder);
  if (row.folder == Folder::kFolding) {
    folding_.emplace(CASEFOLD_FS_PATH, backing_.path().string(), folder.string());
    ASSERT_TRUE(folding_->mounted() || !folding_->possible()) << folding_->why_not();
    if (!folding_->mounted()) GTEST_SKIP() << "no case-folding file system: " << folding_->why_not();
  }
  row.setup(folder);
  const Snapshot before = TakeSnapshot(folder);

  ListingFiles files;
  files.fails = row.folder == Folder::kUnlisted;
  ScopedFileInterface installed(&files);
  for (const int answer : row.answers)
    boxes_.Answer(answer);
  const std::string target = Expand(row.target, folder.string());
  if (row.run == Run::kDivide) {
    Divide((folder / row.chosen).string(), target, "2");
  } else {
    Unite((folder / row.chosen).string(), target);
  }

  std::vector<std::string> expected;
  for (const std::string& text : row.boxes)
    expected.push_back(Expand(text, folder.string()));
  EXPECT_EQ(boxes_.texts(), expected);
  EXPECT_EQ(boxes_.unused_answers(), 0u);
  const Snapshot after = TakeSnapshot(folder);
  std::set<std::string> mayChange = row.may_change;
  if (row.marked) {
    const std::string mark = Replace(row.target, "$D/", "") + ".xxh128.tmp";
    EXPECT_TRUE(after.count(mark)) << mark << ", the mark of a divide that did not finish, is missing";
    mayChange.insert(mark);
  }
  EXPECT_EQ(Differences(before, after, mayChange, mayChange), std::vector<std::string>{});
  for (const auto& [name, bytes] : row.after)
    EXPECT_EQ(ReadFile((folder / name).string()), bytes) << name;
}

INSTANTIATE_TEST_SUITE_P(Dialogs, ListingMatrix, testing::ValuesIn(kRows),
                         [](const testing::TestParamInfo<ListingRow>& row) { return std::string(row.param.name); });

TEST(ListingThroughTheFileLayer, TellsAFolderThatCannotBeListed) {
  TempFolder dir;
  dir.Write("file", "");
  dir.Write("p_2", "");
  pieces::ListedPieces missing;
  EXPECT_FALSE(ListPieces(CString((dir.path() / "missing" / "p_").c_str()), kLargest, &missing));
  pieces::ListedPieces file;
  EXPECT_FALSE(ListPieces(CString((dir.path() / "file" / "p_").c_str()), kLargest, &file));
  pieces::ListedPieces there;
  ASSERT_TRUE(ListPieces(CString((dir.path() / "p_").c_str()), kLargest, &there));
  EXPECT_TRUE(there.Has(2));
  EXPECT_FALSE(there.Has(1));
}

// A folder that may be searched but not read, as it is to a user that its
// permission bits keep out: quarnel-bench, the headless run of one dialog,
// as the user nobody.
TEST(ListingPermissions, AFolderThatCannotBeReadIsLookedAtNameByName) {
  const struct {
    const char* name;
    std::initializer_list<int> pieces;  ///< of kSource, in sub, named "g_"
    std::vector<std::string> args;
    std::vector<std::string> lines;
    int status;
    std::size_t united;  ///< The bytes of kSource in the output.
  } cases[] = {
      {"refused",
       {1, 2},
       {"divide", "$D/src.bin", "$D/sub/g", "2"},
       {"[Error] Pieces $D/sub/g_2 and $D/sub/g_3" + kOneFile},
       1,
       0},
      {"counted",
       {1, 2},
       {"unite", "$D/sub/g_1", "$D/out"},
       {"[Warning] " + kUncheckedQuestion, "[Information] " + kUnitedUnchecked},
       0,
       4096},
      {"gap not told",
       {1, 4},
       {"unite", "$D/sub/g_1", "$D/out"},
       {"[Warning] " + kUncheckedQuestion, "[Information] " + kUnitedUnchecked},
       0,
       2048},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder dir;
    fs::permissions(dir.path(), fs::perms::all);
    Source(dir.path());
    const fs::path sub = dir.path() / "sub";
    fs::create_directory(sub);
    Pieces(sub, "g_", c.pieces);
    if (c.status != 0) fs::create_hard_link(sub / "g_2", sub / "g_3");
    // 0311: searched by anyone, read by no one but root.
    fs::permissions(sub,
                    fs::perms::owner_write | fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec);
    const Snapshot before = TakeSnapshot(dir.path());
    std::vector<std::string> args;
    for (const std::string& arg : c.args)
      args.push_back(dir.Expand(arg));
    const ChildRun run = RunChild(QUARNEL_BENCH_PATH, args, ChildOptions{.unprivileged = true});
    // A box of several lines is printed as several.
    std::string expected;
    for (const std::string& line : c.lines)
      expected += dir.Expand(line) + "\n";
    EXPECT_EQ(run.out, expected) << run.err;
    EXPECT_EQ(run.status, c.status);
    const Snapshot after = TakeSnapshot(dir.path());
    EXPECT_EQ(Differences(before, after, {}, {"out"}), std::vector<std::string>{});
    if (c.status == 0) {
      EXPECT_TRUE(dir.Read("out") == kSource.substr(0, c.united)) << "out holds " << FileSize(dir.Path("out"));
    }
    fs::permissions(sub, fs::perms::owner_all);
  }
}

// Names of one file that both programs would write: each refuses the same
// pair, in its own words, and writes nothing.
TEST_F(ListingTest, BothProgramsNameThePairWhoseLaterPieceWouldBeWrittenFirst) {
  const struct {
    const char* name;
    std::vector<std::pair<std::string, std::string>> links;  ///< (name, the name it is a hard link of), in order
    std::string earlier, later;
  } cases[] = {
      // The later pair is made first, so that its file comes first by its identity.
      {"TwoPairs", {{"g_5", ""}, {"g_6", "g_5"}, {"g_1", ""}, {"g_2", "g_1"}}, "g_1", "g_2"},
      {"ThreeNamesAndAPair", {{"g_2", ""}, {"g_4", "g_2"}, {"g_1", ""}, {"g_3", "g_1"}, {"g_5", "g_1"}}, "g_1", "g_3"},
      {"APieceAndTheCheckFile",
       {{"g_3", ""}, {"g_4", "g_3"}, {"g.xxh128", ""}, {"g_2", "g.xxh128"}},
       "g.xxh128",
       "g_2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder dir;
    dir.Write("src.bin", Pattern(7000, 4));  // at 1 KB, pieces g_1 to g_7
    for (const auto& [name, of] : c.links) {
      if (of.empty()) {
        dir.Write(name, "old");
      } else {
        fs::create_hard_link(dir.path() / of, dir.path() / name);
      }
    }
    const Snapshot before = TakeSnapshot(dir.path());

    const ChildRun kestro = RunChild(KESTRO_PATH, {dir.Path("src.bin"), dir.Path("g"), "1"});
    EXPECT_EQ(kestro.status, 1);
    EXPECT_EQ(kestro.out,
              "\nFile " + dir.Path(c.later) + " is the same file as " + dir.Path(c.earlier) + ", not overwritten\n");

    boxes_.clear();
    Divide(dir.Path("src.bin"), dir.Path("g"), "1");
    const std::string divide =
        c.earlier == "g.xxh128" ? "Piece " + dir.Path(c.later) + " and the check file " + dir.Path(c.earlier) + kOneFile
                                : "Pieces " + dir.Path(c.earlier) + " and " + dir.Path(c.later) + kOneFile;
    EXPECT_EQ(boxes_.texts(), std::vector<std::string>{divide});
    EXPECT_EQ(Differences(before, TakeSnapshot(dir.path()), {}, {}), std::vector<std::string>{});
  }
}

/// How often each of names was looked up before the first call of kind op on path.
std::vector<int> LookUpsBefore(const FaultWinFile& files, FileCall::Op op, const std::string& path,
                               const std::vector<std::string>& names) {
  std::vector<int> counts(names.size());
  for (const FileCall& call : files.calls()) {
    if (call.op == op && call.path == path) break;
    for (std::size_t i = 0; i < names.size(); ++i)
      counts[i] += call.op == FileCall::Op::kLookUp && call.path == names[i];
  }
  return counts;
}

TEST_F(ListingTest, OnlyTheNamesThatAreThereAreLookedUpBeforeTheFirstPiece) {
  // A divide: the piece that is there, not those yet to be made.
  dir_.Write("src.bin", kSource);
  dir_.Write("g_2", "old");
  boxes_.Answer(IDYES);
  {
    FaultWinFile files;
    ScopedFileInterface installed(&files);
    Divide(dir_.Path("src.bin"), dir_.Path("g"), "2");
    EXPECT_EQ(LookUpsBefore(files, FileCall::Op::kCreate, dir_.Path("g_1"),
                            {dir_.Path("g_1"), dir_.Path("g_2"), dir_.Path("g_3")}),
              (std::vector<int>{0, 1, 0}));
  }
  // A unite: the pieces that are there, not the first one missing.
  Pieces(dir_.path(), "p_", {1, 2, 3});
  boxes_.Answer(IDYES);  // no check file: unite them anyway
  {
    FaultWinFile files;
    ScopedFileInterface installed(&files);
    Unite(dir_.Path("p_1"), dir_.Path("out"));
    EXPECT_EQ(LookUpsBefore(files, FileCall::Op::kCreate, dir_.Path("out"),
                            {dir_.Path("p_1"), dir_.Path("p_2"), dir_.Path("p_3"), dir_.Path("p_4")}),
              (std::vector<int>{1, 1, 1, 0}));
  }
  // Nor when a later piece is there, which tells a gap.
  Pieces(dir_.path(), "p_", {7});
  {
    FaultWinFile files;
    ScopedFileInterface installed(&files);
    Unite(dir_.Path("p_1"), dir_.Path("out2"));
    EXPECT_EQ(LookUpsBefore(files, FileCall::Op::kCreate, dir_.Path("out2"), {dir_.Path("p_4"), dir_.Path("p_7")}),
              (std::vector<int>{0, 0}));
  }
  EXPECT_EQ(boxes_.texts(), (std::vector<std::string>{dir_.Expand("File $D/g_2 alread exists, overwrite it ?"),
                                                      "Successful", kUncheckedQuestion, kUnitedUnchecked,
                                                      dir_.Expand("Error opening file $D/p_4"), "Error occured..."}));
}

/// What the progress bar shows.
struct BarSeen {
  bool busy;  ///< the busy bar: in marquee mode, on the toolkit's range of 0 … 0
  int low, high;
  bool operator==(const BarSeen&) const = default;
};
void PrintTo(const BarSeen& bar, std::ostream* os) {
  *os << (bar.busy ? "busy" : "not busy") << ", range " << bar.low << ".." << bar.high;
}

BarSeen SeeBar(CDialog& dialog) {
  auto* bar = dynamic_cast<ProgressBarWidget*>(CheckedDriver(dialog).Control(IDC_PROGRESS));
  if (!bar) return {};
  EXPECT_EQ(bar->marquee(), bar->minimum() == 0 && bar->maximum() == 0) << "the toolkit's bar shows the mode";
  return {bar->marquee(), bar->low(), bar->high()};
}

class BusyBarTest : public DialogTest {
 protected:
  /// Fills the folder with names that are no pieces, and runs dialog to
  /// its OK: the bar as the listing and the first write of a piece see it,
  /// and whether events were handled while the listing still went on.
  struct Seen {
    std::vector<BarSeen> listing;  ///< at the first entry and the last of each listing
    std::vector<BarSeen> writing;  ///< at the first write
    std::vector<BarSeen> boxes;
    bool eventDuringListing = false;
  };
  Seen RunWatched(CDialog& dialog, const std::string& chosen, const std::function<void(DialogDriver&)>& fill) {
    constexpr int kOthers = 3000;
    for (int n = 0; n < kOthers; ++n)
      dir_.Write("other_" + std::string(40, 'x') + std::to_string(n), "");
    Seen seen;
    int entries = 0;
    bool eventRan = false;
    BarSeen last{};
    ListingFiles files;
    files.during = [&] {
      last = SeeBar(dialog);
      if (++entries == 1) {
        seen.listing.push_back(last);
        QTimer::singleShot(0, [&] { eventRan = true; });
      }
      if (!eventRan) {
        std::this_thread::sleep_for(std::chrono::microseconds(100));  // a slow folder
      } else {
        seen.eventDuringListing = true;
      }
    };
    files.AfterEachCall([&](const FileCall& call) {
      if (call.op == FileCall::Op::kWrite && seen.writing.empty()) seen.writing.push_back(SeeBar(dialog));
    });
    boxes_.OnEachBox([&](const ShownBox&) { seen.boxes.push_back(SeeBar(dialog)); });
    ScopedFileInterface installed(&files);
    RunToOk(dialog, chosen, fill, {});
    files.AfterEachCall({});
    if (entries > 0) seen.listing.push_back(last);
    return seen;
  }
};

TEST_F(BusyBarTest, DivideShowsTheBusyBarWhileItLooksAtThePieceNamesAndThePiecesAtTheFirst) {
  dir_.Write("src.bin", kSource);
  CDivideDlg dialog;
  const Seen seen = RunWatched(dialog, dir_.Path("src.bin"), [&](DialogDriver& d) { d.Type(IDC_PIECE_SIZE, "2"); });
  EXPECT_EQ(seen.listing, (std::vector<BarSeen>{{true, 0, 100}, {true, 0, 100}}));
  EXPECT_EQ(seen.writing, (std::vector<BarSeen>{{false, 1, 3}}));
  EXPECT_EQ(seen.boxes, (std::vector<BarSeen>{{false, 1, 3}}));
  EXPECT_EQ(boxes_.texts(), (std::vector<std::string>{"Successful"}));
  EXPECT_TRUE(seen.eventDuringListing) << "the window handled events while the folder was listed";
}

TEST_F(BusyBarTest, DivideEndsTheBusyBarBeforeItTellsARefusal) {
  dir_.Write("src.bin", kSource);
  dir_.Write("g_1", "old");
  fs::create_hard_link(dir_.path() / "g_1", dir_.path() / "g_2");
  CDivideDlg dialog;
  const Seen seen = RunWatched(dialog, dir_.Path("src.bin"), [&](DialogDriver& d) {
    d.Type(IDC_TARGET, dir_.Path("g"));
    d.Type(IDC_PIECE_SIZE, "2");
  });
  EXPECT_EQ(seen.listing.size(), 2u);
  EXPECT_TRUE(seen.writing.empty());
  EXPECT_EQ(seen.boxes, (std::vector<BarSeen>{{false, 0, 100}}));
  EXPECT_EQ(boxes_.texts(), (std::vector<std::string>{dir_.Expand("Pieces $D/g_1 and $D/g_2" + kOneFile)}));
}

TEST_F(BusyBarTest, UniteShowsTheBusyBarWhileItCountsAndThePiecesAtTheFirst) {
  Pieces(dir_.path(), "p_", {1, 2, 3});
  boxes_.Answer(IDYES);  // no check file: unite them anyway
  CUniteDlg dialog;
  const Seen seen =
      RunWatched(dialog, dir_.Path("p_1"), [&](DialogDriver& d) { d.Type(IDC_TARGET, dir_.Path("out")); });
  EXPECT_EQ(seen.listing, (std::vector<BarSeen>{{true, 0, 100}, {true, 0, 100}}));
  EXPECT_EQ(seen.writing, (std::vector<BarSeen>{{false, 1, 3}}));
  EXPECT_EQ(seen.boxes, (std::vector<BarSeen>{{false, 0, 100}, {false, 1, 3}}));
  EXPECT_EQ(boxes_.texts(), (std::vector<std::string>{kUncheckedQuestion, kUnitedUnchecked}));
  EXPECT_TRUE(seen.eventDuringListing) << "the window handled events while the folder was listed";
}

TEST_F(BusyBarTest, UniteEndsTheBusyBarBeforeItTellsAGap) {
  Pieces(dir_.path(), "p_", {1, 2, 4});
  CUniteDlg dialog;
  const Seen seen =
      RunWatched(dialog, dir_.Path("p_1"), [&](DialogDriver& d) { d.Type(IDC_TARGET, dir_.Path("out")); });
  EXPECT_EQ(seen.listing.size(), 2u);
  EXPECT_EQ(seen.boxes, (std::vector<BarSeen>{{false, 0, 100}, {false, 0, 100}}));
  EXPECT_EQ(boxes_.texts(), (std::vector<std::string>{dir_.Expand("Error opening file $D/p_3"), "Error occured..."}));
}

TEST_F(BusyBarTest, UniteEndsTheBusyBarBeforeItAsksAboutTheOutput) {
  Pieces(dir_.path(), "p_", {1, 2, 3});
  dir_.Write("out", "the only copy");
  boxes_.Answer(IDYES);  // no check file: unite them anyway
  boxes_.Answer(IDNO);
  CUniteDlg dialog;
  const Seen seen =
      RunWatched(dialog, dir_.Path("p_1"), [&](DialogDriver& d) { d.Type(IDC_TARGET, dir_.Path("out")); });
  EXPECT_EQ(seen.listing.size(), 2u);
  EXPECT_EQ(seen.boxes, (std::vector<BarSeen>{{false, 0, 100}, {false, 0, 100}}));
  EXPECT_EQ(boxes_.texts(),
            (std::vector<std::string>{kUncheckedQuestion, dir_.Expand("File $D/out alread exists, overwrite it ?")}));
  EXPECT_EQ(dir_.Read("out"), "the only copy");
}

}  // namespace
