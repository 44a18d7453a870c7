// What divide, kestro and unite must give back together: the source, byte
// for byte, for any length and piece size, under awkward names, past 4 GiB
// and past 65,536 pieces.
#include <gtest/gtest.h>
#include <sys/statvfs.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "dialog_test.h"
#include "dialogs/divide_dlg.h"
#include "dialogs/unite_dlg.h"
#include "support/child_run.h"
#include "support/fault_winfile.h"
#include "support/unite_texts.h"

namespace fs = std::filesystem;

namespace {

class RoundTripTest : public DialogTest {
 protected:
  /// The texts a divide (as Divide runs it) shows.
  std::vector<std::string> Divided(const std::string& source, const std::optional<std::string>& target,
                                   std::int64_t size_kb) {
    boxes_.clear();
    Divide(source, target, std::to_string(size_kb));
    return boxes_.texts();
  }

  /// The texts a unite (as Unite runs it) shows.
  std::vector<std::string> United(const std::string& piece, const std::optional<std::string>& output) {
    boxes_.clear();
    Unite(piece, output);
    return boxes_.texts();
  }

  /// Makes folder holding a file "source" of length bytes; returns its bytes.
  std::string MakeSource(const fs::path& folder, std::int64_t length, int seed) {
    fs::create_directory(folder);
    const std::string bytes = Pattern(static_cast<std::size_t>(length), static_cast<unsigned>(seed));
    dir_.Write((folder / "source").string(), bytes);
    return bytes;
  }

