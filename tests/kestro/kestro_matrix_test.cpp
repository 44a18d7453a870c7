// kestro's fault matrix: each row is a run with its files, its arguments
// and its fault, the exact output and status it must end with, the pieces
// it must leave, and every file that was there before left byte for byte
// as it was, except those the row names as changed by its fault.
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "fake_runtime.h"
#include "pieces/staged_file.h"
#include "support/casefold_mount.h"
#include "support/check_lines.h"
#include "support/folder_snapshot.h"
#include "support/small_disk.h"
#include "support/touched_back.h"
#include "test_support.h"

namespace kestro_test {
namespace {

namespace fs = std::filesystem;

constexpr std::int64_t kKiB = 1024;
constexpr std::int64_t kGiB = std::int64_t{1} << 30;

/// One thing a row's setup makes in its folder.
struct Item {
  enum Kind { kFile, kSparse, kFolder, kSymlink, kHardLink, kFifo, kSocket } kind;
  std::string path;       ///< Relative to the row's folder.
  std::int64_t size = 0;  ///< kFile: that many random bytes; kSparse: its length.
  std::string target;     ///< kSymlink: the link's text; kHardLink: the file's path.
  mode_t mode = 0;        ///< Permission bits given once all is made; 0 leaves them.
};

Item File(std::string path, std::int64_t size, mode_t mode = 0) {
  return {Item::kFile, std::move(path), size, "", mode};
}
/// A file of size bytes that is one hole but for a few bytes near the 2 GiB
/// and 4 GiB marks and at both ends.
Item Sparse(std::string path, std::int64_t size) { return {Item::kSparse, std::move(path), size, "", 0}; }
Item Folder(std::string path, mode_t mode = 0) { return {Item::kFolder, std::move(path), 0, "", mode}; }
Item Symlink(std::string path, std::string target) {
  return {Item::kSymlink, std::move(path), 0, std::move(target), 0};
}
Item HardLink(std::string path, std::string target) {
  return {Item::kHardLink, std::move(path), 0, std::move(target), 0};
}
Item Fifo(std::string path) { return {Item::kFifo, std::move(path), 0, "", 0}; }
/// A socket that nothing listens on any more.
Item Socket(std::string path) { return {Item::kSocket, std::move(path), 0, "", 0}; }

/// Where a full disk comes from.
enum class FullDisk {
  kNone,
  kTmpfs,          ///< A tmpfs of `room` bytes mounted on the folder "small".
  kFileSizeLimit,  ///< RLIMIT_FSIZE of `room` bytes, SIGXFSZ ignored.
  /// RLIMIT_FSIZE of `room` bytes with SIGXFSZ at its default, as a shell's
  /// `ulimit -f` leaves it.
  kShellFileSizeLimit,
  kFake,  ///< The fake runtime takes `room` bytes for all pieces.
};

/// One row. Paths in args and out use $D for the row's folder.
struct Row {
  Row(const char* row_name, std::vector<Item> row_items, std::vector<std::string> row_args, int row_status,
      std::string row_out, std::vector<std::int64_t> row_pieces)
      : name(row_name),
        items(std::move(row_items)),
        args(std::move(row_args)),
        status(row_status),
        out(std::move(row_out)),
        pieces(std::move(row_pieces)) {}

  const char* name;
  std::vector<Item> items;
  std::vector<std::string> args;
  int status;
  std::string out;
  std::vector<std::int64_t> pieces;  ///< Sizes of the pieces made, from piece 1 on.
  std::string source = "source";     ///< The file whose bytes the pieces hold.
  std::vector<std::string> altered;  ///< Entries the fault itself changes, removes or makes.
  /// Entries the fault makes as further names of an entry, and that must
  /// still equal that entry as it was before the run.
  std::map<std::string, std::string> appearing;
  bool unprivileged = false;  ///< Run without the powers of root.
  FullDisk full = FullDisk::kNone;
  std::int64_t room = 0;
  FullDisk fallback = FullDisk::kNone;  ///< For kTmpfs where mounting is refused.
  bool case_folding = false;            ///< The row's folder folds case, as a FAT stick does.
  /// The run ends early once it has changed what was there, with no piece
  /// left whole: it leaves its temporary check file as its mark all the
  /// same (any failed run that leaves pieces leaves it).
  bool marked = false;
  /// Runs kestro_main in this process over the fake runtime, arranged so.
  std::function<void(FakeRuntime&, const std::string& folder)> fake;

