// The files of a set while a divide makes them: under the first free
// temporary name, never over what is there, with the disk or the limit
// told at their making, and removed unless the set is kept.
#include "recovery/set_files.h"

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

/// The set's files of one piece in folder: volumes of 0 … volumes - 1, and the index.
recovery::SetFiles FilesOf(const recovery::SetPlan& plan, const TempFolder& folder, int volumes, int first = 0) {
  std::vector<std::string> names;
  for (int e = first; e < first + volumes; ++e)
    names.push_back(folder.Path("p.vol00" + std::to_string(e) + "+001.par2"));
  return recovery::SetFiles(plan, names, folder.Path("p.par2"));
}

TEST(SetFiles, EachUnderTheFirstFreeTemporaryNameAndWholeOnceComplete) {
  TempFolder folder;
  const std::string piece = Pattern(1000, 2);
  const recovery::SetPlan plan = PlanOfOnePiece(piece);
  // The first name of volume 0 is a file, that of volume 1 a link to nothing.
  folder.Write("p.vol000+001.par2.tmp", "someone's");
  fs::create_symlink(folder.Path("nowhere"), folder.Path("p.vol001+001.par2.tmp"));
  std::vector<std::string> made;
  std::string critical;
  {
    recovery::SetFiles files = FilesOf(plan, folder, 3);
    std::size_t failed = 99;
    ASSERT_EQ(files.Create(Temporary, 100, &failed), recovery::SetFiles::Made::kMade);
    ASSERT_EQ(files.count(), 4u);
    for (std::size_t f = 0; f < 4; ++f) {
      made.push_back(files.temporary(f));
      EXPECT_TRUE(files.IsFile(f, files.temporary(f)));
      EXPECT_EQ(fs::file_size(files.temporary(f)),
                static_cast<std::uintmax_t>(f < 3 ? recovery::VolumeLength(plan) : recovery::CriticalLength(plan)));
    }
    EXPECT_EQ(made,
              (std::vector<std::string>{folder.Path("p.vol000+001.par2.tmp1"), folder.Path("p.vol001+001.par2.tmp1"),
                                        folder.Path("p.vol002+001.par2.tmp"), folder.Path("p.par2.tmp")}));
    EXPECT_FALSE(files.IsFile(0, folder.Path("p.vol000+001.par2.tmp")));
    recovery::Encoder encoder(plan, files.slices());
    ASSERT_TRUE(encoder.BeginPiece(0));
    ASSERT_TRUE(encoder.Add(piece.data(), piece.size()));
    ASSERT_TRUE(encoder.EndPiece());
    ASSERT_TRUE(encoder.Finish());
    critical = recovery::CriticalPackets(plan, encoder.all_digests());
    ASSERT_TRUE(files.Complete(critical, &failed));
    // Volume 1 and the index take their names; the others are let go.
    ASSERT_EQ(::rename(made[1].c_str(), files.name(1).c_str()), 0);
    ASSERT_EQ(::rename(made[3].c_str(), files.name(3).c_str()), 0);
    files.Keep();
    // Someone's file in place of volume 2 is no volume.
    ASSERT_EQ(::unlink(made[2].c_str()), 0);
    folder.Write("p.vol002+001.par2.tmp", "theirs");
  }
  EXPECT_EQ(folder.Read("p.vol000+001.par2.tmp"), "someone's");
  EXPECT_TRUE(fs::is_symlink(folder.Path("p.vol001+001.par2.tmp")));
  EXPECT_FALSE(fs::exists(made[0]));
  EXPECT_EQ(folder.Read("p.vol002+001.par2.tmp"), "theirs");
  EXPECT_EQ(folder.Read("p.par2"), critical) << "the index is the critical packets";
  // The volume renamed is whole: its slice and the set's packets.
  std::unique_ptr<recovery::ByteSource> volume = recovery::OpenFileSource(folder.Path("p.vol001+001.par2"));
  ASSERT_TRUE(volume);
  recovery::ByteSource* const files[] = {volume.get()};
  const std::vector<recovery::FoundSet> sets = recovery::ScanFiles(files);
  ASSERT_EQ(sets.size(), 1u);
  EXPECT_TRUE(sets[0].complete());
  EXPECT_EQ(sets[0].usable_exponents(), (std::vector<std::uint32_t>{1}));
}

