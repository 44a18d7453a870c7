/*
 * Checks the framework's text conversion, its replaceable message-box and file-dialog services,
 * its recent-file list and the folder a file dialog starts in. Scripted services take the place of
 * the installed ones while they are in scope and record what they were asked, so no real window
 * has to be answered. The installed services and the current folder are shared by the whole
 * process, so what one test changes there reaches the tests that run after it.
 */
#include <gtest/gtest.h>
#include <QSettings>
#include <QTemporaryDir>
#include <filesystem>

#include <string>
#include <vector>

#include "framework/app.h"
#include "framework/cwnd.h"
#include "framework/filedialog.h"
#include "framework/qt_text.h"
#include "support/scripted_boxes.h"
#include "support/scripted_dialogs.h"
#include "support/temp_folder.h"

TEST(QtText, AnyByteSequenceRoundTrips) {
  // The literal "\xff\xfe" ends before "bad" because b, a and d are hex digits and would be read
  // into the escape. The last sample passes its length, 10, since a plain literal would end at the
  // inner zero byte.
  const std::string samples[] = {
      "plain.txt",
      "caf\xc3\xa9",
      "\xff\xfe"
      "bad",
      "half \xc3",
      "\xed\xa0\x80 surrogate",
      "emoji \xf0\x9f\x98\x80",
      std::string("nul\0inside", 10),
  };
  for (const std::string& bytes : samples) {
    EXPECT_EQ(FromQString(ToQString(bytes)).str(), bytes);
  }
  // A round trip would also pass with some private mapping, so this pins valid UTF-8 to its usual
  // characters.
  EXPECT_EQ(ToQString(std::string("caf\xc3\xa9")), QString::fromUtf8("caf\xc3\xa9"));
}

TEST(MessageBoxes, EveryBoxGoesThroughTheInstalledHandler) {
  CWnd owner;
  ScriptedMessageBoxes boxes;
  // One answer is scripted; the two boxes after it find none waiting and give IDOK.
  boxes.Answer(IDNO);
  EXPECT_EQ(owner.MessageBox("question", "Warning", MB_YESNOCANCEL), IDNO);
  EXPECT_EQ(ShowMessageBox(nullptr, "told", "Information", MB_OK), IDOK);
  EXPECT_EQ(owner.MessageBox("no caption"), IDOK);
  EXPECT_EQ(boxes.shown(), (std::vector<ShownBox>{{"question", "Warning", MB_YESNOCANCEL, &owner},
                                                  {"told", "Information", MB_OK, nullptr},
                                                  {"no caption", "Error", MB_OK, &owner}}));
}

TEST(Services, AScopedServiceGivesTheOneBeforeItBack) {
  // The test main installs the real boxes, as the program's main does.
  MessageBoxService* const installed = SetMessageBoxService(nullptr);
  EXPECT_EQ(installed, &RealMessageBoxService());
  EXPECT_EQ(SetFileDialogService(nullptr), &RealFileDialogService());
  {
    ScriptedMessageBoxes outerBoxes;
    ScriptedFileDialogs outerFiles;
    {
      ScriptedMessageBoxes innerBoxes;
      ScriptedFileDialogs innerFiles;
      innerFiles.Choose("/inner");
      ShowMessageBox(nullptr, "inner", "Information", MB_OK);
      CFileDialog dialog(true);
      EXPECT_EQ(dialog.DoModal(), IDOK);
      EXPECT_EQ(dialog.GetPathName().str(), "/inner");
      EXPECT_EQ(innerBoxes.texts(), std::vector<std::string>{"inner"});
    }
    // nullopt scripts a dialog that is cancelled.
    outerFiles.Choose(std::nullopt);
    ShowMessageBox(nullptr, "outer", "Information", MB_OK);
    EXPECT_EQ(CFileDialog(true).DoModal(), IDCANCEL);
    EXPECT_EQ(outerBoxes.texts(), std::vector<std::string>{"outer"});
    // One request, not two: the inner dialog went to innerFiles.
    EXPECT_EQ(outerFiles.requests().size(), 1u);
  }
  // nullptr was installed before the scopes, so that is what they must leave behind; the same call
  // puts the real boxes back.
  EXPECT_EQ(SetMessageBoxService(installed), nullptr) << "the scopes did not give back the service before them";
}

