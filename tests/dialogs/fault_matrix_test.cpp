// Faults and refusals of both dialogs, one row each: what the user is told,
// that no success follows, and that nothing that was there before changed
// except what the row lets change.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sys/socket.h>
#include <sys/un.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <new>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "dialog_test.h"
#include "dialogs/divide_dlg.h"
#include "dialogs/unite_dlg.h"
#include "res/resource.h"
#include "support/check_lines.h"
#include "support/child_run.h"
#include "support/fault_winfile.h"
#include "support/folder_snapshot.h"
#include "support/touched_back.h"
#include "support/unite_texts.h"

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
  // Runs before the first snapshot, so what it makes counts as having been there before and is
  // protected unless may_change names it.
  void (*setup)(const TempFolder& dir);
  std::string chosen;  ///< Chosen with Browse; empty: no Browse.
  std::string target;  ///< Typed into the second field.
  std::string size;    ///< Typed into the size field (divide only).
  // Arms the file layer after the snapshot and before the dialog runs. Null means that the row
  // needs no fault because the setup alone causes the failure.
  void (*fault)(FaultWinFile& files, const TempFolder& dir);
  // The list has to fit exactly: an answer left over at the end fails the test, because it means
  // that an expected question was not asked.
  std::vector<int> answers;                       ///< To the questions, in order.
  std::vector<std::string> boxes;                 ///< The texts shown, in order.
  // A permission and not a demand: an entry listed here may also stay as it was. An entry that is
  // not listed must match the snapshot, so a file left over by the run fails the row.
  std::set<std::string> may_change;               ///< Entries that may be made, changed or removed.
  std::map<std::string, std::string> after = {};  ///< Entries that must then hold exactly these bytes.
  bool succeeds = false;                          ///< The run ends with its success message, which boxes then lists.
  /// The divide ended early once it had changed what was there: its
  /// temporary check file stays, as the mark of a divide that did not finish.
  bool marked = false;
};

void PrintTo(const FaultRow& row, std::ostream* os) { *os << row.name; }

const std::string kSource = Pattern(5000, 3);  // at 2 KB: pieces of 2048, 2048 and 904 bytes

void SourceFile(const TempFolder& dir) { dir.Write("src.bin", kSource); }

// The same cut that dividing kSource at 2 KB makes, so uniting p_1 to p_3 must give back exactly
// kSource.
void ThreePieces(const TempFolder& dir) {
  dir.Write("p_1", kSource.substr(0, 2048));
  dir.Write("p_2", kSource.substr(2048, 2048));
  dir.Write("p_3", kSource.substr(4096));
}

/// ThreePieces with their check file.
void ThreeCheckedPieces(const TempFolder& dir) {
  // The pieces have to be written first, because the check lines are computed from the files p_1
  // to p_3.
  ThreePieces(dir);
  dir.Write("p.xxh128", CheckLinesOf(dir.Path("p_"), 3));
}

/// Runs change once, after the n-th call of kind op on the file at path.
void After(FaultWinFile& files, FileCall::Op op, const std::string& path, int n, std::function<void()> change) {
  // The counter lives in the hook and goes up only for calls that match both the kind and the
  // path, so the change fires once, at the n-th match. Paths are compared as text and must be
  // spelled as the dialogs pass them, which is why the rows about listings add a slash to the
  // folder. Path and change are copied into the hook, so temporaries may be passed.
  files.AfterEachCall([=, seen = 0](const FileCall& call) mutable {
    if (call.op == op && call.path == path && ++seen == n) change();
  });
}

/// Once the check file's lines are in its temporary file, before it takes
/// its name, another divide's check file ("other") comes to that name.
void CheckFileAppearingBeforeItsRename(FaultWinFile& files, const TempFolder& dir) {
  // Its first close follows its creation before piece 1; the second, its lines.
  After(files, FileCall::Op::kClose, dir.Path("result.xxh128.tmp"), 2,
        [&dir] { fs::create_hard_link(dir.path() / "other", dir.path() / "result.xxh128"); });
}

/// A FIFO at name.
void Fifo(const TempFolder& dir, const std::string& name) {
  ASSERT_EQ(::mkfifo(dir.Path(name).c_str(), 0666), 0) << std::strerror(errno);
}

/// A Unix socket at name, bound and left without a listener.
void Socket(const TempFolder& dir, const std::string& name) {
  // A socket address holds its path in a small fixed array. The assertion leaves room for the
  // closing zero byte, which the copy takes along with its size() + 1.
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string path = dir.Path(name);
  ASSERT_LT(path.size(), sizeof address.sun_path);
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(fd, 0);
  // It is bind that creates the entry in the folder, and the entry stays when the descriptor is
  // closed. That leaves a name which exists but is no regular file.
  EXPECT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0) << std::strerror(errno);
  ::close(fd);
}

/// A piece base whose piece names fill the longest name a folder entry may
/// have up to piece 9, so that piece 10's name is too long to exist.
const std::string kLongBase = std::string(253, 'n') + "_";

/// Nine pieces of kSource named from kLongBase.
void NinePiecesAtTheNameLimit(const TempFolder& dir) {
  // The base has 254 characters, so with one digit a name has 255, the usual limit for one entry,
  // and "10" would make 256. Each piece holds 500 bytes, the last one those from 4000 to 4500, so
  // the nine together are the first 4500 bytes of kSource.
  for (int n = 1; n <= 9; ++n)
    dir.Write(kLongBase + std::to_string(n), kSource.substr(static_cast<std::size_t>(n - 1) * 500, 500));
}

