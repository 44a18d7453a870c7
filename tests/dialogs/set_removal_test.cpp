// The removal of a united set: the output made durable and read back
// through the fault layer, then only the files that are as the unite saw
// them removed, or none.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cctype>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dialogs/set_removal.h"
#include "pieces/check_file.h"
#include "support/fault_winfile.h"
#include "support/temp_folder.h"

namespace fs = std::filesystem;
using winfile::FaultWinFile;
using winfile::FileCall;

namespace {

// Each piece is this plus its number in bytes: 307,201, 307,202 and 307,203. The output is then
// 921,606 bytes, with piece 2 starting at 307,201 and piece 3 at 614,403. The uneven lengths keep
// the piece borders off round offsets.
constexpr std::size_t kPieceSize = 300 * 1024;  ///< more than a block read back
// The rows spell out the piece names, the counts of removed files and offsets in the output for
// three pieces, so a change here means going through all of them.
constexpr int kPieces = 3;

/// One way a set and its output may be found after the unite.
struct RemovalCase {
  // Becomes part of the test's name once the instantiation has turned its spaces and signs into
  // underscores, so two rows of one suite must still differ after that.
  const char* name;
  /// Plants a fault, or changes a file as a user would: before the check
  /// (the fake installed), from inside a call (after), or between the
  /// check and the removal.
  std::function<void(FaultWinFile&, const TempFolder&)> before;
  // Runs after every call the fake sees, in the check and in the removal alike, so a row must pick
  // its moment by the call's op, path or count.
  std::function<void(const FileCall&, const TempFolder&)> after;
  // Runs when the check has passed or failed but nothing has been removed, which makes it the
  // place for changes that only the removal can notice.
  std::function<void(const TempFolder&)> between;
  // Any value but kWhole ends the row's run before the removal, and then why, culprit and removed
  // are not compared.
  OutputCheck::Result check;
  // Counted from 1. It is 0 in the other rows, even where the failing read at 700,000 lies in
  // piece 3's range.
  std::int64_t piece;  ///< for kDiffers and kPieceChanged
  Removal::Why why;    ///< with the output whole
  // A name in the test's folder, or null where the removal is to name no file.
  const char* culprit;
  // The whole set counts 4: three pieces and the check file. When the removal stops midway, it is
  // the number of files already gone, such as 1 when p_2 stops it after p_1 went.
  std::int64_t removed;           ///< the files of the set that went
  // Compared in order with what ListDir gives, so the names stand sorted by byte: "p.xxh128" comes
  // before "p_1" because '.' sorts before '_'.
  std::vector<std::string> left;  ///< the files still there afterwards
};
// GoogleTest finds this by its name and prints the row through it. Without it, a failure would
// show the struct as raw bytes.
void PrintTo(const RemovalCase& c, std::ostream* os) { *os << c.name; }

// What SetUp puts in the folder, and so what must still be there in every row of the first suite
// that removes nothing and adds or loses no name.
const std::vector<std::string> kWholeSet = {"p.xxh128", "p_1", "p_2", "p_3", "result"};

// Stands in for a finished unite: SetUp writes the files and notes the identity and version of
// each, as the unite would have seen them. The tests then change something and compare what the
// check and the removal make of it.
class SetRemovalTest : public ::testing::TestWithParam<RemovalCase> {
 protected:
  // Runs before a test installs its fake, so none of the calls made here are counted or disturbed
  // by it.
  void SetUp() override {
    std::string all;
    std::string lines;
    for (int n = 1; n <= kPieces; ++n) {
      const std::string name = "p_" + std::to_string(n);
      // The piece number is both the extra length and the seed, so that a hash taken over the
      // wrong range or compared with the wrong piece does not match by chance of equal contents.
      const std::string bytes = Pattern(kPieceSize + static_cast<std::size_t>(n), static_cast<unsigned>(n));
      dir_.Write(name, bytes);
      all += bytes;
      pieces::PieceHash hash;
      hash.Add(bytes.data(), bytes.size());
      lines += pieces::Line(hash.Result(), name);
      // Looked up only after the piece is written for the last time. A write after this point
      // would give the file another version, and the set would count as changed before the test
      // began.
      const SeenFile piece = Seen(name);
      pieces_.Add(piece.identity, piece.version);
    }
    dir_.Write("p.xxh128", lines);
    checkFile_ = Seen("p.xxh128");
    // Built here and not with the fixture, because it needs the length of the list in bytes, which
    // is known only once all lines are made.
    digests_.emplace("p_", static_cast<std::int64_t>(lines.size()));
    // Feeds the list line by line without the newline. Text after the last newline would not be
    // fed, so this counts on each line ending in one.
    for (std::size_t start = 0, end; (end = lines.find('\n', start)) != std::string::npos; start = end + 1)
      EXPECT_EQ(digests_->Take(std::string_view(lines).substr(start, end - start)),
                pieces::ListedDigests::Line::kTaken);
    dir_.Write("result", all);
    // Like the pieces, the output is looked up after its last write; this is the state the check
    // and the removal hold it against.
    output_ = Seen("result");
  }

