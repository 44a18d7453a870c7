// The program in the user's language, and the keys of its dialogs in each
// language: German, the first translation, throughout; Qt's own buttons
// and dialogs in German too.
#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <QTimer>

#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "dialogs/divide_dlg.h"
#include "dialogs/unite_dlg.h"
#include "framework/filedialog.h"
#include "framework/msgbox.h"
#include "framework/translations.h"
#include "res/resource.h"
#include "shell/about_dlg.h"
#include "shell/main_frame.h"
#include "shell/tarvex_app.h"
#include "support/fault_winfile.h"
#include "support/scripted_boxes.h"
#include "support/scripted_dialogs.h"
#include "support/temp_folder.h"

namespace {

/// While alive, the program speaks language; English again after.
class InLanguage {
 public:
  // Keeps whether a catalogue was loaded, so that a test can stop at once where the language is
  // lacking and not fail on each text.
  explicit InLanguage(QLocale::Language language) : loaded_(AfxLoadTranslations(QLocale(language))) {}
  // Goes back to English and not to the language before, so these objects are not for nesting.
  ~InLanguage() { AfxLoadTranslations(QLocale(QLocale::English)); }
  // Not to be copied: the end of a copy would switch the program to English while the first object
  // is still alive.
  InLanguage(const InLanguage&) = delete;
  InLanguage& operator=(const InLanguage&) = delete;
  bool loaded() const { return loaded_; }

 private:
  bool loaded_;
};

// Scripted boxes are left to the tests that want them, since one test here needs Qt's real boxes
// and file dialogs.
class LanguageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Keeps the user's own settings out of the test; it has to be set before the program makes a
    // QSettings object.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QString::fromStdString(dir_.Path("config")));
  }
  void TearDown() override {
    theApp.CloseAllDocuments();
    // Carries out the deletions put off with deleteLater, which would otherwise wait for an event
    // loop and reach into the next test.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  TempFolder dir_;
};

// Leaves out empty labels, so what is listed depends on the moment: before a file is chosen the
// count lines are blank and do not appear. The "&" of a mnemonic stays in the text.
std::vector<std::string> Labels(QWidget* window) {
  std::vector<std::string> texts;
  for (QLabel* label : window->findChildren<QLabel*>()) {
    if (!label->text().isEmpty()) texts.push_back(label->text().toStdString());
  }
  return texts;
}

// Unlike Labels, this keeps buttons without a text, which would show up as empty strings.
std::vector<std::string> Buttons(QWidget* window) {
  std::vector<std::string> texts;
  for (QAbstractButton* button : window->findChildren<QAbstractButton*>())
    texts.push_back(button->text().toStdString());
  return texts;
}

