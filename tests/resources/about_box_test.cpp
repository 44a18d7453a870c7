// Dialog template 100, the About box.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "res/quarnel_resources.h"
#include "res/resource.h"

namespace {

// The style is compared as a whole, so a bit too many fails as surely as one missing. Place and
// size are in dialog units, not pixels.
TEST(AboutBox, FrameCaptionAndFont) {
  const DLGTEMPLATE* dlg = AfxFindDialogTemplate(IDD_ABOUTBOX);
  ASSERT_NE(dlg, nullptr);
  EXPECT_EQ(dlg->style, DS_MODALFRAME | DS_SETFONT | WS_POPUP | WS_CAPTION | WS_SYSMENU);
  EXPECT_EQ(dlg->exStyle, 0u);
  EXPECT_EQ(std::vector<int>({dlg->x, dlg->y, dlg->cx, dlg->cy}), (std::vector<int>{0, 0, 225, 60}));
  EXPECT_STREQ(dlg->caption, "About Quarnel");
  EXPECT_EQ(dlg->pointSize, 8);
  EXPECT_STREQ(dlg->typeface, "MS Sans Serif");
}

// Holds the class name as a std::string, so the defaulted comparison goes by its letters and not
// by a pointer. The member order must match the braces that fill it below.
struct Control {
  std::string windowClass;
  DWORD style;
  DWORD exStyle;
  std::vector<int> rect;
  int id;
  int resource;
  bool operator==(const Control&) const = default;
};

// GoogleTest prints both lists through this when they differ. std::dec is needed because std::hex
// would stick to the stream and turn the coordinates and ids hexadecimal.
std::ostream& operator<<(std::ostream& out, const Control& c) {
  out << c.windowClass << " style 0x" << std::hex << c.style << " ex 0x" << c.exStyle << std::dec << " at";
  for (const int v : c.rect)
    out << ' ' << v;
  return out << " id " << c.id << " resource " << c.resource;
}

TEST(AboutBox, ControlsInCreationOrder) {
  const DLGTEMPLATE* dlg = AfxFindDialogTemplate(IDD_ABOUTBOX);
  ASSERT_NE(dlg, nullptr);
  std::vector<Control> controls;
  for (const DLGITEMTEMPLATE& item : dlg->items) {
    controls.push_back(
        {item.windowClass, item.style, item.exStyle, {item.x, item.y, item.cx, item.cy}, item.id, item.resource});
  }
  constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
  // Three controls share IDC_STATIC, so their order in the list tells them apart. The vectors must
  // agree in length and order.
  const std::vector<Control> expected = {
      {"STATIC", kChild | SS_ICON, 0, {13, 14, 21, 20}, IDC_STATIC, IDR_MAINFRAME},
      {"STATIC", kChild | WS_GROUP | SS_NOPREFIX, 0, {43, 14, 119, 8}, IDC_STATIC, 0},
      {"STATIC", kChild | WS_GROUP, 0, {43, 30, 126, 8}, IDC_STATIC, 0},
      {"BUTTON", kChild | WS_GROUP | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, {186, 7, 32, 14}, IDOK, 0},
  };
  EXPECT_EQ(controls, expected);
}

TEST(AboutBox, Texts) {
  const DLGTEMPLATE* dlg = AfxFindDialogTemplate(IDD_ABOUTBOX);
  ASSERT_NE(dlg, nullptr);
  // Asserted, not expected: with fewer items the indexing below would run past the end.
  ASSERT_EQ(dlg->items.size(), 4u);
  EXPECT_STREQ(dlg->items[1].text, "Quarnel version 1.00");
  // The second line is the program's own: it tells the licence, as
  // debian/copyright and the metainfo do.
  EXPECT_STREQ(dlg->items[2].text, "Free software under the GNU GPL 3 or later.");
  EXPECT_STREQ(dlg->items[3].text, "OK");
}

TEST(AboutBox, IconIsTheProgramIcon) {
  const DLGTEMPLATE* dlg = AfxFindDialogTemplate(IDD_ABOUTBOX);
  ASSERT_NE(dlg, nullptr);
  // Guards items[0], the control that carries the icon's resource number.
  ASSERT_FALSE(dlg->items.empty());
  EXPECT_FALSE(AfxLoadIconImage(dlg->items[0].resource, 32).isNull());
}

}  // namespace
