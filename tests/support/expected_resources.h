// What the program's resources must hold, each fact typed once: the
// resource tests and the shell tests take their expected rows from here.
#pragma once

#include <string>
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
