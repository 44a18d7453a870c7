// Every example of the manual pages, run as written, in the order the page
// gives them, on a file of its own: the shell lines through /bin/sh with
// the built kestro first on the PATH, the quarnel lines through the program
// itself, doing in its dialog what the page says to do there.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <QApplication>
#include <QSettings>
#include <QTimer>

#include <unistd.h>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "framework/cwnd.h"
#include "framework/dialog.h"
#include "framework/filedialog.h"
#include "framework/qt_text.h"
#include "res/resource.h"
#include "shell/tarvex_app.h"
#include "support/dialog_driver.h"
#include "support/scripted_boxes.h"
#include "support/temp_folder.h"
#include "support/unite_texts.h"

namespace fs = std::filesystem;

namespace {

/// The lines between .EX and .EE of a manual page, in order, with groff's
/// escapes undone.
std::vector<std::string> Examples(const std::string& page) {
  std::ifstream in(page);
  EXPECT_TRUE(in.good()) << "cannot read " << page;
  std::vector<std::string> out;
  bool inside = false;
  for (std::string line; std::getline(in, line);) {
    if (line == ".EX") {
      inside = true;
    } else if (line == ".EE") {
      inside = false;
    } else if (inside) {
      out.push_back(Replace(Replace(line, "\\-", "-"), "\\e", "\\"));
    }
  }
  return out;
}

/// Runs command with /bin/sh in folder; the built programs come first on
/// the PATH. Returns the exit status.
int Shell(const std::string& command, const fs::path& folder) {
  const std::string path = std::string(QUARNEL_BIN_DIR) + ":" + (getenv("PATH") ? getenv("PATH") : "/usr/bin:/bin");
  const std::string line =
      "cd '" + folder.string() + "' && PATH='" + path + "' /bin/sh -c '" + command + "' </dev/null";
  return system(line.c_str());
}

/// words as the shell in folder makes them, patterns expanded.
std::vector<std::string> ShellWords(const std::string& words, const fs::path& folder) {
  const std::string command = "cd '" + folder.string() + "' && set -- " + words + " && printf '%s\\0' \"$@\"";
  std::string out;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;)
      out.append(buffer, n);
    EXPECT_EQ(pclose(pipe), 0) << command;
  }
  std::vector<std::string> args;
  for (std::size_t at = 0, end; (end = out.find('\0', at)) != std::string::npos; at = end + 1)
    args.push_back(out.substr(at, end - at));
  return args;
}

/// The page as man shows it, on one line, with single blanks.
std::string Rendered(const std::string& page) {
  const std::string command = "LC_ALL=C.UTF-8 MANWIDTH=1000 man -E UTF-8 -l '" + page + "' 2>/dev/null";
  std::string text;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;)
      text.append(buffer, n);
    EXPECT_EQ(pclose(pipe), 0) << command;
  }
  std::string out;
  for (char c : text) {
    if (std::isspace(static_cast<unsigned char>(c))) {
      if (!out.empty() && out.back() != ' ') out += ' ';
    } else {
      out += c;
    }
  }
  return out;
}

/// What a page says to do in the dialog that a quarnel example opens: the
/// name that replaces the proposed "result", the size to type (none when
/// empty), the words that say so, which the page must hold, and the
/// recovery pieces to type (none when empty).
struct DialogSteps {
  std::string name;
  std::string size;
  std::vector<std::string> words;
  std::string recovery = {};
};

class ManExamplesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("XDG_CONFIG_HOME", dir_.Path("config").c_str(), 1);
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QString::fromStdString(dir_.Path("config")));
    fs::create_directories(dir_.Path("home"));
    original_ = Pattern(3'000'000);
    dir_.Write("home/backup.tar", original_);
    dir_.Write("home/dvd.iso", Pattern(200'000, 7));
    dir_.Write("home/big.iso", Pattern(300'000, 9));
  }

  /// Runs the quarnel example args (after the program's name) in folder,
  /// doing steps in its dialog, then pressing OK and Close.
  void RunQuarnel(const std::vector<std::string>& args, const DialogSteps& steps, const fs::path& folder) {
    const fs::path before = fs::current_path();
    fs::current_path(folder);
    theApp.m_arguments = QStringList{QStringLiteral("quarnel")};
    for (const std::string& arg : args)
      theApp.m_arguments << ToQString(arg);  // as main takes its words, byte for byte
    bool ran = false;
    QTimer::singleShot(0, [&] {
      auto* dialog = dynamic_cast<CDialog*>(CWnd::FromHandlePermanent(QApplication::activeModalWidget()));
      if (!dialog) return;
      ran = true;
      DialogDriver driver(*dialog, [](const std::string& what) { ADD_FAILURE() << what; });
      EXPECT_EQ(driver.Text(IDC_SOURCE), (folder / args.back()).string()) << "the file named, byte for byte";
      const std::string proposed = driver.Text(IDC_TARGET);
      const std::string result = (folder / "result").string();
      EXPECT_EQ(proposed, result) << "the page says the dialog proposes result";
      if (!steps.name.empty() && proposed.size() >= 6 && proposed.ends_with("result")) {
        driver.Type(IDC_TARGET, proposed.substr(0, proposed.size() - 6) + steps.name);
      }
      if (!steps.size.empty()) driver.Type(IDC_PIECE_SIZE, steps.size);
      if (!steps.recovery.empty()) driver.Type(IDC_RECOVERY_PIECES, steps.recovery);
      driver.Click(IDOK);
      driver.Click(IDCANCEL);  // Close
    });
    EXPECT_TRUE(theApp.InitInstance());
    theApp.CloseAllDocuments();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    fs::current_path(before);
    EXPECT_TRUE(ran) << "no dialog came up";
  }

  /// Runs every example of page: a quarnel line through the program, with
  /// its words as the shell makes them and the steps given for that line,
  /// any other through the shell. The examples name the mount points of
  /// /media and /mnt, which stand for folders under media/ and mnt/ here.
  void RunPage(const std::string& page, const std::map<std::string, DialogSteps>& steps,
               const std::vector<std::string>& expected) {
    const std::vector<std::string> examples = Examples(std::string(QUARNEL_MAN_DIR) + "/" + page);
    EXPECT_EQ(examples, expected) << "the page's examples changed; so must this test";
    const std::string rendered = Rendered(std::string(QUARNEL_MAN_DIR) + "/" + page);
    for (const auto& [line, step] : steps) {
      for (const std::string& words : step.words)
        EXPECT_NE(rendered.find(words), std::string::npos) << page << " does not say \"" << words << "\"";
    }
    fs::create_directories(dir_.Path("media/stick"));
    fs::create_directories(dir_.Path("mnt/stick"));
    for (const std::string& example : examples) {
      SCOPED_TRACE(example);
      if (example.starts_with("quarnel ")) {
        ASSERT_TRUE(steps.contains(example)) << "no steps for this example";
        const DialogSteps& step = steps.at(example);
        // An output that is there already is replaced after a Yes.
        if (!step.name.empty() && fs::exists(dir_.Path("home/" + step.name))) boxes_.Answer(IDYES);
        RunQuarnel(ShellWords(example.substr(8), dir_.Path("home")), step, dir_.Path("home"));
      } else {
        EXPECT_EQ(Shell(Replace(Replace(example, "/media/", dir_.Path("media/")), "/mnt/", dir_.Path("mnt/")),
                        dir_.Path("home")),
                  0);
      }
    }
  }

  /// The pieces base_1, base_2, ... in folder, in order, up to the first missing.
  std::vector<std::int64_t> PieceSizes(const std::string& base) const {
    std::vector<std::int64_t> sizes;
    for (int n = 1; FileSize(dir_.Path(base + "_" + std::to_string(n))) >= 0; ++n)
      sizes.push_back(FileSize(dir_.Path(base + "_" + std::to_string(n))));
    return sizes;
  }

  TempFolder dir_;
  ScriptedMessageBoxes boxes_;
  std::string original_;
};

constexpr std::int64_t kFloppyPiece = 1423 * 1024;
constexpr std::int64_t kFloppy = 1'457'664;

TEST_F(ManExamplesTest, QuarnelPage) {
  dir_.Write("home/caf\xe9.bin", "named in Latin-1");
  RunPage("quarnel.1",
          {{"quarnel -divide backup.tar",
            {"backup", "1423", {"replace result by backup,", "Then type 1423 as the size", "and press OK"}}},
           {"quarnel -unite backup_1", {"backup.tar", "", {"replace result by backup.tar and press OK"}}},
           {"quarnel -divide caf*.bin", {"", "", {"Name such a file on the command line"}}},
           {"quarnel -divide big.iso",
            {"big", "30", {"Replace result by big, type 30 as the size and 1 as the recovery pieces"}, "1"}}},
          {"quarnel -divide caf*.bin", "quarnel -divide backup.tar", "quarnel -unite backup_1",
           "xxh128sum -c backup.xxh128", "cat $(ls -v backup_*) > backup.tar", "quarnel -divide big.iso",
           "par2 verify big.par2", "par2 repair big.par2"});
  // Pieces for the floppies, each fitting one, that give the file back.
  const std::vector<std::int64_t> sizes = PieceSizes("home/backup");
  EXPECT_EQ(sizes, (std::vector<std::int64_t>{kFloppyPiece, kFloppyPiece, 3'000'000 - 2 * kFloppyPiece}));
  for (std::int64_t size : sizes)
    EXPECT_LE(size, kFloppy);
  EXPECT_EQ(dir_.Read("home/backup.tar"), original_);
  EXPECT_FALSE(dir_.Exists("home/result"));
  std::vector<std::string> texts;
  for (const ShownBox& box : boxes_.shown())
    texts.push_back(box.text);
  ASSERT_EQ(texts.size(), 5u)
      << "Successful twice, the question before replacing backup.tar, the end of uniting, Successful";
  EXPECT_EQ(texts[0], "Successful");
  EXPECT_EQ(texts[1], "Successful");
  EXPECT_EQ(texts[3], UnitedChecked(dir_.Path("home/backup.xxh128")));
  EXPECT_EQ(texts[4], "Successful");
  // Ten pieces for ten sticks, and the set of one recovery piece beside them.
  EXPECT_EQ(PieceSizes("home/big").size(), 10u);
  EXPECT_TRUE(dir_.Exists("home/big.par2"));
  EXPECT_TRUE(dir_.Exists("home/big.vol000+001.par2"));
  // The file whose name is not UTF-8, divided from the command line.
  EXPECT_EQ(dir_.Read("home/result_1"), "named in Latin-1");
}

TEST_F(ManExamplesTest, KestroPage) {
  const std::string photo = Pattern(70'000, 11);
  fs::create_directories(dir_.Path("home/photos"));
  dir_.Write("home/photos/a.jpg", photo);
  RunPage(
      "kestro.1",
      {{"quarnel -unite backup_1", {"backup.tar", "", {"replacing the proposed output result by backup.tar"}}}},
      {"kestro backup.tar backup 1423", "kestro dvd.iso /media/stick/dvd 4194303", "kestro big.iso /mnt/stick/big 700M",
       "tar c photos | kestro - /mnt/stick/photos 4G", "xxh128sum -c backup.xxh128",
       "cat $(ls -v backup_*) > backup.tar", "quarnel -unite backup_1", "kestro -r 2 backup.tar /media/stick/safe 300",
       "cd /media/stick && par2 verify safe.par2", "cd /media/stick && par2 repair safe.par2"});
  const std::vector<std::int64_t> sizes = PieceSizes("home/backup");
  EXPECT_EQ(sizes, (std::vector<std::int64_t>{kFloppyPiece, kFloppyPiece, 3'000'000 - 2 * kFloppyPiece}));
  for (std::int64_t size : sizes)
    EXPECT_LE(size, kFloppy);
  EXPECT_EQ(PieceSizes("media/stick/dvd"), (std::vector<std::int64_t>{200'000}));
  EXPECT_EQ(dir_.Read("media/stick/dvd_1"), dir_.Read("home/dvd.iso"));
  EXPECT_EQ(PieceSizes("mnt/stick/big"), (std::vector<std::int64_t>{300'000}));
  // The archive that tar wrote into the pipe, in one piece with its check file.
  EXPECT_EQ(PieceSizes("mnt/stick/photos").size(), 1u);
  EXPECT_TRUE(dir_.Exists("mnt/stick/photos.xxh128"));
  EXPECT_EQ(Shell("tar xOf " + dir_.Path("mnt/stick/photos_1") + " photos/a.jpg > a.jpg", dir_.Path("mnt")), 0);
  EXPECT_TRUE(dir_.Read("mnt/a.jpg") == photo) << "the photo, out of the piece";
  // Ten pieces of 300 KB and two recovery pieces beside them.
  EXPECT_EQ(PieceSizes("media/stick/safe").size(), 10u);
  EXPECT_TRUE(dir_.Exists("media/stick/safe.par2"));
  EXPECT_TRUE(dir_.Exists("media/stick/safe.vol001+001.par2"));
  EXPECT_EQ(dir_.Read("home/backup.tar"), original_);
  ASSERT_FALSE(boxes_.shown().empty());
  EXPECT_EQ(boxes_.shown().back().text, UnitedChecked(dir_.Path("home/backup.xxh128")));
}

// FILES names every file the program keeps, and the groups of its own
// settings as they are written.
TEST_F(ManExamplesTest, FilesNamesWhatTheProgramKeeps) {
  dir_.Write("home/notes.txt", "a document");
  theApp.m_arguments = QStringList{QStringLiteral("quarnel"), QString::fromStdString(dir_.Path("home/notes.txt"))};
  ASSERT_TRUE(theApp.InitInstance());
  // Browse's dialog, opened and cancelled.
  QTimer::singleShot(0, [] {
    if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
  });
  CFileDialog files(true);
  EXPECT_EQ(files.DoModal(), IDCANCEL);
  theApp.SaveStdProfileSettings();
  theApp.CloseAllDocuments();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

  const std::string rendered = Rendered(std::string(QUARNEL_MAN_DIR) + "/quarnel.1");
  const std::string section =
      rendered.substr(rendered.find(" FILES "), rendered.find(" BUGS ") - rendered.find(" FILES "));
  std::vector<std::string> kept;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(dir_.Path("config"))) {
    if (!entry.is_regular_file()) continue;
    const std::string name = "~/.config/" + fs::relative(entry.path(), dir_.Path("config")).string();
    kept.push_back(name);
    EXPECT_NE(section.find(name), std::string::npos) << "FILES does not name " << name;
    std::ifstream in(entry.path());
    for (std::string line; std::getline(in, line);) {
      if (name.ends_with("Quarnel.conf") && line.starts_with("[")) {
        EXPECT_NE(section.find(line), std::string::npos) << "FILES does not name the group " << line;
      }
    }
  }
  EXPECT_EQ(kept.size(), 2u) << "the settings and the file dialog's";
}

}  // namespace