  // Gives the file's present path, identity and version, so the moment of the call decides what
  // counts as unchanged later.
  SeenFile Seen(const std::string& name) {
    winfile::FileStatus status;
    // An EXPECT and not an ASSERT, since GoogleTest's ASSERT macros return without a value and
    // cannot stand in a function that returns one.
    EXPECT_TRUE(winfile::LookUpFile(dir_.Path(name).c_str(), &status));
    return {CString(dir_.Path(name)), status.identity, status.version};
  }

  // Needs SetUp to have filled digests_, which is dereferenced unasked. A null watch means that
  // nobody can stop the read-back.
  OutputCheck Check(const CopyWatch* watch = nullptr) {
    return CheckUnitedOutput(output_, CString(dir_.Path("p_")), pieces_, *digests_, watch);
  }
  // Passes no recovery files. The test with a recovery set calls RemoveSeenSet itself to hand them
  // over.
  Removal Remove() { return RemoveSeenSet(output_, CString(dir_.Path("p_")), pieces_, checkFile_); }

  TempFolder dir_;
  // Added in the order 1, 2, 3; the files carry no number of their own here, only identity and
  // version.
  SeenPieces pieces_;
  SeenFile checkFile_;
  std::optional<pieces::ListedDigests> digests_;
  SeenFile output_;
};

// Runs one row: the before hook, the check, the between hook, then the removal if the check found
// the output whole. The folder's listing is compared in every row, so a file removed by mistake
// shows up whatever the results say.
TEST_P(SetRemovalTest, RemovesTheSetOnlyWhenTheOutputReadsBackWholeAndEveryFileIsAsSeen) {
  const RemovalCase& c = GetParam();
  // Read before any hook runs, so these are the bytes as SetUp wrote them.
  const std::string before = dir_.Read("result");
  FaultWinFile fake;
  // Declared after the fake so that it is destroyed first, and the fake is not gone while still
  // installed.
  const winfile::ScopedFileInterface installed(&fake);
  // Must come after the installation and before the check: some rows plant a fault in the fake,
  // others swap a file on the disk.
  if (c.before) c.before(fake, dir_);
  if (c.after) fake.AfterEachCall([&](const FileCall& call) { c.after(call, dir_); });
  const OutputCheck check = Check();
  EXPECT_EQ(check.result, c.check);
  EXPECT_EQ(check.piece, c.piece);
  if (c.between) c.between(dir_);
  // Only a whole output allows the removal. After any other result the set stays, which the
  // listing below confirms.
  if (check.result == OutputCheck::Result::kWhole) {
    const Removal removal = Remove();
    EXPECT_EQ(removal.why, c.why);
    // A null culprit is turned into an empty CString, because no path may be named when everything
    // went.
    EXPECT_EQ(removal.culprit, c.culprit ? CString(dir_.Path(c.culprit)) : CString());
    EXPECT_EQ(removal.removed, c.removed);
  }
  EXPECT_EQ(ListDir(dir_.path()), c.left);
  // Asked after the removal too, so a second sync there would show as 2. The attempt that fails
  // with a full disk counts as well.
  EXPECT_EQ(fake.CountOf(FileCall::Op::kDurable), 1) << "made durable once, first";
  // The output as the unite wrote it, unless the row changed it.
  const bool outputChanged =
      c.check == OutputCheck::Result::kChanged || (c.culprit && c.culprit == std::string("result"));
  // Rows with a planted read fault are compared too: the fault alters what the check reads, and
  // the file itself must be as it was.
  if (!outputChanged && dir_.Exists("result")) {
    EXPECT_TRUE(dir_.Read("result") == before) << "the output as written";
  }
}

/// Rewrites one byte of path in place, keeping its length: another version.
void RewriteInPlace(const std::string& path) { WriteAt(path, 10, std::string(1, '\x01')); }

// The three hooks follow the name in the order before, after, between, and an empty pair of braces
// means the row has no such hook.
INSTANTIATE_TEST_SUITE_P(
    Sets, SetRemovalTest,
    ::testing::Values(RemovalCase{"whole",
                                  {},
                                  {},
                                  {},
                                  OutputCheck::Result::kWhole,
                                  0,
                                  Removal::Why::kNone,
                                  nullptr,
                                  4,
                                  {"result"}},
                      // The disk gives back another byte in piece 2's range than it was given.
                      RemovalCase{"a byte read back differs",
                                  [](FaultWinFile& f, const TempFolder& d) {
                                    // Offset 307,200 + 5,000 = 312,200. Piece 1 ends at 307,200,
                                    // so this is byte 4,999 of piece 2, counted from 0.
                                    f.ChangeReadAt(d.Path("result"), static_cast<std::int64_t>(kPieceSize) + 5000);
                                  },
                                  {},
                                  {},
                                  OutputCheck::Result::kDiffers,
                                  2,
                                  Removal::Why::kNone,
                                  nullptr,
                                  0,
                                  kWholeSet},
                      RemovalCase{"the last byte read back differs",
                                  [](FaultWinFile& f, const TempFolder& d) {
                                    // 3 * 307,200 + 5 = 921,605, the last offset of the 921,606
                                    // bytes, since the pieces are 1, 2 and 3 bytes longer than
                                    // kPieceSize. It shows that the tail of the last piece is
                                    // hashed as well.
                                    f.ChangeReadAt(d.Path("result"), 3 * static_cast<std::int64_t>(kPieceSize) + 5);
                                  },
                                  {},
                                  {},
                                  OutputCheck::Result::kDiffers,
                                  3,
                                  Removal::Why::kNone,
                                  nullptr,
                                  0,
                                  kWholeSet},
                      RemovalCase{"a read back fails",
                                  [](FaultWinFile& f, const TempFolder& d) { f.FailReadAt(d.Path("result"), 700000); },
                                  {},
                                  {},
                                  OutputCheck::Result::kUnreadable,
                                  0,
                                  Removal::Why::kNone,
                                  nullptr,
                                  0,
                                  kWholeSet},
                      RemovalCase{
                          "the disk is full at the sync",
                          [](FaultWinFile& f, const TempFolder& d) { f.FailMakingDurable(d.Path("result"), ENOSPC); },
                          {},
                          {},
                          OutputCheck::Result::kNotDurable,
                          0,
                          Removal::Why::kNone,
                          nullptr,
                          0,
                          kWholeSet},
                      // Someone writes into the output between its sync and its read-back,
                      // while it is read back, or puts another file in its place.
                      RemovalCase{"the output rewritten before its read-back",
                                  {},
                                  [](const FileCall& call, const TempFolder& d) {
                                    // The call has just returned, so the write falls between sync
                                    // and read-back. The row expects kChanged with piece 0 and not
                                    // kDiffers, although byte 10 lies in piece 1: a changed file
                                    // is told as such, not as a bad read.
                                    if (call.op == FileCall::Op::kDurable) RewriteInPlace(d.Path("result"));
                                  },
                                  {},
                                  OutputCheck::Result::kChanged,
                                  0,
                                  Removal::Why::kNone,
                                  nullptr,
                                  0,
                                  kWholeSet},
                      RemovalCase{"the output rewritten during its read-back",
                                  {},
                                  [](const FileCall& call, const TempFolder& d) {
                                    // Picks the reads of the output by their block size of 256 KB.
                                    // Should the read-back use another size, the hook would not
                                    // fire and the row would fail for want of a change.
                                    if (call.op == FileCall::Op::kRead && call.result > 0 && call.count == 256 * 1024) {
                                      // Byte 10 is in the first block, so once that has been read
                                      // the hashes alone could not tell of this write; the file's
                                      // version has to.
                                      RewriteInPlace(d.Path("result"));
                                    }
                                  },
                                  {},
                                  OutputCheck::Result::kChanged,
                                  0,
                                  Removal::Why::kNone,
                                  nullptr,
                                  0,
                                  kWholeSet},
                      RemovalCase{"the output renamed over",
                                  [](FaultWinFile&, const TempFolder& d) {
                                    // The bytes are the same, so every digest would match. Only
                                    // the identity tells that this is not the file the unite
                                    // wrote.
                                    d.Write("other", d.Read("result"));
                                    fs::rename(d.Path("other"), d.Path("result"));
                                  },
                                  {},
                                  {},
                                  OutputCheck::Result::kChanged,
                                  0,
                                  Removal::Why::kNone,
                                  nullptr,
                                  0,
                                  kWholeSet},
                      // A piece is replaced by a file of the same bytes after the unite.
                      RemovalCase{"a piece renamed over before the check",
                                  [](FaultWinFile&, const TempFolder& d) {
                                    // Here the output itself is whole, and the check still refuses
                                    // because a piece is no longer the file that was united.
                                    d.Write("copy", d.Read("p_2"));
                                    fs::rename(d.Path("copy"), d.Path("p_2"));
                                  },
                                  {},
                                  {},
                                  OutputCheck::Result::kPieceChanged,
                                  2,
                                  Removal::Why::kNone,
                                  nullptr,
                                  0,
                                  kWholeSet},
                      // A file of the set changes between the check and its removal:
                      // replaced, rewritten in place, linked to a second name, gone.
                      RemovalCase{"a piece renamed over before the removal",
                                  {},
                                  {},
                                  [](const TempFolder& d) {
                                    // The row expects 0 files removed although p_1 comes before
                                    // p_2 and is untouched: the whole set is looked over before
                                    // the first file goes.
                                    d.Write("copy", d.Read("p_2"));
                                    fs::rename(d.Path("copy"), d.Path("p_2"));
                                  },
                                  OutputCheck::Result::kWhole,
                                  0,
                                  Removal::Why::kChanged,
                                  "p_2",
                                  0,
                                  kWholeSet},
                      RemovalCase{"a piece rewritten in place",
                                  {},
                                  {},
                                  [](const TempFolder& d) { RewriteInPlace(d.Path("p_3")); },
                                  OutputCheck::Result::kWhole,
                                  0,
                                  Removal::Why::kChanged,
                                  "p_3",
                                  0,
                                  kWholeSet},
                      RemovalCase{"a piece linked to another name",
                                  {},
                                  {},
                                  [](const TempFolder& d) { fs::create_hard_link(d.Path("p_1"), d.Path("kept")); },
                                  OutputCheck::Result::kWhole,
                                  0,
                                  Removal::Why::kChanged,
                                  "p_1",
                                  0,
                                  {"kept", "p.xxh128", "p_1", "p_2", "p_3", "result"}},
                      RemovalCase{"a piece gone",
                                  {},
                                  {},
                                  [](const TempFolder& d) { fs::remove(d.Path("p_2")); },
                                  OutputCheck::Result::kWhole,
                                  0,
                                  Removal::Why::kChanged,
                                  "p_2",
                                  0,
                                  {"p.xxh128", "p_1", "p_3", "result"}},
                      RemovalCase{"the check file rewritten",
                                  {},
                                  {},
                                  [](const TempFolder& d) { RewriteInPlace(d.Path("p.xxh128")); },
                                  OutputCheck::Result::kWhole,
                                  0,
                                  Removal::Why::kChanged,
                                  "p.xxh128",
                                  0,
                                  kWholeSet},
                      RemovalCase{"the output rewritten before the removal",
                                  {},
                                  {},
                                  [](const TempFolder& d) { RewriteInPlace(d.Path("result")); },
                                  OutputCheck::Result::kWhole,
                                  0,
                                  Removal::Why::kChanged,
                                  "result",
                                  0,
                                  kWholeSet},
                      RemovalCase{"the output gone before the removal",
                                  {},
                                  {},
                                  [](const TempFolder& d) { fs::remove(d.Path("result")); },
                                  OutputCheck::Result::kWhole,
                                  0,
                                  Removal::Why::kChanged,
                                  "result",
                                  0,
                                  {"p.xxh128", "p_1", "p_2", "p_3"}},
                      // While the set goes: a name the system will not remove, and a
                      // piece replaced just after the one before it went.
                      RemovalCase{"a removal refused",
                                  [](FaultWinFile& f, const TempFolder& d) { f.RefuseOpening(d.Path("p_2")); },
                                  {},
                                  {},
                                  OutputCheck::Result::kWhole,
                                  0,
                                  Removal::Why::kFailed,
                                  "p_2",
                                  1,
                                  {"p.xxh128", "p_2", "p_3", "result"}},
                      RemovalCase{"a piece replaced during the removal",
                                  {},
                                  [](const FileCall& call, const TempFolder& d) {
                                    // Fires once p_1 is gone, when the look over the whole set has
                                    // already passed. With p_2 as culprit and 1 file removed, the
                                    // row demands that each piece is looked at again right before
                                    // its own removal.
                                    if (call.op == FileCall::Op::kRemove && call.path == d.Path("p_1")) {
                                      // Same bytes under a new identity, so a comparison of
                                      // contents would let the replaced piece go.
                                      d.Write("copy", d.Read("p_2"));
                                      fs::rename(d.Path("copy"), d.Path("p_2"));
                                    }
                                  },
                                  {},
                                  OutputCheck::Result::kWhole,
                                  0,
                                  Removal::Why::kChanged,
                                  "p_2",
                                  1,
                                  {"p.xxh128", "p_2", "p_3", "result"}}),
    [](const ::testing::TestParamInfo<RemovalCase>& row) {
      // GoogleTest takes only letters, digits and underscores in the name of a parameterized test,
      // so "a piece gone" becomes "a_piece_gone".
      std::string name = row.param.name;
      // The cast matters because isalnum is undefined for negative values, which a plain char may
      // hold.
      for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return name;
    });

// With the files of a recovery set beside the pieces: they go after the
// check file, each only while it is the file seen, as the others.
class SetRemovalWithRecoveryTest : public SetRemovalTest {
 protected:
  // GoogleTest calls only this override, so the base must be called by hand; without it there
  // would be no set, and Check would dereference an empty digests_.
  void SetUp() override {
    SetRemovalTest::SetUp();
    // The order here is the order in which they are handed to the removal, and the rows count on
    // p.par2 going before the volume file.
    for (const char* name : {"p.par2", "p.vol000+001.par2"}) {
      // Both files get the same 2,000 bytes, so only their identity and version tell them apart.
      dir_.Write(name, Pattern(2000, 9));
      recovery_.push_back(Seen(name));
    }
  }
  std::vector<SeenFile> recovery_;
};

// A TEST_P belongs to its own fixture, so the rows of the base suite are not run again here; this
// suite has its own rows.
TEST_P(SetRemovalWithRecoveryTest, RemovesTheRecoveryFilesLastOnlyWhileEachIsAsSeen) {
  const RemovalCase& c = GetParam();
  FaultWinFile fake;
  const winfile::ScopedFileInterface installed(&fake);
  if (c.before) c.before(fake, dir_);
  if (c.after) fake.AfterEachCall([&](const FileCall& call) { c.after(call, dir_); });
  // All rows of this suite have a whole output, so their check and piece columns are not compared.
  // Check is given no recovery files, which leaves changes to them for the removal to find.
  ASSERT_EQ(Check().result, OutputCheck::Result::kWhole);
  if (c.between) c.between(dir_);
  // The recovery files go in as a last argument of their own, apart from the pieces and the check
  // file.
  const Removal removal = RemoveSeenSet(output_, CString(dir_.Path("p_")), pieces_, checkFile_, recovery_);
  EXPECT_EQ(removal.why, c.why);
  EXPECT_EQ(removal.culprit, c.culprit ? CString(dir_.Path(c.culprit)) : CString());
  // The whole set now counts 6: three pieces, the check file and two recovery files.
  EXPECT_EQ(removal.removed, c.removed);
  EXPECT_EQ(ListDir(dir_.path()), c.left);
}

// Sorted by byte as ListDir's result is compared, which puts both recovery files before the check
// file.
const std::vector<std::string> kWholeSetWithRecovery = {"p.par2", "p.vol000+001.par2", "p.xxh128", "p_1", "p_2", "p_3",
                                                        "result"};

// The second row expects nothing removed when a recovery file was rewritten beforehand, so these
// files too are part of the look over the set before the first removal.
INSTANTIATE_TEST_SUITE_P(
    Sets, SetRemovalWithRecoveryTest,
    ::testing::Values(
        RemovalCase{"whole", {}, {}, {}, OutputCheck::Result::kWhole, 0, Removal::Why::kNone, nullptr, 6, {"result"}},
        RemovalCase{"a recovery file rewritten before the removal",
                    {},
                    {},
                    [](const TempFolder& d) { RewriteInPlace(d.Path("p.vol000+001.par2")); },
                    OutputCheck::Result::kWhole,
                    0,
                    Removal::Why::kChanged,
                    "p.vol000+001.par2",
                    0,
                    kWholeSetWithRecovery},
        RemovalCase{"a recovery file replaced during the removal",
                    {},
                    [](const FileCall& call, const TempFolder& d) {
                      // The check file is the fourth to go. After it p.par2 goes as the fifth,
                      // then the replaced volume file is met and stops the removal, which gives
                      // the count of 5.
                      if (call.op == FileCall::Op::kRemove && call.path == d.Path("p.xxh128")) {
                        d.Write("copy", d.Read("p.vol000+001.par2"));
                        fs::rename(d.Path("copy"), d.Path("p.vol000+001.par2"));
                      }
                    },
                    {},
                    OutputCheck::Result::kWhole,
                    0,
                    Removal::Why::kChanged,
                    "p.vol000+001.par2",
                    5,
                    {"p.vol000+001.par2", "result"}},
        RemovalCase{"a recovery file's removal refused",
                    [](FaultWinFile& f, const TempFolder& d) { f.RefuseOpening(d.Path("p.vol000+001.par2")); },
                    {},
                    {},
                    OutputCheck::Result::kWhole,
                    0,
                    Removal::Why::kFailed,
                    "p.vol000+001.par2",
                    5,
                    {"p.vol000+001.par2", "result"}}),
    [](const ::testing::TestParamInfo<RemovalCase>& row) {
      // The apostrophe in "a recovery file's removal refused" has to go as well as the spaces, so
      // the test of letters and digits covers more than blanks.
      std::string name = row.param.name;
      for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return name;
    });

// A TEST_F on a fixture with parameters has no row, so GetParam must not be called here; SetUp
// does not need it.
TEST_F(SetRemovalTest, AStopWhileTheOutputIsReadBackRemovesNothing) {
  FaultWinFile fake;
  const winfile::ScopedFileInterface installed(&fake);
  int blocks = 0;
  // Lets the first call pass and refuses at the second. The output is longer than three blocks of
  // 256 KB, so a second call does come.
  const CopyWatch watch = [&](const char*, std::int64_t) { return ++blocks < 2; };
  const OutputCheck check = Check(&watch);
  EXPECT_EQ(check.result, OutputCheck::Result::kStopped);
  // Exactly 2: after the refusal the watch is not asked again.
  EXPECT_EQ(blocks, 2);
  // The check alone has run, and all five files are still in place; a stopped check is not a whole
  // one, so no removal follows.
  EXPECT_EQ(ListDir(dir_.path()), kWholeSet);
}

// Two pieces that are one file, as a tool that links files of the same
// bytes leaves them (pieces of zeros, say): the removal of the first name
// changes the other's links, not its bytes, and both go.
TEST(SetRemovalOfLinks, PiecesThatAreOneFileAllGo) {
  TempFolder dir;
  const std::string same = Pattern(1000, 4);
  const std::string last = Pattern(10, 5);
  dir.Write("p_1", same);
  // Done before any file is looked up, since a new link changes the file's link count and would
  // otherwise make p_1 look changed.
  ASSERT_EQ(::link(dir.Path("p_1").c_str(), dir.Path("p_2").c_str()), 0);
  dir.Write("p_3", last);
  std::string lines;
  SeenPieces pieces;
  // Does by hand what the fixture's SetUp does. The bytes are read back from the folder because
  // p_2 was never written under its own name.
  for (int n = 1; n <= 3; ++n) {
    const std::string name = "p_" + std::to_string(n);
    const std::string bytes = dir.Read(name);
    pieces::PieceHash hash;
    hash.Add(bytes.data(), bytes.size());
    lines += pieces::Line(hash.Result(), name);
    winfile::FileStatus status;
    ASSERT_TRUE(winfile::LookUpFile(dir.Path(name).c_str(), &status));
    pieces.Add(status.identity, status.version);
  }
  dir.Write("p.xxh128", lines);
  dir.Write("result", same + same + last);
  // The same lookup as the fixture's Seen, needed again because this test stands without a
  // fixture.
  const auto seen = [&](const std::string& name) {
    winfile::FileStatus status;
    EXPECT_TRUE(winfile::LookUpFile(dir.Path(name).c_str(), &status));
    return SeenFile{CString(dir.Path(name)), status.identity, status.version};
  };
  pieces::ListedDigests digests("p_", static_cast<std::int64_t>(lines.size()));
  for (std::size_t start = 0, end; (end = lines.find('\n', start)) != std::string::npos; start = end + 1)
    EXPECT_EQ(digests.Take(std::string_view(lines).substr(start, end - start)), pieces::ListedDigests::Line::kTaken);
  const SeenFile output = seen("result");
  // The output is 1,000 + 1,000 + 10 bytes, and the first two ranges match the same digest, listed
  // once under each name.
  EXPECT_EQ(CheckUnitedOutput(output, CString(dir.Path("p_")), pieces, digests).result, OutputCheck::Result::kWhole);
  const Removal removal = RemoveSeenSet(output, CString(dir.Path("p_")), pieces, seen("p.xxh128"));
  // When p_1 goes, the link count of p_2 falls from 2 to 1, and that must not count as a change. A
  // link made from outside the set does count, as the row with the name "kept" shows.
  EXPECT_EQ(removal.why, Removal::Why::kNone) << removal.culprit.view();
  // Names are counted, not files: p_1 and p_2 count as two although they are one file, with p_3
  // and the check file making 4.
  EXPECT_EQ(removal.removed, 4);
  EXPECT_EQ(ListDir(dir.path()), (std::vector<std::string>{"result"}));
}

}  // namespace