TEST_F(LanguageTest, GermanShowsGermanInTheWindowsTheBoxesAndQtsOwnButtons) {
  const InLanguage german(QLocale::German);
  ASSERT_TRUE(german.loaded()) << "no German catalogue";
  ScriptedMessageBoxes boxes;
  theApp.m_arguments = QStringList{QStringLiteral("quarnel")};
  ASSERT_TRUE(theApp.InitInstance());
  QWidget* main = theApp.m_pMainWnd->m_hWnd;
  EXPECT_EQ(main->windowTitle().toStdString(), "Unbenannt - Quarnel");
  std::vector<std::string> menus;
  for (QAction* menu : static_cast<QMainWindow*>(main)->menuBar()->actions())
    menus.push_back(menu->text().toStdString());
  EXPECT_EQ(menus, (std::vector<std::string>{"&Datei", "&Ansicht", "&Hilfe"}));
  EXPECT_EQ(dynamic_cast<CMainFrame*>(theApp.m_pMainWnd)->m_wndStatusBar.GetPaneText(0).str(), "Bereit");

  // The dialog, its drop-down and its own box; the copy's box with a path.
  ScriptedFileDialogs files;
  dir_.Write("big.bin", std::string(3000, 'x'));
  std::string caption;
  std::vector<std::string> labels, buttons;
  std::string firstSize, count, recovery;
  CDivideDlg divide;
  // The order of the steps matters. The labels are read before a file is chosen, while the counts
  // are still empty, and OK is clicked before it too, to bring up the box for a missing file.
  RunModal(divide, [&](DialogDriver& d) {
    caption = divide.m_hWnd->windowTitle().toStdString();
    labels = Labels(divide.m_hWnd);
    buttons = Buttons(divide.m_hWnd);
    firstSize = qobject_cast<QComboBox*>(d.Control(IDC_COMMON_SIZES))->itemText(0).toStdString();
    d.Click(IDOK);  // no file chosen yet
    files.Choose(dir_.Path("big.bin"));
    d.Click(IDC_BROWSE);
    // 0.0009765625 is 1/1024, so with K it comes to exactly one byte, and the 3000 bytes give 3000
    // pieces. That is enough to show the German grouping, "3.000".
    d.Type(IDC_PIECE_SIZE, "0.0009765625K");  // a byte a piece: 3000 of them
    count = d.Text(IDC_PIECE_COUNT);
    d.Type(IDC_RECOVERY_PIECES, "1200");
    recovery = d.Text(IDC_RECOVERY_COUNT);
  });
  EXPECT_EQ(caption, "Datei teilen");
  EXPECT_EQ(labels, (std::vector<std::string>{"&Datei teilen", "&in", "&Größe je Stück", "KB", "&Reparaturstücke",
                                              "Fortschritt"}));
  EXPECT_EQ(buttons, (std::vector<std::string>{"Durch&suchen...", "OK", "Schließen"}));
  EXPECT_EQ(firstSize, "3,5-Zoll-Diskette");
  EXPECT_EQ(count, "= 3.000 Stück");
  EXPECT_EQ(recovery, "= beliebige 1.200 der 3.000 Stücke dürfen verloren gehen");
  // Exactly one box, the one from OK without a file: browsing and typing must bring none. The
  // assertion also guards the index below.
  ASSERT_EQ(boxes.shown().size(), 1u);
  EXPECT_EQ(boxes.shown()[0].text, "Leider ein Fehler beim Öffnen der Datei ");
  EXPECT_EQ(boxes.shown()[0].caption, "Fehler");
  ASSERT_EQ(files.requests().size(), 1u);
  EXPECT_EQ(files.requests()[0].title.str(), "Datei öffnen");
  EXPECT_EQ(files.requests()[0].filter.str(), "Alle Dateien|*.*||");
}

// Here the real Qt windows open. The test passes in its texts already in German, so the buttons
// alone show whether Qt's own translation is in force.
TEST_F(LanguageTest, GermanQtBoxesAndFileDialogsHaveGermanButtons) {
  const InLanguage german(QLocale::German);
  std::vector<std::string> box, dialog;
  // Must be queued before the box opens, since the call that opens it does not return until the
  // box is closed. The timer fires inside the box's own event loop.
  QTimer::singleShot(0, [&] {
    QWidget* modal = QApplication::activeModalWidget();
    ASSERT_NE(modal, nullptr);
    box = Buttons(modal);
    // Closes the box and so lets the blocked call return; without it the test would hang.
    static_cast<QDialog*>(modal)->reject();
  });
  QtMessageBox({nullptr, "Die Datei x existiert bereits. Überschreiben?", "Warnung", MB_YESNOCANCEL});
  QTimer::singleShot(0, [&] {
    QWidget* modal = QApplication::activeModalWidget();
    ASSERT_NE(modal, nullptr);
    // A file dialog has further buttons, such as those for moving between folders, so only the
    // ones in its button row are taken.
    for (QDialogButtonBox* row : modal->findChildren<QDialogButtonBox*>()) {
      for (QAbstractButton* button : row->buttons())
        dialog.push_back(button->text().toStdString());
    }
    static_cast<QDialog*>(modal)->reject();
  });
  FileDialogRequest request;
  request.title = "Datei öffnen";
  QtFileDialog(request);
  EXPECT_EQ(box, (std::vector<std::string>{"&Ja", "&Nein", "Abbrechen"}));
  EXPECT_EQ(dialog, (std::vector<std::string>{"&Öffnen", "Abbrechen"}));
}

