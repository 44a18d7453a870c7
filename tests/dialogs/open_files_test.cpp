// What a run of a dialog leaves open while it tells how it ended: nothing.
// The file layer keeps closed handles open from one piece to the next, and
// a box may wait for the user as long as the user likes (a stick to be
// pulled, a folder to be removed), so every handle of the run must be closed
// by the time any box shows that does not belong to a copy in progress.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "dialog_test.h"
#include "support/fault_winfile.h"
#include "support/unite_texts.h"

namespace fs = std::filesystem;

namespace {

/// The descriptors this process has open now.
int OpenDescriptors() {
  int count = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd"))
    ++count;
  return count - 1;  // the iterator's own
}

/// The descriptors open now on the folder root (a real path) or on anything
/// in it, removed files included, each as "fd N -> path".
std::vector<std::string> DescriptorsInto(const std::string& root) {
  std::vector<std::string> found;
  for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
    std::error_code error;
    const std::string target = fs::read_symlink(entry.path(), error).string();
    if (error) continue;  // closed meanwhile
    if (target == root || target.rfind(root + "/", 0) == 0)
      found.push_back("fd " + entry.path().filename().string() + " -> " + target);
  }
  return found;
}

class OpenFilesTest : public DialogTest {
 protected:
  /// Records the descriptors open at every box with only an OK button: how
  /// many, and those on folder or in it.
  void WatchDescriptors(const TempFolder& folder) {
    atBox_.clear();
    boxes_.OnEachBox([this, root = fs::canonical(folder.path()).string()](const ShownBox& box) {
      if (box.type == MB_OK) atBox_.push_back({box.text, OpenDescriptors(), DescriptorsInto(root)});
    });
  }

  /// Types fill's fields, counts the descriptors, then lets OK run.
  std::function<void(DialogDriver&)> CountingBefore(const std::function<void(DialogDriver&)>& fill) {
    return [this, fill](DialogDriver& d) {
      fill(d);
      before_ = OpenDescriptors();
    };
  }

  /// Every box seen with the descriptors open then: as many as before the
  /// run, and none on the source, a piece, the output or their folder (a
  /// count alone would miss one closed too many beside one left open).
  void ExpectNothingOfTheRunOpen(const std::vector<std::string>& expectedTexts) {
    std::vector<std::string> texts;
    for (const auto& [text, open, inFolder] : atBox_) {
      texts.push_back(text);
      EXPECT_EQ(open, before_) << "descriptors open while \"" << text << "\" shows";
      EXPECT_EQ(inFolder, std::vector<std::string>{}) << "open on the run's files while \"" << text << "\" shows";
    }
    EXPECT_EQ(texts, expectedTexts);
  }

  struct AtBox {
    std::string text;
    int open;
    std::vector<std::string> inFolder;
  };
  std::vector<AtBox> atBox_;
  int before_ = -1;
};

TEST_F(OpenFilesTest, NothingOfADivideIsOpenWhenItsLastBoxShows) {
  struct Case {
    const char* name;
    std::function<void(TempFolder&)> prepare;
    std::vector<int> answers;
    std::vector<std::string> texts;  ///< with $D for the folder
  } cases[] = {
      {"the whole file", [](TempFolder&) {}, {}, {"Successful"}},
      {"declined at piece 3", [](TempFolder& d) { d.Write("p_3", "old"); }, {IDNO}, {"Error occured..."}},
      {"a folder at piece 4",
       [](TempFolder& d) { fs::create_directory(d.Path("p_4")); },
       {},
       {"Error creating output file $D/p_4", "Error occured..."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    folder.Write("source", Pattern(6 * 1024 + 100));
    c.prepare(folder);
    for (const int answer : c.answers)
      boxes_.Answer(answer);
    WatchDescriptors(folder);
    CDivideDlg dialog;
    RunToOk(dialog, folder.Path("source"), CountingBefore([&](DialogDriver& d) {
              d.Type(IDC_TARGET, folder.Path("p"));
              d.Type(IDC_PIECE_SIZE, "1");
            }),
            {});
    std::vector<std::string> texts;
    for (const std::string& text : c.texts)
      texts.push_back(folder.Expand(text));
    ExpectNothingOfTheRunOpen(texts);
  }
}

TEST_F(OpenFilesTest, NothingOfAUniteIsOpenWhenItsLastBoxShows) {
  struct Case {
    const char* name;
    std::function<void(TempFolder&)> prepare;
    std::vector<int> answers;
    std::vector<std::string> texts;  ///< with $D for the folder
  } cases[] = {
      {"every piece", [](TempFolder&) {}, {IDYES}, {kUnitedUnchecked}},
      {"over an old output", [](TempFolder& d) { d.Write("out", "old"); }, {IDYES, IDYES}, {kUnitedUnchecked}},
      {"a piece that fails to read", [](TempFolder&) {}, {IDYES}, {"Error reading file $D/p_5", "Error occured..."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    for (int n = 1; n <= 6; ++n)
      folder.Write("p_" + std::to_string(n), Pattern(1024, static_cast<unsigned>(n)));
    c.prepare(folder);
    winfile::FaultWinFile faults;  // over the real layer, which keeps the handles
    winfile::ScopedFileInterface use(&faults);
    if (std::string(c.name) == "a piece that fails to read") faults.FailReadAt(folder.Path("p_5"), 100);
    for (const int answer : c.answers)
      boxes_.Answer(answer);
    WatchDescriptors(folder);
    CUniteDlg dialog;
    RunToOk(dialog, folder.Path("p_1"),
            CountingBefore([&](DialogDriver& d) { d.Type(IDC_TARGET, folder.Path("out")); }), {});
    std::vector<std::string> texts;
    for (const std::string& text : c.texts)
      texts.push_back(folder.Expand(text));
    ExpectNothingOfTheRunOpen(texts);
  }
}

}  // namespace
