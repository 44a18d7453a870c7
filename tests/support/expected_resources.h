// What the program's resources must hold, each fact typed once: the
// resource tests and the shell tests take their expected rows from here.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace expected {

/// The command numbers the program offers.
inline constexpr unsigned kDivide = 57601;
inline constexpr unsigned kUnite = 32771;
inline constexpr unsigned kAbout = 57664;
inline constexpr unsigned kExit = 57665;
inline constexpr unsigned kViewToolbar = 59392;
inline constexpr unsigned kViewStatusBar = 59393;
/// A toolbar separator.
inline constexpr unsigned kSeparator = 0;

/// One item of the main menu.
struct MenuItem {
  const char* popup;
  const char* text;
  unsigned command;
};

/// The main menu, popup by popup, item by item.
inline const std::vector<MenuItem> kMenu = {
    {"&File", "&Divide...\tCtrl+D", kDivide}, {"&File", "&Unite...\tCtrl+U", kUnite},   {"&File", "E&xit", kExit},
    {"&View", "&Toolbar", kViewToolbar},      {"&View", "&Status Bar", kViewStatusBar}, {"&Help", "&About...", kAbout},
};

/// The popups of the menu bar, in order.
inline std::vector<std::string> MenuPopups() {
  std::vector<std::string> popups;
  for (const MenuItem& item : kMenu) {
    if (popups.empty() || popups.back() != item.popup) popups.push_back(item.popup);
  }
  return popups;
}

/// The string-table row of a command: its status-bar prompt and its tooltip.
struct CommandText {
  unsigned command;
  const char* prompt;
  const char* tooltip;

  /// The row as the string table holds it: "prompt\ntooltip".
  std::string Row() const { return std::string(prompt) + "\n" + tooltip; }
};

/// The rows of the commands the menu and the toolbar offer.
inline const std::vector<CommandText> kCommandTexts = {
    {kUnite, "Unite files into one large file", "Unite"},
    {kDivide, "Divide / split file into smaller pieces", "Split"},
    {kAbout, "Display program information, version number and copyright", "About"},
    {kExit, "Quit the application; prompts to save documents", "Exit"},
    {kViewToolbar, "Show or hide the toolbar", "Toggle ToolBar"},
    {kViewStatusBar, "Show or hide the status bar", "Toggle StatusBar"},
};

/// The row of command; a row with empty texts when there is none.
inline CommandText TextOf(unsigned command) {
  for (const CommandText& text : kCommandTexts) {
    if (text.command == command) return text;
  }
  return {command, "", ""};
}

/// The ids of the string table's rows, in ascending order.
inline const std::vector<unsigned> kStringTableIds = {
    128,   32771, 57344, 57345, 57600, 57601, 57602, 57603, 57604, 57632, 57633, 57634, 57635, 57636,
    57637, 57640, 57641, 57642, 57643, 57644, 57653, 57664, 57665, 57680, 57681, 59136, 59137, 59138,
    59139, 59140, 59141, 59392, 59393, 61184, 61185, 61186, 61187, 61188, 61189, 61190, 61202, 61203};

/// One row of the string table.
struct StringRow {
  unsigned id;
  const char* text;
};

/// The rows with a fixed text besides the commands' rows (kCommandTexts):
/// the document string, the title, the idle prompt, the other unite row and
/// the status bar's indicators.
inline const std::vector<StringRow> kFixedStrings = {
    {128, "Quarnel\n\n\n\n\n\n\n\n"},
    {57344, "Quarnel"},
    {57345, "Ready"},
    {57603, "Unite splitted files into one larger file\nUnite"},
    {59136, "EXT"},
    {59137, "CAP"},
    {59138, "NUM"},
    {59139, "SCRL"},
    {59140, "OVR"},
    {59141, "REC"},
};

/// Version information 1.
struct VersionInfo {
  std::vector<unsigned> fileVersion;
  std::vector<unsigned> productVersion;
  unsigned fileFlagsMask;
  unsigned fileFlags;
  unsigned fileOS;
  unsigned fileType;
  unsigned fileSubtype;
  const char* stringBlock;  ///< the language and code page of the strings, in hex
  unsigned translationLanguage;
  unsigned translationCodePage;
  /// The string block, key and value, in order.
  std::vector<std::pair<std::string, std::string>> strings;
};

inline const VersionInfo kVersion = {
    {1, 0, 0, 0},
    {1, 0, 0, 0},
    0x3F,
    0,
    4,
    1,
    0,
    "040904b0",
    0x0409,
    1200,
    {
        {"FileDescription", "Quarnel : To split / divide and to unite back files"},
        {"FileVersion", "1, 0, 0, 0"},
        {"InternalName", "quarnel"},
        {"OriginalFilename", "quarnel.EXE"},
        {"ProductName", "Quarnel"},
        {"ProductVersion", "1, 0, 0, 0"},
    },
};

/// The toolbar's buttons, in order, separators included.
inline const std::vector<unsigned> kToolbar = {kDivide, kUnite, kSeparator, kAbout};

/// The toolbar's buttons without the separators.
inline std::vector<unsigned> ToolbarButtons() {
  std::vector<unsigned> buttons;
  for (const unsigned command : kToolbar) {
    if (command != kSeparator) buttons.push_back(command);
  }
  return buttons;
}

}  // namespace expected