TEST(RecentFileList, KeepsTheNewestFirstWithoutCopiesUpToItsSize) {
  CRecentFileList list("Recent File List", "File%d", 4);
  for (const char* path : {"/a", "/b", "/c", "/a", "/d", "/e"})
    list.Add(path);
  std::vector<std::string> files;
  for (const CString& file : list.files())
    files.push_back(file.str());
  // After /c the list is c, b, a; the second /a moves to the front (a, c, b), /d makes four, and
  // /e pushes out /b, by then the oldest.
  EXPECT_EQ(files, (std::vector<std::string>{"/e", "/d", "/a", "/c"}));

  QTemporaryDir dir;
  QSettings settings(dir.filePath("settings.conf"), QSettings::IniFormat);
  list.WriteList(settings);
  EXPECT_EQ(settings.value("Recent File List/File1").toString().toStdString(), "/e");
  EXPECT_EQ(settings.value("Recent File List/File4").toString().toStdString(), "/c");
  // A fifth entry, as a longer list would have left it, must not be read into a list of four.
  settings.setValue("Recent File List/File5", "/beyond the size");
  CRecentFileList again("Recent File List", "File%d", 4);
  again.ReadList(settings);
  EXPECT_EQ(again.files().size(), 4u);
  EXPECT_EQ(again.files().front().str(), "/e");
}

// The file dialog opens in the chosen file's folder, or in the nearest one
// above it that the dialog can show: Qt lists and enters only UTF-8 names.
TEST(FileDialogFolder, IsTheNearestFolderTheDialogCanShow) {
  const TempFolder dir;
  // These are Latin-1 bytes and no valid UTF-8, so the dialog can neither list nor enter the
  // folder.
  const std::string latin1Folder = "d\xe9p\xf4t";
  std::filesystem::create_directories(dir.Path(latin1Folder + "/inner"));
  std::filesystem::create_directories(dir.Path("caf\xc3\xa9"));
  dir.Write("plain.bin", "x");
  dir.Write(latin1Folder + "/caf\xe9.bin", "x");
  dir.Write("caf\xc3\xa9/caf\xe9.bin", "x");
  const struct Case {
    std::string initial;
    std::string folder;
  } cases[] = {
      {"$D/plain.bin", "$D"},                            // a file: its folder
      {"$D/caf\xc3\xa9", "$D/caf\xc3\xa9"},              // a folder: itself, UTF-8 beyond ASCII
      {"$D/caf\xc3\xa9/caf\xe9.bin", "$D/caf\xc3\xa9"},  // a file the dialog cannot list, in a folder it can
      {"$D/" + latin1Folder + "/caf\xe9.bin", "$D"},     // a folder the dialog cannot enter: the one above
      {"$D/" + latin1Folder + "/inner", "$D"},
      {"$D/gone/away.bin", "$D"},  // a folder that is not there
      {"$D/plain.bin/", "$D"},
      {"$D/./caf\xc3\xa9/../plain.bin", "$D"},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.initial);
    EXPECT_EQ(AfxFileDialogFolder(dir.Expand(c.initial).c_str()).str(), dir.Expand(c.folder));
  }
  // A relative name is taken from the current folder.
  const std::filesystem::path before = std::filesystem::current_path();
  // The folder of the relative name cannot be entered, so the answer is the one above it: the
  // current folder.
  std::filesystem::current_path(dir.path());
  EXPECT_EQ(AfxFileDialogFolder((latin1Folder + "/caf\xe9.bin").c_str()).str(), dir.path().string());
  std::filesystem::current_path(before);
}
