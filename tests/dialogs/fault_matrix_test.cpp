// Faults and refusals of both dialogs, one row each: what the user is told,
// that no success follows, and that nothing that was there before changed
// except what the row lets change.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "dialog_test.h"
#include "dialogs/divide_dlg.h"
#include "dialogs/unite_dlg.h"
#include "res/resource.h"
#include "support/child_run.h"
#include "support/fault_winfile.h"
#include "support/folder_snapshot.h"

namespace fs = std::filesystem;
using winfile::FaultWinFile;
using winfile::FileCall;
using winfile::ScopedFileInterface;

namespace {

enum class Run { kDivide, kUnite };

/// One fault. Names and texts are relative to the test's folder; "$D" in a
/// text stands for that folder.
struct FaultRow {
  const char* name;
  Run run;
  void (*setup)(const TempFolder& dir);
  std::string chosen;  ///< Chosen with Browse; empty: no Browse.
  std::string target;  ///< Typed into the second field.
  std::string size;    ///< Typed into the size field (divide only).
  void (*fault)(FaultWinFile& files, const TempFolder& dir);
  std::vector<int> answers;          ///< To the questions, in order.
  std::vector<std::string> boxes;    ///< The texts shown, in order.
  std::set<std::string> may_change;  ///< Entries that may be made, changed or removed.
};

void PrintTo(const FaultRow& row, std::ostream* os) { *os << row.name; }

const std::string kSource = Pattern(5000, 3);  // at 2 KB: pieces of 2048, 2048 and 904 bytes

void SourceFile(const TempFolder& dir) { dir.Write("src.bin", kSource); }

void ThreePieces(const TempFolder& dir) {
  dir.Write("p_1", kSource.substr(0, 2048));
  dir.Write("p_2", kSource.substr(2048, 2048));
  dir.Write("p_3", kSource.substr(4096));
}

/// Runs change once, after the n-th call of kind op on the file at path.
void After(FaultWinFile& files, FileCall::Op op, const std::string& path, int n, std::function<void()> change) {
  files.AfterEachCall([=, seen = 0](const FileCall& call) mutable {
    if (call.op == op && call.path == path && ++seen == n) change();
  });
}

// One row of the table per line where it fits.
// clang-format off
const FaultRow kRows[] = {
    // Divide.
    {"DivideDiskFullInAPiece", Run::kDivide, SourceFile, "src.bin", "$D/result", "2",
     [](FaultWinFile& f, const TempFolder&) { f.FailWritesAfter(FaultWinFile::kAnyFile, 3000); },
     {}, {"Disk may be full", "Error occured..."}, {"result_1", "result_2"}},
    {"DivideDiskFullAtAPieceBoundary", Run::kDivide, SourceFile, "src.bin", "$D/result", "2",
     [](FaultWinFile& f, const TempFolder&) { f.FailWritesAfter(FaultWinFile::kAnyFile, 2048); },
     {}, {"Disk may be full", "Error occured..."}, {"result_1", "result_2"}},
    {"DivideReadErrorInAPiece", Run::kDivide, SourceFile, "src.bin", "$D/result", "2",
     [](FaultWinFile& f, const TempFolder& d) { f.FailReadAt(d.Path("src.bin"), 3000); },
     {}, {"Error reading file $D/src.bin", "Error occured..."}, {"result_1", "result_2"}},
    {"DivideSourceShortenedAfterMeasuring", Run::kDivide, SourceFile, "src.bin", "$D/result", "2",
     [](FaultWinFile& f, const TempFolder& d) {
       After(f, FileCall::Op::kClose, d.Path("src.bin"), 1, [p = d.Path("src.bin")] { fs::resize_file(p, 3000); });
     },
     {}, {"Error reading file $D/src.bin", "Error occured..."}, {"src.bin", "result_1", "result_2"}},
    {"DivideSourceShortenedToAPieceBoundary", Run::kDivide, SourceFile, "src.bin", "$D/result", "2",
     [](FaultWinFile& f, const TempFolder& d) {
       After(f, FileCall::Op::kClose, d.Path("src.bin"), 1, [p = d.Path("src.bin")] { fs::resize_file(p, 4096); });
     },
     {}, {"Error reading file $D/src.bin", "Error occured..."}, {"src.bin", "result_1", "result_2", "result_3"}},
    {"DivideSourceRemovedAfterMeasuring", Run::kDivide, SourceFile, "src.bin", "$D/result", "2",
     [](FaultWinFile& f, const TempFolder& d) {
       After(f, FileCall::Op::kClose, d.Path("src.bin"), 1, [p = d.Path("src.bin")] { fs::remove(p); });
     },
     {}, {"Error opening file $D/src.bin", "Error occured..."}, {"src.bin"}},
    {"DivideSourceRemovedBetweenPieces", Run::kDivide, SourceFile, "src.bin", "$D/result", "2",
     [](FaultWinFile& f, const TempFolder& d) {
       After(f, FileCall::Op::kClose, d.Path("result_1"), 1, [p = d.Path("src.bin")] { fs::remove(p); });
     },
     {}, {"Error opening file $D/src.bin", "Error occured..."}, {"src.bin", "result_1"}},
    {"DivideFirstPieceIsTheSource", Run::kDivide, [](const TempFolder& d) { d.Write("a_1", kSource); }, "a_1",
     "$D/a", "2", nullptr, {}, {"Piece $D/a_1 would be the file being divided itself: choose another name"}, {}},
    {"DivideLaterPieceIsTheSource", Run::kDivide, [](const TempFolder& d) { d.Write("a_2", kSource); }, "a_2",
     "$D/a", "2", nullptr, {}, {"Piece $D/a_2 would be the file being divided itself: choose another name"}, {}},
    {"DivideLastPieceIsTheSource", Run::kDivide, [](const TempFolder& d) { d.Write("data_3", Pattern(3000)); },
     "data_3", "$D/data", "1", nullptr, {}, {"Piece $D/data_3 would be the file being divided itself: choose another name"},
     {}},
    {"DividePieceIsTheSourceThroughALink", Run::kDivide,
     [](const TempFolder& d) {
       d.Write("a_1", kSource);
       fs::create_directory_symlink(d.path(), d.path() / "link");
     },
     "a_1", "$D/link/a", "2", nullptr, {}, {"Piece $D/link/a_1 would be the file being divided itself: choose another name"},
     {}},
    {"DividePieceIsTheSourceThroughDotDot", Run::kDivide,
     [](const TempFolder& d) {
       d.Write("a_1", kSource);
       fs::create_directory(d.path() / "sub");
     },
     "a_1", "$D/sub/../a", "2", nullptr, {},
     {"Piece $D/sub/../a_1 would be the file being divided itself: choose another name"}, {}},
    {"DivideExistingPieceDeclined", Run::kDivide,
     [](const TempFolder& d) {
       SourceFile(d);
       d.Write("result_1", "old piece");
     },
     "src.bin", "$D/result", "2", nullptr, {IDNO}, {"File $D/result_1 alread exists, overwrite it ?", "Error occured..."},
     {}},
    {"DivideLaterExistingPieceCancelled", Run::kDivide,
     [](const TempFolder& d) {
       SourceFile(d);
       d.Write("result_2", "old piece");
     },
     "src.bin", "$D/result", "2", nullptr, {IDCANCEL},
     {"File $D/result_2 alread exists, overwrite it ?", "Error occured..."}, {"result_1"}},
    {"DividePieceFolderMissing", Run::kDivide, SourceFile, "src.bin", "$D/missing/result", "2", nullptr, {},
     {"Error creating output file $D/missing/result_1", "Error occured..."}, {}},
    {"DividePieceNameIsAFolder", Run::kDivide,
     [](const TempFolder& d) {
       SourceFile(d);
       fs::create_directory(d.path() / "result_2");
     },
     "src.bin", "$D/result", "2", nullptr, {}, {"Error creating output file $D/result_2", "Error occured..."},
     {"result_1"}},
    {"DivideSizeZero", Run::kDivide, SourceFile, "src.bin", "$D/result", "0", nullptr, {},
     {"The piece size \"0\" cannot divide: type a whole number of KB, from 1 up"}, {}},
    {"DivideNoSourceChosen", Run::kDivide, SourceFile, "", "$D/result", "2", nullptr, {},
     {"Sorry, error opening file "}, {}},

    // Unite.
    {"UniteDiskFullInAPiece", Run::kUnite, ThreePieces, "p_1", "$D/out", "",
     [](FaultWinFile& f, const TempFolder& d) { f.FailWritesAfter(d.Path("out"), 3000); },
     {}, {"Disk may be full", "Error occured..."}, {"out"}},
    {"UniteDiskFullAtAPieceBoundary", Run::kUnite, ThreePieces, "p_1", "$D/out", "",
     [](FaultWinFile& f, const TempFolder& d) { f.FailWritesAfter(d.Path("out"), 2048); },
     {}, {"Disk may be full", "Error occured..."}, {"out"}},
    {"UniteReadErrorInAPiece", Run::kUnite, ThreePieces, "p_1", "$D/out", "",
     [](FaultWinFile& f, const TempFolder& d) { f.FailReadAt(d.Path("p_2"), 100); },
     {}, {"Error reading file $D/p_2", "Error occured..."}, {"out"}},
    {"UnitePieceShortenedAfterMeasuring", Run::kUnite, ThreePieces, "p_1", "$D/out", "",
     [](FaultWinFile& f, const TempFolder& d) {
       // The second measure of piece 2 is the one just before its copy.
       After(f, FileCall::Op::kSeek, d.Path("p_2"), 2, [p = d.Path("p_2")] { fs::resize_file(p, 1000); });
     },
     {}, {"Error reading file $D/p_2", "Error occured..."}, {"out", "p_2"}},
    {"UnitePieceGrownAfterMeasuring", Run::kUnite, ThreePieces, "p_1", "$D/out", "",
     [](FaultWinFile& f, const TempFolder& d) {
       After(f, FileCall::Op::kSeek, d.Path("p_2"), 2, [p = d.Path("p_2")] { fs::resize_file(p, 3000); });
     },
     {}, {"Error reading file $D/p_2", "Error occured..."}, {"out", "p_2"}},
    {"UnitePieceRemovedAfterCounting", Run::kUnite, ThreePieces, "p_1", "$D/out", "",
     [](FaultWinFile& f, const TempFolder& d) {
       After(f, FileCall::Op::kClose, d.Path("p_3"), 1, [p = d.Path("p_2")] { fs::remove(p); });
     },
     {}, {"Error opening file $D/p_2", "Error occured..."}, {"out", "p_2"}},
    {"UnitePieceThatCannotBeOpened", Run::kUnite,
     [](const TempFolder& d) {
       ThreePieces(d);
       fs::remove(d.path() / "p_2");
       fs::create_directory(d.path() / "p_2");
     },
     "p_1", "$D/out", "", nullptr, {}, {"Error opening file $D/p_2", "Error occured..."}, {}},
    {"UniteOutputIsAPiece", Run::kUnite, ThreePieces, "p_1", "$D/p_2", "", nullptr, {},
     {"The output $D/p_2 is the piece $D/p_2 itself: choose another output file"}, {}},
    {"UniteOutputIsAPieceThroughALink", Run::kUnite,
     [](const TempFolder& d) {
       ThreePieces(d);
       fs::create_directory_symlink(d.path(), d.path() / "link");
     },
     "p_1", "$D/link/p_3", "", nullptr, {},
     {"The output $D/link/p_3 is the piece $D/p_3 itself: choose another output file"}, {}},
    {"UniteOutputIsAPieceThroughDotDot", Run::kUnite,
     [](const TempFolder& d) {
       ThreePieces(d);
       fs::create_directory(d.path() / "sub");
     },
     "p_1", "$D/sub/../p_1", "", nullptr, {},
     {"The output $D/sub/../p_1 is the piece $D/p_1 itself: choose another output file"}, {}},
    {"UniteOutputIsAHardLinkToAPiece", Run::kUnite,
     [](const TempFolder& d) {
       ThreePieces(d);
       fs::create_hard_link(d.path() / "p_2", d.path() / "out");
     },
     "p_1", "$D/out", "", nullptr, {}, {"The output $D/out is the piece $D/p_2 itself: choose another output file"},
     {}},
    {"UniteOutputDeclined", Run::kUnite,
     [](const TempFolder& d) {
       ThreePieces(d);
       d.Write("out", "the only copy");
     },
     "p_1", "$D/out", "", nullptr, {IDNO}, {"File $D/out alread exists, overwrite it ?"}, {}},
    {"UniteOutputFolderMissing", Run::kUnite, ThreePieces, "p_1", "$D/missing/out", "", nullptr, {},
     {"Error creating output file $D/missing/out", "Error occured..."}, {}},
    {"UniteOutputIsAFolder", Run::kUnite,
     [](const TempFolder& d) {
       ThreePieces(d);
       fs::create_directory(d.path() / "out");
     },
     "p_1", "$D/out", "", nullptr, {}, {"Error creating output file $D/out", "Error occured..."}, {}},
};
// clang-format on

class FaultMatrix : public DialogTest, public testing::WithParamInterface<FaultRow> {};

TEST_P(FaultMatrix, ToldAsAFailureAndNothingElseChanged) {
  const FaultRow& row = GetParam();
  row.setup(dir_);
  const Snapshot before = TakeSnapshot(dir_.path());

  FaultWinFile files;
  ScopedFileInterface installed(&files);
  if (row.fault) row.fault(files, dir_);
  for (int answer : row.answers)
    boxes_.Answer(answer);
  const std::string chosen = row.chosen.empty() ? "" : dir_.Path(row.chosen);
  const std::string target = dir_.Expand(row.target);
  if (row.run == Run::kDivide) {
    Divide(chosen, target, row.size);
  } else {
    Unite(chosen, target);
  }
  files.AfterEachCall({});

  std::vector<std::string> expected;
  for (const std::string& text : row.boxes)
    expected.push_back(dir_.Expand(text));
  EXPECT_EQ(boxes_.texts(), expected);
  for (const std::string& text : boxes_.texts()) {
    EXPECT_NE(text, "Successful");
    EXPECT_NE(text, "Uniting files finished...");
  }
  EXPECT_EQ(boxes_.unused_answers(), 0u);
  const Snapshot after = TakeSnapshot(dir_.path());
  EXPECT_EQ(Differences(before, after, row.may_change, row.may_change), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Dialogs, FaultMatrix, testing::ValuesIn(kRows),
                         [](const testing::TestParamInfo<FaultRow>& row) { return std::string(row.param.name); });

// Faults that need a process of their own run quarnel-bench, the headless
// run of one dialog, as a separate program: permission bits that hold even for root, and a real
// full disk that the file layer meets while it writes.
struct ProgramRow {
  const char* name;
  void (*setup)(const TempFolder& dir);
  std::vector<std::string> args;  ///< To quarnel-bench; "$D" is the folder.
  ChildOptions options;
  std::vector<std::string> lines;  ///< What it prints: "[caption] text" per box.
  std::set<std::string> may_change;
};

void PrintTo(const ProgramRow& row, std::ostream* os) { *os << row.name; }

constexpr ChildOptions kUnprivileged{.unprivileged = true};
constexpr ChildOptions kFullAt200000{.file_size_limit = 200000};

void OpenTo(const fs::path& path, fs::perms perms) { fs::permissions(path, perms); }

constexpr fs::perms kReadOnlyFolder = fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                      fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec;
constexpr fs::perms kReadOnlyFile = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;

const ProgramRow kProgramRows[] = {
    {"DivideSourceUnreadable",
     [](const TempFolder& d) {
       SourceFile(d);
       OpenTo(d.path() / "src.bin", fs::perms::none);
     },
     {"divide", "$D/src.bin", "$D/result", "2"},
     kUnprivileged,
     {"[Error] Sorry, error opening file $D/src.bin"},
     {}},
    {"DividePieceFolderReadOnly",
     [](const TempFolder& d) {
       SourceFile(d);
       fs::create_directory(d.path() / "ro");
       OpenTo(d.path() / "ro", kReadOnlyFolder);
     },
     {"divide", "$D/src.bin", "$D/ro/result", "2"},
     kUnprivileged,
     {"[Error] Error creating output file $D/ro/result_1", "[Error] Error occured..."},
     {}},
    {"DivideExistingPieceReadOnly",
     [](const TempFolder& d) {
       SourceFile(d);
       d.Write("result_1", "old piece");
       OpenTo(d.path() / "result_1", kReadOnlyFile);
     },
     {"divide", "$D/src.bin", "$D/result", "2"},
     kUnprivileged,
     {"[Error] Error creating output file $D/result_1", "[Error] Error occured..."},
     {}},
    {"UnitePieceUnreadable",
     [](const TempFolder& d) {
       ThreePieces(d);
       OpenTo(d.path() / "p_2", fs::perms::none);
     },
     {"unite", "$D/p_1", "$D/out"},
     kUnprivileged,
     {"[Error] Error opening file $D/p_2", "[Error] Error occured..."},
     {}},
    {"UniteOutputFolderReadOnly",
     [](const TempFolder& d) {
       ThreePieces(d);
       fs::create_directory(d.path() / "ro");
       OpenTo(d.path() / "ro", kReadOnlyFolder);
     },
     {"unite", "$D/p_1", "$D/ro/out"},
     kUnprivileged,
     {"[Error] Error creating output file $D/ro/out", "[Error] Error occured..."},
     {}},
    {"UniteOutputReadOnlyAfterYes",
     [](const TempFolder& d) {
       ThreePieces(d);
       d.Write("out", "the only copy");
       OpenTo(d.path() / "out", kReadOnlyFile);
     },
     {"unite", "$D/p_1", "$D/out"},
     kUnprivileged,
     {"[Warning] File $D/out alread exists, overwrite it ?", "[Error] Error creating output file $D/out",
      "[Error] Error occured..."},
     {}},
    {"DivideTypedAccentedPieceBaseInAMissingFolder",
     SourceFile,
     {"divide", "$D/src.bin", "$D/dossier é/résumé", "2"},
     {},
     {"[Error] Error creating output file $D/dossier é/résumé_1", "[Error] Error occured..."},
     {}},
    {"DivideRealDiskFull",
     [](const TempFolder& d) { d.Write("src.bin", Pattern(600 * 1024, 4)); },
     {"divide", "$D/src.bin", "$D/result", "256"},
     kFullAt200000,
     {"[Error] Disk may be full", "[Error] Error occured..."},
     {"result_1"}},
    {"UniteRealDiskFull",
     [](const TempFolder& d) {
       for (const char* name : {"p_1", "p_2", "p_3"})
         d.Write(name, Pattern(100 * 1024, 6));
     },
     {"unite", "$D/p_1", "$D/out"},
     kFullAt200000,
     {"[Error] Disk may be full", "[Error] Error occured..."},
     {"out"}},
};

class ProgramMatrix : public testing::TestWithParam<ProgramRow> {
 protected:
  TempFolder dir_;
};

TEST_P(ProgramMatrix, ToldAsAFailureAndNothingElseChanged) {
  const ProgramRow& row = GetParam();
  // The unprivileged run may go through the folder and write in it.
  fs::permissions(dir_.path(), fs::perms::all);
  row.setup(dir_);
  const Snapshot before = TakeSnapshot(dir_.path());

  std::vector<std::string> args;
  for (const std::string& arg : row.args)
    args.push_back(dir_.Expand(arg));
  const ChildRun run = RunChild(QUARNEL_BENCH_PATH, args, row.options);

  std::vector<std::string> expected;
  for (const std::string& line : row.lines)
    expected.push_back(dir_.Expand(line));
  EXPECT_EQ(run.lines, expected) << run.err;
  EXPECT_EQ(run.status, 1) << "quarnel-bench ends with 1 when no success was told";
  const Snapshot after = TakeSnapshot(dir_.path());
  EXPECT_EQ(Differences(before, after, row.may_change, row.may_change), std::vector<std::string>{});
  fs::permissions(dir_.path(), fs::perms::owner_all);
}

INSTANTIATE_TEST_SUITE_P(Dialogs, ProgramMatrix, testing::ValuesIn(kProgramRows),
                         [](const testing::TestParamInfo<ProgramRow>& row) { return std::string(row.param.name); });

}  // namespace
