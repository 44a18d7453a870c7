// A file written under a temporary name beside its own, through a sink
// that fails where a case says: the calls it makes, the failure it tells,
// and what is left removed.
#include "pieces/staged_file.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "pieces/check_file.h"

namespace {

using pieces::StagingSink;
using pieces::WriteFailure;

/// A sink that records each call, takes the names in taken, and gives the
/// failure of a case at the call it names.
class RecordingSink : public StagingSink {
 public:
  // Looked up before createFails, so a taken name is told as taken even in a sink whose creations
  // fail.
  std::set<std::string> taken;
  bool createFails = false;
  // Left unset, they let the call succeed. They can be changed between two calls, as the retry of
  // a Commit below does.
  std::optional<WriteFailure> appendFails, renameFails;
  std::vector<std::string> calls;

  // The call is recorded before its outcome is chosen, so failed attempts count too. A name made
  // here is not put into taken.
  Created CreateNew(const std::string& path) override {
    calls.push_back("create " + path);
    if (taken.count(path)) return Created::kNameTaken;
    return createFails ? Created::kFailed : Created::kMade;
  }
  // Only the size goes into calls, which keeps the expected lists short; the bytes themselves
  // gather in written, even when the call is told as failed.
  WriteFailure Append(std::string_view bytes) override {
    calls.push_back("append " + std::to_string(bytes.size()));
    written += bytes;
    return appendFails.value_or(WriteFailure::kNone);
  }
  // Nothing is moved: the sink notes both names and gives the failure set, so one case can stand
  // for a lost rename, a late write error or a name taken meanwhile.
  WriteFailure RenameIntoPlace(const std::string& from, const std::string& to) override {
    calls.push_back("rename " + from + " " + to);
    return renameFails.value_or(WriteFailure::kNone);
  }
  void Discard(const std::string& path) override { calls.push_back("discard " + path); }

