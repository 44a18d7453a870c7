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
#include <string>
#include <vector>

#include "dialogs/set_removal.h"
#include "support/fault_winfile.h"
#include "support/temp_folder.h"

namespace fs = std::filesystem;
using winfile::FaultWinFile;
using winfile::FileCall;

namespace {

constexpr std::size_t kPieceSize = 300 * 1024;  ///< more than a block read back
constexpr int kPieces = 3;

/// One way a set and its output may be found after the unite.
struct RemovalCase {
  const char* name;
  /// Plants a fault, or changes a file as a user would: before the check
  /// (the fake installed), or from inside a call of it (after).
  std::function<void(FaultWinFile&, const TempFolder&)> before;
  std::function<void(const FileCall&, const TempFolder&)> after;
  OutputCheck::Result check;
  std::int64_t piece;  ///< for kDiffers
  Removal::Why why;    ///< with the output whole
  const char* culprit;
  std::vector<std::string> left;  ///< the files still there afterwards
};
void PrintTo(const RemovalCase& c, std::ostream* os) { *os << c.name; }

const std::vector<std::string> kWholeSet = {"p.xxh128", "p_1", "p_2", "p_3", "result"};

class SetRemovalTest : public ::testing::TestWithParam<RemovalCase> {
 protected:
  void SetUp() override {
    std::string all;
    for (int n = 1; n <= kPieces; ++n) {
      const std::string bytes = Pattern(kPieceSize + static_cast<std::size_t>(n), static_cast<unsigned>(n));
      dir_.Write("p_" + std::to_string(n), bytes);
      all += bytes;
      pieces::PieceHash hash;
      hash.Add(bytes.data(), bytes.size());
      pieces_.push_back({Seen("p_" + std::to_string(n)), static_cast<std::int64_t>(bytes.size()), hash.Result()});
      files_.push_back(pieces_.back().file);
    }
    dir_.Write("p.xxh128", "lines\n");
    files_.push_back(Seen("p.xxh128"));
    dir_.Write("result", all);
    output_ = Seen("result");
  }

  SeenFile Seen(const std::string& name) {
    winfile::FileStatus status;
    EXPECT_TRUE(winfile::LookUpFile(dir_.Path(name).c_str(), &status));
    return {CString(dir_.Path(name)), status.identity, status.version};
  }

