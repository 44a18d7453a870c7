// The rename that gives a file its own name only where nothing is, on a
// file system that can rename without replacing and on one that cannot
// (casefold-fs, which also takes a name in other case for the one there).
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "posix/folders.h"
#include "support/casefold_mount.h"
#include "support/temp_folder.h"
#include "winfile/posix_file.h"

namespace winfile {
namespace {

/// What is at the new name before the rename.
struct RenameCase {
  const char* name;
  std::function<void(const std::string& folder)> arrange;  ///< makes what is at folder + "/to", if anything
  bool renamed;                                            ///< else refused with EEXIST, both names as they were
};

const RenameCase kCases[] = {
    {"NothingThere", [](const std::string&) {}, true},
    {"AFile", [](const std::string& d) { WriteFile(d + "/to", "someone else's"); }, false},
    {"AnEmptyFile", [](const std::string& d) { WriteFile(d + "/to", ""); }, false},
    {"ALinkThatLeadsNowhere", [](const std::string& d) { ASSERT_EQ(::symlink("nowhere", (d + "/to").c_str()), 0); },
     false},
    {"AFolder", [](const std::string& d) { ASSERT_EQ(::mkdir((d + "/to").c_str(), 0777), 0); }, false},
    // Where case folds, the same name in other case is the file there.
    {"AFileInOtherCase", [](const std::string& d) { WriteFile(d + "/TO", "someone else's"); }, false},
};

/// Renames folder/from to folder/to with how, after c arranged what is at
/// to; checks what each name holds afterwards.
void Check(const RenameCase& c, const std::string& folder, const std::function<bool(const char*, const char*)>& how,
           bool folds) {
  SCOPED_TRACE(c.name);
  const std::string from = folder + "/from";
  const std::string to = folder + "/to";
  WriteFile(from, "the check file");
  c.arrange(folder);
  const bool otherCase = std::string(c.name) == "AFileInOtherCase";
  const bool renamed = c.renamed || (otherCase && !folds);
  errno = 0;
  EXPECT_EQ(how(from.c_str(), to.c_str()), renamed) << std::strerror(errno);
  struct stat there {};
  if (renamed) {
    EXPECT_EQ(ReadFile(to), "the check file");
    EXPECT_NE(::lstat(from.c_str(), &there), 0) << "the old name is gone";
  } else {
    EXPECT_EQ(errno, EEXIST);
    EXPECT_EQ(ReadFile(from), "the check file") << "the file keeps its temporary name";
    EXPECT_EQ(::lstat(to.c_str(), &there), 0) << "what was there stays";
    if (S_ISREG(there.st_mode)) {
      EXPECT_NE(ReadFile(to), "the check file");
    }
  }
}

/// An empty folder below the test's, for one case.
std::string Fresh(const std::string& under, int index) {
  const std::string folder = under + "/" + std::to_string(index);
  EXPECT_EQ(::mkdir(folder.c_str(), 0777), 0) << folder;
  return folder;
}

TEST(RenameWithoutReplacing, GivesTheNameOnlyWhereNothingIs) {
  TempFolder dir;
  int index = 0;
  for (const RenameCase& c : kCases) {
    Check(
        c, Fresh(dir.path().string(), ++index),
        [](const char* from, const char* to) { return posix::RenameWithoutReplacing(from, to); }, false);
  }
}

TEST(RenameWithoutReplacing, AFileSystemThatCannotRenamesThroughASecondName) {
  TempFolder dir;
  TempFolder backing;
  const std::string mounted = dir.Path("folding");
  ASSERT_EQ(::mkdir(mounted.c_str(), 0777), 0);
  CaseFoldingMount folding(CASEFOLD_FS_PATH, backing.path().string(), mounted);
  ASSERT_TRUE(folding.mounted() || !folding.possible()) << folding.why_not();
  if (!folding.mounted()) GTEST_SKIP() << "no case-folding file system: " << folding.why_not();
  // casefold-fs refuses RENAME_NOREPLACE, as some file systems do.
  WriteFile(mounted + "/probe", "");
  EXPECT_NE(
      ::renameat2(AT_FDCWD, (mounted + "/probe").c_str(), AT_FDCWD, (mounted + "/probed").c_str(), RENAME_NOREPLACE),
      0);
  EXPECT_EQ(errno, EINVAL);
  int index = 0;
  for (const RenameCase& c : kCases) {
    Check(
        c, Fresh(mounted, ++index),
        [](const char* from, const char* to) { return posix::RenameWithoutReplacing(from, to); }, true);
  }
}

TEST(RenameWithoutReplacing, IsTheRenameOfTheFileLayer) {
  TempFolder dir;
  PosixFileInterface files;
  int index = 0;
  for (const RenameCase& c : kCases) {
    Check(
        c, Fresh(dir.path().string(), ++index),
        [&](const char* from, const char* to) { return files.Rename(from, to); }, false);
  }
}

}  // namespace
}  // namespace winfile