  /// This row, with the pieces holding the bytes of the file at path.
  Row From(std::string path) const {
    Row row = *this;
    row.source = std::move(path);
    return row;
  }
  /// This row, with entries that its fault changes.
  Row Altering(std::vector<std::string> entries) const {
    Row row = *this;
    row.altered = std::move(entries);
    return row;
  }
  /// This row, where the fault makes entry as another name of the entry of.
  Row Appearing(std::string entry, std::string of) const {
    Row row = *this;
    row.appearing[std::move(entry)] = std::move(of);
    return row;
  }
  /// This row, run without the powers of root.
  Row Unprivileged() const {
    Row row = *this;
    row.unprivileged = true;
    return row;
  }
  /// This row, with a disk that takes room bytes, made by way (or, for a
  /// tmpfs that cannot be mounted, by otherwise).
  Row Full(FullDisk way, std::int64_t bytes, FullDisk otherwise = FullDisk::kNone) const {
    Row row = *this;
    row.full = way;
    row.room = bytes;
    row.fallback = otherwise;
    return row;
  }
  /// This row, whose run leaves the mark of a divide that did not finish
  /// though no piece of it is left.
  Row Marked() const {
    Row row = *this;
    row.marked = true;
    return row;
  }
  /// This row, in a folder that folds case (casefold-fs).
  Row CaseFolding() const {
    Row row = *this;
    row.case_folding = true;
    return row;
  }
  /// This row, run in this process over the fake runtime arranged by arrange.
  Row Fake(std::function<void(FakeRuntime&, const std::string& folder)> arrange) const {
    Row row = *this;
    row.fake = std::move(arrange);
    return row;
  }
};

void PrintTo(const Row& row, std::ostream* os) { *os << row.name; }

/// count pieces of size bytes, then one of last bytes.
std::vector<std::int64_t> Pieces(std::size_t count, std::int64_t size, std::int64_t last) {
  std::vector<std::int64_t> pieces(count, size);
  pieces.push_back(last);
  return pieces;
}

/// A path of five nested folders of 250 characters each.
const std::string kDeep = [] {
  std::string path;
  for (char c : std::string("abcde"))
    path += (path.empty() ? "" : "/") + std::string(250, c);
  return path;
}();

const std::string kNoTerminal = "\nNo terminal to answer, so N\n";
/// What a run says when a check file came to its name while it ran.
const std::string kCheckFileAppeared =
    "\nThe check file $D/PART.xxh128 appeared during this divide: another divide into these pieces may be running. "
    "It is kept, and $D/PART.xxh128.tmp is left as the mark of this divide, which did not finish.\n";
const std::string kQuestion = "\nFile $D/PART_1 exists, Overwrite it (Y/N) ?..." + kNoTerminal;

/// Before the creation of the file `name` in the row's folder, gives the
/// entry `of` that name as well.
std::function<void(FakeRuntime&, const std::string&)> LinkBeforeCreate(std::string name, std::string of) {
  return [=](FakeRuntime& fake, const std::string& folder) {
    fake.before_create = [=](const std::string& path) {
      if (path == folder + "/" + name && access(path.c_str(), F_OK) != 0) {
        ASSERT_EQ(link((folder + "/" + of).c_str(), path.c_str()), 0) << path;
      }
    };
  };
}

std::function<void(FakeRuntime&, const std::string&)> Arrange(std::function<void(FakeRuntime&)> arrange) {
  return [arrange](FakeRuntime& fake, const std::string&) { arrange(fake); };
}

/// Before the source's open number `open` (1 is the check), does `change`
/// to the source.
std::function<void(FakeRuntime&, const std::string&)> BeforeOpen(
    int open, std::function<void(const std::string& source, const std::string& folder)> change) {
  return [=](FakeRuntime& fake, const std::string& folder) {
    fake.before_source_open = [=](int number) {
      if (number == open) {
        change(folder + "/source", folder);
      }
    };
  };
}

/// Before the source is read from `position` on, cuts it to length bytes.
std::function<void(FakeRuntime&, const std::string&)> ShortenBeforeRead(std::int64_t position, std::int64_t length) {
  return [=](FakeRuntime& fake, const std::string& folder) {
    fake.before_source_read = [=](std::int64_t at) {
      if (at == position) {
        ASSERT_EQ(truncate((folder + "/source").c_str(), length), 0);
      }
    };
  };
}

void Remove(const std::string& source, const std::string&) { ASSERT_EQ(unlink(source.c_str()), 0); }

std::function<void(const std::string&, const std::string&)> ShortenTo(std::int64_t length) {
  return [length](const std::string& source, const std::string&) { ASSERT_EQ(truncate(source.c_str(), length), 0); };
}

void ReplaceByOther(const std::string& source, const std::string& folder) {
  ASSERT_EQ(rename((folder + "/other").c_str(), source.c_str()), 0);
}

const std::string kReadError = "Error reading file $D/source";

/// Before the first rename of the check file into place, gives the entry
/// `of` of the row's folder that name too, as another run on the same
/// names would make its check file.
std::function<void(FakeRuntime&, const std::string&)> CheckFileBeforeRename(std::string of) {
  return [=](FakeRuntime& fake, const std::string& folder) {
    fake.before_rename = [=, made = false](const std::string&, const std::string& to) mutable {
      if (!std::exchange(made, true)) {
        ASSERT_EQ(link((folder + "/" + of).c_str(), to.c_str()), 0) << to;
      }
    };
  };
}

/// items, and a file at each temporary name of the check file name.
std::vector<Item> WithEveryTemporaryName(std::vector<Item> items, const std::string& name) {
  for (int attempt = 0; attempt < pieces::kTemporaryNames; ++attempt)
    items.push_back(File(pieces::TemporaryName(name, attempt), 1));
  return items;
}

/// What kestro says after it removed the unfinished piece name of the row's folder.
std::string Removed(const std::string& name) { return "\nRemoved: $D/" + name + ", unfinished.\n"; }
const std::string kCollision = " is the file being divided, not overwritten\n";

/// The usual arguments: $D/source into 1 KB pieces named $D/PART_1, ...
const std::vector<std::string> kArgs = {"$D/source", "$D/PART", "1"};
/// The usual source: 3,000 bytes, three pieces of 1 KB.
const Item kSource = File("source", 3000);

// clang-format off
const Row kRows[] = {
    // The source cannot be read.
    Row{"MissingSource", {}, kArgs, 1, "Error opening file $D/source", {}},
    Row{"SourceNotReadable", {File("source", 3000, 0222)}, kArgs, 1,
        "Error opening file $D/source", {}}.Unprivileged(),
    Row{"SourceInAFolderNotSearchable", {Folder("in", 0666), File("in/source", 3000)},
        {"$D/in/source", "$D/PART", "1"}, 1, "Error opening file $D/in/source", {}}
        .Unprivileged(),
    Row{"SourceIsAFolder", {Folder("source")}, kArgs, 1, "Error opening file $D/source", {}},
    Row{"SourceIsAFolderWithAPiece", {Folder("source"), File("PART_1", 100)}, kArgs, 1,
        "Error opening file $D/source", {}},
    Row{"SourceIsADevice", {}, {"/dev/zero", "$D/PART", "1"}, 1, "Error opening file /dev/zero", {}},
    Row{"SourceIsAFifo", {Fifo("source")}, kArgs, 1, "Error opening file $D/source", {}},
    Row{"SourceIsASocket", {Socket("source")}, kArgs, 1, "Error opening file $D/source", {}},
    Row{"SourceLengthReadsAs0", {kSource}, kArgs, 0, "", {1024, 1024, 952}}
        .Fake(Arrange([](FakeRuntime& f) { f.source_length_reads_0 = true; })),
    Row{"SourceGoneAtTheCheck", {kSource}, kArgs, 1, "Error opening file $D/source", {}}
        .Fake(Arrange([](FakeRuntime& f) { f.failing_source_open = 1; })),
    Row{"SourceCannotBeReopened", {kSource}, kArgs, 1, kReadError, {0}}
        .Fake(Arrange([](FakeRuntime& f) { f.failing_source_open = 2; })),
    Row{"SeekFails", {kSource}, kArgs, 1, kReadError, {0}}
        .Fake(Arrange([](FakeRuntime& f) { f.seek_fails = true; })),

    // A read error part way.
    Row{"ReadFailsInsideAPiece", {kSource}, kArgs, 1, kReadError, {1024, 476}}
        .Fake(Arrange([](FakeRuntime& f) { f.read_fails_from = 1500; })),
    Row{"ReadFailsAtAPieceBoundary", {kSource}, kArgs, 1, kReadError, {1024, 1024, 0}}
        .Fake(Arrange([](FakeRuntime& f) { f.read_fails_from = 2048; })),
    Row{"ReadFailsInsideACopyChunk", {File("source", 300 * kKiB)},
        {"$D/source", "$D/PART", "100"}, 1, kReadError, {30000}}
        .Fake(Arrange([](FakeRuntime& f) { f.read_fails_from = 30000; })),

    // The source removed, shortened or replaced while it is divided.
    Row{"SourceRemovedAfterTheCheck", {kSource}, kArgs, 1, kReadError, {0}}
        .Altering({"source"}).Fake(BeforeOpen(2, Remove)),
    Row{"SourceRemovedAfterPiece1", {kSource}, kArgs, 1, kReadError, {1024, 0}}
        .Altering({"source"}).Fake(BeforeOpen(3, Remove)),
    Row{"SourceShortenedBelowPiece1", {kSource}, kArgs, 1, kReadError, {1024, 0}}
        .Altering({"source"}).Fake(BeforeOpen(3, ShortenTo(500))),
    Row{"SourceShortenedBelowWhatAPieceHolds", {File("source", 300 * kKiB)},
        {"$D/source", "$D/PART", "100"}, 1, kReadError, {49152}}
        .Altering({"source"}).Fake(ShortenBeforeRead(49152, 10000)),
    // A source cut while it is divided, even where what was copied is all it
    // holds now, has changed: a log cut by its rotation is no source.
    Row{"SourceShortenedToWhatWasCopied", {kSource}, kArgs, 1, kReadError, {1024, 0}}
        .Altering({"source"}).Fake(BeforeOpen(3, ShortenTo(1024))),
    Row{"SourceShortenedAheadOfTheCopy", {kSource}, kArgs, 1, kReadError, {1024, 476}}
        .Altering({"source"}).Fake(ShortenBeforeRead(1024, 1500)),
    Row{"SourceReplacedAfterPiece1", {kSource, File("other", 3000)}, kArgs, 1, kReadError,
        {1024, 0}}.Altering({"source", "other"}).Fake(BeforeOpen(3, ReplaceByOther)),

    // The pieces cannot be made.
    // What the run needs at its end is made first: the check file under its
    // temporary name, which a folder that takes no new file, or a name too
    // long, refuses before any piece is written.
    Row{"TargetFolderMissing", {kSource}, {"$D/source", "$D/missing/PART", "1"}, 1,
        "\nError creating file $D/missing/PART.xxh128...", {}},
    Row{"TargetFolderReadOnly", {kSource, Folder("out", 0555)}, {"$D/source", "$D/out/PART", "1"},
        1, "\nError creating file $D/out/PART.xxh128...", {}}.Unprivileged(),
    Row{"TargetFolderIsAFile", {kSource}, {"$D/source", "$D/source/PART", "1"}, 1,
        "\nError creating file $D/source/PART.xxh128...", {}},
    Row{"PieceNameTooLongForTheFolder", {kSource},
        {"$D/source", "$D/" + std::string(254, 'p'), "1"}, 1,
        "\nError creating file $D/" + std::string(254, 'p') + ".xxh128...", {}},
    Row{"PieceNameOutgrowsTheFolderAtPiece10", {File("source", 9 * 1024 + 500)},
        {"$D/source", "$D/" + std::string(253, 'p'), "1"}, 1,
        "\nError creating file $D/" + std::string(253, 'p') + ".xxh128...", {}},
    // Pieces that may be written where no new file can be made: the check
    // file is refused before any of them is.
    Row{"OnlyExistingPiecesWritableInTheFolder",
        {kSource, Folder("out"), File("out/PART_1", 10, 0666), File("out/PART_2", 10, 0666),
         File("out/PART_3", 10, 0666), Folder("out", 0555)},
        {"$D/source", "$D/out/PART", "1"}, 1, "\nError creating file $D/out/PART.xxh128...", {}}.Unprivileged(),
    Row{"EveryTemporaryNameOfTheCheckFileTaken", WithEveryTemporaryName({kSource}, "PART.xxh128"), kArgs, 1,
        "\nNo temporary name is left for the check file $D/PART.xxh128: $D/PART.xxh128.tmp to $D/PART.xxh128.tmp99 "
        "are there already, left by divides that did not finish; remove them\n", {}},
    // The first creation is the check file's, under its temporary name.
    Row{"PieceCannotBeCreated", {kSource}, kArgs, 1, "\nError creating file $D/PART_1...", {}}
        .Fake(Arrange([](FakeRuntime& f) { f.failing_creat = 2; })),
    Row{"PieceCannotBeCreatedAfterTwo", {kSource}, kArgs, 1,
        "\nError creating file $D/PART_3...", {1024, 1024}}
        .Fake(Arrange([](FakeRuntime& f) { f.failing_creat = 4; })),
    Row{"CheckFileCannotBeCreated", {kSource}, kArgs, 1, "\nError creating file $D/PART.xxh128...", {}}
        .Fake(Arrange([](FakeRuntime& f) { f.failing_creat = 1; })),
    Row{"PieceCannotBeReopened", {kSource}, kArgs, 1, "Error writing file $D/PART_1", {0}}
        .Fake(Arrange([](FakeRuntime& f) { f.piece_reopen_fails = true; })),
    // A piece cut short by a failed write, or left empty for want of memory,
    // would pass for a whole one: it goes, as a break would remove it.
    Row{"PieceCloseFails", {kSource}, kArgs, 1, "Error writing file $D/PART_1" + Removed("PART_1"), {}}
        .Marked().Fake(Arrange([](FakeRuntime& f) { f.piece_close_fails = true; })),
    Row{"NoMemory", {kSource}, kArgs, 1, "\nError allocating memory..." + Removed("PART_1"), {}}
        .Marked().Fake(Arrange([](FakeRuntime& f) { f.no_memory = true; })),

    // A full disk.
    Row{"DiskFullInsideAPiece", {File("source", 300 * kKiB)},
        {"$D/source", "$D/small/PART", "100"}, 1, "Error writing file $D/small/PART_1" + Removed("small/PART_1"), {}}
        .Marked().Full(FullDisk::kTmpfs, 64 * kKiB, FullDisk::kFileSizeLimit),
    Row{"DiskFullInsideACopyChunk", {File("source", 300 * kKiB)}, {"$D/source", "$D/PART", "100"},
        1, "Error writing file $D/PART_1" + Removed("PART_1"), {}}
        .Marked().Full(FullDisk::kFileSizeLimit, 30000),
    Row{"DiskFullAtAPieceBoundary", {File("source", 300 * kKiB)},
        {"$D/source", "$D/small/PART", "16"}, 1, "Error writing file $D/small/PART_5" + Removed("small/PART_5"),
        std::vector<std::int64_t>(4, 16 * kKiB)}.Full(FullDisk::kTmpfs, 64 * kKiB, FullDisk::kFake),
    // The pieces fill the disk: no room is left for the check file.
    Row{"DiskFullAtTheEndOfTheSource", {File("source", 64 * kKiB)},
        {"$D/source", "$D/small/PART", "16"}, 1, "Error writing file $D/small/PART.xxh128", Pieces(4, 16 * kKiB, 0)}
        .Full(FullDisk::kTmpfs, 64 * kKiB, FullDisk::kFake),
    Row{"DiskFullAtTheEndOfTheCheckFile", {File("source", 64 * kKiB)},
        {"$D/source", "$D/small/PART", "16"}, 0, "", Pieces(4, 16 * kKiB, 0)}
        .Full(FullDisk::kTmpfs, 68 * kKiB, FullDisk::kFake),
    // The file-size limit of a shell, which kills a program that writes past it.
    Row{"ShellFileSizeLimitInsideACopyChunk", {File("source", 300 * kKiB)}, {"$D/source", "$D/PART", "100"},
        1, "Error writing file $D/PART_1" + Removed("PART_1"), {}}
        .Marked().Full(FullDisk::kShellFileSizeLimit, 30000),
    Row{"ShellFileSizeLimitAtTheEndOfACopyChunk", {File("source", 300 * kKiB)}, {"$D/source", "$D/PART", "100"},
        1, "Error writing file $D/PART_1" + Removed("PART_1"), {}}
        .Marked().Full(FullDisk::kShellFileSizeLimit, 48 * kKiB),
    Row{"WriteCutShort", {kSource}, kArgs, 1, "Error writing file $D/PART_1" + Removed("PART_1"), {}}
        .Marked().Fake(Arrange([](FakeRuntime& f) { f.write_fails_from = 1000; })),
    Row{"WriteCutShortInALaterPiece", {kSource}, kArgs, 1, "Error writing file $D/PART_3" + Removed("PART_3"),
        {1024, 1024}}.Fake(Arrange([](FakeRuntime& f) { f.disk_room = 2100; })),

    // The check file's name: asked about before piece 1, refused as a piece name is.
    Row{"CheckFileKept", {kSource, File("PART.xxh128", 100)}, kArgs, 1,
        "\nFile $D/PART.xxh128 exists, Overwrite it (Y/N) ?..." + kNoTerminal, {}},
    Row{"CheckFileOverwrittenAfterY", {kSource, File("PART.xxh128", 100)}, kArgs, 0,
        "\nFile $D/PART.xxh128 exists, Overwrite it (Y/N) ?...", {1024, 1024, 952}}
        .Altering({"PART.xxh128"}).Fake(Arrange([](FakeRuntime& f) { f.keys = {0x1579}; })),
    Row{"CheckFileIsTheSource", {File("PART.xxh128", 3000)}, {"$D/PART.xxh128", "$D/PART", "1"}, 1,
        "\nFile $D/PART.xxh128" + kCollision, {}},
    Row{"CheckFileLinkedToAPiece", {kSource, File("PART_2", 100), HardLink("PART.xxh128", "PART_2")}, kArgs, 1,
        "\nFile $D/PART_2 is the same file as $D/PART.xxh128, not overwritten\n", {}},
    Row{"CheckFileIsAFifo", {kSource, Fifo("PART.xxh128")}, kArgs, 1, "\nError creating file $D/PART.xxh128...", {}},
    Row{"CheckFileIsALinkToADevice", {kSource, Symlink("PART.xxh128", "/dev/null")}, kArgs, 1,
        "\nError creating file $D/PART.xxh128...", {}},
    Row{"CheckFileCannotTakeItsName", {kSource}, kArgs, 1, "\nError creating file $D/PART.xxh128...",
        {1024, 1024, 952}}.Fake(Arrange([](FakeRuntime& f) { f.rename_fails = true; })),
    Row{"CheckFileFolderGoneBeforeItIsWritten", {kSource, Folder("out")}, {"$D/source", "$D/out/PART", "1"}, 1,
        "\nError creating file $D/out/PART.xxh128...", {}}
        .Altering({"out", "out/PART_1", "out/PART_2", "out/PART_3", "out/PART.xxh128.tmp"})
        .Fake([](FakeRuntime& fake, const std::string& folder) {
          fake.before_rename = [folder](const std::string&, const std::string&) {
            std::filesystem::remove_all(folder + "/out");
          };
        }),
    Row{"NewlineInThePieceBase", {kSource}, {"$D/source", "$D/PA\nRT", "1"}, 1,
        "\nError creating file $D/PA\nRT.xxh128...", {}},
    Row{"StaleTemporaryCheckFileLeftAlone", {kSource, File("PART.xxh128.tmp", 10)}, kArgs, 0, "", {1024, 1024, 952}},
    Row{"FolderAtTheCheckFileName", {kSource, Folder("PART.xxh128")}, kArgs, 1,
        "\nError creating file $D/PART.xxh128...", {}},
    // A check file made by someone else during the run is never replaced,
    // not even with a Y on the terminal: no question is asked.
    Row{"CheckFileAppearsBeforeItTakesItsName", {kSource, File("other", 100)}, kArgs, 1, kCheckFileAppeared,
        {1024, 1024, 952}}
        .Appearing("PART.xxh128", "other")
        .Fake(CheckFileBeforeRename("other")),
    Row{"CheckFileAppearsBeforeItTakesItsNameWithAYOnTheTerminal", {kSource, File("other", 100)}, kArgs, 1,
        kCheckFileAppeared, {1024, 1024, 952}}
        .Appearing("PART.xxh128", "other")
        .Fake([](FakeRuntime& fake, const std::string& folder) {
          CheckFileBeforeRename("other")(fake, folder);
          fake.keys = {0x1579};
        }),

    // Existing files in the way, and no terminal to answer the question.
    Row{"ExistingPieceKept", {kSource, File("PART_1", 100)}, kArgs, 1, kQuestion, {}},
    Row{"ExistingPieceNotReadable", {kSource, File("PART_1", 100, 0222)}, kArgs, 1, kQuestion, {}}
        .Unprivileged(),
    Row{"ExistingSecondPieceKept", {kSource, File("PART_2", 100)}, kArgs, 1,
        "\nFile $D/PART_2 exists, Overwrite it (Y/N) ?..." + kNoTerminal, {1024}},
    Row{"FolderNamedAsAPiece", {kSource, Folder("PART_1")}, kArgs, 1, kQuestion, {}},
    Row{"PieceIsALinkThatLeadsNowhere", {kSource, Symlink("PART_1", "nowhere")}, kArgs, 1, kQuestion, {}},
    Row{"PieceIsAFifo", {kSource, Fifo("PART_1")}, kArgs, 1, "\nError creating file $D/PART_1...", {}},
    Row{"LastPieceIsAFifo", {kSource, Fifo("PART_3")}, kArgs, 1, "\nError creating file $D/PART_3...", {}},
    Row{"PieceIsASocket", {kSource, Socket("PART_2")}, kArgs, 1, "\nError creating file $D/PART_2...", {}},
    Row{"PieceIsALinkToADevice", {kSource, Symlink("PART_1", "/dev/null")}, kArgs, 1,
        "\nError creating file $D/PART_1...", {}},

    // A piece that appears between the look at its name and its creation.
    Row{"PieceAppearsBeforeItIsCreated", {kSource, File("other", 100)}, kArgs, 1, kQuestion, {}}
        .Appearing("PART_1", "other").Fake(LinkBeforeCreate("PART_1", "other")),
    Row{"SecondPieceAppearsBeforeItIsCreated", {kSource, File("other", 100)}, kArgs, 1,
        "\nFile $D/PART_2 exists, Overwrite it (Y/N) ?..." + kNoTerminal, {1024}}
        .Appearing("PART_2", "other").Fake(LinkBeforeCreate("PART_2", "other")),
    Row{"SourceAppearsAsAPieceBeforeItIsCreated", {kSource}, kArgs, 1, "\nFile $D/PART_2" + kCollision,
        {1024}}.Appearing("PART_2", "source").Fake(LinkBeforeCreate("PART_2", "source")),

    Row{"PieceReplacedBeforeItIsFilled", {kSource, File("other", 100)}, kArgs, 1, "Error writing file $D/PART_1",
        {}}.Marked().Altering({"other"}).Appearing("PART_1", "other").Fake([](FakeRuntime& fake, const std::string& folder) {
          fake.before_piece_open = [folder](const std::string& path) {
            if (path == folder + "/PART_1" && access((folder + "/other").c_str(), F_OK) == 0) {
              ASSERT_EQ(rename((folder + "/other").c_str(), path.c_str()), 0);
            }
          };
        }),

    // Longer than the new piece: none of its old bytes may stay past the new ones.
    Row{"ExistingPieceOverwrittenAfterY", {kSource, File("PART_1", 5000)}, kArgs, 0,
        "\nFile $D/PART_1 exists, Overwrite it (Y/N) ?...", {1024, 1024, 952}}
        .Altering({"PART_1"}).Fake(Arrange([](FakeRuntime& f) { f.keys = {0x1579}; })),
    Row{"PieceLinkedToTheSourceDuringTheQuestion", {kSource, File("PART_1", 100)}, kArgs, 1,
        "\nFile $D/PART_1 exists, Overwrite it (Y/N) ?...\nFile $D/PART_1" + kCollision, {}}
        .Altering({"PART_1"}).Appearing("PART_1", "source").Fake([](FakeRuntime& fake, const std::string& folder) {
          fake.keys = {0x1579};
          fake.before_key = [folder] {
            ASSERT_EQ(rename((folder + "/source").c_str(), (folder + "/PART_1").c_str()), 0);
            ASSERT_EQ(link((folder + "/PART_1").c_str(), (folder + "/source").c_str()), 0);
          };
        }),

    // A name that leads to a piece made before, by a link made during the run.
    Row{"PieceLinkedToAMadePieceDuringTheQuestion", {kSource, File("PART_2", 100)}, kArgs, 1,
        "\nFile $D/PART_2 exists, Overwrite it (Y/N) ?...\nFile $D/PART_3 is the same file as $D/PART_1, not overwritten\n",
        {1024, 1024}}.Altering({"PART_2", "PART_3"}).Fake([](FakeRuntime& fake, const std::string& folder) {
          fake.keys = {0x1579};
          fake.before_key = [folder] {
            if (access((folder + "/PART_3").c_str(), F_OK) != 0) {
              ASSERT_EQ(link((folder + "/PART_1").c_str(), (folder + "/PART_3").c_str()), 0);
            }
          };
        }),
    // The same, at a name that held another file before the run.
    Row{"KnownPieceRelinkedToAMadePieceDuringTheQuestion", {kSource, File("PART_2", 100), File("PART_3", 100)},
        kArgs, 1,
        "\nFile $D/PART_2 exists, Overwrite it (Y/N) ?...\nFile $D/PART_3 is the same file as $D/PART_1, not overwritten\n",
        {1024, 1024}}.Altering({"PART_2", "PART_3"}).Fake([](FakeRuntime& fake, const std::string& folder) {
          fake.keys = {0x1579};
          fake.before_key = [folder] {
            ASSERT_EQ(unlink((folder + "/PART_3").c_str()), 0);
            ASSERT_EQ(link((folder + "/PART_1").c_str(), (folder + "/PART_3").c_str()), 0);
          };
        }),
    Row{"DanglingLinkToAPieceNotYetMade", {kSource, Symlink("PART_2", "PART_1")}, kArgs, 1,
        "\nFile $D/PART_2 is the same file as $D/PART_1, not overwritten\n", {1024}}
        .Altering({"PART_2"}).Fake(Arrange([](FakeRuntime& f) { f.keys = {0x1579}; })),
    Row{"LaterPiecesHardLinkedPastALengthThatReads0", {kSource, File("PART_2", 100), HardLink("PART_3", "PART_2")},
        kArgs, 1,
        "\nFile $D/PART_2 exists, Overwrite it (Y/N) ?...\nFile $D/PART_3 is the same file as $D/PART_2, not overwritten\n",
        {1024, 1024}}.Altering({"PART_2", "PART_3"}).Fake(Arrange([](FakeRuntime& f) {
          f.source_length_reads_0 = true;
          f.keys = {0x1579};
        })),
    // A change in place that keeps the length.
    Row{"SourceRewrittenInPlaceWhileAPieceIsMade", {kSource}, kArgs, 1, kReadError, {1024, 1024, 0}}
        .Altering({"source"}).Fake([](FakeRuntime& fake, const std::string& folder) {
          fake.before_source_read = [folder](std::int64_t at) {
            if (at == 1024) WriteAt(folder + "/source", 10, "abcd");
          };
        }),
    Row{"SourceRewrittenInPlaceWhileItsLastPieceIsRead", {kSource}, kArgs, 1, kReadError, {1024, 1024, 952}}
        .Altering({"source"}).Fake([](FakeRuntime& fake, const std::string& folder) {
          fake.before_source_read = [folder](std::int64_t at) {
            if (at == 2048) WriteAt(folder + "/source", 100, "abcd");
          };
        }),
    // While kestro waits at the question about piece 2, the source is
    // rewritten in place and its mtime put back: only its ctime tells.
    Row{"SourceRewrittenAtTheQuestionWithItsTimeTouchedBack", {kSource, File("PART_2", 100)}, kArgs, 1,
        "\nFile $D/PART_2 exists, Overwrite it (Y/N) ?..." + kReadError, {1024, 0}}
        .Altering({"source", "PART_2"}).Fake([](FakeRuntime& fake, const std::string& folder) {
          fake.keys = {0x1579};
          fake.before_key = [folder] { RewriteWithItsTimeTouchedBack(folder + "/source", 1500, "abcd"); };
        }),
    Row{"SourceRotatedByCopyAndTruncate", {kSource}, kArgs, 1, kReadError, {1024, 0}}
        .Altering({"source"}).Fake(BeforeOpen(3, [](const std::string& source, const std::string&) {
          ASSERT_EQ(truncate(source.c_str(), 0), 0);
          WriteAt(source, 0, Pattern(3000, 77));
        })),

    // Two piece names of one file.
    Row{"TwoPiecesHardLinked", {kSource, File("PART_1", 100), HardLink("PART_2", "PART_1")}, kArgs, 1,
        "\nFile $D/PART_2 is the same file as $D/PART_1, not overwritten\n", {}},
    // Of two such files, the pair whose later piece would be written first,
    // whichever file comes first by its identity.
    Row{"TwoPairsOfPiecesHardLinked", {File("source", 6000), File("PART_5", 100), HardLink("PART_6", "PART_5"),
        File("PART_1", 100), HardLink("PART_2", "PART_1")}, kArgs, 1,
        "\nFile $D/PART_2 is the same file as $D/PART_1, not overwritten\n", {}},
    Row{"TwoPiecesLinkedToOneFile", {kSource, File("old", 100), Symlink("PART_1", "old"), Symlink("PART_3", "old")},
        kArgs, 1, "\nFile $D/PART_3 is the same file as $D/PART_1, not overwritten\n", {}},

    // A piece that would be the source.
    Row{"PieceIsTheSource", {File("data_1", 3000)}, {"$D/data_1", "$D/data", "1"}, 1,
        "\nFile $D/data_1" + kCollision, {}},
    Row{"PieceIsTheSourceThroughAFolderLink", {File("data_1", 3000), Symlink("link", ".")},
        {"$D/data_1", "$D/link/data", "1"}, 1, "\nFile $D/link/data_1" + kCollision, {}},
    Row{"PieceIsTheSourceThroughDotDot", {File("data_1", 3000), Folder("sub")},
        {"$D/data_1", "$D/sub/../data", "1"}, 1, "\nFile $D/sub/../data_1" + kCollision, {}},
    Row{"SourceNamedThroughAFolderLink", {File("data_1", 3000), Symlink("link", ".")},
        {"$D/link/data_1", "$D/data", "1"}, 1, "\nFile $D/data_1" + kCollision, {}},
    Row{"PieceIsALinkToTheSource", {kSource, Symlink("PART_1", "source")}, kArgs, 1,
        "\nFile $D/PART_1" + kCollision, {}},
    Row{"PieceIsAHardLinkToTheSource", {kSource, HardLink("PART_1", "source")}, kArgs, 1,
        "\nFile $D/PART_1" + kCollision, {}},
    Row{"SourceIsALaterPiece", {File("data_2", 3000)}, {"$D/data_2", "$D/data", "1"}, 1,
        "\nFile $D/data_2" + kCollision, {}},
    Row{"SourceIsTheLastPiece", {File("data_3", 3000)}, {"$D/data_3", "$D/data", "1"}, 1,
        "\nFile $D/data_3" + kCollision, {}},
    Row{"SourceIsAPieceOfANameEndingInASlash", {Folder("sub"), File("sub/_2", 3000)}, {"$D/sub/_2", "$D/sub/", "1"},
        1, "\nFile $D/sub/_2" + kCollision, {}},
    Row{"PieceIsTheSourceInAFolderThatCannotBeListed", {kSource, HardLink("PART_3", "source")}, kArgs, 1,
        "\nFile $D/PART_3" + kCollision, {}}.Fake(Arrange([](FakeRuntime& f) { f.listing_fails = true; })),

    // A folder that folds case, as a FAT stick does: a piece name finds an
    // entry that differs from it in case, and is looked at before anything
    // is written. Where case is kept, such an entry is another file.
    Row{"SourceIsALaterPieceInOtherCase", {File("DATA_2", 3000)}, {"$D/DATA_2", "$D/data", "1"}, 1,
        "\nFile $D/data_2" + kCollision, {}}.CaseFolding(),
    Row{"TwoPiecesHardLinkedInTheSameCase", {kSource, File("PART_1", 100), HardLink("PART_3", "PART_1")}, kArgs, 1,
        "\nFile $D/PART_3 is the same file as $D/PART_1, not overwritten\n", {}}.CaseFolding(),
    Row{"TwoPiecesHardLinkedInOtherCase", {kSource, File("part_1", 100), HardLink("Part_3", "part_1")}, kArgs, 1,
        "\nFile $D/PART_3 is the same file as $D/PART_1, not overwritten\n", {}}.CaseFolding(),
    Row{"TwoPiecesHardLinkedInOtherCaseAfterYes", {kSource, File("part_1", 100), HardLink("Part_3", "part_1")},
        kArgs, 1, "\nFile $D/PART_3 is the same file as $D/PART_1, not overwritten\n", {}}
        .CaseFolding().Fake(Arrange([](FakeRuntime& f) { f.keys = {0x1579}; })),
    Row{"ExistingPieceInOtherCaseAsked", {kSource, File("part_2", 100)}, kArgs, 1,
        "\nFile $D/PART_2 exists, Overwrite it (Y/N) ?..." + kNoTerminal, {1024}}.CaseFolding(),
    Row{"PieceNamesInOtherCaseWhereCaseIsKept", {kSource, File("part_1", 100), HardLink("Part_3", "part_1")},
        kArgs, 0, "", {1024, 1024, 952}},

    // Names and paths out of the ordinary.
    Row{"PathOver1000Characters", {Folder(kDeep), File(kDeep + "/source", 2500)},
        {"$D/" + kDeep + "/source", "$D/" + kDeep + "/PART", "1"}, 0, "", {1024, 1024, 452}}
        .From(kDeep + "/source"),
    Row{"MissingSourceOnAPathOver1000Characters", {Folder(kDeep)},
        {"$D/" + kDeep + "/source", "$D/" + kDeep + "/PART", "1"}, 1,
        "Error opening file $D/" + kDeep + "/source", {}},
    Row{"NamesNotValidUtf8", {Folder("\xff\xfe\x80"), File("\xff\xfe\x80/s\xe9", 2500)},
        {"$D/\xff\xfe\x80/s\xe9", "$D/\xff\xfe\x80/b\xc3(", "1"}, 0, "", {1024, 1024, 452}}
        .From("\xff\xfe\x80/s\xe9"),
    Row{"NamesWithSpaces", {Folder(" my folder "), File(" my folder /the source", 2500)},
        {"$D/ my folder /the source", "$D/ my folder / a b ", "1"}, 0, "", {1024, 1024, 452}}
        .From(" my folder /the source"),
    Row{"PercentAndUnderscoresInNames", {Folder("x_1"), File("x_1/%s%n%x_", 2500)},
        {"$D/x_1/%s%n%x_", "$D/x_1/a_%s_", "1"}, 0, "", {1024, 1024, 452}}
        .From("x_1/%s%n%x_"),
    Row{"PercentInAMissingSource", {}, {"$D/%s%n", "$D/PART", "1"}, 1,
        "Error opening file $D/%s%n", {}},
    Row{"PercentInAPieceThatCannotBeMade", {kSource}, {"$D/source", "$D/%s%n/a_%s", "1"}, 1,
        "\nError creating file $D/%s%n/a_%s.xxh128...", {}},

    // Sizes out of the ordinary.
    Row{"EmptySource", {File("source", 0)}, kArgs, 0, "", {0}},
    Row{"SparseSourcePast4GiB", {Sparse("source", 4 * kGiB + 5000)},
        {"$D/source", "$D/PART", "1048576"}, 0, "", Pieces(4, kGiB, 5000)}
        .Fake(Arrange([](FakeRuntime& f) { f.discard_writes = true; })),
    Row{"MorePiecesThan65536", {File("source", 70 * 1024 * kKiB)}, kArgs, 0, "",
        Pieces(70 * 1024, kKiB, 0)},
};
// clang-format on

/// Makes the items of a row in folder.
void Build(const std::vector<Item>& items, const std::string& folder) {
  for (const Item& item : items) {
    const std::string path = folder + "/" + item.path;
    switch (item.kind) {
      case Item::kFile:
        WriteFile(path, Pattern(static_cast<std::size_t>(item.size), 23));
        break;
      case Item::kSparse: {
        WriteFile(path, "");
        fs::resize_file(path, static_cast<std::uintmax_t>(item.size));
        char byte = 0;
        for (std::int64_t at : {std::int64_t{0}, 2 * kGiB - 1, 2 * kGiB, 4 * kGiB - 1, 4 * kGiB, item.size - 1}) {
          ++byte;
          if (at < item.size) WriteAt(path, at, std::string(1, byte));
        }
        break;
      }
      case Item::kFolder:
        fs::create_directories(path);
        break;
      case Item::kSymlink:
        ASSERT_EQ(symlink(item.target.c_str(), path.c_str()), 0) << path;
        break;
      case Item::kHardLink:
        ASSERT_EQ(link((folder + "/" + item.target).c_str(), path.c_str()), 0) << path;
        break;
      case Item::kFifo:
        ASSERT_EQ(mkfifo(path.c_str(), 0666), 0) << path;
        break;
      case Item::kSocket: {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        ASSERT_LT(path.size(), sizeof address.sun_path) << path;
        path.copy(address.sun_path, path.size());
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        ASSERT_GE(fd, 0);
        const int bound = bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
        close(fd);
        ASSERT_EQ(bound, 0) << path;
        break;
      }
    }
  }
  for (auto item = items.rbegin(); item != items.rend(); ++item) {
    if (item->mode != 0) {
      ASSERT_EQ(chmod((folder + "/" + item->path).c_str(), item->mode), 0) << item->path;
    }
  }
}

class MatrixTest : public testing::TestWithParam<Row> {
 protected:
  ~MatrixTest() override { OpenUp(temp_.path()); }