/// The real file layer, but for one name, which looks up as the largest
/// file it can tell of.
class LargestFile : public winfile::FaultWinFile {
 public:
  explicit LargestFile(std::string path) : path_(std::move(path)) {}
  bool LookUp(const char* path, winfile::FileStatus* status, bool readable) override {
    // The real lookup runs first and fills in the whole status; then the length alone is replaced,
    // for the one path. The result of the lookup is passed on unchanged.
    const bool found = FaultWinFile::LookUp(path, status, readable);
    if (path_ == path) status->length = std::numeric_limits<std::int64_t>::max();
    return found;
  }

 private:
  std::string path_;
};

// With pieces of one byte the count equals the file's length, here 2^63 - 1, the largest a signed
// 64-bit number can hold. The file on the disk has a single byte; just its told length is large.
TEST_F(LanguageTest, TheCountShowsItsLargestValueWholeInEachLanguage) {
  dir_.Write("largest", "x");
  LargestFile files(dir_.Path("largest"));
  // Declared after the file layer it points to, so that it is destroyed first and the layer is no
  // longer installed when it goes.
  const winfile::ScopedFileInterface installed(&files);
  for (const auto& [language, text] : {std::pair{QLocale::English, "= 9,223,372,036,854,775,807 pieces"},
                                       std::pair{QLocale::German, "= 9.223.372.036.854.775.807 Stück"}}) {
    SCOPED_TRACE(text);
    // Outlives the dialog declared below it, so the language does not change while the dialog
    // still exists.
    const InLanguage in(language);
    ScriptedFileDialogs choices;
    CDivideDlg dialog;
    RunModal(dialog, [&](DialogDriver& d) {
      choices.Choose(dir_.Path("largest"));
      d.Click(IDC_BROWSE);
      d.Type(IDC_PIECE_SIZE, "0.0009765625K");  // a byte a piece
      auto* count = qobject_cast<QLabel*>(d.Control(IDC_PIECE_COUNT));
      ASSERT_NE(count, nullptr);
      EXPECT_EQ(count->text().toStdString(), text);
      // Measures the text in the label's own font against the room inside the label. The check
      // after it covers the other way to lose digits, a label that reaches past the dialog's right
      // edge.
      EXPECT_LE(count->fontMetrics().horizontalAdvance(count->text()), count->contentsRect().width())
          << "the label is cut";
      EXPECT_LE(count->geometry().right(), dialog.m_hWnd->rect().right()) << "the dialog cuts the label";
    });
  }
}

/// The dialogs, each made fresh.
const std::map<std::string, std::function<std::unique_ptr<CDialog>()>> kDialogs = {
    {"Divide", [] { return std::make_unique<CDivideDlg>(); }},
    {"Unite", [] { return std::make_unique<CUniteDlg>(); }},
    {"About", [] { return std::make_unique<CAboutDlg>(); }},
};

/// The letter after the "&" of text, lower case; 0 when it has none.
QChar Mnemonic(const QString& text) {
  // Stops one short of the end, so a lone "&" in last place is never followed past the text.
  for (qsizetype i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != QLatin1Char('&')) continue;
    // "&&" stands for a plain ampersand, so both are skipped: "A && &B" gives 'b'. Lower case
    // makes "&S" and "&s" count as the same key.
    if (text[i + 1] != QLatin1Char('&')) return text[i + 1].toLower();
    ++i;
  }
  return QChar();
}

