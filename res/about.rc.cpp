// Dialog template 100: the About box.
#include "res/quarnel_resources.h"
#include "res/resource.h"
#include "text/texts.h"

namespace {

// Both flags are needed on each control: WS_CHILD places it inside the dialog, and without
// WS_VISIBLE it would stay hidden.
constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;

// After the extended style come x, y, width and height in dialog units. SS_NOPREFIX on the version
// line makes an "&" show as itself instead of underlining the next letter.
constexpr DLGITEMTEMPLATE kAboutItems[] = {
    {"STATIC", kChild | SS_ICON, 0, 13, 14, 21, 20, IDC_STATIC, "", IDR_MAINFRAME, "Quarnel"},
    {"STATIC", kChild | SS_LEFT | WS_GROUP | SS_NOPREFIX, 0, 43, 14, 119, 8, IDC_STATIC,
     Texts::N("Quarnel version 1.00")},
    {"STATIC", kChild | SS_LEFT | WS_GROUP, 0, 43, 30, 126, 8, IDC_STATIC,
     Texts::N("Free software under the GNU GPL 3 or later.")},
    {"BUTTON", kChild | WS_GROUP | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 186, 7, 32, 14, IDOK, Texts::N("OK")},
};

}  // namespace

// Each item must fit into these 225 by 60 units: the OK button, the rightmost one, ends at 186 +
// 32 = 218.
const DLGTEMPLATE kAboutDialog{DS_MODALFRAME | DS_SETFONT | WS_POPUP | WS_CAPTION | WS_SYSMENU,
                               0,
                               0,
                               0,
                               225,
                               60,
                               Texts::N("About Quarnel"),
                               8,
                               "MS Sans Serif",
                               kAboutItems};