TEST(SetFiles, TheFilesThatTookTheirNamesGoUnlessTheSetIsKept) {
  const std::string piece = Pattern(1000, 2);
  const recovery::SetPlan plan = PlanOfOnePiece(piece);
  TempFolder folder;
  for (const bool kept : {false, true}) {
    SCOPED_TRACE(kept ? "kept" : "not kept");
    {
      recovery::SetFiles files = FilesOf(plan, folder, 1);
      std::size_t failed = 99;
      ASSERT_EQ(files.Create(Temporary, 3, &failed), recovery::SetFiles::Made::kMade);
      ASSERT_TRUE(files.Complete(std::string(static_cast<std::size_t>(recovery::CriticalLength(plan)), 'c'), &failed));
      for (std::size_t f = 0; f < files.count(); ++f)
        ASSERT_EQ(::rename(files.temporary(f).c_str(), files.name(f).c_str()), 0);
      if (kept) files.Keep();
    }
    EXPECT_EQ(fs::exists(folder.Path("p.vol000+001.par2")), kept);
    EXPECT_EQ(fs::exists(folder.Path("p.par2")), kept);
    EXPECT_FALSE(fs::exists(folder.Path("p.vol000+001.par2.tmp")));
    EXPECT_FALSE(fs::exists(folder.Path("p.par2.tmp")));
  }
  // Someone's files at their names are never of the set.
  folder.Write("p.vol001+001.par2", "theirs");
  fs::remove(folder.Path("p.par2"));
  folder.Write("p.par2", "theirs too");
  {
    recovery::SetFiles files = FilesOf(plan, folder, 1, 1);
    std::size_t failed = 99;
    ASSERT_EQ(files.Create(Temporary, 3, &failed), recovery::SetFiles::Made::kMade);
  }
  EXPECT_EQ(folder.Read("p.vol001+001.par2"), "theirs");
  EXPECT_EQ(folder.Read("p.par2"), "theirs too");
}

TEST(SetFiles, TellsWhyAFileCannotBeMadeAndLeavesNoneOfItsOwn) {
  const std::string piece = Pattern(300000, 2);
  const recovery::SetPlan plan = PlanOfOnePiece(piece);
  TempFolder folder;
  // Every temporary name of the index taken.
  for (int attempt = 0; attempt < 3; ++attempt)
    folder.Write(Temporary("p.par2", attempt), "");
  {
    recovery::SetFiles files = FilesOf(plan, folder, 2);
    std::size_t failed = 99;
    EXPECT_EQ(files.Create(Temporary, 3, &failed), recovery::SetFiles::Made::kNoName);
    EXPECT_EQ(failed, 2u);
  }
  EXPECT_FALSE(fs::exists(folder.Path("p.vol000+001.par2.tmp")));
  EXPECT_FALSE(fs::exists(folder.Path("p.vol001+001.par2.tmp")));
  // A file-size limit below a volume, with SIGXFSZ at its default.
  const ChildRun run = RunForked(
      [&] {
        recovery::SetFiles files = FilesOf(plan, folder, 1, 3);
        std::size_t failed = 99;
        const recovery::SetFiles::Made made = files.Create(Temporary, 3, &failed);
        std::printf("%d %zu", static_cast<int>(made), failed);
        return 0;
      },
      {.file_size_limit = 200000, .file_size_signal = true});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, std::to_string(static_cast<int>(recovery::SetFiles::Made::kNoRoom)) + " 0");
  EXPECT_FALSE(fs::exists(folder.Path("p.vol003+001.par2.tmp")));
}

}  // namespace
