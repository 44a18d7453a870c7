// Menu 128: the main frame's menu bar.
#include "res/quarnel_resources.h"
#include "res/resource.h"

namespace {

// The text after "\t" is only shown. The keys themselves work through kMainAccelerators, so a
// changed key must be changed in both places. "&" marks the letter that picks the item while the
// menu is open.
constexpr MENUITEMTEMPLATE kFileItems[] = {
    {"&Divide...\tCtrl+D", ID_FILE_OPEN},
    {"&Unite...\tCtrl+U", ID_FILE_UNITE},
    {"E&xit", ID_APP_EXIT},
};

constexpr MENUITEMTEMPLATE kViewItems[] = {
    {"&Toolbar", ID_VIEW_TOOLBAR},
    {"&Status Bar", ID_VIEW_STATUS_BAR},
};

constexpr MENUITEMTEMPLATE kHelpItems[] = {
    {"&About...", ID_APP_ABOUT},
};

constexpr MENUPOPUPTEMPLATE kPopups[] = {
    {"&File", kFileItems},
    {"&View", kViewItems},
    {"&Help", kHelpItems},
};

}  // namespace

const MENUTEMPLATE kMainMenu{kPopups};