struct KeyCase {
  QLocale::Language language;
  const char* dialog;
  /// Each field a label's mnemonic reaches; the first one has the focus when the dialog opens.
  std::vector<int> fields;
};
void PrintTo(const KeyCase& c, std::ostream* os) {
  *os << QLocale::languageToString(c.language).toStdString() << " " << c.dialog;
}

class KeyTest : public LanguageTest, public ::testing::WithParamInterface<KeyCase> {};

// Presses the mnemonic of each label and notes where the focus lands. In the German divide dialog
// "&Datei teilen" leads to the source, "&in" to the target, "&Größe je Stück" to the piece size
// and "&Reparaturstücke" to the recovery pieces.
TEST_P(KeyTest, EachLabelsMnemonicReachesItsFieldWithNoClash) {
  const KeyCase& c = GetParam();
  const InLanguage language(c.language);
  std::unique_ptr<CDialog> dialog = kDialogs.at(c.dialog)();
  std::vector<int> reached;
  int focused = 0;
  std::multiset<QChar> mnemonics;
  RunModal(*dialog, [&](DialogDriver&) {
    // Read before the first key is sent, as each key moves the focus.
    focused = GetWindowId(dialog->m_hWnd->focusWidget());
    // The letters of buttons are gathered for the clash check but not pressed, since Alt with a
    // button's letter would click it.
    for (QAbstractButton* button : dialog->m_hWnd->findChildren<QAbstractButton*>()) {
      if (const QChar key = Mnemonic(button->text()); !key.isNull()) mnemonics.insert(key);
    }
    for (QLabel* label : dialog->m_hWnd->findChildren<QLabel*>()) {
      const QChar key = Mnemonic(label->text());
      if (key.isNull()) continue;
      mnemonics.insert(key);
      // Alt and the letter, as the keyboard gives it.
      QTest::keyClick(dialog->m_hWnd->focusWidget(), key.toLatin1() ? static_cast<char>(key.toLatin1()) : 0,
                      Qt::AltModifier);
      // toLatin1 gives 0 for a letter outside Latin-1, a Cyrillic one for example. Such a letter
      // is sent as the text of a key event.
      if (!key.toLatin1()) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::AltModifier, QString(key));
        QApplication::sendEvent(dialog->m_hWnd->focusWidget(), &press);
      }
      reached.push_back(GetWindowId(dialog->m_hWnd->focusWidget()));
    }
  });
  EXPECT_EQ(reached, c.fields);
  // A dialog without fields, like About, starts on OK.
  EXPECT_EQ(focused, c.fields.empty() ? IDOK : c.fields.front()) << "the focus starts on the first field";
  // A letter taken twice is in the multiset twice, so it is also reported twice.
  for (const QChar key : mnemonics)
    EXPECT_EQ(mnemonics.count(key), 1u) << "Alt+" << QString(key).toStdString() << " is taken twice";
}

// The fields stand in the order in which the labels are found, and the first is also where the
// focus must start. Language and dialog together make the test's name, such as GermanUnite, so no
// pair may occur twice.
INSTANTIATE_TEST_SUITE_P(
    Languages, KeyTest,
    ::testing::Values(
        KeyCase{QLocale::English, "Divide", {IDC_SOURCE, IDC_TARGET, IDC_PIECE_SIZE, IDC_RECOVERY_PIECES}},
        KeyCase{QLocale::English, "Unite", {IDC_SOURCE, IDC_TARGET}}, KeyCase{QLocale::English, "About", {}},
        KeyCase{QLocale::German, "Divide", {IDC_SOURCE, IDC_TARGET, IDC_PIECE_SIZE, IDC_RECOVERY_PIECES}},
        KeyCase{QLocale::German, "Unite", {IDC_SOURCE, IDC_TARGET}}, KeyCase{QLocale::German, "About", {}}),
    [](const auto& row) { return QLocale::languageToString(row.param.language).toStdString() + row.param.dialog; });

}  // namespace