  TempFolder dir_;
  std::vector<UnitedPiece> pieces_;
  std::vector<SeenFile> files_;  ///< the pieces, then the check file
  SeenFile output_;
};

TEST_P(SetRemovalTest, RemovesTheSetOnlyWhenTheOutputReadsBackWholeAndEveryFileIsAsSeen) {
  const RemovalCase& c = GetParam();
  const std::string before = dir_.Read("result");
  FaultWinFile fake;
  const winfile::ScopedFileInterface installed(&fake);
  if (c.before) c.before(fake, dir_);
  if (c.after) fake.AfterEachCall([&](const FileCall& call) { c.after(call, dir_); });
  const OutputCheck check = CheckUnitedOutput(output_, pieces_);
  EXPECT_EQ(check.result, c.check);
  EXPECT_EQ(check.piece, c.piece);
  if (check.result == OutputCheck::Result::kWhole) {
    const Removal removal = RemoveSeenFiles(output_, files_);
    EXPECT_EQ(removal.why, c.why);
    EXPECT_EQ(removal.culprit, c.culprit ? CString(dir_.Path(c.culprit)) : CString());
    EXPECT_EQ(removal.removed.size() + removal.left.size(), files_.size());
    for (const CString& gone : removal.removed)
      EXPECT_FALSE(fs::exists(gone.c_str())) << gone.c_str();
  }
  EXPECT_EQ(ListDir(dir_.path()), c.left);
  EXPECT_EQ(fake.CountOf(FileCall::Op::kDurable), 1) << "made durable once, first";
  if (c.check != OutputCheck::Result::kChanged && dir_.Exists("result")) {
    EXPECT_TRUE(dir_.Read("result") == before) << "the output as written";
  }
}

/// Rewrites one byte of path in place, keeping its length: another version.
void RewriteInPlace(const std::string& path) { WriteAt(path, 10, std::string(1, '\x01')); }

INSTANTIATE_TEST_SUITE_P(
    Sets, SetRemovalTest,
    ::testing::Values(
        RemovalCase{"whole", {}, {}, OutputCheck::Result::kWhole, 0, Removal::Why::kNone, nullptr, {"result"}},
        // The disk gives back another byte in piece 2's range than it was given.
        RemovalCase{"a byte read back differs",
                    [](FaultWinFile& f, const TempFolder& d) {
                      f.ChangeReadAt(d.Path("result"), static_cast<std::int64_t>(kPieceSize) + 5000);
                    },
                    {},
                    OutputCheck::Result::kDiffers,
                    2,
                    Removal::Why::kNone,
                    nullptr,
                    kWholeSet},
        RemovalCase{"the last byte read back differs",
                    [](FaultWinFile& f, const TempFolder& d) {
                      f.ChangeReadAt(d.Path("result"), 3 * static_cast<std::int64_t>(kPieceSize) + 5);
                    },
                    {},
                    OutputCheck::Result::kDiffers,
                    3,
                    Removal::Why::kNone,
                    nullptr,
                    kWholeSet},
        RemovalCase{"a read back fails",
                    [](FaultWinFile& f, const TempFolder& d) { f.FailReadAt(d.Path("result"), 700000); },
                    {},
                    OutputCheck::Result::kUnreadable,
                    0,
                    Removal::Why::kNone,
                    nullptr,
                    kWholeSet},
        RemovalCase{"the disk is full at the sync",
                    [](FaultWinFile& f, const TempFolder& d) { f.FailMakingDurable(d.Path("result"), ENOSPC); },
                    {},
                    OutputCheck::Result::kNotDurable,
                    0,
                    Removal::Why::kNone,
                    nullptr,
                    kWholeSet},
        // Someone writes into the output between its sync and its read-back.
        RemovalCase{"the output rewritten before its read-back",
                    {},
                    [](const FileCall& call, const TempFolder& d) {
                      if (call.op == FileCall::Op::kDurable) RewriteInPlace(d.Path("result"));
                    },
                    OutputCheck::Result::kChanged,
                    0,
                    Removal::Why::kNone,
                    nullptr,
                    kWholeSet},
        RemovalCase{"the output rewritten during its read-back",
                    {},
                    [](const FileCall& call, const TempFolder& d) {
                      if (call.op == FileCall::Op::kRead && call.result > 0 && call.count == 256 * 1024) {
                        RewriteInPlace(d.Path("result"));
                      }
                    },
                    OutputCheck::Result::kChanged,
                    0,
                    Removal::Why::kNone,
                    nullptr,
                    kWholeSet},
        RemovalCase{"the output renamed over",
                    [](FaultWinFile&, const TempFolder& d) {
                      d.Write("other", d.Read("result"));
                      fs::rename(d.Path("other"), d.Path("result"));
                    },
                    {},
                    OutputCheck::Result::kChanged,
                    0,
                    Removal::Why::kNone,
                    nullptr,
                    kWholeSet},
        // A piece changes between the unite and its removal: replaced by
        // another file of the same bytes, rewritten in place, linked to a
        // second name, gone, or made a link elsewhere.
        RemovalCase{"a piece renamed over",
                    [](FaultWinFile&, const TempFolder& d) {
                      d.Write("copy", d.Read("p_2"));
                      fs::rename(d.Path("copy"), d.Path("p_2"));
                    },
                    {},
                    OutputCheck::Result::kWhole,
                    0,
                    Removal::Why::kChanged,
                    "p_2",
                    kWholeSet},
        RemovalCase{"a piece rewritten in place",
                    [](FaultWinFile&, const TempFolder& d) { RewriteInPlace(d.Path("p_3")); },
                    {},
                    OutputCheck::Result::kWhole,
                    0,
                    Removal::Why::kChanged,
                    "p_3",
                    kWholeSet},
        RemovalCase{"a piece linked to another name",
                    [](FaultWinFile&, const TempFolder& d) { fs::create_hard_link(d.Path("p_1"), d.Path("kept")); },
                    {},
                    OutputCheck::Result::kWhole,
                    0,
                    Removal::Why::kChanged,
                    "p_1",
                    {"kept", "p.xxh128", "p_1", "p_2", "p_3", "result"}},
        RemovalCase{"a piece gone",
                    [](FaultWinFile&, const TempFolder& d) { fs::remove(d.Path("p_2")); },
                    {},
                    OutputCheck::Result::kWhole,
                    0,
                    Removal::Why::kChanged,
                    "p_2",
                    {"p.xxh128", "p_1", "p_3", "result"}},
        RemovalCase{"the check file rewritten",
                    [](FaultWinFile&, const TempFolder& d) { RewriteInPlace(d.Path("p.xxh128")); },
                    {},
                    OutputCheck::Result::kWhole,
                    0,
                    Removal::Why::kChanged,
                    "p.xxh128",
                    kWholeSet},
        // The output goes between its check and the removal.
        RemovalCase{"the output gone before the removal",
                    {},
                    [](const FileCall& call, const TempFolder& d) {
                      if (call.op == FileCall::Op::kClose) fs::remove(d.Path("result"));
                    },
                    OutputCheck::Result::kWhole,
                    0,
                    Removal::Why::kChanged,
                    "result",
                    {"p.xxh128", "p_1", "p_2", "p_3"}},
        RemovalCase{"a removal refused",
                    [](FaultWinFile& f, const TempFolder& d) { f.RefuseOpening(d.Path("p_2")); },
                    {},
                    OutputCheck::Result::kWhole,
                    0,
                    Removal::Why::kFailed,
                    "p_2",
                    {"p.xxh128", "p_2", "p_3", "result"}}),
    [](const ::testing::TestParamInfo<RemovalCase>& row) {
      std::string name = row.param.name;
      for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return name;
    });

TEST_F(SetRemovalTest, AStopWhileTheOutputIsReadBackRemovesNothing) {
  FaultWinFile fake;
  const winfile::ScopedFileInterface installed(&fake);
  int blocks = 0;
  const CopyWatch watch = [&](const char*, std::int64_t) { return ++blocks < 2; };
  const OutputCheck check = CheckUnitedOutput(output_, pieces_, &watch);
  EXPECT_EQ(check.result, OutputCheck::Result::kStopped);
  EXPECT_EQ(blocks, 2);
  EXPECT_EQ(ListDir(dir_.path()), kWholeSet);
}

}  // namespace
