// The string table: its rows, the texts Quarnel shows, and the form of the
// command rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "res/quarnel_resources.h"
#include "res/resource.h"
#include "support/expected_resources.h"

namespace {

std::string Row(UINT id) {
  CString text;
  // Records a missing row without stopping. The empty text then goes back to the caller, whose own
  // checks run on.
  EXPECT_TRUE(AfxLoadString(id, text)) << "no row " << id;
  return std::string(static_cast<const char*>(text));
}

TEST(StringTable, HoldsExactlyTheFortyTwoRowsInAscendingOrder) {
  std::vector<UINT> ids;
  for (const STRINGTABLEENTRY& entry : AfxStringTable())
    ids.push_back(entry.id);
  EXPECT_EQ(ids, expected::kStringTableIds);
  // Checks the expected list itself, so that dropping an id from it and from the table together
  // does not go unseen.
  EXPECT_EQ(expected::kStringTableIds.size(), 42u);
}

struct FixedRow {
  UINT id;
  std::string text;
};

// Names a row by its number in test listings, leaving out its text, which may hold newlines.
void PrintTo(const FixedRow& row, std::ostream* out) { *out << "row " << row.id; }

class FixedText : public testing::TestWithParam<FixedRow> {};

TEST_P(FixedText, IsTheRowsText) { EXPECT_EQ(Row(GetParam().id), GetParam().text); }

/// The rows with a fixed text: the commands' rows, then the others.
std::vector<FixedRow> FixedRows() {
  // No id may appear in both lists: the tests are named after the ids, and GoogleTest rejects a
  // repeated name.
  std::vector<FixedRow> rows;
  for (const expected::CommandText& command : expected::kCommandTexts)
    rows.push_back({command.command, command.Row()});
  for (const expected::StringRow& row : expected::kFixedStrings)
    rows.push_back({row.id, row.text});
  return rows;
}

INSTANTIATE_TEST_SUITE_P(Rows, FixedText, testing::ValuesIn(FixedRows()),
                         [](const testing::TestParamInfo<FixedRow>& row) {
                           return "Row" + std::to_string(row.param.id);
                         });

TEST(StringTable, DocumentStringIsTheTitleFollowedByEightEmptyFields) {
  const std::string text = Row(IDR_MAINFRAME);
  // Eight newlines separate nine fields, of which the title is the first.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 8);
  EXPECT_EQ(text.substr(0, text.find('\n')), Row(AFX_IDS_APP_TITLE));
}

/// Rows of commands: a non-empty prompt, one "\n", a non-empty tooltip.
void ExpectPromptAndTooltip(UINT id) {
  const std::string text = Row(id);
  // In "Open a file\nOpen" the newline is at 11 and the tooltip starts at 12.
  const auto newline = text.find('\n');
  // Must come before the arithmetic below, as npos + 1 wraps round to 0. It leaves only this
  // function, so a caller's loop goes on to the next id.
  ASSERT_NE(newline, std::string::npos) << id << ": " << text;
  EXPECT_GT(newline, 0u) << id << " has no prompt";
  EXPECT_LT(newline + 1, text.size()) << id << " has no tooltip";
  // A second newline would mean a third field.
  EXPECT_EQ(text.find('\n', newline + 1), std::string::npos) << id << ": " << text;
}

TEST(StringTable, FrameworkCommandRowsHoldPromptAndTooltip) {
  for (const UINT id : {ID_FILE_NEW, ID_FILE_CLOSE, ID_FILE_SAVE_AS, ID_EDIT_CLEAR, ID_EDIT_CLEAR_ALL, ID_EDIT_COPY,
                        ID_EDIT_CUT, ID_EDIT_FIND, ID_EDIT_PASTE, ID_EDIT_REPEAT, ID_EDIT_REPLACE, ID_EDIT_SELECT_ALL,
                        ID_EDIT_UNDO, ID_EDIT_REDO, ID_WINDOW_SPLIT, ID_NEXT_PANE, ID_PREV_PANE}) {
    ExpectPromptAndTooltip(id);
  }
}

TEST(StringTable, WindowMenuRowsHoldAPromptOnly) {
  // Unlike the commands above, these rows must have no newline, and so no tooltip part.
  for (const UINT id : {AFX_IDS_SCSIZE, AFX_IDS_SCMOVE, AFX_IDS_SCMINIMIZE, AFX_IDS_SCMAXIMIZE, AFX_IDS_SCNEXTWINDOW,
                        AFX_IDS_SCPREVWINDOW, AFX_IDS_SCCLOSE, AFX_IDS_SCRESTORE, AFX_IDS_SCTASKLIST}) {
    const std::string text = Row(id);
    EXPECT_FALSE(text.empty()) << id;
    EXPECT_EQ(text.find('\n'), std::string::npos) << id << ": " << text;
  }
}

TEST(StringTable, OfferedCommandsRowsHoldPromptAndTooltip) {
  std::vector<UINT> offered;
  // Reads the ids from the menu and the toolbar themselves, so a command added there is checked
  // without a change here. One offered in both is checked twice, which does no harm.
  for (const MENUPOPUPTEMPLATE& popup : kMainMenu.popups) {
    for (const MENUITEMTEMPLATE& item : popup.items)
      offered.push_back(item.id);
  }
  for (const UINT id : kMainToolbar.items) {
    // A separator is no command, so no row is asked of it.
    if (id != ID_SEPARATOR) offered.push_back(id);
  }
  // Without this, an empty menu and toolbar would pass with nothing checked.
  ASSERT_FALSE(offered.empty());
  for (const UINT id : offered)
    ExpectPromptAndTooltip(id);
}

TEST(StringTable, ToolbarButtonsHaveTheirTooltips) {
  const auto tooltip = [](UINT id) {
    const std::string text = Row(id);
    // For a row without a newline, npos + 1 is 0 and the whole text comes back, which then fails
    // the comparison unless it equals the tooltip.
    return text.substr(text.find('\n') + 1);
  };
  const std::vector<unsigned> buttons = expected::ToolbarButtons();
  // Pins the buttons and their order first, so the loop below cannot pass on a short list.
  ASSERT_EQ(buttons, (std::vector<unsigned>{ID_FILE_OPEN, ID_FILE_UNITE, ID_APP_ABOUT}));
  for (const unsigned id : buttons)
    EXPECT_EQ(tooltip(id), expected::TextOf(id).tooltip) << id;
}

TEST(StringTable, MissingRowLoadsAsEmptyAndFalse) {
  // Starts non-empty, so the test can see that a failed load clears the string and does not leave
  // the old text in place.
  CString text = "stale";
  EXPECT_FALSE(AfxLoadString(1, text));
  EXPECT_TRUE(text.IsEmpty());
}

}  // namespace
