// Menu 128: the main frame's menu bar.
#include "res/quarnel_resources.h"
#include "res/resource.h"
#include "text/texts.h"

namespace {

// The key after "\t" is only shown, not bound: kAccelerators ties Ctrl+D to ID_FILE_OPEN and
// Ctrl+U to ID_FILE_UNITE, so change both places together. Divide runs under ID_FILE_OPEN, as it
// does on the toolbar.
constexpr MENUITEMTEMPLATE kFileItems[] = {
    {Texts::N("&Divide...\tCtrl+D"), ID_FILE_OPEN},
    {Texts::N("&Unite...\tCtrl+U"), ID_FILE_UNITE},
    {Texts::N("E&xit"), ID_APP_EXIT},
};

constexpr MENUITEMTEMPLATE kViewItems[] = {
    {Texts::N("&Toolbar"), ID_VIEW_TOOLBAR},
    {Texts::N("&Status Bar"), ID_VIEW_STATUS_BAR},
};

constexpr MENUITEMTEMPLATE kHelpItems[] = {
    {Texts::N("&About..."), ID_APP_ABOUT},
};

constexpr MENUPOPUPTEMPLATE kPopups[] = {
    {Texts::N("&File"), kFileItems},
    {Texts::N("&View"), kViewItems},
    {Texts::N("&Help"), kHelpItems},
};

}  // namespace

const MENUTEMPLATE kMainMenu{kPopups};
