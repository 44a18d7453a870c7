/*
 * Runs CopyFileRange on real files in a temporary folder and compares the returned count, the
 * bytes left on disk, the message boxes shown and the handles left open. The fixture supplies the
 * folder and scripted answers; a test that needs the file calls installs a FaultWinFile before the
 * copy, either just to log them or to make one fail. A failed copy returns -1 and tells the user
 * in one error box, while a refused question or a watch that ends the copy returns -1 without an
 * error box. Later tests pass in what the caller knows of the files, compare what comes back in
 * CopyFound, and count the bytes read when a file is divided and united.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/copy_range.h"
#include "framework/cwnd.h"
#include "support/bytes_read.h"
#include "support/fault_winfile.h"
#include "support/file_size_limit.h"
#include "support/scripted_boxes.h"
#include "support/temp_folder.h"
#include "winfile/winfile.h"

namespace fs = std::filesystem;
using winfile::HFILE;

namespace {

winfile::FileIdentity IdentityOf(const std::string& path);

using winfile::FaultWinFile;
using winfile::FileCall;

/// The real file layer, each call logged, installed for the life of the object.
class RecordingFiles {
 public:
  RecordingFiles() : install_(&files_) {}

  /// The count asked of each call of kind op, in order.
  std::vector<std::int64_t> Asked(FileCall::Op op) const {
    // These are the sizes asked for, not the sizes delivered, so a read at the end of the source
    // still shows up as a whole block.
    std::vector<std::int64_t> counts;
    for (const FileCall& call : files_.calls()) {
      if (call.op == op) counts.push_back(call.count);
    }
    return counts;
  }
  /// Handles opened or created and not closed again.
  std::size_t open_handles() const {
    // Replays the log in order. Since a close takes the handle out of the set, a handle number
    // that is handed out again later counts as open again.
    std::set<HFILE> open;
    for (const FileCall& call : files_.calls()) {
      // An open that yields no positive handle leaves nothing to close, so it is not counted.
      if ((call.op == FileCall::Op::kOpen || call.op == FileCall::Op::kCreate) && call.file > 0) open.insert(call.file);
      if (call.op == FileCall::Op::kClose) open.erase(call.file);
    }
    return open.size();
  }

 private:
  // Declared before install_ because members are destroyed in reverse order: the file layer is
  // uninstalled while the object it points to still exists.
  FaultWinFile files_;
  winfile::ScopedFileInterface install_;
};

// GoogleTest builds a new fixture object for each test, so folder, answers and shown boxes do not
// carry over between tests. Cases looped over inside one test do share them and must clean up
// themselves.
class CopyFileRangeTest : public ::testing::Test {
 protected:
  std::string Path(const std::string& name) const { return dir_.Path(name); }
  void Write(const std::string& name, const std::string& bytes) const { dir_.Write(name, bytes); }
  std::string Read(const std::string& name) const { return dir_.Read(name); }
  // Works on the fixed names "source" and "target" in the test's folder. The checks and the watch
  // keep their defaults; tests that need those call CopyFileRange directly.
  std::int64_t Copy(std::int64_t sourceOffset, std::int64_t targetOffset, std::int64_t count, TargetRule rule,
                    const CWnd* owner = nullptr) {
    return CopyFileRange({.owner = owner,
                          .sourcePath = Path("source"),
                          .targetPath = Path("target"),
                          .sourceOffset = sourceOffset,
                          .targetOffset = targetOffset,
                          .byteCount = count,
                          .targetRule = rule});
  }

  TempFolder dir_;
  ScriptedMessageBoxes boxes_;
};

}  // namespace

TEST_F(CopyFileRangeTest, CopiesTheAskedRangeIntoANewTarget) {
  // Three whole blocks of 2048 bytes and a last one of 100, 6244 bytes together, so both full and
  // partial blocks occur.
  const std::string source = Pattern(3 * 2048 + 100);
  struct Case {
    // A count of -1 means up to the end of the source; the other negative counts, -2 and -5000,
    // copy nothing, just like 0.
    std::int64_t offset, count;
    std::int64_t result;
    // With a fixed count the last read asks for just the rest: 5000 is 2048 + 2048 + 904. With -1
    // each read asks for a whole block and the first short one ends the copy: from offset 2053
    // there are 4191 bytes left, read as 2048, 2048 and 95. At offset 6000 with count 5000 the
    // first read gives 244, and a second one that gives nothing is what shows the end.
    std::vector<std::int64_t> reads;   // the size asked of each read
    // A read that gives no bytes is followed by no write, hence the empty lists for offsets 6244
    // and 6294.
    std::vector<std::int64_t> writes;  // the size of each write
  } cases[] = {
      {0, 0, 0, {}, {}},
      {0, -2, 0, {}, {}},
      {0, -5000, 0, {}, {}},
      {0, 1, 1, {1}, {1}},
      {10, 2047, 2047, {2047}, {2047}},
      {0, 2048, 2048, {2048}, {2048}},
      {0, 2 * 2048 + 904, 2 * 2048 + 904, {2048, 2048, 904}, {2048, 2048, 904}},
      {0, -1, 6244, {2048, 2048, 2048, 2048}, {2048, 2048, 2048, 100}},
      {2053, -1, 4191, {2048, 2048, 2048}, {2048, 2048, 95}},
      {6000, 5000, 244, {2048, 2048}, {244}},  // more than is left: up to the end, no message
      {6244, 100, 0, {100}, {}},
      {6294, -1, 0, {2048}, {}},
  };
  // The expected results in the table are worked out for this length, so changing the source means
  // working them out again.
  ASSERT_EQ(source.size(), 6244u);
  Write("source", source);
  for (const Case& c : cases) {
    SCOPED_TRACE("offset " + std::to_string(c.offset) + " count " + std::to_string(c.count));
    // With kAskToReplace a target left by the case before would bring up the question, and no
    // answer is scripted here.
    fs::remove(Path("target"));
    // Made anew in each round, so the log holds the calls of this case alone.
    RecordingFiles files;
    EXPECT_EQ(Copy(c.offset, 0, c.count, TargetRule::kAskToReplace), c.result);
    EXPECT_EQ(files.Asked(FileCall::Op::kRead), c.reads);
    EXPECT_EQ(files.Asked(FileCall::Op::kWrite), c.writes);
    EXPECT_EQ(files.open_handles(), 0u);
    ASSERT_TRUE(fs::exists(Path("target"))) << "the target is created even when nothing is copied";
    // substr throws when its start lies past the end. Offset 6294 is therefore cut back to 6244,
    // where substr gives an empty string.
    const auto from = static_cast<std::size_t>(std::min<std::int64_t>(c.offset, 6244));
    EXPECT_EQ(Read("target"), source.substr(from, static_cast<std::size_t>(c.result)));
  }
  // boxes_ is not cleared between the cases, so this covers the whole table.
  EXPECT_TRUE(boxes_.shown().empty());
}

// Zero is a success here, distinct from -1, and the target file must exist although no block was
// ever written.
TEST_F(CopyFileRangeTest, EmptySourceToTheEndLeavesAnEmptyTarget) {
  Write("source", "");
  EXPECT_EQ(Copy(0, 0, -1, TargetRule::kWriteInto), 0);
  EXPECT_EQ(Read("target"), "");
  EXPECT_TRUE(fs::exists(Path("target")));
}

TEST_F(CopyFileRangeTest, AskFlagOnAsksBeforeReplacingAnExistingTarget) {
  const std::string source = Pattern(5000);
  // Longer than the 3000 bytes copied, so after a Yes a tail of the old file would show if the
  // target were overwritten without being cut first.
  const std::string old = Pattern(9000, 3);
  CWnd owner;
  struct Case {
    int answer;
    std::int64_t result;
    std::string expected;
  } cases[] = {
      {IDYES, 3000, source.substr(100, 3000)},
      {IDNO, -1, old},
      {IDCANCEL, -1, old},
  };
  Write("source", source);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    // Written again in each round, because the Yes case has replaced it.
    Write("target", old);
    boxes_.clear();
    // The answer has to be queued before the copy, which asks while it runs.
    boxes_.Answer(c.answer);
    RecordingFiles files;
    EXPECT_EQ(Copy(100, 0, 3000, TargetRule::kAskToReplace, &owner), c.result);
    EXPECT_EQ(Read("target"), c.expected);
    EXPECT_EQ(files.open_handles(), 0u);
    // Box texts are compared character by character, so a change of wording in the program needs
    // the same change here. The owner passed to the copy must also be the owner of the box.
    EXPECT_EQ(boxes_.shown(), (std::vector<ShownBox>{{"File " + Path("target") + " alread exists, overwrite it ?",
                                                      "Warning", MB_YESNOCANCEL, &owner}}))
        << "one question, no further box";
  }
}

// The Yes alone empties the target: it is cut when it is opened for replacing, not when the first
// block arrives.
TEST_F(CopyFileRangeTest, YesWithNothingToCopyLeavesTheTargetEmpty) {
  Write("source", Pattern(100));
  Write("target", Pattern(100, 1));
  boxes_.Answer(IDYES);
  EXPECT_EQ(Copy(0, 0, 0, TargetRule::kAskToReplace), 0);
  EXPECT_EQ(Read("target"), "");
}

TEST_F(CopyFileRangeTest, AskFlagOffWritesIntoAnExistingTargetAtTheOffset) {
  const std::string source = Pattern(3000);
  const std::string old = Pattern(10000, 5);
  Write("source", source);

  Write("target", old);
  EXPECT_EQ(Copy(0, 4000, -1, TargetRule::kWriteInto), 3000);
  // The old file keeps bytes 0 to 3999, the 3000 source bytes cover 4000 to 6999, and the old
  // bytes from 7000 on are untouched.
  EXPECT_EQ(Read("target"), old.substr(0, 4000) + source + old.substr(7000)) << "the tail stays";

  Write("target", old);
  // The old target is 10000 bytes long, so this offset is the first position after its last byte.
  EXPECT_EQ(Copy(0, 10000, -1, TargetRule::kWriteInto), 3000);
  EXPECT_EQ(Read("target"), old + source) << "an offset at the end appends";

  // Without an existing target the offset of 4000 is not applied: the result is 3000 bytes long,
  // with no gap of zeros in front.
  fs::remove(Path("target"));
  EXPECT_EQ(Copy(0, 4000, -1, TargetRule::kWriteInto), 3000);
  EXPECT_EQ(Read("target"), source) << "a new target is written from its start";
  EXPECT_TRUE(boxes_.shown().empty());
}

TEST_F(CopyFileRangeTest, AMissingSourceIsReportedAndNothingIsCreated) {
  CWnd owner;
  RecordingFiles files;
  EXPECT_EQ(Copy(0, 0, -1, TargetRule::kAskToReplace, &owner), -1);
  // The source has to be opened before the target is created; the other way round, a wrong source
  // path would leave an empty target behind.
  EXPECT_FALSE(fs::exists(Path("target")));
  EXPECT_EQ(files.open_handles(), 0u);
  EXPECT_EQ(boxes_.shown(), (std::vector<ShownBox>{{"Error opening file " + Path("source"), "Error", MB_OK, &owner}}));
}

TEST_F(CopyFileRangeTest, ATargetThatCannotBeCreatedIsReported) {
  Write("source", Pattern(10));
  RecordingFiles files;
  // The parent folder does not exist, so creating the file fails at a point where the source is
  // already open and must be closed again.
  const std::string target = Path("no-such-folder/target");
  EXPECT_EQ(CopyFileRange({.sourcePath = Path("source"), .targetPath = target, .targetRule = TargetRule::kWriteInto}),
            -1);
  EXPECT_EQ(files.open_handles(), 0u) << "the source is closed";
  // No owner is given in the request, so the box has none either.
  EXPECT_EQ(boxes_.shown(), (std::vector<ShownBox>{{"Error creating output file " + target, "Error", MB_OK, nullptr}}));
}

TEST_F(CopyFileRangeTest, PathsAndMessagesOfAnyLengthAreUsedWhole) {
  // A path far beyond 255 bytes, through nested folders.
  fs::path deep = dir_.path();
  // Six folder names of 100 characters each make the path long, while each single name stays
  // within the 255 bytes that common file systems allow.
  for (int i = 0; i < 6; ++i)
    deep /= std::string(100, static_cast<char>('a' + i));
  fs::create_directories(deep);
  const std::string source = (deep / (std::string(200, 's') + "_1")).string();
  const std::string target = (deep / (std::string(200, 't') + "_1")).string();
  WriteFile(source, Pattern(5000));
  // byteCount is left at its default, which copies to the end of the source, so the result is its
  // whole length of 5000.
  EXPECT_EQ(CopyFileRange({.sourcePath = source, .targetPath = target, .targetRule = TargetRule::kAskToReplace}), 5000);

  // The copy above has created the target, so the next call has to ask first.
  boxes_.Answer(IDNO);
  EXPECT_EQ(CopyFileRange({.sourcePath = source, .targetPath = target, .targetRule = TargetRule::kAskToReplace}), -1);
  // The target is still there, but the missing source is reported without a question: the source
  // is opened before the user is asked about the target.
  EXPECT_EQ(CopyFileRange({.sourcePath = source + "x", .targetPath = target, .targetRule = TargetRule::kAskToReplace}),
            -1);
  EXPECT_EQ(boxes_.texts(), (std::vector<std::string>{"File " + target + " alread exists, overwrite it ?",
                                                      "Error opening file " + source + "x"}));
}

// --- failures of the disk, through the fault-injecting file layer ---------

namespace {

/// The paths closed so far, in order.
std::vector<std::string> ClosedPaths(const FaultWinFile& fake) {
  std::vector<std::string> paths;
  for (const FileCall& call : fake.calls()) {
    if (call.op == FileCall::Op::kClose) paths.push_back(call.path);
  }
  return paths;
}

TEST_F(CopyFileRangeTest, AWriteShortfallStopsTheCopyClosesBothFilesThenSaysTheDiskMayBeFull) {
  struct Case {
    // The longer sources leave several blocks unread after the failing write, so a copy that went
    // on would show up in the log.
    std::size_t length;  // of the source
    std::int64_t count;  // bytes to copy
  } cases[] = {
      {5000, -1},
      {20000, 20000},
      {20000, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("length " + std::to_string(c.length) + " count " + std::to_string(c.count));
    const std::string source = Pattern(c.length);
    Write("source", source);
    fs::remove(Path("target"));
    boxes_.clear();
    FaultWinFile fake;
    winfile::ScopedFileInterface install(&fake);
    // The limit falls inside the second block: the first 2048 bytes fit, and of the next 2048 only
    // 952 are taken.
    fake.FailWritesAfter(Path("target"), 3000);
    std::vector<FileCall> callsAtBox;
    std::vector<std::string> closedAtBox;
    // Both logs are copied while the box is up. Looked at after the copy returned, they could not
    // tell whether the files were closed before or after the user was told.
    boxes_.OnEachBox([&](const ShownBox&) {
      callsAtBox = fake.calls();
      closedAtBox = ClosedPaths(fake);
    });
    CWnd owner;
    EXPECT_EQ(Copy(0, 0, c.count, TargetRule::kWriteInto, &owner), -1);
    EXPECT_EQ(boxes_.shown(), (std::vector<ShownBox>{{"Disk may be full", "Error", MB_OK, &owner}}));
    // After the write that came up short: the two closes and nothing else.
    const auto shortWrite = std::find_if(callsAtBox.begin(), callsAtBox.end(), [](const FileCall& call) {
      return call.op == FileCall::Op::kWrite && call.result != call.count;
    });
    // Must stop the test here, because stepping past end() in the loop below would be undefined.
    ASSERT_NE(shortWrite, callsAtBox.end());
    std::vector<std::string> after;
    // A call other than a close is put in the list under another label, so a further read, write
    // or deletion makes the comparison fail.
    for (auto call = shortWrite + 1; call != callsAtBox.end(); ++call)
      after.push_back((call->op == FileCall::Op::kClose ? "close " : "other call on ") + call->path);
    EXPECT_EQ(after, (std::vector<std::string>{"close " + Path("source"), "close " + Path("target")}));
    EXPECT_EQ(closedAtBox, (std::vector<std::string>{Path("source"), Path("target")}));
    // A failed copy does not delete or shorten the target; it keeps the 2048 + 952 bytes the disk
    // took.
    EXPECT_EQ(Read("target"), source.substr(0, 3000)) << "what was written stays";
  }
}

TEST_F(CopyFileRangeTest, AReadErrorEndsTheCopyAsAFailure) {
  const std::string source = Pattern(9000);
  Write("source", source);
  // Once to the end and once with a count, since the two end differently: an error must not pass
  // for the short read that ends a copy to the end.
  for (const std::int64_t count : {std::int64_t{-1}, std::int64_t{8000}}) {
    SCOPED_TRACE(count);
    boxes_.clear();
    FaultWinFile fake;
    winfile::ScopedFileInterface install(&fake);
    // Position 4100 lies in the third block, which starts at 4096. Two blocks are therefore
    // written, and nothing of the third.
    fake.FailReadAt(Path("source"), 4100);
    std::vector<std::string> closedAtBox;
    boxes_.OnEachBox([&](const ShownBox&) { closedAtBox = ClosedPaths(fake); });
    EXPECT_EQ(Copy(0, 0, count, TargetRule::kWriteInto), -1);
    EXPECT_EQ(boxes_.shown(),
              (std::vector<ShownBox>{{"Error reading file " + Path("source"), "Error", MB_OK, nullptr}}));
    EXPECT_EQ(closedAtBox, (std::vector<std::string>{Path("source"), Path("target")}));
    EXPECT_EQ(Read("target"), source.substr(0, 4096)) << "the blocks before the bad spot stay";
  }
}

// All 5000 bytes have been read by then, so the result must wait for the close. The failure counts
// as a read error because it belongs to the source.
TEST_F(CopyFileRangeTest, ASourceWhoseCloseFailsIsNoSuccess) {
  Write("source", Pattern(5000));
  FaultWinFile fake;
  winfile::ScopedFileInterface install(&fake);
  fake.FailClosing(Path("source"));
  EXPECT_EQ(Copy(0, 0, -1, TargetRule::kWriteInto), -1);
  EXPECT_EQ(boxes_.texts(), (std::vector<std::string>{"Error reading file " + Path("source")}));
}

TEST_F(CopyFileRangeTest, TheWatchSeesEveryBlockWrittenAndMayEndTheCopy) {
  const std::string source = Pattern(3 * 2048 + 904);
  Write("source", source);
  struct Case {
    // With {2048, 1} the watch ends the copy at its last block, and the result is still -1
    // although all bytes are there. With a count of 0 it is not called, so it has no chance to
    // refuse and the result is 0.
    std::int64_t count;
    int stopAfter;  ///< blocks the watch lets through; -1: all
    std::int64_t result;
    std::vector<std::int64_t> seen;
  } cases[] = {
      {-1, -1, 3 * 2048 + 904, {2048, 2048, 2048, 904}},
      {5000, -1, 5000, {2048, 2048, 904}},
      {-1, 2, -1, {2048, 2048}},
      {2048, 1, -1, {2048}},
      {0, 0, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    SCOPED_TRACE(c.stopAfter);
    std::filesystem::remove(Path("target"));
    boxes_.clear();
    std::vector<std::int64_t> seen;
    std::string bytes;
    // The request holds only a pointer to the watch, so the watch must live until the copy
    // returns.
    const CopyWatch watch = [&](const char* block, std::int64_t count) {
      seen.push_back(count);
      bytes.append(block, static_cast<std::size_t>(count));
      // False is returned by the call that reaches the limit: with stopAfter 2 the first block
      // gives 1 < 2 and goes on, the second gives 2 < 2 and stops.
      return c.stopAfter < 0 || static_cast<int>(seen.size()) < c.stopAfter;
    };
    EXPECT_EQ(CopyFileRange({.sourcePath = Path("source"),
                             .targetPath = Path("target"),
                             .byteCount = c.count,
                             .targetRule = TargetRule::kWriteInto,
                             .watch = &watch}),
              c.result);
    EXPECT_EQ(seen, c.seen);
    // The block for which the watch answered false is in the target as well; it ends the copy but
    // does not take that block back.
    EXPECT_EQ(Read("target"), bytes) << "the watch sees the bytes written, and only those";
    EXPECT_EQ(bytes, source.substr(0, bytes.size()));
    EXPECT_TRUE(boxes_.shown().empty()) << "an ended copy shows nothing";
  }
}

TEST_F(CopyFileRangeTest, AWriteThatFailsOnlyWhenTheTargetIsClosedIsNoSuccess) {
  // The file layer keeps these bytes in memory until the close, and the
  // close is where the disk refuses them.
  Write("source", Pattern(100 * 1024));
  {
    // The source is written before the limit is set, since at 100 KiB it would itself break the
    // limit of 64 KiB. The inner scope lifts the limit again before the boxes are checked.
    ScopedFileSizeLimit limit(64 * 1024);
    EXPECT_EQ(Copy(0, 0, -1, TargetRule::kWriteInto), -1);
  }
  EXPECT_EQ(boxes_.texts(), (std::vector<std::string>{"Disk may be full"}));
}

}  // namespace

// --- what the caller knows of the files, checked on the open handles --------

namespace {

/// The identity of path, by stat.
winfile::FileIdentity IdentityOf(const std::string& path) {
  winfile::FileStatus status;
  // EXPECT and not ASSERT, which returns without a value and so cannot be used in a function that
  // returns one.
  EXPECT_TRUE(winfile::LookUpFile(path.c_str(), &status));
  return status.identity;
}

TEST_F(CopyFileRangeTest, WhatTheCallerKnowsIsCheckedOrTold) {
  const std::string source = Pattern(5000, 4);
  struct Case {
    const char* name;
    void (*setup)(const TempFolder& dir);  ///< After "source" and "other" are written.
    // Runs after setup, so that it can take the identity of a target just made. A null pointer
    // stands for default checks, in which the caller claims nothing.
    CopyChecks (*checks)(const TempFolder& dir);
    // For kSame the offset is also the length the target must have: with offset 3, "abc" is
    // accepted and appended to, while "abcd" is refused and left as it is.
    std::int64_t targetOffset;
    // kNew refuses an existing file outright, without the question that kAskToReplace brings up.
    TargetRule rule;
    std::vector<int> answers;
    std::int64_t result;
    std::vector<std::string> boxes;     ///< "$D" is the folder.
    std::optional<std::string> target;  ///< nullopt: no target afterwards.
  } cases[] = {
      {"the source measured",
       nullptr,
       [](const TempFolder& d) { return CopyChecks{.source = IdentityOf(d.Path("source")), .sourceLength = 5000}; },
       0,
       TargetRule::kWriteInto,
       {},
       5000,
       {},
       source},
      {"another source",
       nullptr,
       [](const TempFolder& d) { return CopyChecks{.source = IdentityOf(d.Path("other"))}; },
       0,
       TargetRule::kWriteInto,
       {},
       -1,
       {"Error reading file $D/source"},
       std::nullopt},
      {"the source of another length",
       nullptr,
       [](const TempFolder& d) { return CopyChecks{.source = IdentityOf(d.Path("source")), .sourceLength = 4999}; },
       0,
       TargetRule::kAskToReplace,
       {},
       -1,
       {"Error reading file $D/source"},
       std::nullopt},
      {"a new target", nullptr, nullptr, 0, TargetRule::kNew, {}, 5000, {}, source},
      {"a new target that is there",
       [](const TempFolder& d) { d.Write("target", "not ours"); },
       nullptr,
       0,
       TargetRule::kNew,
       {},
       -1,
       {"Error creating output file $D/target"},
       "not ours"},
      {"the same target",
       [](const TempFolder& d) { d.Write("target", "abc"); },
       [](const TempFolder& d) { return CopyChecks{.target = IdentityOf(d.Path("target"))}; },
       3,
       TargetRule::kSame,
       {},
       5000,
       {},
       "abc" + source},
      {"the same target, of another length",
       [](const TempFolder& d) { d.Write("target", "abcd"); },
       [](const TempFolder& d) { return CopyChecks{.target = IdentityOf(d.Path("target"))}; },
       3,
       TargetRule::kSame,
       {},
       -1,
       {"Error writing file $D/target"},
       "abcd"},
      {"the same target, replaced",
       [](const TempFolder& d) { d.Write("target", "abc"); },
       [](const TempFolder& d) { return CopyChecks{.target = IdentityOf(d.Path("other"))}; },
       3,
       TargetRule::kSame,
       {},
       -1,
       {"Error writing file $D/target"},
       "abc"},
      {"the same target, gone",
       nullptr,
       [](const TempFolder& d) { return CopyChecks{.target = IdentityOf(d.Path("other"))}; },
       0,
       TargetRule::kSame,
       {},
       -1,
       {"Error writing file $D/target"},
       std::nullopt},
      {"a target that is the source, asked",
       [](const TempFolder& d) { fs::create_hard_link(d.path() / "source", d.path() / "target"); },
       nullptr,
       0,
       TargetRule::kAskToReplace,
       {IDYES},
       -1,
       {"File $D/target alread exists, overwrite it ?", "Error creating output file $D/target"},
       source},
      {"a target that is the source, written into",
       [](const TempFolder& d) { fs::create_symlink("source", d.path() / "target"); },
       nullptr,
       0,
       TargetRule::kWriteInto,
       {},
       -1,
       {"Error creating output file $D/target"},
       source},
      {"a FIFO target, asked",
       [](const TempFolder& d) { ASSERT_EQ(::mkfifo(d.Path("target").c_str(), 0666), 0); },
       nullptr,
       0,
       TargetRule::kAskToReplace,
       {},
       -1,
       {"Error creating output file $D/target"},
       std::nullopt},
      {"a FIFO target, written into",
       [](const TempFolder& d) { ASSERT_EQ(::mkfifo(d.Path("target").c_str(), 0666), 0); },
       nullptr,
       0,
       TargetRule::kWriteInto,
       {},
       -1,
       {"Error creating output file $D/target"},
       std::nullopt},
      {"a dangling link as target",
       [](const TempFolder& d) { fs::create_symlink("elsewhere", d.path() / "target"); },
       nullptr,
       0,
       TargetRule::kWriteInto,
       {},
       -1,
       {"Error creating output file $D/target"},
       std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Removed and not overwritten, because the last case may have left a hard link to the source,
    // a symbolic link or a FIFO as the target. Writing would go through the links, and opening a
    // FIFO for writing can wait for a reader.
    for (const std::string name : {"source", "target", "other", "elsewhere"})
      fs::remove(Path(name));
    Write("source", source);
    // The same bytes in another file, so that a check has to go by identity and cannot be
    // satisfied by equal length or content.
    Write("other", source);
    if (c.setup) c.setup(dir_);
    const CopyChecks checks = c.checks ? c.checks(dir_) : CopyChecks{};
    boxes_.clear();
    for (const int answer : c.answers)
      boxes_.Answer(answer);
    RecordingFiles files;
    CopyFound found;
    EXPECT_EQ(CopyFileRange({.sourcePath = Path("source"),
                             .targetPath = Path("target"),
                             .targetOffset = c.targetOffset,
                             .targetRule = c.rule,
                             .checks = checks},
                            &found),
              c.result);
    std::vector<std::string> expected;
    for (const std::string& text : c.boxes)
      expected.push_back(dir_.Expand(text));
    EXPECT_EQ(boxes_.texts(), expected);
    EXPECT_EQ(files.open_handles(), 0u);
    // Where the target is a link to the source, the expected content is the whole source: the
    // refusal must come before anything is cut.
    if (c.target) {
      EXPECT_EQ(Read("target"), *c.target);
    } else {
      // Not a plain test for existence, because in the FIFO cases something named "target" stays
      // in place.
      EXPECT_FALSE(fs::is_regular_file(Path("target"))) << "no target file";
      EXPECT_FALSE(fs::exists(Path("elsewhere"))) << "created through a link";
    }
    // In the link cases a write to the target would have landed in this file.
    EXPECT_EQ(Read("source"), source);
    if (c.result >= 0) {
      EXPECT_EQ(found.target, IdentityOf(Path("target")));
      EXPECT_EQ(found.sourceLength, 5000);
      // The file read, and its version: what a later step may take for it.
      winfile::FileStatus read;
      ASSERT_TRUE(winfile::LookUpFile(Path("source").c_str(), &read));
      EXPECT_EQ(found.source, read.identity);
      EXPECT_EQ(found.sourceVersion, read.version);
    }
  }
}

TEST_F(CopyFileRangeTest, ASourceThatGrowsWhileItIsCopiedIsTold) {
  Write("source", Pattern(4096, 2));
  FaultWinFile fake;
  winfile::ScopedFileInterface install(&fake);
  // The source grows after the first read, when its identity and length have already been
  // accepted. The flag lives in the mutable lambda, so this happens once.
  fake.AfterEachCall([&, grown = false](const FileCall& call) mutable {
    if (call.op == FileCall::Op::kRead && !grown) {
      grown = true;
      fs::resize_file(Path("source"), 5000);
    }
  });
  // Both blocks asked for still arrive in full, 2 * 2048 = 4096 bytes, so the count looks right.
  // What tells the growth is the second look that sourceUnchangedAfter asks for.
  CopyChecks checks{.source = IdentityOf(Path("source")), .sourceLength = 4096, .sourceUnchangedAfter = true};
  EXPECT_EQ(CopyFileRange({.sourcePath = Path("source"),
                           .targetPath = Path("target"),
                           .byteCount = 4096,
                           .targetRule = TargetRule::kAskToReplace,
                           .checks = checks}),
            -1);
  fake.AfterEachCall({});
  EXPECT_EQ(boxes_.texts(), std::vector<std::string>{"Error reading file " + Path("source")});
  EXPECT_EQ(Read("target"), Pattern(4096, 2)) << "what was written stays";
}

TEST_F(CopyFileRangeTest, EachSourceByteIsReadOnceByADivideAndByAUniteOfItsPieces) {
  // Through the real file layer and its read windows of 256 KiB.
  const std::int64_t size = 3 * 1024 * 1024 + 1000;
  const std::string source = Pattern(static_cast<std::size_t>(size), 5);
  Write("source", source);
  const struct {
    const char* name;
    std::int64_t piece;
  } cases[] = {
      {"1 KB pieces, smaller than a page", 1024},
      {"pieces of blocks and a bit", 3 * kCopyBlockSize + 904},
      {"pieces a little over a read window", 300000},
      {"1200 KB pieces", 1200 * 1024},
  };
  BytesRead counted;
  // A negative count means that the system offers none; the comparisons below would then say
  // nothing.
  ASSERT_GE(counted.Take(), 0) << "the system tells no count of bytes read";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(Path("pieces"));
    fs::create_directory(Path("pieces"));
    // kWriteInto keeps an existing target, so the file united in the case before must go.
    fs::remove(Path("united"));
    std::vector<std::string> pieces;
    // Each Take starts the count afresh. This one drops what was read since the last, such as the
    // check of the united file in the case before.
    counted.Take();
    for (std::int64_t offset = 0; offset < size; offset += c.piece) {
      pieces.push_back(Path("pieces/p_" + std::to_string(pieces.size() + 1)));
      ASSERT_EQ(CopyFileRange({.sourcePath = Path("source"),
                               .targetPath = pieces.back(),
                               .sourceOffset = offset,
                               .byteCount = c.piece,
                               .targetRule = TargetRule::kAskToReplace}),
                std::min(c.piece, size - offset));
    }
    // Equality also rules out reading ahead: a window filled beyond the end of a piece would be
    // read again for the next piece and raise the count.
    EXPECT_EQ(counted.Take(), size) << "bytes of the source read by the divide";
    std::int64_t written = 0;
    for (const std::string& piece : pieces) {
      // written is both the sum so far and the next offset, so each piece is appended where the
      // last one ended. The first creates the file at offset 0.
      const std::int64_t copied = CopyFileRange({.sourcePath = piece,
                                                 .targetPath = Path("united"),
                                                 .targetOffset = written,
                                                 .targetRule = TargetRule::kWriteInto});
      // Stops before a -1 is added to the offset.
      ASSERT_GE(copied, 0);
      written += copied;
    }
    EXPECT_EQ(counted.Take(), size) << "bytes of the pieces read by the unite";
    EXPECT_EQ(Read("united"), source);
  }
  EXPECT_TRUE(boxes_.shown().empty());
}

}  // namespace