// One row of the table per line where it fits.
// clang-format off
const FaultRow kRows[] = {
    // Divide.
    {"DivideDiskFullInAPiece", Run::kDivide, SourceFile, "src.bin", "$D/result", "2",
     [](FaultWinFile& f, const TempFolder&) { f.FailWritesAfter(FaultWinFile::kAnyFile, 3000); },
     {}, {"Disk may be full", "Removed: $D/result_2, unfinished.", "Error occured..."}, {"result_1", "result_2"}, {}, false, true},
    // The file layer finds no memory left while a piece is written into.
    {"DivideNoMemoryInAPiece", Run::kDivide, SourceFile, "src.bin", "$D/result", "2",
     [](FaultWinFile& f, const TempFolder& d) { After(f, FileCall::Op::kWrite, d.Path("result_2"), 1, [] { throw std::bad_alloc(); }); },
     {}, {"Error allocating memory...", "Removed: $D/result_2, unfinished.", "Error occured..."}, {"result_1", "result_2"}, {}, false, true},
    {"DivideNoMemoryToWriteAPieceWith", Run::kDivide, SourceFile, "src.bin", "$D/result", "2",
     [](FaultWinFile& f, const TempFolder&) { f.FailWritesAfter(FaultWinFile::kAnyFile, 3000, ENOMEM); },
     {}, {"Error allocating memory...", "Removed: $D/result_2, unfinished.", "Error occured..."}, {"result_1", "result_2"}, {}, false, true},
    {"DivideDiskFullAtAPieceBoundary", Run::kDivide, SourceFile, "src.bin", "$D/result", "2",
     [](FaultWinFile& f, const TempFolder&) { f.FailWritesAfter(FaultWinFile::kAnyFile, 2048); },
     {}, {"Disk may be full", "Removed: $D/result_2, unfinished.", "Error occured..."}, {"result_1", "result_2"}, {}, false, true},
    {"DivideReadErrorInAPiece", Run::kDivide, SourceFile, "src.bin", "$D/result", "2",
     [](FaultWinFile& f, const TempFolder& d) { f.FailReadAt(d.Path("src.bin"), 3000); },
     {}, {"Error reading file $D/src.bin", "Error occured..."}, {"result_1", "result_2"}, {}, false, true},
    {"DivideNoMemoryToReadTheSourceWith", Run::kDivide, SourceFile, "src.bin", "$D/result", "2",
     [](FaultWinFile& f, const TempFolder& d) { f.FailReadAt(d.Path("src.bin"), 3000, ENOMEM); },
     {}, {"Error allocating memory...", "Removed: $D/result_2, unfinished.", "Error occured..."}, {"result_1", "result_2"}, {}, false, true},
    {"DivideSourceShortenedAfterMeasuring", Run::kDivide, SourceFile, "src.bin", "$D/result", "2",
     [](FaultWinFile& f, const TempFolder& d) {
       // The first close of the source ends its measuring. Cut to 3000 bytes afterwards, it ends
       // inside piece 2, which spans 2048 to 4096. The row is not marked, so a temporary check
       // file left behind would fail it.
       After(f, FileCall::Op::kClose, d.Path("src.bin"), 1, [p = d.Path("src.bin")] { fs::resize_file(p, 3000); });
     },
     {}, {"Error reading file $D/src.bin", "Error occured..."}, {"src.bin", "result_1", "result_2"}},
    {"DivideSourceShortenedToAPieceBoundary", Run::kDivide, SourceFile, "src.bin", "$D/result", "2",
     [](FaultWinFile& f, const TempFolder& d) {
       // At 4096 bytes the source ends exactly where piece 2 does, so neither of the first two
       // pieces comes out short. The run must still fail, because the 904 bytes of piece 3 are
       // gone.
       After(f, FileCall::Op::kClose, d.Path("src.bin"), 1, [p = d.Path("src.bin")] { fs::resize_file(p, 4096); });
     },
     {}, {"Error reading file $D/src.bin", "Error occured..."}, {"src.bin", "result_1", "result_2", "result_3"}},
    {"DivideSourceRemovedAfterMeasuring", Run::kDivide, SourceFile, "src.bin", "$D/result", "2",
     [](FaultWinFile& f, const TempFolder& d) {
       // Here the source is gone before a piece is made, so the error is one of opening, and no
       // piece and no mark may be left.
       After(f, FileCall::Op::kClose, d.Path("src.bin"), 1, [p = d.Path("src.bin")] { fs::remove(p); });
     },
     {}, {"Error opening file $D/src.bin", "Error occured..."}, {"src.bin"}},
    {"DivideSourceRemovedBetweenPieces", Run::kDivide, SourceFile, "src.bin", "$D/result", "2",
     [](FaultWinFile& f, const TempFolder& d) {
       // The source is opened again for each piece, so its removal after piece 1 shows when piece
       // 2 is to be read. By then result_1 exists, and the divide leaves its mark.
       After(f, FileCall::Op::kClose, d.Path("result_1"), 1, [p = d.Path("src.bin")] { fs::remove(p); });
     },
     {}, {"Error opening file $D/src.bin", "Error occured..."}, {"src.bin", "result_1"}, {}, false, true},
    {"DivideFirstPieceIsTheSource", Run::kDivide, [](const TempFolder& d) { d.Write("a_1", kSource); }, "a_1",
     "$D/a", "2", nullptr, {}, {"Piece $D/a_1 would be the file being divided itself: choose another name"}, {}},
    {"DivideLaterPieceIsTheSource", Run::kDivide, [](const TempFolder& d) { d.Write("a_2", kSource); }, "a_2",
     "$D/a", "2", nullptr, {}, {"Piece $D/a_2 would be the file being divided itself: choose another name"}, {}},
    {"DivideLastPieceIsTheSource", Run::kDivide, [](const TempFolder& d) { d.Write("data_3", Pattern(3000)); },
     "data_3", "$D/data", "1", nullptr, {}, {"Piece $D/data_3 would be the file being divided itself: choose another name"},
     {}},
    {"DividePieceIsTheSourceThroughALink", Run::kDivide,
     [](const TempFolder& d) {
       // The first piece, link/a_1, is the source reached by another path. The refusal has to come
       // from comparing the files themselves, while the message repeats the path as it was typed.
       d.Write("a_1", kSource);
       fs::create_directory_symlink(d.path(), d.path() / "link");
     },
     "a_1", "$D/link/a", "2", nullptr, {}, {"Piece $D/link/a_1 would be the file being divided itself: choose another name"},
     {}},
    {"DividePieceIsTheSourceThroughDotDot", Run::kDivide,
     [](const TempFolder& d) {
       // The folder "sub" has to exist for "sub/.." to resolve. The path then leads back to a_1 in
       // the test's folder although its text differs.
       d.Write("a_1", kSource);
       fs::create_directory(d.path() / "sub");
     },
     "a_1", "$D/sub/../a", "2", nullptr, {},
     {"Piece $D/sub/../a_1 would be the file being divided itself: choose another name"}, {}},
    {"DivideExistingPieceDeclined", Run::kDivide,
     [](const TempFolder& d) {
       // The very first piece is declined, so nothing has been changed yet: the old piece stays,
       // and neither a new entry nor a mark is allowed.
       SourceFile(d);
       d.Write("result_1", "old piece");
     },
     "src.bin", "$D/result", "2", nullptr, {IDNO}, {"File $D/result_1 alread exists, overwrite it ?", "Error occured..."},
     {}},
    {"DivideLaterExistingPieceCancelled", Run::kDivide,
     [](const TempFolder& d) {
       // The question about piece 2 comes only after piece 1 is written. Cancelling there
       // therefore leaves result_1 and the mark, unlike declining the first piece.
       SourceFile(d);
       d.Write("result_2", "old piece");
     },
     "src.bin", "$D/result", "2", nullptr, {IDCANCEL},
     {"File $D/result_2 alread exists, overwrite it ?", "Error occured..."}, {"result_1"}, {}, false, true},
    {"DividePieceFolderMissing", Run::kDivide, SourceFile, "src.bin", "$D/missing/result", "2", nullptr, {},
     {"Error creating output file $D/missing/result.xxh128", "Error occured..."}, {}},
    {"DividePieceNameIsAFolder", Run::kDivide,
     [](const TempFolder& d) {
       // A folder cannot be replaced by a piece, so there is no overwrite question to answer; the
       // run fails at piece 2 with result_1 already made.
       SourceFile(d);
       fs::create_directory(d.path() / "result_2");
     },
     "src.bin", "$D/result", "2", nullptr, {}, {"Error creating output file $D/result_2", "Error occured..."},
     {"result_1"}, {}, false, true},
    {"DivideSizeZero", Run::kDivide, SourceFile, "src.bin", "$D/result", "0", nullptr, {},
     {"The piece size \"0\" cannot divide: type a number of KB, or a number with K, M or G (1400, 700M, 1.5G), that makes whole bytes, 1 or more"}, {}},
    {"DivideNoSourceChosen", Run::kDivide, SourceFile, "", "$D/result", "2", nullptr, {},
     {"Sorry, error opening file "}, {}},

    // An existing piece is asked about by its existence, and the pieces
    // that exist are different files.
    {"DivideLockedPieceIsAskedAbout", Run::kDivide,
     [](const TempFolder& d) {
       // Permission bits do not stop root, so the file layer refuses the opening as well. The
       // question must come all the same, since it depends on the piece being there and not on its
       // being readable.
       SourceFile(d);
       d.Write("result_1", "old piece");
       fs::permissions(d.path() / "result_1", fs::perms::none);
     },
     "src.bin", "$D/result", "2", [](FaultWinFile& f, const TempFolder& d) { f.RefuseOpening(d.Path("result_1")); },
     {IDNO}, {"File $D/result_1 alread exists, overwrite it ?", "Error occured..."}, {}},
    {"DividePieceAppearingAfterTheLookIsAskedAbout", Run::kDivide, SourceFile, "src.bin", "$D/result", "2",
     [](FaultWinFile& f, const TempFolder& d) {
       // After the one listing of the folder, before piece 2 is made.
       After(f, FileCall::Op::kList, d.path().string() + "/", 1, [&d] { d.Write("result_2", "not ours"); });
     },
     {IDNO}, {"File $D/result_2 alread exists, overwrite it ?", "Error occured..."}, {"result_1", "result_2"},
     {{"result_2", "not ours"}}, false, true},
    {"DividePiecesHardLinked", Run::kDivide,
     [](const TempFolder& d) {
       // Two names of one file: writing piece 3 would overwrite piece 2. It is found before
       // anything is written, so both keep their old bytes and the refusal is the only box.
       SourceFile(d);
       d.Write("g_2", "old piece");
       fs::create_hard_link(d.path() / "g_2", d.path() / "g_3");
     },
     "src.bin", "$D/g", "2", nullptr, {}, {"Pieces $D/g_2 and $D/g_3 are one file: choose another name"}, {}},
    {"DividePiecesSymlinked", Run::kDivide,
     [](const TempFolder& d) {
       // The link's target is relative and is resolved in the link's own folder, so g_2 leads to
       // g_1. Writing piece 2 through it would destroy piece 1.
       SourceFile(d);
       d.Write("g_1", "old piece");
       fs::create_symlink("g_1", d.path() / "g_2");
     },
     "src.bin", "$D/g", "2", nullptr, {}, {"Pieces $D/g_1 and $D/g_2 are one file: choose another name"}, {}},
    // The source is the file measured, to its end.
    {"DivideSourceRenamedOverBetweenPieces", Run::kDivide,
     [](const TempFolder& d) {
       // The replacement has the same 5000 bytes in length but other contents, so the length
       // cannot give it away.
       SourceFile(d);
       d.Write("new.bin", Pattern(5000, 8));
     },
     "src.bin", "$D/result", "2",
     [](FaultWinFile& f, const TempFolder& d) {
       // Renaming puts another file under the same name between two openings. Piece 2 must not be
       // taken from it, or the pieces would mix two files.
       After(f, FileCall::Op::kClose, d.Path("result_1"), 1, [&d] { fs::rename(d.path() / "new.bin", d.path() / "src.bin"); });
     },
     {}, {"Error reading file $D/src.bin", "Error occured..."}, {"src.bin", "new.bin", "result_1"}, {}, false, true},
    {"DivideSourceGrownWhileItsLastPieceIsRead", Run::kDivide,
     [](const TempFolder& d) { d.Write("src.bin", kSource.substr(0, 4096)); },
     "src.bin", "$D/result", "2",
     [](FaultWinFile& f, const TempFolder& d) {
       // Opens: the measure, piece 1, piece 2.
       After(f, FileCall::Op::kOpen, d.Path("src.bin"), 3, [&d] { fs::resize_file(d.path() / "src.bin", 5000); });
     },
     {}, {"Error reading file $D/src.bin", "Error occured..."}, {"src.bin", "result_1", "result_2"}, {}, false, true},
    // Where times do not tell the change, the length read does.
    {"DivideSourceShrunkWhileAPieceIsReadAndWholeAgainAtTheNext", Run::kDivide, SourceFile, "src.bin", "$D/result", "2",
     [](FaultWinFile& f, const TempFolder& d) {
       // The layer keeps the source's times as they were, so the cut and the repair made below
       // leave no trace in them.
       f.StillTimes(d.Path("src.bin"));
       // Opens and closes: the measure's, then piece 1's.
       f.AfterEachCall([&d, opens = 0, closes = 0](const FileCall& call) mutable {
         // Opens and closes are counted apart. The second open is piece 1's, and the source is cut
         // to 1000 bytes there; the second close ends piece 1, and the source is made whole again.
         // At the next opening it looks untouched, so only the short read, 1000 bytes where 2048
         // were due, can give it away.
         if (call.path != d.Path("src.bin")) return;
         if (call.op == FileCall::Op::kOpen && ++opens == 2) fs::resize_file(d.path() / "src.bin", 1000);
         if (call.op == FileCall::Op::kClose && ++closes == 2) WriteAt(d.Path("src.bin"), 0, kSource);
       });
     },
     {}, {"Error reading file $D/src.bin", "Error occured..."}, {"src.bin", "result_1"}, {{"src.bin", kSource}}, false, true},
    {"DivideSourceRewrittenInPlaceWhileAPieceIsMade", Run::kDivide, SourceFile, "src.bin", "$D/result", "2",
     [](FaultWinFile& f, const TempFolder& d) {
       // Offset 10 lies in the part that piece 1 has already copied. The bytes of piece 2 are not
       // touched, yet the run must stop, because the pieces together would no longer be one state
       // of the source.
       After(f, FileCall::Op::kWrite, d.Path("result_2"), 1, [&d] { WriteAt(d.Path("src.bin"), 10, "abcd"); });
     },
     {}, {"Error reading file $D/src.bin", "Error occured..."}, {"src.bin", "result_1", "result_2"}, {}, false, true},
    {"DivideSourceRewrittenInPlaceWhileItsLastPieceIsMade", Run::kDivide, SourceFile, "src.bin", "$D/result", "2",
     [](FaultWinFile& f, const TempFolder& d) {
       // Offset 4500 lies in piece 3, the last one. No later opening of the source can notice the
       // change, so it has to be found when this piece ends.
       After(f, FileCall::Op::kWrite, d.Path("result_3"), 1, [&d] { WriteAt(d.Path("src.bin"), 4500, "abcd"); });
     },
     {}, {"Error reading file $D/src.bin", "Error occured..."}, {"src.bin", "result_1", "result_2", "result_3"}, {}, false, true},
    // While the question about result_2 waits, the source is rewritten in
    // place and its mtime put back: only its ctime tells.
    {"DivideSourceRewrittenAtTheQuestionWithItsTimeTouchedBack", Run::kDivide,
     [](const TempFolder& d) {
       // The old piece is there to bring up the question, which gives the fault a moment in the
       // middle of the run.
       SourceFile(d);
       d.Write("result_2", "old piece");
     },
     "src.bin", "$D/result", "2",
     [](FaultWinFile& f, const TempFolder& d) {
       // The second look-up of result_2 belongs to the question. The Yes that follows does not
       // save the run: the source it started with is no longer the same.
       After(f, FileCall::Op::kLookUp, d.Path("result_2"), 2,
             [&d] { RewriteWithItsTimeTouchedBack(d.Path("src.bin"), 3000, "abcd"); });
     },
     {IDYES}, {"File $D/result_2 alread exists, overwrite it ?", "Error reading file $D/src.bin", "Error occured..."},
     {"src.bin", "result_1", "result_2"}, {}, false, true},
    // No piece is written into a piece made before, whatever name leads to it.
    {"DivideNameLinkedToAPieceMadeBefore", Run::kDivide, SourceFile, "src.bin", "$D/g", "2",
     [](FaultWinFile& f, const TempFolder& d) {
       // The link appears once piece 2 is being written, after the names were checked at the
       // start. Piece 3 would go through g_3 into the finished g_1, so the names have to be
       // compared again as each piece is made, and g_1 must keep its 2048 bytes.
       After(f, FileCall::Op::kWrite, d.Path("g_2"), 1, [&d] { fs::create_symlink("g_1", d.path() / "g_3"); });
     },
     {}, {"Pieces $D/g_1 and $D/g_3 are one file: choose another name", "Error occured..."}, {"g_1", "g_2", "g_3"},
     {{"g_1", kSource.substr(0, 2048)}}, false, true},
    {"DivideNameHardLinkedToAPieceAtTheQuestion", Run::kDivide,
     [](const TempFolder& d) {
       // Yes replaces g_2, so the run goes on as far as piece 3 and fails there. Both finished
       // pieces have to hold their new bytes.
       SourceFile(d);
       d.Write("g_2", "old piece");
     },
     "src.bin", "$D/g", "2",
     [](FaultWinFile& f, const TempFolder& d) {
       // While the question about g_2 waits, g_3 becomes another name of g_1.
       After(f, FileCall::Op::kLookUp, d.Path("g_2"), 2, [&d] { fs::create_hard_link(d.path() / "g_1", d.path() / "g_3"); });
     },
     {IDYES}, {"File $D/g_2 alread exists, overwrite it ?", "Pieces $D/g_1 and $D/g_3 are one file: choose another name",
     "Error occured..."}, {"g_1", "g_2", "g_3"}, {{"g_1", kSource.substr(0, 2048)}, {"g_2", kSource.substr(2048, 2048)}}, false, true},
    // Only regular files are divided, and nothing waits on a FIFO.
    {"DivideCharacterDevice", Run::kDivide, SourceFile, "/dev/zero", "$D/result", "2", nullptr, {},
     {"Sorry, error opening file /dev/zero"}, {}},
    {"DivideFileWhoseSizeReadsZero", Run::kDivide, SourceFile, "/proc/self/cmdline", "$D/result", "2", nullptr, {},
     {"Sorry, error opening file /proc/self/cmdline"}, {}},
    {"DivideFifo", Run::kDivide, [](const TempFolder& d) { Fifo(d, "fifo"); }, "fifo", "$D/result", "2", nullptr, {},
     {"Sorry, error opening file $D/fifo"}, {}},
    {"DivideSocket", Run::kDivide, [](const TempFolder& d) { Socket(d, "socket"); }, "socket", "$D/result", "2",
     nullptr, {}, {"Sorry, error opening file $D/socket"}, {}},
    {"DivideFifoAsAnExistingPiece", Run::kDivide,
     [](const TempFolder& d) {
       // A FIFO under the name of a piece is neither asked about nor opened and waited on; it
       // fails as an output that cannot be created, after piece 1 is made.
       SourceFile(d);
       Fifo(d, "result_2");
     },
     "src.bin", "$D/result", "2", nullptr, {}, {"Error creating output file $D/result_2", "Error occured..."},
     {"result_1"}, {}, false, true},
    // What the run needs at its end is made before piece 1: a name that
    // cannot be made fails first.
    {"DivideEveryTemporaryNameOfTheCheckFileTaken", Run::kDivide,
     [](const TempFolder& d) {
       // The first name tried has no number and the others end in 1 to 99, which makes 100 names.
       // With all of them taken the run ends before piece 1, so nothing in the folder may differ.
       SourceFile(d);
       for (int attempt = 0; attempt < 100; ++attempt)
         d.Write("result.xxh128.tmp" + (attempt == 0 ? std::string() : std::to_string(attempt)), "left over");
     },
     "src.bin", "$D/result", "2", nullptr, {},
     {"No temporary name is left for the check file $D/result.xxh128: $D/result.xxh128.tmp to $D/result.xxh128.tmp99 are there already, left by divides that did not finish; remove them", "Error occured..."}, {}},
    // A check file made by someone else meanwhile is replaced only after Yes.
    // Another divide's check file, or one put there by hand, is kept, and
    // no question lets this run replace it.
    {"DivideCheckFileAppearingBeforeItTakesItsName", Run::kDivide,
     [](const TempFolder& d) {
       // Written before the snapshot, so "other" is itself protected. The fault gives it the check
       // file's name as a hard link, which leaves "other" in place.
       SourceFile(d);
       d.Write("other", "another divide's check file");
     },
     "src.bin", "$D/result", "2", CheckFileAppearingBeforeItsRename, {},
     {"The check file $D/result.xxh128 appeared during this divide: another divide into these pieces may be running. "
      "It is kept, and $D/result.xxh128.tmp is left as the mark of this divide, which did not finish.", "Error occured..."},
     {"result_1", "result_2", "result_3", "result.xxh128"}, {{"result.xxh128", "another divide's check file"}}, false, true},

    // Unite.
    {"UniteDiskFullInAPiece", Run::kUnite, ThreePieces, "p_1", "$D/out", "",
     [](FaultWinFile& f, const TempFolder& d) { f.FailWritesAfter(d.Path("out"), 3000); },
     {IDYES}, {kUncheckedQuestion, "Disk may be full", "Removed: $D/out, which held only a part of the pieces.", "Error occured..."}, {"out"}},
    {"UniteNoMemoryInThePieces", Run::kUnite, ThreePieces, "p_1", "$D/out", "",
     [](FaultWinFile& f, const TempFolder& d) { After(f, FileCall::Op::kWrite, d.Path("out"), 2, [] { throw std::bad_alloc(); }); },
     {IDYES}, {kUncheckedQuestion, "Error allocating memory...", "Removed: $D/out, which held only a part of the pieces.", "Error occured..."}, {"out"}},
    {"UniteNoMemoryToWriteWith", Run::kUnite, ThreePieces, "p_1", "$D/out", "",
     [](FaultWinFile& f, const TempFolder& d) { f.FailWritesAfter(d.Path("out"), 3000, ENOMEM); },
     {IDYES}, {kUncheckedQuestion, "Error allocating memory...", "Removed: $D/out, which held only a part of the pieces.", "Error occured..."}, {"out"}},
    {"UniteDiskFullAtAPieceBoundary", Run::kUnite, ThreePieces, "p_1", "$D/out", "",
     [](FaultWinFile& f, const TempFolder& d) { f.FailWritesAfter(d.Path("out"), 2048); },
     {IDYES}, {kUncheckedQuestion, "Disk may be full", "Removed: $D/out, which held only a part of the pieces.", "Error occured..."}, {"out"}},
    {"UniteReadErrorInAPiece", Run::kUnite, ThreePieces, "p_1", "$D/out", "",
     [](FaultWinFile& f, const TempFolder& d) { f.FailReadAt(d.Path("p_2"), 100); },
     {IDYES}, {kUncheckedQuestion, "Error reading file $D/p_2", "Error occured..."}, {"out"}},
    {"UniteNoMemoryToReadAPieceWith", Run::kUnite, ThreePieces, "p_1", "$D/out", "",
     [](FaultWinFile& f, const TempFolder& d) { f.FailReadAt(d.Path("p_2"), 100, ENOMEM); },
     {IDYES}, {kUncheckedQuestion, "Error allocating memory...", "Removed: $D/out, which held only a part of the pieces.", "Error occured..."}, {"out"}},
    {"UniteNoMemoryToReadTheCheckFileWith", Run::kUnite, ThreeCheckedPieces, "p_1", "$D/out", "",
     [](FaultWinFile& f, const TempFolder& d) { f.FailReadAt(d.Path("p.xxh128"), 0, ENOMEM); },
     {}, {"Error allocating memory...", "Error occured..."}, {}},
    {"UnitePieceShortenedAfterMeasuring", Run::kUnite, ThreePieces, "p_1", "$D/out", "",
     [](FaultWinFile& f, const TempFolder& d) {
       // Piece 2 opens only for its copy, which measures it there.
       After(f, FileCall::Op::kOpen, d.Path("p_2"), 1, [p = d.Path("p_2")] { fs::resize_file(p, 1000); });
     },
     {IDYES}, {kUncheckedQuestion, "Error reading file $D/p_2", "Error occured..."}, {"out", "p_2"}},
    {"UnitePieceGrownAfterMeasuring", Run::kUnite, ThreePieces, "p_1", "$D/out", "",
     [](FaultWinFile& f, const TempFolder& d) {
       // Growing is refused as well as shrinking: piece 2 had 2048 bytes when it was opened, and
       // the output must not take in more than was measured.
       After(f, FileCall::Op::kOpen, d.Path("p_2"), 1, [p = d.Path("p_2")] { fs::resize_file(p, 3000); });
     },
     {IDYES}, {kUncheckedQuestion, "Error reading file $D/p_2", "Error occured..."}, {"out", "p_2"}},
    {"UnitePieceRemovedAfterCounting", Run::kUnite, ThreePieces, "p_1", "$D/out", "",
     [](FaultWinFile& f, const TempFolder& d) {
       // The first look-up of p_3 comes while the pieces are counted, when p_2 has already been
       // seen. The count of three stands, the question is asked, and the loss shows only when p_2
       // is to be copied.
       After(f, FileCall::Op::kLookUp, d.Path("p_3"), 1, [p = d.Path("p_2")] { fs::remove(p); });
     },
     {IDYES}, {kUncheckedQuestion, "Error opening file $D/p_2", "Error occured..."}, {"out", "p_2"}},
    {"UnitePieceThatCannotBeOpened", Run::kUnite,
     [](const TempFolder& d) {
       // A folder stands where piece 2 should be. The row has no answers, so the error has to come
       // before the question about unchecked pieces and before an output is made.
       ThreePieces(d);
       fs::remove(d.path() / "p_2");
       fs::create_directory(d.path() / "p_2");
     },
     "p_1", "$D/out", "", nullptr, {}, {"Error opening file $D/p_2", "Error occured..."}, {}},
    {"UniteOutputIsAPiece", Run::kUnite, ThreePieces, "p_1", "$D/p_2", "", nullptr, {},
     {"The output $D/p_2 is the piece $D/p_2 itself: choose another output file"}, {}},
    {"UniteOutputIsAPieceThroughALink", Run::kUnite,
     [](const TempFolder& d) {
       // The output is p_3 reached by another folder path. The message names both spellings, the
       // one typed and the one the piece has.
       ThreePieces(d);
       fs::create_directory_symlink(d.path(), d.path() / "link");
     },
     "p_1", "$D/link/p_3", "", nullptr, {},
     {"The output $D/link/p_3 is the piece $D/p_3 itself: choose another output file"}, {}},
    {"UniteOutputIsAPieceThroughDotDot", Run::kUnite,
     [](const TempFolder& d) {
       // After "sub/.." is resolved, the output is p_1 itself. Emptying it for writing would
       // destroy the first piece before it is read.
       ThreePieces(d);
       fs::create_directory(d.path() / "sub");
     },
     "p_1", "$D/sub/../p_1", "", nullptr, {},
     {"The output $D/sub/../p_1 is the piece $D/p_1 itself: choose another output file"}, {}},
    {"UniteOutputIsAHardLinkToAPiece", Run::kUnite,
     [](const TempFolder& d) {
       // "out" shares no part of its name with the pieces but is the same file as p_2. Only the
       // identity of the file can tell that.
       ThreePieces(d);
       fs::create_hard_link(d.path() / "p_2", d.path() / "out");
     },
     "p_1", "$D/out", "", nullptr, {}, {"The output $D/out is the piece $D/p_2 itself: choose another output file"},
     {}},
    {"UniteOutputDeclined", Run::kUnite,
     [](const TempFolder& d) {
       // The first answer accepts uniting without a check file and the second declines the
       // overwriting. Declining here is no failure, so the closing error box must not follow.
       ThreePieces(d);
       d.Write("out", "the only copy");
     },
     "p_1", "$D/out", "", nullptr, {IDYES, IDNO}, {kUncheckedQuestion, "File $D/out alread exists, overwrite it ?"}, {}},
    {"UniteOutputFolderMissing", Run::kUnite, ThreePieces, "p_1", "$D/missing/out", "", nullptr, {IDYES},
     {kUncheckedQuestion, "Error creating output file $D/missing/out", "Error occured..."}, {}},
    {"UniteOutputIsAFolder", Run::kUnite,
     [](const TempFolder& d) {
       // An output that is a folder is refused before the first question, so the user is not asked
       // about pieces that could not be united there anyway.
       ThreePieces(d);
       fs::create_directory(d.path() / "out");
     },
     "p_1", "$D/out", "", nullptr, {}, {"Error creating output file $D/out", "Error occured..."}, {}},
    // An existing output is asked about by its existence; a new one is made
    // only where nothing is.
    {"UniteLockedOutputIsAskedAbout", Run::kUnite,
     [](const TempFolder& d) {
       // Built like the locked piece of the divide: the bits are cleared and the layer also
       // refuses the opening, so the row holds for root too. The file must be asked about although
       // it cannot be read.
       ThreePieces(d);
       d.Write("out", "the only copy");
       fs::permissions(d.path() / "out", fs::perms::none);
     },
     "p_1", "$D/out", "", [](FaultWinFile& f, const TempFolder& d) { f.RefuseOpening(d.Path("out")); }, {IDYES, IDNO},
     {kUncheckedQuestion, "File $D/out alread exists, overwrite it ?"}, {}},
    {"UniteOutputAppearingAfterTheLook", Run::kUnite, ThreePieces, "p_1", "$D/out", "",
     [](FaultWinFile& f, const TempFolder& d) {
       // At the first look nothing was called "out", so no question is due. When the file is there
       // at creation after all, the creation has to fail rather than open it, and the text "not
       // ours" has to stay.
       After(f, FileCall::Op::kLookUp, d.Path("out"), 1, [&d] { d.Write("out", "not ours"); });
     },
     {IDYES}, {kUncheckedQuestion, "Error creating output file $D/out", "Error occured..."}, {"out"}, {{"out", "not ours"}}},
    {"UniteOutputDanglingLink", Run::kUnite,
     [](const TempFolder& d) {
       // The name exists but leads nowhere. Nothing may change, so the run must neither replace
       // the link nor create "elsewhere" by writing through it.
       ThreePieces(d);
       fs::create_symlink("elsewhere", d.path() / "out");
     },
     "p_1", "$D/out", "", nullptr, {IDYES}, {kUncheckedQuestion, "Error creating output file $D/out", "Error occured..."}, {}},
    // Every piece lands in the file piece 1 went into, right behind the one before.
    {"UniteOutputRemovedBetweenPieces", Run::kUnite, ThreePieces, "p_1", "$D/out", "",
     [](FaultWinFile& f, const TempFolder& d) {
       // The output is closed after each piece and opened again for the next. Piece 2 finds no
       // file to continue, and starting a new one would give an output without its beginning.
       After(f, FileCall::Op::kClose, d.Path("out"), 1, [&d] { fs::remove(d.path() / "out"); });
     },
     {IDYES}, {kUncheckedQuestion, "Error writing file $D/out", "Error occured..."}, {"out"}},
    {"UniteOutputCutBetweenPieces", Run::kUnite, ThreePieces, "p_1", "$D/out", "",
     [](FaultWinFile& f, const TempFolder& d) {
       // The file is still the same one, but its 2048 bytes are gone. Writing piece 2 at its old
       // place would leave a gap of zero bytes in front, so the output must stay empty.
       After(f, FileCall::Op::kClose, d.Path("out"), 1, [&d] { fs::resize_file(d.path() / "out", 0); });
     },
     {IDYES}, {kUncheckedQuestion, "Error writing file $D/out", "Error occured..."}, {"out"}, {{"out", ""}}},
    {"UniteOutputReplacedBetweenPieces", Run::kUnite, ThreePieces, "p_1", "$D/out", "",
     [](FaultWinFile& f, const TempFolder& d) {
       After(f, FileCall::Op::kClose, d.Path("out"), 1, [&d] {
         // The replacement has exactly the length of piece 1, so the size alone would let piece 2
         // be added to it. It is someone else's file and must keep its own bytes.
         d.Write("other", Pattern(2048, 9));
         fs::rename(d.path() / "other", d.path() / "out");
       });
     },
     {IDYES}, {kUncheckedQuestion, "Error writing file $D/out", "Error occured..."}, {"out"}, {{"out", Pattern(2048, 9)}}},
    {"UniteOutputRewrittenInPlaceBetweenPieces", Run::kUnite, ThreePieces, "p_1", "$D/out", "",
     [](FaultWinFile& f, const TempFolder& d) {
       // Once piece 1 is written and out closed.
       After(f, FileCall::Op::kClose, d.Path("out"), 1, [&d] { WriteAt(d.Path("out"), 100, "abcd"); });
     },
     {IDYES}, {kUncheckedQuestion, "Error writing file $D/out", "Error occured..."}, {"out"}},
    {"UniteOutputRewrittenInPlaceBetweenPiecesWithItsTimeTouchedBack", Run::kUnite, ThreePieces, "p_1", "$D/out", "",
     [](FaultWinFile& f, const TempFolder& d) {
       // Length, identity and modification time all look as they did. What is left to tell the
       // rewriting of bytes 100 to 103 is the change time, which a program cannot set back the
       // same way.
       After(f, FileCall::Op::kClose, d.Path("out"), 1,
             [&d] { RewriteWithItsTimeTouchedBack(d.Path("out"), 100, "abcd"); });
     },
     {IDYES}, {kUncheckedQuestion, "Error writing file $D/out", "Error occured..."}, {"out"}},
    {"UnitePieceRewrittenInPlaceWhileItIsCopied", Run::kUnite, ThreePieces, "p_1", "$D/out", "",
     [](FaultWinFile& f, const TempFolder& d) {
       // The write comes after the first read of p_2, so the copy may hold old bytes, new ones or
       // both. It has to be noticed once the piece has been read.
       After(f, FileCall::Op::kRead, d.Path("p_2"), 1, [&d] { WriteAt(d.Path("p_2"), 1000, "abcd"); });
     },
     {IDYES}, {kUncheckedQuestion, "Error reading file $D/p_2", "Error occured..."}, {"out", "p_2"}},
    {"UniteConfirmedOutputReplacedBeforeItIsEmptied", Run::kUnite,
     [](const TempFolder& d) {
       // "out" is the file the user is asked about; "other" takes its place after the look at the
       // output. The Yes was meant for the first file, so the second must not be emptied.
       ThreePieces(d);
       d.Write("out", "the only copy");
       d.Write("other", "another copy");
     },
     "p_1", "$D/out", "",
     [](FaultWinFile& f, const TempFolder& d) {
       // While the pieces are counted, after the look at the output.
       After(f, FileCall::Op::kList, d.path().string() + "/", 1, [&d] { fs::rename(d.path() / "other", d.path() / "out"); });
     },
     {IDYES, IDYES}, {kUncheckedQuestion, "File $D/out alread exists, overwrite it ?", "Error creating output file $D/out", "Error occured..."},
     {"out", "other"}, {{"out", "another copy"}}},
    // An output named as one of its own pieces.
    {"UniteOutputNamedAsTheNextPiece", Run::kUnite, ThreePieces, "p_1", "$D/p_4", "", nullptr, {},
     {"The output $D/p_4 is the piece $D/p_4 itself: choose another output file"}, {}},
    // Named otherwise, an output that becomes the next piece once made is
    // found by its identity when that piece is reached, and never grows into itself.
    {"UniteOutputBecomesTheNextPieceThroughDotDot", Run::kUnite,
     [](const TempFolder& d) {
       // The spelling through "sub/.." hides that the output is p_4. Pieces 1 to 3 go in first,
       // which is why the file holds the whole of kSource when the run finds that the next piece
       // is the output itself.
       ThreePieces(d);
       fs::create_directory(d.path() / "sub");
     },
     "p_1", "$D/sub/../p_4", "", nullptr, {IDYES}, {kUncheckedQuestion, "Error creating output file $D/sub/../p_4", "Error occured..."},
     {"p_4"}, {{"p_4", kSource}}},
    {"UniteOutputNamedAsAFarPiece", Run::kUnite, ThreePieces, "p_1", "$D/p_100000000000000000000", "", nullptr, {},
     {"The output $D/p_100000000000000000000 is the piece $D/p_100000000000000000000 itself: choose another output "
      "file"},
     {}},
    // Pieces that cannot give back the divided file.
    {"UniteWithoutPieceOne", Run::kUnite,
     [](const TempFolder& d) {
       // Piece 2 is the one chosen, yet the set starts at piece 1 whichever piece is chosen.
       // Without it the run stops before a question, and the existing output is kept.
       ThreePieces(d);
       fs::remove(d.path() / "p_1");
       d.Write("out", "the only copy");
     },
     "p_2", "$D/out", "", nullptr, {}, {"Error opening file $D/p_1", "Error occured..."}, {}},
    {"UniteChosenPiecePastAGap", Run::kUnite,
     [](const TempFolder& d) {
       // Pieces 1, 2 and 4 are there and 4 is chosen. Counting up to the first gap would unite two
       // pieces and lose the chosen one, so the gap at 3 has to be an error.
       ThreePieces(d);
       fs::rename(d.path() / "p_3", d.path() / "p_4");
     },
     "p_4", "$D/out", "", nullptr, {}, {"Error opening file $D/p_3", "Error occured..."}, {}},
    // Nothing waits on a FIFO.
    {"UniteFifoOutput", Run::kUnite,
     [](const TempFolder& d) {
       // The FIFO exists, but it brings up no overwrite question: it is refused as an output
       // before the pieces are asked about.
       ThreePieces(d);
       Fifo(d, "out");
     },
     "p_1", "$D/out", "", nullptr, {}, {"Error creating output file $D/out", "Error occured..."}, {}},
    {"UniteFifoPiece", Run::kUnite,
     [](const TempFolder& d) {
       // The FIFO takes the place of a piece in the middle of the set. It must be refused without
       // being opened in a way that waits for a writer.
       ThreePieces(d);
       fs::remove(d.path() / "p_2");
       Fifo(d, "p_2");
     },
     "p_1", "$D/out", "", nullptr, {}, {"Error opening file $D/p_2", "Error occured..."}, {}},
    // A name too long to exist is a missing piece.
    {"UnitePiecesUpToTheNameLengthLimit", Run::kUnite, NinePiecesAtTheNameLimit, kLongBase + "1", "$D/out", "",
     nullptr, {IDYES}, {kUncheckedQuestion, kUnitedUnchecked}, {"out"}, {{"out", kSource.substr(0, 4500)}}, true},
};
// clang-format on

