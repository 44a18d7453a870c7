// A divide with recovery pieces against what a hostile world does to it: a
// disk too small for the volumes and a file-size limit below them, told
// before piece 1; a volume cut short, or another file renamed over it,
// while the pieces are copied. None leaves a recovery file at its name.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "dialog_test.h"
#include "pieces/names.h"
#include "support/child_run.h"
#include "support/hooked_files.h"
#include "support/small_disk.h"

namespace fs = std::filesystem;

namespace {

std::set<std::string> NamesIn(const fs::path& folder) {
  std::set<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder))
    names.insert(entry.path().filename().string());
  return names;
}

using RecoveryHostileTest = DialogTest;

TEST_F(RecoveryHostileTest, ADiskTooSmallForTheVolumesIsToldBeforePiece1) {
  const fs::path small = dir_.path() / "small";
  fs::create_directory(small);
  const TmpfsMount disk(small.string(), 512 * 1024);
  if (!disk.mounted()) GTEST_SKIP() << "no tmpfs can be mounted here (root only)";
  // Three volumes of 200 KB do not fit.
  dir_.Write("source.bin", Pattern(600 * 1024, 3));
  CDivideDlg dialog;
  RunToOk(dialog, dir_.Path("source.bin"),
          [&](DialogDriver& d) {
            d.Type(IDC_TARGET, (small / "p").string());
            d.Type(IDC_PIECE_SIZE, "200");
            d.Type(IDC_RECOVERY_PIECES, "3");
          },
          {});
  EXPECT_EQ(boxes_.texts(), (std::vector<std::string>{"Disk may be full", "Error occured..."}));
  EXPECT_TRUE(NamesIn(small).empty()) << "nothing written";

  const ChildRun kestro = RunChild(KESTRO_PATH, {"-r", "3", dir_.Path("source.bin"), (small / "p").string(), "200"});
  EXPECT_EQ(kestro.status, 1);
  EXPECT_EQ(kestro.out.rfind("Error writing file " + (small / "p.vol").string(), 0), 0u) << kestro.out;
  EXPECT_TRUE(NamesIn(small).empty()) << "nothing written";
}

TEST_F(RecoveryHostileTest, AFileSizeLimitBelowAVolumeIsToldBeforePiece1) {
  // Pieces of 100 KB pass the limit; their volumes, a little longer, do not.
  dir_.Write("source.bin", Pattern(300 * 1024, 3));
  fs::create_directory(dir_.path() / "out");
  const std::int64_t limit = 100 * 1024 + 100;
  for (const bool signal : {false, true}) {
    SCOPED_TRACE(signal ? "SIGXFSZ at its default" : "SIGXFSZ ignored");
    const ChildOptions options{.file_size_limit = limit, .file_size_signal = signal};
    const ChildRun kestro =
        RunChild(KESTRO_PATH, {"-r", "1", dir_.Path("source.bin"), dir_.Path("out/p"), "100"}, options);
    EXPECT_EQ(kestro.status, 1);
    EXPECT_EQ(kestro.out, "Error writing file " + dir_.Path("out/p.vol000+001.par2"));
    EXPECT_TRUE(NamesIn(dir_.path() / "out").empty()) << "nothing written";
    const ChildRun divide =
        RunChild(QUARNEL_BENCH_PATH, {"divide", dir_.Path("source.bin"), dir_.Path("out/p"), "100", "1"}, options);
    EXPECT_EQ(divide.status, 1);
    EXPECT_EQ(divide.out, "[Error] Disk may be full\n[Error] Error occured...\n");
    EXPECT_TRUE(NamesIn(dir_.path() / "out").empty()) << "nothing written";
  }
}

struct VolumeChange {
  const char* name;
  bool renameOver;  ///< else cut short
};
void PrintTo(const VolumeChange& row, std::ostream* os) { *os << row.name; }

class VolumeChangeTest : public DialogTest, public testing::WithParamInterface<VolumeChange> {};

TEST_P(VolumeChangeTest, AVolumeChangedDuringTheRunFailsItAndNoneTakesItsName) {
  const VolumeChange& row = GetParam();
  dir_.Write("source.bin", Pattern(5 * 1024 + 300, 3));
  const std::string temporary = dir_.Path("p.vol001+001.par2.tmp");
  int writes = 0;
  winfile::HookedFiles hooked([&] {
    if (++writes != 3) return;
    if (row.renameOver) {
      // Of the same length: only which file it is tells it from the volume.
      dir_.Write("other", std::string(static_cast<std::size_t>(fs::file_size(temporary)), 's'));
      ASSERT_EQ(::rename(dir_.Path("other").c_str(), temporary.c_str()), 0);
    } else {
      ASSERT_EQ(::truncate(temporary.c_str(), 10), 0);
    }
  });
  CDivideDlg dialog;
  RunToOk(dialog, dir_.Path("source.bin"),
          [&](DialogDriver& d) {
            d.Type(IDC_TARGET, dir_.Path("p"));
            d.Type(IDC_PIECE_SIZE, "1");
            d.Type(IDC_RECOVERY_PIECES, "2");
          },
          {});
  EXPECT_EQ(boxes_.texts(), (std::vector<std::string>{"Error writing file " + temporary, "Error occured..."}));
  for (const std::string& name : NamesIn(dir_.path())) {
    EXPECT_FALSE(name == "p.par2" || pieces::IsRecoveryVolumeOf(name, "p_")) << name;
    if (name.find(".par2") != std::string::npos) {
      EXPECT_EQ(name, "p.vol001+001.par2.tmp") << "only someone's file";
    }
  }
  EXPECT_EQ(dir_.Exists("p.vol001+001.par2.tmp"), row.renameOver);
  if (row.renameOver) {
    EXPECT_EQ(dir_.Read("p.vol001+001.par2.tmp").find_first_not_of('s'), std::string::npos) << "someone's";
  }
  EXPECT_FALSE(dir_.Exists("p.xxh128")) << "no check file vouches for the pieces";
}

INSTANTIATE_TEST_SUITE_P(Changes, VolumeChangeTest,
                         testing::Values(VolumeChange{"CutShort", false}, VolumeChange{"RenamedOver", true}),
                         [](const auto& row) { return std::string(row.param.name); });

}  // namespace