  TempFolder temp_;
  TempFolder scratch_;  ///< Outside the snapshot: the captured output.
};

TEST_P(MatrixTest, Row) {
  const Row& row = GetParam();
  const std::string folder = fs::canonical(temp_.path()).string();
  if (row.unprivileged) {
    ASSERT_EQ(chmod(folder.c_str(), 0777), 0);
  }
  FullDisk full = row.full;
  std::optional<TmpfsMount> mount;
  if (full == FullDisk::kTmpfs) {
    ASSERT_EQ(mkdir((folder + "/small").c_str(), 0777), 0);
    mount.emplace(folder + "/small", static_cast<std::size_t>(row.room));
    if (!mount->mounted()) {
      full = row.fallback;
      std::printf("no tmpfs (%s): the room is kept by the fallback\n", std::strerror(mount->error()));
    }
  }
  std::optional<CaseFoldingMount> folding;
  if (row.case_folding) {
    ASSERT_EQ(mkdir(scratch_.Path("backing").c_str(), 0777), 0);
    folding.emplace(CASEFOLD_FS_PATH, scratch_.Path("backing"), folder);
    ASSERT_TRUE(folding->mounted() || !folding->possible()) << folding->why_not();
    if (!folding->mounted()) GTEST_SKIP() << "no case-folding file system: " << folding->why_not();
  }
  Build(row.items, folder);
  if (testing::Test::HasFatalFailure()) return;
  std::vector<std::string> args;
  for (const std::string& arg : row.args)
    args.push_back(Expand(arg, folder));
  const Snapshot before = TakeSnapshot(folder);

  ChildRun run;
  std::optional<FakeRuntime> fake;
  if (row.fake || full == FullDisk::kFake) {
    fake.emplace(args.at(0));
    if (row.fake) row.fake(*fake, folder);
    if (full == FullDisk::kFake) fake->disk_room = row.room;
    InstalledFake installed(&*fake);
    StdoutCapture capture(scratch_.Path("out"));
    run.status = RunMain(args);
    run.out = capture.Finish();
  } else {
    ChildOptions options;
    options.unprivileged = row.unprivileged;
    if (full == FullDisk::kFileSizeLimit || full == FullDisk::kShellFileSizeLimit) {
      options.file_size_limit = row.room;
      options.file_size_signal = full == FullDisk::kShellFileSizeLimit;
    }
    run = RunKestro(args, options);
  }

  EXPECT_EQ(run.status, row.status);
  EXPECT_EQ(run.out, Expand(row.out, folder));
  EXPECT_EQ(run.err, "");
  if (fake) {
    EXPECT_EQ(fake->open_handles, 0) << "every handle closed";
    EXPECT_EQ(fake->live_blocks, 0) << "every buffer given back";
  }

  const Snapshot after = TakeSnapshot(folder);
  std::map<fs::path, fs::path> resolved;  ///< Folder as named to folder as it is.
  auto relative = [&](const fs::path& path, const std::string& root) {
    auto [at, added] = resolved.try_emplace(path.parent_path());
    if (added) at->second = fs::weakly_canonical(at->first);
    return (at->second / path.filename()).lexically_relative(root).string();
  };
  const SnapshotEntry* source = nullptr;
  if (!row.pieces.empty()) {
    ASSERT_TRUE(before.count(row.source)) << row.source;
    source = &before.at(row.source);
  }
  std::set<std::string> allowed(row.altered.begin(), row.altered.end());
  std::set<std::string> pieces(row.altered.begin(), row.altered.end());
  for (const auto& [entry, of] : row.appearing) {
    pieces.insert(entry);
    auto found = after.find(entry);
    EXPECT_TRUE(found != after.end() && before.count(of) && found->second == before.at(of))
        << entry << " is not " << of << " as it was";
  }
  std::vector<std::string> wrong_pieces;
  std::int64_t offset = 0;
  for (std::size_t k = 1; k <= row.pieces.size(); ++k) {
    const std::string name = args.at(1) + "_" + std::to_string(k);
    const std::string key = relative(name, folder);
    pieces.insert(key);
    const std::int64_t size = row.pieces[k - 1];
    auto found = after.find(key);
    if (found == after.end() || !S_ISREG(found->second.mode)) {
      wrong_pieces.push_back(key + " is missing");
    } else if (fake && fake->discard_writes) {
      const FakeRuntime::Piece& recorded = fake->pieces[name];
      if (recorded.size != size || recorded.nonzero != source->NonzeroIn(offset, size))
        wrong_pieces.push_back(key + " received other bytes");
    } else if (found->second.size != size || found->second.Slice(0, size) != source->Slice(offset, size)) {
      wrong_pieces.push_back(key + " holds other bytes");
    }
    offset += size;
  }
  auto first_few = [](const std::vector<std::string>& lines) {
    std::string text;
    for (std::size_t i = 0; i < lines.size() && i < 10; ++i)
      text += "\n  " + lines[i];
    return text;
  };
  // A run that ended early after it changed what was there leaves its
  // temporary check file, the first name of it that was free, as its mark.
  if (row.status != 0 && (row.marked || !row.pieces.empty())) {
    const std::string check = CheckPathOf(args.at(1) + "_");
    std::string mark;
    for (int attempt = 0; attempt < pieces::kTemporaryNames && mark.empty(); ++attempt) {
      const std::string name = relative(pieces::TemporaryName(check, attempt), folder);
      if (!before.count(name)) mark = name;
    }
    EXPECT_TRUE(after.count(mark)) << mark << ", the mark of a divide that did not finish, is missing";
    pieces.insert(mark);
  }
  // A run that went through leaves the check file of its pieces, and any other none.
  if (row.status == 0 && !row.pieces.empty()) {
    const std::string check = CheckPathOf(args.at(1) + "_");
    pieces.insert(relative(check, folder));
    if (fake && fake->discard_writes) {
      EXPECT_TRUE(after.count(relative(check, folder))) << check << " is missing";  // Its bytes went nowhere.
    } else {
      EXPECT_TRUE(ReadFile(check) == CheckLinesOf(args.at(1) + "_", static_cast<std::int64_t>(row.pieces.size())))
          << check << " does not vouch for the pieces";
    }
  }
  EXPECT_TRUE(wrong_pieces.empty()) << first_few(wrong_pieces);
  const std::vector<std::string> differences = Differences(before, after, allowed, pieces);
  EXPECT_TRUE(differences.empty()) << first_few(differences);
}

INSTANTIATE_TEST_SUITE_P(Kestro, MatrixTest, testing::ValuesIn(kRows),
                         [](const auto& test) { return test.param.name; });

}  // namespace
}  // namespace kestro_test