/// Bounds the time a run may wait on a FIFO of folder: past the bound, it
/// opens each FIFO there for reading and writing now and then, which ends
/// any open, read or write that waits on one, and tells that it had to.
class FifoTimeBound {
 public:
  // The thread starts with the object, so the time runs from here on. It works on its own copies
  // of the folder and the bound, and uses the members through this.
  FifoTimeBound(const fs::path& folder, std::chrono::seconds bound)
      : thread_([this, folder, bound] {
          // The lock is held except during the waits, so done_ cannot change between a test of it
          // and the wait that follows. A wake-up sent by Stop() cannot be lost.
          std::unique_lock lock(mutex_);
          // In the normal case Stop() comes within the bound; the thread then ends here without
          // touching a FIFO, and exceeded_ stays false.
          if (done_changed_.wait_for(lock, bound, [this] { return done_; })) return;
          while (!done_) {
            exceeded_ = true;
            std::vector<int> ends;
            for (const auto& entry : fs::directory_iterator(folder)) {
              // On Linux, opening a FIFO for both reading and writing does not wait, and it makes
              // this thread reader and writer at once. An open that waits for either side can then
              // return.
              if (entry.is_fifo()) ends.push_back(::open(entry.path().c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC));
            }
            // The ends stay open for up to 100 milliseconds so that the waiting side can get
            // through. Closing them then ends a read that waits for data, since no writer is left.
            // The next round helps a run that waits again.
            done_changed_.wait_for(lock, std::chrono::milliseconds(100), [this] { return done_; });
            for (const int end : ends) {
              // An opening that failed gave -1, which must not be closed.
              if (end >= 0) ::close(end);
            }
          }
        }) {}
  // Destroying a std::thread that has not been joined ends the program, so the thread is joined
  // here as well, for a test that leaves before its own call of Stop().
  ~FifoTimeBound() { Stop(); }
  // The thread holds a pointer to this object, so a copy could not take it over.
  FifoTimeBound(const FifoTimeBound&) = delete;
  FifoTimeBound& operator=(const FifoTimeBound&) = delete;

