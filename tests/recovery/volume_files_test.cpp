// The volumes of a set while a divide makes them: under the first free
// temporary name, never over what is there, with the disk or the limit
// told at their creation, and removed unless they took their own names.
#include "recovery/volume_files.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "recovery/packets.h"
#include "recovery/set_plan.h"
#include "recovery/set_reader.h"
#include "recovery/volumes.h"
#include "support/child_run.h"
#include "support/recovery_sets.h"
#include "support/temp_folder.h"

namespace fs = std::filesystem;

namespace {

recovery::SetPlan PlanOfOnePiece(const std::string& piece) {
  recovery::HeadHash head;
  head.Add(piece.data(), piece.size());
  return recovery::SetPlan(recovery::SliceSizeOf(static_cast<std::int64_t>(piece.size())),
                           {{"p_1", static_cast<std::int64_t>(piece.size()), head.Result()}});
}

std::string Temporary(const std::string& name, int attempt) {
  return name + ".tmp" + (attempt == 0 ? std::string() : std::to_string(attempt));
}

TEST(VolumeFiles, EachUnderTheFirstFreeTemporaryNameAndGoneUnlessItTookItsName) {
  TempFolder folder;
  const std::string piece = Pattern(1000, 2);
  const recovery::SetPlan plan = PlanOfOnePiece(piece);
  // The first name of volume 0 is a file, that of volume 1 a link to nothing.
  folder.Write("p.vol000+001.par2.tmp", "someone's");
  fs::create_symlink(folder.Path("nowhere"), folder.Path("p.vol001+001.par2.tmp"));
  std::vector<std::string> made;
  {
    recovery::VolumeFiles volumes(
        plan, {folder.Path("p.vol000+001.par2"), folder.Path("p.vol001+001.par2"), folder.Path("p.vol002+001.par2")});
    std::size_t failed = 99;
    ASSERT_EQ(volumes.Create(Temporary, 100, &failed), recovery::VolumeFiles::Made::kMade);
    for (std::size_t e = 0; e < 3; ++e) {
      made.push_back(volumes.temporary(e));
      EXPECT_TRUE(volumes.IsVolume(e, volumes.temporary(e)));
      EXPECT_EQ(fs::file_size(volumes.temporary(e)), static_cast<std::uintmax_t>(recovery::VolumeLength(plan)));
    }
    EXPECT_EQ(made,
              (std::vector<std::string>{folder.Path("p.vol000+001.par2.tmp1"), folder.Path("p.vol001+001.par2.tmp1"),
                                        folder.Path("p.vol002+001.par2.tmp")}));
    EXPECT_FALSE(volumes.IsVolume(0, folder.Path("p.vol000+001.par2.tmp")));
    recovery::Encoder encoder(plan, volumes.slices());
    ASSERT_TRUE(encoder.BeginPiece(0));
    ASSERT_TRUE(encoder.Add(piece.data(), piece.size()));
    ASSERT_TRUE(encoder.EndPiece());
    ASSERT_TRUE(encoder.Finish());
    ASSERT_TRUE(volumes.Complete(recovery::CriticalPackets(plan, encoder.all_digests()), &failed));
    // Volume 1 takes its name; the others are let go.
    ASSERT_EQ(::rename(made[1].c_str(), volumes.name(1).c_str()), 0);
    volumes.Keep();
    // Someone's file in place of volume 2 is no volume.
    ASSERT_EQ(::unlink(made[2].c_str()), 0);
    folder.Write("p.vol002+001.par2.tmp", "theirs");
  }
  EXPECT_EQ(folder.Read("p.vol000+001.par2.tmp"), "someone's");
  EXPECT_TRUE(fs::is_symlink(folder.Path("p.vol001+001.par2.tmp")));
  EXPECT_FALSE(fs::exists(made[0]));
  EXPECT_EQ(folder.Read("p.vol002+001.par2.tmp"), "theirs");
  // The one renamed is a whole volume: its slice and the set's packets.
  std::unique_ptr<recovery::ByteSource> volume = recovery::OpenFileSource(folder.Path("p.vol001+001.par2"));
  ASSERT_TRUE(volume);
  recovery::ByteSource* const files[] = {volume.get()};
  const std::vector<recovery::FoundSet> sets = recovery::ScanFiles(files);
  ASSERT_EQ(sets.size(), 1u);
  EXPECT_TRUE(sets[0].complete());
  EXPECT_EQ(sets[0].usable_exponents(), (std::vector<std::uint32_t>{1}));
}

TEST(VolumeFiles, AVolumeThatTookItsNameGoesUnlessTheSetIsKept) {
  const std::string piece = Pattern(1000, 2);
  const recovery::SetPlan plan = PlanOfOnePiece(piece);
  TempFolder folder;
  for (const bool kept : {false, true}) {
    SCOPED_TRACE(kept ? "kept" : "not kept");
    {
      recovery::VolumeFiles volumes(plan, {folder.Path("p.vol000+001.par2")});
      std::size_t failed = 99;
      ASSERT_EQ(volumes.Create(Temporary, 3, &failed), recovery::VolumeFiles::Made::kMade);
      ASSERT_TRUE(volumes.Complete("", &failed));
      ASSERT_EQ(::rename(volumes.temporary(0).c_str(), volumes.name(0).c_str()), 0);
      if (kept) volumes.Keep();
    }
    EXPECT_EQ(fs::exists(folder.Path("p.vol000+001.par2")), kept);
    EXPECT_FALSE(fs::exists(folder.Path("p.vol000+001.par2.tmp")));
  }
  // Someone's file at a volume's name is never one of them.
  folder.Write("p.vol001+001.par2", "theirs");
  {
    recovery::VolumeFiles volumes(plan, {folder.Path("p.vol001+001.par2")});
    std::size_t failed = 99;
    ASSERT_EQ(volumes.Create(Temporary, 3, &failed), recovery::VolumeFiles::Made::kMade);
  }
  EXPECT_EQ(folder.Read("p.vol001+001.par2"), "theirs");
}

TEST(VolumeFiles, TellsWhyAVolumeCannotBeMadeAndLeavesNoneOfItsOwn) {
  const std::string piece = Pattern(300000, 2);
  const recovery::SetPlan plan = PlanOfOnePiece(piece);
  TempFolder folder;
  // Every temporary name of the second volume taken.
  for (int attempt = 0; attempt < 3; ++attempt)
    folder.Write("p.vol001+001.par2" + Temporary("", attempt), "");
  {
    recovery::VolumeFiles volumes(plan, {folder.Path("p.vol000+001.par2"), folder.Path("p.vol001+001.par2")});
    std::size_t failed = 99;
    EXPECT_EQ(volumes.Create(Temporary, 3, &failed), recovery::VolumeFiles::Made::kNoName);
    EXPECT_EQ(failed, 1u);
  }
  EXPECT_FALSE(fs::exists(folder.Path("p.vol000+001.par2.tmp")));
  // A file-size limit below a volume, with SIGXFSZ at its default.
  const ChildRun run = RunForked(
      [&] {
        recovery::VolumeFiles volumes(plan, {folder.Path("p.vol000+001.par2")});
        std::size_t failed = 99;
        const recovery::VolumeFiles::Made made = volumes.Create(Temporary, 3, &failed);
        std::printf("%d %zu", static_cast<int>(made), failed);
        return 0;
      },
      {.file_size_limit = 200000, .file_size_signal = true});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, std::to_string(static_cast<int>(recovery::VolumeFiles::Made::kNoRoom)) + " 0");
  EXPECT_FALSE(fs::exists(folder.Path("p.vol000+001.par2.tmp")));
}

}  // namespace
