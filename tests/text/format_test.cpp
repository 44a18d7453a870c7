/*
 * Runs a table of formats through wsprintfA and compares whole strings. The rows cover a
 * 5000-character argument, a missing argument, a lone trailing percent, and "%d", which stays as
 * text and takes no argument.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "text/format.h"

TEST(FormatText, ReplacesEachPercentSInOrderAndNeverCuts) {
  const std::string longPath(5000, 'x');
  struct Case {
    std::string format;
    std::vector<std::string> args;
    std::string expected;
  } cases[] = {
      {"Error opening file %s", {"/a/b"}, "Error opening file /a/b"},
      {"File %s alread exists, overwrite it ?", {longPath}, "File " + longPath + " alread exists, overwrite it ?"},
      {"%s and %s", {"one", "two"}, "one and two"},
      {"100%% %d %s", {"done"}, "100% %d done"},
      {"missing %s", {}, "missing "},
      {"trailing %", {}, "trailing %"},
  };
  for (const Case& c : cases) {
    std::vector<std::string_view> views(c.args.begin(), c.args.end());
    CString out;
    // The argument count is fixed where the call is written, so each count needs its own call; a
    // row may hold at most two arguments, since default passes just the first two.
    switch (views.size()) {
      case 0:
        out = wsprintfA(c.format);
        break;
      case 1:
        out = wsprintfA(c.format, views[0]);
        break;
      default:
        out = wsprintfA(c.format, views[0], views[1]);
        break;
    }
    EXPECT_EQ(out.str(), c.expected) << c.format;
  }
}