  /// Ends the bound. Returns true when the run had to be freed.
  bool Stop() {
    {
      // Set under the lock, so that the thread sees it either when it tests the condition or when
      // the notification wakes it.
      std::lock_guard lock(mutex_);
      done_ = true;
    }
    done_changed_.notify_all();
    // Stop() runs twice in a normal test, from the test and from the destructor; the second time
    // there is nothing left to join. The result is read after the join, when the thread can no
    // longer change it.
    if (thread_.joinable()) thread_.join();
    return exceeded_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable done_changed_;
  bool done_ = false;
  std::atomic<bool> exceeded_ = false;
  // Declared last because members are created in this order: the thread uses the mutex, the
  // condition and both flags as soon as it starts.
  std::thread thread_;
};

class FaultMatrix : public DialogTest, public testing::WithParamInterface<FaultRow> {};

// Runs one row of the table: setup, snapshot, fault, dialog, then the boxes and a second snapshot.
// The order matters, since the snapshot has to hold what the setup made and nothing that the run
// made.
TEST_P(FaultMatrix, ToldAsAFailureAndNothingElseChanged) {
  const FaultRow& row = GetParam();
  row.setup(dir_);
  const Snapshot before = TakeSnapshot(dir_.path());

  // Installed only after the setup and the snapshot, so the n-th call that a fault waits for is
  // counted among the calls of the dialog.
  FaultWinFile files;
  ScopedFileInterface installed(&files);
  if (row.fault) row.fault(files, dir_);
  for (int answer : row.answers)
    boxes_.Answer(answer);
  const std::string chosen = row.chosen.empty() ? "" : dir_.Path(row.chosen);
  const std::string target = dir_.Expand(row.target);
  // Twenty seconds is far more than these small files need, so only a run that really waits
  // reaches the bound. It then fails with a message where it would otherwise hang the whole test
  // program.
  FifoTimeBound bound(dir_.path(), std::chrono::seconds(20));
  if (row.run == Run::kDivide) {
    Divide(chosen, target, row.size);
  } else {
    Unite(chosen, target);
  }
  // Stopped before the folder is examined, so that the thread no longer opens entries while the
  // second snapshot is taken.
  EXPECT_FALSE(bound.Stop()) << "the run waited on a FIFO";
  // The row's change must not fire on a later call; it is meant for the run alone.
  files.AfterEachCall({});

  std::vector<std::string> expected;
  for (const std::string& text : row.boxes)
    expected.push_back(dir_.Expand(text));
  EXPECT_EQ(boxes_.texts(), expected);
  // Guards the table itself: a row that lists a success message by mistake would pass the
  // comparison above but fails here. Only the last box of a row that succeeds is left out. The
  // unite message is compared by its beginning, since more text may follow it.
  for (std::size_t i = 0; i < boxes_.texts().size(); ++i) {
    if (row.succeeds && i + 1 == boxes_.texts().size()) continue;
    EXPECT_NE(boxes_.texts()[i], "Successful");
    EXPECT_FALSE(boxes_.texts()[i].starts_with("Uniting files finished...")) << boxes_.texts()[i];
  }
  EXPECT_EQ(boxes_.unused_answers(), 0u);
  const Snapshot after = TakeSnapshot(dir_.path());
  std::set<std::string> mayChange = row.may_change;
  if (row.marked) {
    // "$D/result" becomes "result.xxh128.tmp", the name relative to the folder that the snapshot
    // uses. The mark is new in the folder, so besides being required it also has to be allowed as
    // a change.
    const std::string mark = Replace(row.target, "$D/", "") + ".xxh128.tmp";
    EXPECT_TRUE(after.count(mark)) << mark << ", the mark of a divide that did not finish, is missing";
    mayChange.insert(mark);
  }
  // Both snapshots are compared apart from the allowed entries, and the list of differences must
  // be empty. On a failure the list itself says what changed.
  EXPECT_EQ(Differences(before, after, mayChange, mayChange), std::vector<std::string>{});
  for (const auto& [name, bytes] : row.after)
    EXPECT_EQ(dir_.Read(name), bytes) << name;
}

// The row's name becomes part of the test's name. GoogleTest accepts only letters, digits and
// underscores there, and no name twice, so new rows have to keep to that.
INSTANTIATE_TEST_SUITE_P(Dialogs, FaultMatrix, testing::ValuesIn(kRows),
                         [](const testing::TestParamInfo<FaultRow>& row) { return std::string(row.param.name); });

// Faults that need a process of their own run quarnel-bench, the headless
// run of one dialog, as a separate program: permission bits that hold even for root, and a real
// full disk that the file layer meets while it writes.
struct ProgramRow {
  const char* name;
  void (*setup)(const TempFolder& dir);
  // The first word chooses the dialog. After it come the source, the base and the size for divide,
  // or the piece and the output for unite. No answers can be given: the rows with a question go on
  // as after Yes.
  std::vector<std::string> args;  ///< To quarnel-bench; "$D" is the folder.
  ChildOptions options;
  std::vector<std::string> lines;  ///< What it prints: "[caption] text" per box.
  std::set<std::string> may_change;
  int status = 1;                                 ///< 0 when the run ends with its success message.
  std::map<std::string, std::string> after = {};  ///< Entries that must then hold exactly these bytes.
  bool marked = false;                            ///< The divide leaves its mark, result.xxh128.tmp.
};

void PrintTo(const ProgramRow& row, std::ostream* os) { *os << row.name; }

// For rows that rest on permission bits, which root would simply pass by.
constexpr ChildOptions kUnprivileged{.unprivileged = true};
// Here a write past the limit fails with an error that the program can report. With pieces of 256
// KB, which are 262144 bytes, the limit is met inside piece 1.
constexpr ChildOptions kFullAt200000{.file_size_limit = 200000};
/// A shell's `ulimit -f`: the limit with SIGXFSZ at its default, which ends a
/// program that writes at or past it. 200000 falls inside a write; the
/// next write starts at 200 KiB after two pieces of 100 KiB are united,
/// and at 256 KiB after the file layer's write buffer of 128 KiB is written twice.
constexpr ChildOptions kShellLimitAt200000{.file_size_limit = 200000, .file_size_signal = true};
// 200 KiB is 204800 bytes, the exact end of two pieces of 100 KiB. Those two fit, and the first
// write of piece 3 starts at the limit, with no byte of it allowed.
constexpr ChildOptions kShellLimitAt200KiB{.file_size_limit = 200 * 1024, .file_size_signal = true};
// 256 KiB is two buffers of 128 KiB. In a piece of 512 KB the third write starts at the limit, so
// no partly successful write gives a warning first.
constexpr ChildOptions kShellLimitAt256KiB{.file_size_limit = 256 * 1024, .file_size_signal = true};

void OpenTo(const fs::path& path, fs::perms perms) { fs::permissions(path, perms); }

// The folder may be listed and entered but not written to, so looking at names in it works while
// creating one fails.
constexpr fs::perms kReadOnlyFolder = fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                      fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec;
constexpr fs::perms kReadOnlyFile = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;

const ProgramRow kProgramRows[] = {
    {"DivideSourceUnreadable",
     [](const TempFolder& d) {
       // The content is written before the bits are cleared, since the file could not be opened
       // for writing afterwards. The same order is kept in the rows below.
       SourceFile(d);
       OpenTo(d.path() / "src.bin", fs::perms::none);
     },
     {"divide", "$D/src.bin", "$D/result", "2"},
     kUnprivileged,
     {"[Error] Sorry, error opening file $D/src.bin"},
     {}},
    {"DividePieceFolderReadOnly",
     [](const TempFolder& d) {
       // The name in the message is the check file's, the first thing the divide creates. It fails
       // there, so no piece is tried.
       SourceFile(d);
       fs::create_directory(d.path() / "ro");
       OpenTo(d.path() / "ro", kReadOnlyFolder);
     },
     {"divide", "$D/src.bin", "$D/ro/result", "2"},
     kUnprivileged,
     {"[Error] Error creating output file $D/ro/result.xxh128", "[Error] Error occured..."},
     {}},
    {"DivideExistingPieceReadOnly",
     [](const TempFolder& d) {
       // The overwrite question depends only on the piece being there. Yes does not make the file
       // writable, so the error follows the question and the old piece is kept.
       SourceFile(d);
       d.Write("result_1", "old piece");
       OpenTo(d.path() / "result_1", kReadOnlyFile);
     },
     {"divide", "$D/src.bin", "$D/result", "2"},
     kUnprivileged,
     {"[Warning] File $D/result_1 alread exists, overwrite it ?", "[Error] Error creating output file $D/result_1",
      "[Error] Error occured..."},
     {}},
    {"UnitePieceUnreadable",
     [](const TempFolder& d) {
       // The unreadable piece is found before the question about unchecked pieces, and before the
       // output is created.
       ThreePieces(d);
       OpenTo(d.path() / "p_2", fs::perms::none);
     },
     {"unite", "$D/p_1", "$D/out"},
     kUnprivileged,
     {"[Error] Error opening file $D/p_2", "[Error] Error occured..."},
     {}},
    {"UniteOutputFolderReadOnly",
     [](const TempFolder& d) {
       // Here the question comes first: that the output cannot be made shows only when it is
       // created, after the pieces have been looked at.
       ThreePieces(d);
       fs::create_directory(d.path() / "ro");
       OpenTo(d.path() / "ro", kReadOnlyFolder);
     },
     {"unite", "$D/p_1", "$D/ro/out"},
     kUnprivileged,
     {"[Warning] " + kUncheckedQuestion, "[Error] Error creating output file $D/ro/out", "[Error] Error occured..."},
     {}},
    {"UniteOutputReadOnlyAfterYes",
     [](const TempFolder& d) {
       // Both questions are answered Yes, and the output is still refused. It must be refused
       // before it is emptied, for "the only copy" has to survive.
       ThreePieces(d);
       d.Write("out", "the only copy");
       OpenTo(d.path() / "out", kReadOnlyFile);
     },
     {"unite", "$D/p_1", "$D/out"},
     kUnprivileged,
     {"[Warning] " + kUncheckedQuestion, "[Warning] File $D/out alread exists, overwrite it ?",
      "[Error] Error creating output file $D/out", "[Error] Error occured..."},
     {}},
    {"DivideTypedAccentedPieceBaseInAMissingFolder",
     SourceFile,
     {"divide", "$D/src.bin", "$D/dossier é/résumé", "2"},
     {},
     {"[Error] Error creating output file $D/dossier é/résumé.xxh128", "[Error] Error occured..."},
     {}},
    // An existing output is asked about however it may be opened, and
    // replaced after Yes.
    {"UniteWriteOnlyOutputIsAskedAbout",
     [](const TempFolder& d) {
       ThreePieces(d);
       // The old content is over 8000 bytes and the united file 5000. If the output were only
       // written over and not emptied, its old tail would remain and the comparison with kSource
       // would fail.
       d.Write("out", "the only copy, longer than the pieces: " + Pattern(8000, 2));
       // Writing is allowed but reading is not. The run therefore must not depend on opening an
       // existing output for reading.
       OpenTo(d.path() / "out", fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write);
     },
     {"unite", "$D/p_1", "$D/out"},
     kUnprivileged,
     {"[Warning] " + kUncheckedQuestion, "[Warning] File $D/out alread exists, overwrite it ?",
      "[Information] " + kUnitedUnchecked},
     {"out"},
     0,
     {{"out", kSource}}},
    // A name that exists, though it leads nowhere, is not created through.
    {"UniteOutputDanglingLink",
     [](const TempFolder& d) {
       // The same case as in the table above, here through the whole program: no overwrite
       // question, an error at creation, and no "elsewhere" in the folder.
       ThreePieces(d);
       fs::create_symlink("elsewhere", d.path() / "out");
     },
     {"unite", "$D/p_1", "$D/out"},
     {},
     {"[Warning] " + kUncheckedQuestion, "[Error] Error creating output file $D/out", "[Error] Error occured..."},
     {}},
    {"DividePieceDanglingLink",
     [](const TempFolder& d) {
       // The link is found at piece 1, so nothing has been changed and no mark may stay. It must
       // not be asked about as an old piece, nor written through.
       SourceFile(d);
       fs::create_symlink("elsewhere", d.path() / "result_1");
     },
     {"divide", "$D/src.bin", "$D/result", "2"},
     {},
     {"[Error] Error creating output file $D/result_1", "[Error] Error occured..."},
     {}},
    {"DividePiecesHardLinked",
     [](const TempFolder& d) {
       // Two names of one file are refused before the first question. The old bytes stay and the
       // closing error box does not follow.
       SourceFile(d);
       d.Write("g_1", "old piece");
       fs::create_hard_link(d.path() / "g_1", d.path() / "g_2");
     },
     {"divide", "$D/src.bin", "$D/g", "2"},
     {},
     {"[Error] Pieces $D/g_1 and $D/g_2 are one file: choose another name"},
     {}},
    // The set's own check file is never the output.
    {"UniteOutputIsTheSetsCheckFile",
     [](const TempFolder& d) {
       // The output's name is that of the check file belonging to p_1 to p_3. Writing there would
       // destroy what the pieces are checked against, so it is refused before a question is asked.
       ThreePieces(d);
       d.Write("p.xxh128", CheckLinesOf(d.Path("p_"), 3));
     },
     {"unite", "$D/p_1", "$D/p.xxh128"},
     {},
     {"[Error] The output $D/p.xxh128 is the check file of these pieces: choose another output file"},
     {}},
    {"UniteOutputNamedAsTheNextPiece",
     ThreePieces,
     {"unite", "$D/p_1", "$D/p_4"},
     {},
     {"[Error] The output $D/p_4 is the piece $D/p_4 itself: choose another output file"},
     {}},
    {"UniteWithoutPieceOne",
     [](const TempFolder& d) {
       // The last piece is chosen and the first is gone, which shows again that the choice of a
       // piece does not move the start of the set.
       ThreePieces(d);
       fs::remove(d.path() / "p_1");
     },
     {"unite", "$D/p_3", "$D/out"},
     {},
     {"[Error] Error opening file $D/p_1", "[Error] Error occured..."},
     {}},
    {"UniteChosenPiecePastAGap",
     [](const TempFolder& d) {
       // The chosen piece lies beyond the gap, so the missing number 3 is named and the run does
       // not stop quietly after piece 2.
       ThreePieces(d);
       fs::rename(d.path() / "p_3", d.path() / "p_4");
     },
     {"unite", "$D/p_4", "$D/out"},
     {},
     {"[Error] Error opening file $D/p_3", "[Error] Error occured..."},
     {}},
    {"DivideCharacterDevice",
     SourceFile,
     {"divide", "/dev/zero", "$D/result", "2"},
     {},
     {"[Error] Sorry, error opening file /dev/zero"},
     {}},
    {"DivideFileWhoseSizeReadsZero",
     SourceFile,
     {"divide", "/proc/self/cmdline", "$D/result", "2"},
     {},
     {"[Error] Sorry, error opening file /proc/self/cmdline"},
     {}},
    // Nothing waits on a FIFO: a run that does is ended after the child's time bound.
    {"DivideFifo",
     [](const TempFolder& d) { Fifo(d, "fifo"); },
     {"divide", "$D/fifo", "$D/result", "2"},
     {},
     {"[Error] Sorry, error opening file $D/fifo"},
     {}},
    {"DivideFifoAsAnExistingPiece",
     [](const TempFolder& d) {
       // The FIFO stands at piece 1 here, where the table above has it at piece 2. Nothing has
       // been written yet, so neither a piece nor a mark may remain.
       SourceFile(d);
       Fifo(d, "result_1");
     },
     {"divide", "$D/src.bin", "$D/result", "2"},
     {},
     {"[Error] Error creating output file $D/result_1", "[Error] Error occured..."},
     {}},
    {"UniteFifoOutput",
     [](const TempFolder& d) {
       // A FIFO as output has no reader here, and opening it for writing would normally wait for
       // one. It has to be refused from a look at what it is.
       ThreePieces(d);
       Fifo(d, "out");
     },
     {"unite", "$D/p_1", "$D/out"},
     {},
     {"[Error] Error creating output file $D/out", "[Error] Error occured..."},
     {}},
    {"UniteFifoPiece",
     [](const TempFolder& d) {
       // The FIFO is the last piece, so the two before it are in order; the run must still stop
       // before the first question.
       ThreePieces(d);
       fs::remove(d.path() / "p_3");
       Fifo(d, "p_3");
     },
     {"unite", "$D/p_1", "$D/out"},
     {},
     {"[Error] Error opening file $D/p_3", "[Error] Error occured..."},
     {}},
    {"UnitePiecesUpToTheNameLengthLimit",
     NinePiecesAtTheNameLimit,
     {"unite", "$D/" + kLongBase + "9", "$D/out"},
     {},
     {"[Warning] " + kUncheckedQuestion, "[Information] " + kUnitedUnchecked},
     {"out"},
     0,
     {{"out", kSource.substr(0, 4500)}}},
    {"DivideRealDiskFull",
     [](const TempFolder& d) { d.Write("src.bin", Pattern(600 * 1024, 4)); },
     {"divide", "$D/src.bin", "$D/result", "256"},
     kFullAt200000,
     {"[Error] Disk may be full", "[Error] Removed: $D/result_1, unfinished.", "[Error] Error occured..."},
     {"result_1"},
     1,
     {},
     true},
    {"UniteRealDiskFull",
     [](const TempFolder& d) {
       // Each piece has 102400 bytes, so piece 1 fits and piece 2 passes the limit of 200000 after
       // 97600 of its bytes. The unfinished output must be removed again and the pieces kept.
       for (const char* name : {"p_1", "p_2", "p_3"})
         d.Write(name, Pattern(100 * 1024, 6));
     },
     {"unite", "$D/p_1", "$D/out"},
     kFullAt200000,
     {"[Warning] " + kUncheckedQuestion, "[Error] Disk may be full",
      "[Error] Removed: $D/out, which held only a part of the pieces.", "[Error] Error occured..."},
     {"out"}},
    {"DivideShellFileSizeLimit",
     [](const TempFolder& d) { d.Write("src.bin", Pattern(600 * 1024, 4)); },
     {"divide", "$D/src.bin", "$D/result", "256"},
     kShellLimitAt200000,
     {"[Error] Disk may be full", "[Error] Removed: $D/result_1, unfinished.", "[Error] Error occured..."},
     {"result_1"},
     1,
     {},
     true},
    {"DivideShellFileSizeLimitAtTheEndOfABuffer",
     [](const TempFolder& d) { d.Write("src.bin", Pattern(600 * 1024, 4)); },
     {"divide", "$D/src.bin", "$D/result", "512"},
     kShellLimitAt256KiB,
     {"[Error] Disk may be full", "[Error] Removed: $D/result_1, unfinished.", "[Error] Error occured..."},
     {"result_1"},
     1,
     {},
     true},
    {"UniteShellFileSizeLimit",
     [](const TempFolder& d) {
       // The same sizes as in the row before, but now the signal would end the program at that
       // write. The boxes expected are the same, so the program has to outlive the signal and
       // report the failure as usual.
       for (const char* name : {"p_1", "p_2", "p_3"})
         d.Write(name, Pattern(100 * 1024, 6));
     },
     {"unite", "$D/p_1", "$D/out"},
     kShellLimitAt200000,
     {"[Warning] " + kUncheckedQuestion, "[Error] Disk may be full",
      "[Error] Removed: $D/out, which held only a part of the pieces.", "[Error] Error occured..."},
     {"out"}},
    {"UniteShellFileSizeLimitAtTheEndOfAPiece",
     [](const TempFolder& d) {
       // Pieces 1 and 2 fill the output exactly to the limit. Two complete pieces are still only a
       // part, so the output has to be removed here too.
       for (const char* name : {"p_1", "p_2", "p_3"})
         d.Write(name, Pattern(100 * 1024, 6));
     },
     {"unite", "$D/p_1", "$D/out"},
     kShellLimitAt200KiB,
     {"[Warning] " + kUncheckedQuestion, "[Error] Disk may be full",
      "[Error] Removed: $D/out, which held only a part of the pieces.", "[Error] Error occured..."},
     {"out"}},
};

// Needs no dialog fixture, because the dialog runs in the child program; only the folder is shared
// with it.
class ProgramMatrix : public testing::TestWithParam<ProgramRow> {
 protected:
  TempFolder dir_;
};

TEST_P(ProgramMatrix, ToldAsAFailureAndNothingElseChanged) {
  // The same order as in the table of the dialogs: setup, snapshot, run, second snapshot. The
  // folder is opened to everyone first, because a child without root's rights may run as another
  // user.
  const ProgramRow& row = GetParam();
  // The unprivileged run may go through the folder and write in it.
  fs::permissions(dir_.path(), fs::perms::all);
  row.setup(dir_);
  const Snapshot before = TakeSnapshot(dir_.path());

  std::vector<std::string> args;
  for (const std::string& arg : row.args)
    args.push_back(dir_.Expand(arg));
  // The path of the program comes in as a macro, so it has to be defined where this test is
  // compiled.
  const ChildRun run = RunChild(QUARNEL_BENCH_PATH, args, row.options);

  // A box of several lines is printed as several.
  std::string expected;
  // Each expected line stands for one box. The whole output is compared, so an additional box, one
  // left out or a different order fails, and what the child wrote to its error output is shown
  // with the failure.
  for (const std::string& line : row.lines)
    expected += dir_.Expand(line) + "\n";
  EXPECT_EQ(run.out, expected) << run.err;
  EXPECT_EQ(run.status, row.status) << "quarnel-bench ends with 0 after its success message, else with 1";
  const Snapshot after = TakeSnapshot(dir_.path());
  std::set<std::string> mayChange = row.may_change;
  // The name is fixed because each marked row of this table divides into "$D/result". A marked row
  // with another base would need its own name here.
  if (row.marked) {
    EXPECT_TRUE(after.count("result.xxh128.tmp")) << "the mark of a divide that did not finish is missing";
    mayChange.insert("result.xxh128.tmp");
  }
  EXPECT_EQ(Differences(before, after, mayChange, mayChange), std::vector<std::string>{});
  // Read as the snapshot reads them: a file the run left write-only is
  // read by its owner too, not only by root.
  for (const auto& [name, bytes] : row.after) {
    // Asserted because the next line goes through the iterator; a file that is not in the snapshot
    // gives the end of the map.
    const auto entry = after.find(name);
    ASSERT_NE(entry, after.end()) << name << " is not there";
    EXPECT_EQ(entry->second.Slice(0, entry->second.size), bytes) << name;
  }
  // Takes back the access that was given to other users for the run, leaving the owner's rights.
  fs::permissions(dir_.path(), fs::perms::owner_all);
}

// The rows' names become test names here too, so each has to be unique within this table; the same
// name in the other table does no harm, since the suites differ.
INSTANTIATE_TEST_SUITE_P(Dialogs, ProgramMatrix, testing::ValuesIn(kProgramRows),
                         [](const testing::TestParamInfo<ProgramRow>& row) { return std::string(row.param.name); });

}  // namespace
