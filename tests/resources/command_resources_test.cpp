// Menu, accelerator table and toolbar 128, and how they fit one another.
#include <gtest/gtest.h>

#include <cctype>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "res/quarnel_resources.h"
#include "res/resource.h"
#include "support/expected_resources.h"

namespace {

// One menu item flattened together with its popup's text, so that the whole menu compares as a
// single list. The texts keep their '&' and tab.
struct Item {
  std::string popup;
  std::string text;
  UINT id;
  bool operator==(const Item&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Item& item) {
  return out << item.popup << " > " << item.text << " (" << item.id << ")";
}

std::vector<Item> MenuItems() {
  std::vector<Item> items;
  const MENUTEMPLATE* menu = AfxFindMenu(IDR_MAINFRAME);
  // A missing menu gives an empty list, which fails the comparison with the expected items instead
  // of crashing.
  if (!menu) return items;
  for (const MENUPOPUPTEMPLATE& popup : menu->popups) {
    for (const MENUITEMTEMPLATE& item : popup.items)
      items.push_back({popup.text, item.text ? item.text : "", item.id});
  }
  return items;
}

TEST(Menu, HasThreePopupsWithTheirItemsAndNoSeparators) {
  std::vector<Item> expected;
  for (const expected::MenuItem& item : expected::kMenu)
    expected.push_back({item.popup, item.text, item.command});
  EXPECT_EQ(MenuItems(), expected);
}

/// The mnemonic of a menu text, upper-cased; 0 unless exactly one '&' has one.
char Mnemonic(const std::string& text) {
  // "E&xit" gives 'X'. "Save &&" gives 0, since a second '&' follows the first, and so does a text
  // that ends in its only '&'.
  const auto amp = text.find('&');
  if (amp == std::string::npos || amp + 1 >= text.size() || text.find('&', amp + 1) != std::string::npos) return 0;
  // toupper is undefined for negative values, which a plain char may hold, hence the cast to
  // unsigned char first.
  return static_cast<char>(std::toupper(static_cast<unsigned char>(text[amp + 1])));
}

TEST(Menu, MnemonicsAreUniqueOnTheBarAndWithinEachPopup) {
  const MENUTEMPLATE* menu = AfxFindMenu(IDR_MAINFRAME);
  ASSERT_NE(menu, nullptr);
  // insert reports false in its second member when the key is already there, which is how a
  // repeated mnemonic shows.
  std::set<char> bar;
  for (const MENUPOPUPTEMPLATE& popup : menu->popups) {
    const char key = Mnemonic(popup.text);
    EXPECT_NE(key, 0) << popup.text;
    EXPECT_TRUE(bar.insert(key).second) << popup.text;
    // A new set for each popup: the same letter may serve in two popups, as only the open one
    // reads it.
    std::set<char> inPopup;
    for (const MENUITEMTEMPLATE& item : popup.items) {
      // Mnemonic takes a std::string, which cannot be built from a null pointer.
      ASSERT_NE(item.text, nullptr);
      const char itemKey = Mnemonic(item.text);
      EXPECT_NE(itemKey, 0) << item.text;
      EXPECT_TRUE(inPopup.insert(itemKey).second) << item.text;
    }
  }
}

struct Accel {
  BYTE fVirt;
  WORD key;
  WORD cmd;
  bool operator==(const Accel&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Accel& accel) {
  // BYTE is a character type, so without int{} the flags would print as a character.
  return out << "{fVirt " << int{accel.fVirt} << ", key " << accel.key << ", cmd " << accel.cmd << "}";
}

std::vector<Accel> Accelerators() {
  std::vector<Accel> table;
  for (const ACCEL& accel : AfxFindAccelerators(IDR_MAINFRAME))
    table.push_back({accel.fVirt, accel.key, accel.cmd});
  return table;
}

TEST(Accelerators, AreTheThirteenKeysInOrder) {
  // In every row: the key is a virtual-key code, not a character. For letters that code equals the
  // upper-case letter, so 'C' can stand for it.
  constexpr BYTE kKey = FVIRTKEY | FNOINVERT;
  const std::vector<Accel> expected = {
      {kKey | FCONTROL, 'C', 57634},
      {kKey | FCONTROL, 'D', expected::kDivide},
      {kKey | FCONTROL, 'U', expected::kUnite},
      {kKey | FCONTROL, 'V', 57637},
      {kKey | FALT, VK_BACK, 57643},
      {kKey | FSHIFT, VK_DELETE, 57635},
      {kKey, VK_F6, 57680},
      {kKey | FSHIFT, VK_F6, 57681},
      {kKey | FCONTROL, VK_INSERT, 57634},
      {kKey | FSHIFT, VK_INSERT, 57637},
      {kKey | FCONTROL, 'X', 57635},
      {kKey | FALT, 'X', expected::kExit},
      {kKey | FCONTROL, 'Z', 57643},
  };
  EXPECT_EQ(Accelerators(), expected);
}

// The modifiers and the key together must be unique, while a command may have several keys: 57634
// is on both Ctrl+C and Ctrl+Insert.
TEST(Accelerators, NoKeyIsBoundTwice) {
  std::set<std::pair<BYTE, WORD>> keys;
  for (const Accel& accel : Accelerators())
    EXPECT_TRUE(keys.insert({accel.fVirt, accel.key}).second) << accel;
}

/// The accelerator a menu text's "\tCtrl+K" or "\tAlt+K" hint names.
std::optional<std::pair<BYTE, WORD>> HintedKey(const std::string& text) {
  const auto tab = text.find('\t');
  if (tab == std::string::npos) return std::nullopt;
  std::string hint = text.substr(tab + 1);
  // Starts from the flags that every entry of the table carries, since the test below compares the
  // whole flag byte.
  BYTE modifiers = FVIRTKEY | FNOINVERT;
  // Each prefix is tried once, in this order. "Ctrl+Shift+K" sets both flags, but "Shift+Ctrl+K"
  // loses only "Shift+" and is left as "Ctrl+K", which gives no key.
  for (const auto& [prefix, flag] :
       {std::pair<std::string, BYTE>{"Ctrl+", FCONTROL}, {"Alt+", FALT}, {"Shift+", FSHIFT}}) {
    if (hint.starts_with(prefix)) {
      modifiers |= flag;
      hint.erase(0, prefix.size());
    }
  }
  // Only one-character keys are understood: a hint such as "F6" gives nothing. The character is
  // used as it stands, so it must be upper-case to match the table.
  if (hint.size() != 1) return std::nullopt;
  return std::pair{modifiers, static_cast<WORD>(hint[0])};
}

TEST(Menu, ShortcutHintsNameAcceleratorsOfTheSameCommand) {
  // Counted so that the test cannot pass by finding no hints at all.
  int hints = 0;
  for (const Item& item : MenuItems()) {
    if (item.text.find('\t') == std::string::npos) continue;
    ++hints;
    const auto key = HintedKey(item.text);
    // key is dereferenced below, so a hint that cannot be read ends the test here.
    ASSERT_TRUE(key.has_value()) << item;
    bool found = false;
    for (const Accel& accel : Accelerators()) {
      // An accelerator with the hinted key must exist and must send the same command as the item.
      if (accel.fVirt == key->first && accel.key == key->second) {
        found = true;
        EXPECT_EQ(accel.cmd, item.id) << item;
      }
    }
    EXPECT_TRUE(found) << item;
  }
  EXPECT_EQ(hints, 2);
}

TEST(Toolbar, IsVersionOneWithSixteenByFifteenButtonsInOrder) {
  const TOOLBARTEMPLATE* toolbar = AfxFindToolbar(IDR_MAINFRAME);
  ASSERT_NE(toolbar, nullptr);
  EXPECT_EQ(toolbar->version, 1);
  EXPECT_EQ(toolbar->width, 16);
  EXPECT_EQ(toolbar->height, 15);
  // Copied into a vector to compare with the expected ids, separators included.
  EXPECT_EQ(std::vector<UINT>(toolbar->items.begin(), toolbar->items.end()), expected::kToolbar);
}

TEST(Toolbar, BitmapHoldsOneImagePerButton) {
  const TOOLBARTEMPLATE* toolbar = AfxFindToolbar(IDR_MAINFRAME);
  ASSERT_NE(toolbar, nullptr);
  int buttons = 0;
  // The comparison adds 1 for a button and 0 for a separator, which has no image. Three buttons of
  // 16 pixels need a bitmap 48 wide.
  for (const UINT id : toolbar->items)
    buttons += id != ID_SEPARATOR;
  const QImage bitmap = AfxLoadBitmap(IDR_MAINFRAME);
  // A null image has size 0, so this tells a bitmap that failed to load from one of the wrong
  // size.
  ASSERT_FALSE(bitmap.isNull());
  EXPECT_EQ(bitmap.width(), buttons * toolbar->width);
  EXPECT_EQ(bitmap.height(), toolbar->height);
}

// Compares addresses, not contents: a lookup must lead to the module's own object, not to an equal
// copy. The string table is compared only by its number of rows.
TEST(Module, EveryResourceIsFoundByItsNumber) {
  EXPECT_EQ(AfxFindMenu(IDR_MAINFRAME), &kMainMenu);
  EXPECT_EQ(AfxFindAccelerators(IDR_MAINFRAME).data(), kMainAccelerators.data());
  EXPECT_EQ(AfxFindToolbar(IDR_MAINFRAME), &kMainToolbar);
  EXPECT_EQ(AfxFindDialogTemplate(IDD_ABOUTBOX), &kAboutDialog);
  EXPECT_EQ(AfxFindDialogTemplate(IDD_DIVIDE), &kDivideDialog);
  EXPECT_EQ(AfxFindDialogTemplate(IDD_UNITE), &kUniteDialog);
  EXPECT_EQ(AfxFindVersionInfo(), &kVersionInfo);
  EXPECT_EQ(AfxStringTable().size(), kStringTable.size());
  for (const int icon : {IDR_MAINFRAME, IDI_DIVIDE, IDI_UNITE})
    EXPECT_FALSE(AfxLoadIconImage(icon, 32).isNull()) << icon;
}

TEST(Module, UnknownNumbersFindNothing) {
  // One past 128, the number that the menu, the accelerators and the toolbar share. The 101 below
  // is likewise one past the About box.
  EXPECT_EQ(AfxFindMenu(129), nullptr);
  EXPECT_TRUE(AfxFindAccelerators(129).empty());
  EXPECT_EQ(AfxFindToolbar(129), nullptr);
  EXPECT_EQ(AfxFindDialogTemplate(101), nullptr);
}

}  // namespace