  /// The sizes of base1, base2, ... up to the first that is missing.
  static std::vector<std::int64_t> PieceSizes(const std::string& base) {
    std::vector<std::int64_t> sizes;
    for (int n = 1; fs::exists(base + std::to_string(n)); ++n) {
      sizes.push_back(static_cast<std::int64_t>(fs::file_size(base + std::to_string(n))));
    }
    return sizes;
  }
};

/// Lengths and piece sizes: edges first, then drawn at random (seeded, so
/// that a failure repeats).
struct Case {
  std::int64_t length;
  std::int64_t size_kb;
};

std::vector<Case> Cases() {
  std::vector<Case> cases = {{0, 1},    {1, 1},        {1023, 1},         {1024, 1},         {1025, 1},
                             {2048, 1}, {3 * 7168, 7}, {3 * 7168 + 1, 7}, {3 * 7168 - 1, 7}, {100000, 1000}};
  std::mt19937 random(20261223);
  for (int i = 0; i < 10; ++i) {
    const std::int64_t size_kb = std::uniform_int_distribution<std::int64_t>(1, 40)(random);
    std::int64_t length = std::uniform_int_distribution<std::int64_t>(0, 300000)(random);
    if (i % 3 == 0) length = size_kb * 1024 * std::uniform_int_distribution<std::int64_t>(1, 8)(random);
    cases.push_back({length, size_kb});
  }
  return cases;
}

TEST_F(RoundTripTest, DivideThenUniteGivesBackTheSource) {
  int round = 0;
  for (const Case& c : Cases()) {
    SCOPED_TRACE("length " + std::to_string(c.length) + ", " + std::to_string(c.size_kb) + " KB");
    const fs::path folder = dir_.path() / ("divide" + std::to_string(++round));
    const std::string source = MakeSource(folder, c.length, round);

    EXPECT_EQ(Divided((folder / "source").string(), std::nullopt, c.size_kb), std::vector<std::string>{"Successful"});
    const std::int64_t size = c.size_kb * 1024;
    const std::vector<std::int64_t> sizes = PieceSizes((folder / "result_").string());
    ASSERT_EQ(static_cast<std::int64_t>(sizes.size()), (c.length + size - 1) / size) << "no empty last piece";
    for (std::size_t i = 0; i + 1 < sizes.size(); ++i)
      EXPECT_EQ(sizes[i], size);
    if (c.length == 0) continue;  // no piece to choose: nothing to unite
    EXPECT_EQ(sizes.back(), c.length - size * static_cast<std::int64_t>(sizes.size() - 1));

    // Any piece may be chosen; the last one is.
    const std::string chosen = (folder / ("result_" + std::to_string(sizes.size()))).string();
    EXPECT_EQ(United(chosen, (folder / "back").string()),
              std::vector<std::string>{UnitedChecked((folder / "result.xxh128").string())});
    EXPECT_TRUE(dir_.Read((folder / "back").string()) == source) << "the united file differs from the source";
  }
}

TEST_F(RoundTripTest, KestroThenUniteGivesBackTheSource) {
  int round = 0;
  for (const Case& c : Cases()) {
    SCOPED_TRACE("length " + std::to_string(c.length) + ", " + std::to_string(c.size_kb) + " KB");
    const fs::path folder = dir_.path() / ("kestro" + std::to_string(++round));
    const std::string source = MakeSource(folder, c.length, round);

    const ChildRun run =
        RunChild(KESTRO_PATH, {(folder / "source").string(), (folder / "part").string(), std::to_string(c.size_kb)});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(run.lines.empty()) << "kestro prints nothing while all goes well";
    const std::int64_t size = c.size_kb * 1024;
    const std::vector<std::int64_t> sizes = PieceSizes((folder / "part_").string());
    // kestro follows an exact multiple (0 included) with an empty piece.
    ASSERT_EQ(static_cast<std::int64_t>(sizes.size()), c.length / size + 1);
    for (std::size_t i = 0; i + 1 < sizes.size(); ++i)
      EXPECT_EQ(sizes[i], size);
    EXPECT_EQ(sizes.back(), c.length % size);

    EXPECT_EQ(United((folder / "part_1").string(), (folder / "back").string()),
              std::vector<std::string>{UnitedChecked((folder / "part.xxh128").string())});
    EXPECT_TRUE(dir_.Read((folder / "back").string()) == source) << "the united file differs from the source";
  }
}

/// Folders and names that break code which formats, splits or converts
/// names carelessly. "$D" is the row's folder.
struct NameRow {
  const char* name;
  std::string folder;  ///< Made below the test's folder.
  std::string source;  ///< In folder.
  std::string target;  ///< Typed as the piece base text; empty: Browse's proposal.
  std::string pieces;  ///< The piece base the pieces must have, in folder.
  std::string output;  ///< Typed as the unite output; empty: Browse's proposal.
};

void PrintTo(const NameRow& row, std::ostream* os) { *os << row.name; }

std::string LongFolder() {
  std::string path;
  for (char c = 'a'; c < 'f'; ++c)
    path += (path.empty() ? "" : "/") + std::string(220, c);
  return path;  // 1,104 characters
}

const NameRow kNameRows[] = {
    {"PathOfOver1000Characters", LongFolder(), "source.bin", "", "result_", "$D/back"},
    {"NotUtf8", "\xff\xfe folder \x80", "\xc3\x28 source", "", "result_", ""},
    {"Spaces", "my pieces", "my source file.bin", "$D/re sult", "re sult_", "$D/back file"},
    {"PercentSAndUnderscores", "a_1/%s_%d", "x_%s_2.bin", "$D/re_%s", "re_%s_", "$D/%s back_"},
    {"NameEndingInUnderscore", "_", "_", "$D/_", "__", "$D/_1x"},
    // Typed into the fields key by key: characters beyond ASCII, beyond the
    // basic plane, bytes that are not UTF-8 and a tab.
    {"TypedAccentedPieceBase", "dossier", "source.bin", "$D/résumé", "résumé_", "$D/réuni"},
    {"TypedCharactersBeyondTheBasicPlane", "box", "s", "$D/\U0001F4E6 \u2713", "\U0001F4E6 \u2713_", "$D/\U0001F5C2"},
    {"TypedBytesNotUtf8AndATab", "raw", "s", "$D/\xff\xfe\tb", "\xff\xfe\tb_", "$D/\x80\t"},
};

class NamesTest : public RoundTripTest, public testing::WithParamInterface<NameRow> {};

TEST_P(NamesTest, DivideAndUniteUseTheNamesAsTheyAre) {
  const NameRow& row = GetParam();
  const std::string folder = (dir_.path() / row.folder).string();
  fs::create_directories(folder);
  // An empty text keeps Browse's proposal.
  const auto expand = [&](const std::string& text) -> std::optional<std::string> {
    if (text.empty()) return std::nullopt;
    return Expand(text, folder);
  };
  const std::string source = Pattern(5000, 9);
  dir_.Write(folder + "/" + row.source, source);

  EXPECT_EQ(Divided(folder + "/" + row.source, expand(row.target), 2), std::vector<std::string>{"Successful"});
  const std::string base = folder + "/" + row.pieces;
  EXPECT_EQ(PieceSizes(base), (std::vector<std::int64_t>{2048, 2048, 904}));
  EXPECT_TRUE(dir_.Read(base + "2") == source.substr(2048, 2048));

  const std::string output = expand(row.output).value_or(folder + "/result");
  EXPECT_EQ(
      United(base + "2", expand(row.output)),
      std::vector<std::string>{UnitedChecked(folder + "/" + row.pieces.substr(0, row.pieces.size() - 1) + ".xxh128")});
  EXPECT_TRUE(dir_.Read(output) == source) << "the united file differs from the source";
}

INSTANTIATE_TEST_SUITE_P(Dialogs, NamesTest, testing::ValuesIn(kNameRows),
                         [](const testing::TestParamInfo<NameRow>& row) { return std::string(row.param.name); });

/// A divide's pieces, one of them then named by a link, as a set gathered
/// from several places is; the check file removed, as pieces of an earlier
/// version or of another tool come, unless kept says otherwise.
struct LinkRow {
  const char* name;
  int piece;                       ///< the piece whose name becomes a link
  std::string target;              ///< what the link leads to; empty: that piece's own bytes, moved aside
  bool kept;                       ///< the check file stays beside the pieces
  std::vector<std::string> texts;  ///< what the unite shows; "$D" is the folder
};

void PrintTo(const LinkRow& row, std::ostream* os) { *os << row.name; }

// A file under /proc tells the length 0 and yields bytes all the same.
const LinkRow kLinkRows[] = {
    {"PieceLinkedToItsBytesElsewhere", 2, "", false, {kUncheckedQuestion, kUnitedUnchecked}},
    {"PieceLinkedToAFileUnderProc",
     2,
     "/proc/version",
     false,
     {kUncheckedQuestion, "Error reading file $D/result_2", "Error occured..."}},
    {"LastPieceLinkedToAFileUnderProc",
     3,
     "/proc/version",
     false,
     {kUncheckedQuestion, "Error reading file $D/result_3", "Error occured..."}},
    {"PieceLinkedToAFileUnderProcBesideTheCheckFile",
     2,
     "/proc/version",
     true,
     {"Error reading file $D/result_2", "Error occured..."}},
};

class LinkedPiecesTest : public RoundTripTest, public testing::WithParamInterface<LinkRow> {};

TEST_P(LinkedPiecesTest, UniteGivesBackTheSourceOrTellsAnError) {
  const LinkRow& row = GetParam();
  const std::string source = Pattern(5000, 11);
  dir_.Write("source", source);
  ASSERT_EQ(Divided(dir_.Path("source"), std::nullopt, 2), std::vector<std::string>{"Successful"});
  ASSERT_EQ(PieceSizes(dir_.Path("result_")), (std::vector<std::int64_t>{2048, 2048, 904}));
  if (!row.kept) fs::remove(dir_.Path("result.xxh128"));
  const std::string piece = dir_.Path("result_" + std::to_string(row.piece));
  std::string target = row.target;
  if (target.empty()) {
    target = dir_.Path("elsewhere");
    fs::rename(piece, target);
  } else {
    fs::remove(piece);
  }
  fs::create_symlink(target, piece);

  std::vector<std::string> texts;
  for (const std::string& text : row.texts)
    texts.push_back(dir_.Expand(text));
  if (!row.kept) boxes_.Answer(IDYES);  // no check file: unite them anyway
  EXPECT_EQ(United(dir_.Path("result_1"), dir_.Path("back")), texts);
  if (texts.back().starts_with("Uniting files finished...")) {
    EXPECT_TRUE(dir_.Read("back") == source) << "the united file differs from the source";
  }
}

INSTANTIATE_TEST_SUITE_P(Dialogs, LinkedPiecesTest, testing::ValuesIn(kLinkRows),
                         [](const testing::TestParamInfo<LinkRow>& row) { return std::string(row.param.name); });

/// A folder in memory-backed space when it has room for bytes, else in the
/// usual temporary folder; removed with everything in it when it goes.
class RoomyFolder {
 public:
  explicit RoomyFolder(std::uint64_t bytes) {
    struct statvfs shm {};
    std::string parent = fs::temp_directory_path().string();
    if (statvfs("/dev/shm", &shm) == 0 && static_cast<std::uint64_t>(shm.f_bavail) * shm.f_frsize > bytes) {
      parent = "/dev/shm";
    }
    std::string pattern = parent + "/quarnel-big-XXXXXX";
    if (mkdtemp(pattern.data())) path_ = pattern;
  }
  ~RoomyFolder() {
    std::error_code ignored;
    if (!path_.empty()) fs::remove_all(path_, ignored);
  }
  std::string Path(const std::string& name) const { return path_ + "/" + name; }
  bool made() const { return !path_.empty(); }