  // All appends run together, so a test can compare the content without regard to where blocks
  // ended.
  std::string written;
};

// Takes the plain temporary name and the numbered ones from 1 to last, which is last + 1 names.
// TakenUpTo(98) takes 99 and leaves .tmp99 as the hundredth try; TakenUpTo(99) leaves none of the
// hundred.
std::set<std::string> TakenUpTo(int last) {
  std::set<std::string> names = {"/d/f.tmp"};
  for (int n = 1; n <= last; ++n)
    names.insert("/d/f.tmp" + std::to_string(n));
  return names;
}

struct StagingCase {
  const char* name;
  // A plain function pointer, so the lambdas capture nothing and change only the sink they are
  // given.
  void (*arrange)(RecordingSink&);
  WriteFailure committed;          ///< what Commit tells, after a line was added
  int creations;                   ///< names tried
  std::vector<std::string> calls;  ///< but the creations at names taken
};

TEST(StagedFile, MakesItsTemporaryFileRenamesItAndRemovesWhatFailed) {
  // clang-format off
  const StagingCase cases[] = {
      {"AllWell", [](RecordingSink&) {}, WriteFailure::kNone, 1,
       {"create /d/f.tmp", "append 5", "rename /d/f.tmp /d/f"}},
      {"TemporaryNameTaken", [](RecordingSink& s) { s.taken = {"/d/f.tmp"}; }, WriteFailure::kNone, 2,
       {"create /d/f.tmp1", "append 5", "rename /d/f.tmp1 /d/f"}},
      {"NinetyNineNamesTaken", [](RecordingSink& s) { s.taken = TakenUpTo(98); }, WriteFailure::kNone, 100,
       {"create /d/f.tmp99", "append 5", "rename /d/f.tmp99 /d/f"}},
      {"EveryNameTaken", [](RecordingSink& s) { s.taken = TakenUpTo(99); }, WriteFailure::kNoTemporaryName, 100, {}},
      {"CreationFails", [](RecordingSink& s) { s.createFails = true; }, WriteFailure::kCreate, 1,
       {"create /d/f.tmp"}},
      {"AppendFails", [](RecordingSink& s) { s.appendFails = WriteFailure::kWrite; }, WriteFailure::kWrite, 1,
       {"create /d/f.tmp", "append 5", "discard /d/f.tmp"}},
      {"FileMadeIsGone", [](RecordingSink& s) { s.appendFails = WriteFailure::kCreate; }, WriteFailure::kCreate, 1,
       {"create /d/f.tmp", "append 5", "discard /d/f.tmp"}},
      {"RenameFails", [](RecordingSink& s) { s.renameFails = WriteFailure::kRename; }, WriteFailure::kRename, 1,
       {"create /d/f.tmp", "append 5", "rename /d/f.tmp /d/f", "discard /d/f.tmp"}},
      {"LastWritesFail", [](RecordingSink& s) { s.renameFails = WriteFailure::kWrite; }, WriteFailure::kWrite, 1,
       {"create /d/f.tmp", "append 5", "rename /d/f.tmp /d/f", "discard /d/f.tmp"}},
      {"OwnNameTakenMeanwhile", [](RecordingSink& s) { s.renameFails = WriteFailure::kNameTaken; },
       WriteFailure::kNameTaken, 1, {"create /d/f.tmp", "append 5", "rename /d/f.tmp /d/f", "discard /d/f.tmp"}},
  };
  // clang-format on
  for (const StagingCase& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingSink sink;
    c.arrange(sink);
    {
      // The block around the file ends before the calls are examined, so a discard made by the
      // destructor is in the list as well.
      pieces::StagedFile file("/d/f", sink);
      // Add succeeds even in the cases where no file can be made; that failure comes out at
      // Commit. The five bytes added here are the "append 5" of the expected calls.
      EXPECT_EQ(file.Add("line\n"), WriteFailure::kNone) << "below a block: nothing written yet";
      EXPECT_EQ(file.Commit(), c.committed);
    }
    std::vector<std::string> calls;
    int creations = 0;
    for (const std::string& call : sink.calls) {
      // rfind from position 0 can match only at the start, so this is a test for a prefix.
      const bool creation = call.rfind("create ", 0) == 0;
      creations += creation ? 1 : 0;
      // substr(7) cuts "create " off and leaves the path. Tries at taken names are counted above
      // but not listed, so a case with 99 of them still has a short list.
      if (!creation || !sink.taken.count(call.substr(7))) calls.push_back(call);
    }
    EXPECT_EQ(creations, c.creations);
    EXPECT_EQ(calls, c.calls);
  }
}

TEST(StagedFile, GathersBlocksAndLeavesNothingUnlessCommitted) {
  RecordingSink sink;
  {
    pieces::StagedFile file("/d/f", sink);
    EXPECT_EQ(file.Create(), WriteFailure::kNone);
    EXPECT_EQ(sink.calls, std::vector<std::string>{"create /d/f.tmp"}) << "made at once, written to later";
    // 65 lines make 65000 bytes and stay in memory; the 66th brings 66000, which fills a block and
    // goes out in a single append, not cut at the block's limit.
    const std::string line(1000, 'x');
    for (int i = 0; i < 65; ++i)
      ASSERT_EQ(file.Add(line), WriteFailure::kNone);
    EXPECT_EQ(sink.calls, (std::vector<std::string>{"create /d/f.tmp"})) << "below a block: nothing appended";
    ASSERT_EQ(file.Add(line), WriteFailure::kNone);
    EXPECT_EQ(sink.calls, (std::vector<std::string>{"create /d/f.tmp", "append 66000"})) << "a block full";
    // This 67th line is still in memory when the file goes out of scope. The destructor must
    // discard the file without appending it first.
    ASSERT_EQ(file.Add(line), WriteFailure::kNone);
  }
  EXPECT_EQ(sink.calls, (std::vector<std::string>{"create /d/f.tmp", "append 66000", "discard /d/f.tmp"}))
      << "not committed: the lines gathered go with it";

  RecordingSink empty;
  {
    pieces::StagedFile file("/d/f", empty);
    // One Add larger than a block is written whole, and makes the file without a call to Create.
    EXPECT_EQ(file.Add(std::string(70000, 'y')), WriteFailure::kNone);
    EXPECT_EQ(file.Commit(), WriteFailure::kNone);
  }
  EXPECT_EQ(empty.calls,
            (std::vector<std::string>{"create /d/f.tmp", "append 70000", "append 0", "rename /d/f.tmp /d/f"}))
      << "the file is found as it was left before it takes its name, even with nothing left to append";

  RecordingSink untouched;
  { pieces::StagedFile file("/d/f", untouched); }
  EXPECT_EQ(untouched.calls, std::vector<std::string>{}) << "nothing made, nothing removed";
}

TEST(StagedFile, StaysAsTheMarkOnceKeptUnlessCommitted) {
  // Kept before a failure: the file stays where it is, the sink only lets go.
  RecordingSink failed;
  // Create does not append, so it still succeeds; the failure waits for Commit, which appends even
  // when no line was added.
  failed.appendFails = WriteFailure::kWrite;
  {
    pieces::StagedFile file("/d/f", failed);
    ASSERT_EQ(file.Create(), WriteFailure::kNone);
    EXPECT_EQ(file.temporary(), "/d/f.tmp");
    // From here the destructor may not discard the file: the expected calls end with the append
    // that failed.
    file.KeepUnlessCommitted();
    EXPECT_EQ(file.Commit(), WriteFailure::kWrite);
  }
  EXPECT_EQ(failed.calls, (std::vector<std::string>{"create /d/f.tmp", "append 0"}));

  // Kept, then its own name taken meanwhile, which is asked about and
  // cleared: a second Commit gives it its name, and nothing is removed.
  RecordingSink taken;
  taken.renameFails = WriteFailure::kNameTaken;
  {
    pieces::StagedFile file("/d/f", taken);
    ASSERT_EQ(file.Create(), WriteFailure::kNone);
    file.KeepUnlessCommitted();
    ASSERT_EQ(file.Add("line\n"), WriteFailure::kNone);
    EXPECT_EQ(file.Commit(), WriteFailure::kNameTaken);
    EXPECT_EQ(file.temporary(), "/d/f.tmp") << "still there, under its temporary name";
    // The file works through this same sink, so the next rename succeeds without a new StagedFile.
    taken.renameFails.reset();
    // The line went out with the first Commit, so this one appends 0 bytes and only tries the
    // rename again. Appending the line anew would double it in written.
    EXPECT_EQ(file.Commit(), WriteFailure::kNone);
    // An empty name tells that no temporary file is left to keep or remove.
    EXPECT_EQ(file.temporary(), "");
  }
  EXPECT_EQ(taken.calls, (std::vector<std::string>{"create /d/f.tmp", "append 5", "rename /d/f.tmp /d/f", "append 0",
                                                   "rename /d/f.tmp /d/f"}));
  EXPECT_EQ(taken.written, "line\n");
}

TEST(CheckFileWriter, WritesALinePerPieceAtTheCheckFileName) {
  RecordingSink sink;
  // The braces zero both digests, so the one byte set in each shows the order of the digits: byte
  // 0 gives the first two, byte 15 the last two.
  pieces::Digest first{}, second{};
  first[0] = 0xab;
  second[15] = 0x01;
  // The base's trailing underscore is dropped before the suffix is added: "/d/result_" gives
  // "/d/result.xxh128".
  pieces::CheckFileWriter writer("/d/result_", sink);
  EXPECT_EQ(writer.name(), "/d/result.xxh128");
  // The piece is given with its folder, but the line holds only the file name.
  ASSERT_EQ(writer.Add(first, "/d/result_1"), WriteFailure::kNone);
  ASSERT_EQ(writer.Add(second, "/d/result_2"), WriteFailure::kNone);
  ASSERT_EQ(writer.Commit(), WriteFailure::kNone);
  EXPECT_EQ(sink.written,
            "ab000000000000000000000000000000  result_1\n"
            "00000000000000000000000000000001  result_2\n");
  EXPECT_EQ(sink.calls.back(), "rename /d/result.xxh128.tmp /d/result.xxh128");
}

}  // namespace