 private:
  std::string path_;
};

TEST_F(RoundTripTest, PastFourGiB) {
  constexpr std::int64_t kGiB = std::int64_t{1} << 30;
  constexpr std::int64_t kLength = 4 * kGiB + 3072;
  RoomyFolder big(static_cast<std::uint64_t>(kLength) + kGiB);
  ASSERT_TRUE(big.made());
  // Marks where 32-bit sizes and offsets would go wrong.
  const std::vector<std::int64_t> marks = {0, 2 * kGiB - 8, 4 * kGiB - 8, 4 * kGiB, kLength - 8};
  const auto mark = [](std::int64_t at) { return "@" + std::to_string(at) + "!"; };
  const std::string source = big.Path("sparse");
  WriteFile(source, "");
  fs::resize_file(source, kLength);
  for (std::int64_t at : marks)
    WriteAt(source, at, mark(at).substr(0, 8));

  EXPECT_EQ(Divided(source, big.Path("piece"), kGiB / 1024), std::vector<std::string>{"Successful"});
  ASSERT_EQ(PieceSizes(big.Path("piece_")), (std::vector<std::int64_t>{kGiB, kGiB, kGiB, kGiB, 3072}));
  for (std::int64_t at : marks) {
    const std::string expected = ReadAt(source, at, 8);
    const std::string piece = big.Path("piece_" + std::to_string(at / kGiB + 1));
    EXPECT_EQ(ReadAt(piece, at % kGiB, expected.size()), expected) << "at " << at;
  }

  // Unite: the full pieces are made sparse again to keep memory low; the
  // output is written whole.
  for (int n = 1; n <= 4; ++n) {
    const std::string piece = big.Path("piece_" + std::to_string(n));
    const std::string head = ReadAt(piece, 0, 8), tail = ReadAt(piece, kGiB - 8, 8);
    fs::remove(piece);
    WriteFile(piece, "");
    fs::resize_file(piece, kGiB);
    WriteAt(piece, 0, head);
    WriteAt(piece, kGiB - 8, tail);
  }
  EXPECT_EQ(United(big.Path("piece_1"), big.Path("back")),
            std::vector<std::string>{UnitedChecked(big.Path("piece.xxh128"))});
  EXPECT_EQ(static_cast<std::int64_t>(fs::file_size(big.Path("back"))), kLength);
  for (std::int64_t at : marks)
    EXPECT_EQ(ReadAt(big.Path("back"), at, 8), ReadAt(source, at, 8)) << "at " << at;
  for (int n = 1; n <= 4; ++n) {
    EXPECT_EQ(ReadAt(big.Path("back"), n * kGiB - 8, 8), ReadAt(source, n * kGiB - 8, 8)) << "end of piece " << n;
  }
}

TEST_F(RoundTripTest, MoreThan65536PiecesWithTheBarInProportion) {
  const int kPieces = 70 * 1024;  // 70 MiB in 1 KB pieces
  const std::string source = Pattern(static_cast<std::size_t>(kPieces) * 1024, 5);
  dir_.Write("source", source);
  WatchProgress();

  // The bar, seen when the piece halfway is made.
  winfile::FaultWinFile files;
  winfile::ScopedFileInterface installed(&files);
  const std::string middle = dir_.Path("result_" + std::to_string(kPieces / 2 + 1));
  std::vector<ProgressState> halfway;
  files.AfterEachCall([&](const winfile::FileCall& call) {
    if (call.op == winfile::FileCall::Op::kCreate && call.path == middle && dialog_) {
      halfway.push_back(CheckedDriver(*dialog_).Progress(IDC_PROGRESS));
    }
  });
  Divide(dir_.Path("source"), std::nullopt, "1");
  EXPECT_EQ(boxes_.texts(), std::vector<std::string>{"Successful"});
  EXPECT_EQ(halfway, (std::vector<ProgressState>{{1, kPieces, kPieces / 2}}));
  EXPECT_EQ(atBox_, (std::vector<ProgressState>{{1, kPieces, kPieces}}));
  EXPECT_EQ(PieceSizes(dir_.Path("result_")).size(), static_cast<std::size_t>(kPieces));

  boxes_.clear();
  atBox_.clear();
  // The bar, seen when the piece halfway is opened by its copy, the only
  // open it gets: the count looks it up without opening it.
  std::vector<ProgressState> opened;
  int opens = 0;
  files.AfterEachCall([&](const winfile::FileCall& call) {
    if (call.op == winfile::FileCall::Op::kOpen && call.path == middle && ++opens == 1 && dialog_) {
      opened.push_back(CheckedDriver(*dialog_).Progress(IDC_PROGRESS));
    }
  });
  Unite(dir_.Path("result_7"), dir_.Path("back"));
  files.AfterEachCall({});
  EXPECT_EQ(boxes_.texts(), std::vector<std::string>{UnitedChecked(dir_.Path("result.xxh128"))});
  EXPECT_EQ(opened, (std::vector<ProgressState>{{1, kPieces, kPieces / 2}}));
  EXPECT_EQ(atBox_, (std::vector<ProgressState>{{1, kPieces, kPieces}}));
  EXPECT_TRUE(dir_.Read("back") == source) << "the united file differs from the source";
}

}  // namespace
