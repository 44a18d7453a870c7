// Dialog templates 130 (Divide file) and 131 (Unite File).
#include "res/quarnel_resources.h"
#include "res/resource.h"
#include "text/texts.h"

namespace {

constexpr DWORD kDialogStyle = DS_MODALFRAME | DS_3DLOOK | DS_CENTER | DS_SETFONT | WS_POPUP | WS_CAPTION | WS_SYSMENU;
constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
constexpr DWORD kEdit = kChild | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL;
constexpr DWORD kLabel = kChild | SS_LEFT | WS_GROUP;
/// A line that the program fills, named for a screen reader, which hears
/// what it shows as its description.
constexpr DWORD kSpeed = kChild | SS_LEFTNOWORDWRAP | WS_GROUP;

constexpr DLGITEMTEMPLATE kDivideItems[] = {
    {"BUTTON", kChild | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 103, 119, 50, 14, IDOK, Texts::N("OK")},
    {"BUTTON", kChild | WS_TABSTOP | BS_PUSHBUTTON, 0, 165, 119, 50, 14, IDCANCEL, Texts::N("Close")},
    {"EDIT", kEdit | ES_READONLY, 0, 89, 19, 196, 14, IDC_SOURCE, "", 0, Texts::N("File to divide")},
    {"STATIC", kLabel, 0, 21, 22, 54, 8, IDC_STATIC, Texts::N("&Divide file")},
    {"STATIC", kLabel, 0, 21, 39, 12, 8, IDC_STATIC, Texts::N("&into")},
    {"EDIT", kEdit, 0, 89, 35, 196, 14, IDC_TARGET, "", 0, Texts::N("Piece base")},
    {"STATIC", kChild | SS_LEFTNOWORDWRAP | WS_GROUP, 0, 21, 54, 48, 8, IDC_STATIC, Texts::N("File &size (each)")},
    {"EDIT", kEdit, 0, 89, 52, 40, 14, IDC_PIECE_SIZE, "", 0, Texts::N("Piece size")},
    {"STATIC", kLabel, 0, 137, 56, 10, 8, IDC_STATIC, Texts::N("KB")},
    // The size row goes on right of "KB": the common sizes (a list that
    // drops to 80 units), then the count of pieces the size makes, as wide
    // as its largest ("= 9,223,372,036,854,775,807 pieces"), for which the
    // dialog is wider than the Unite dialog.
    {"COMBOBOX", kChild | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST, 0, 153, 52, 92, 80, IDC_COMMON_SIZES, "", 0,
     Texts::N("Common sizes")},
    {"STATIC", kChild | SS_LEFTNOWORDWRAP | WS_GROUP, 0, 251, 56, 132, 8, IDC_PIECE_COUNT, ""},
    // Below the size row, the number of recovery pieces (0: none), and what
    // it buys of the pieces the size makes, as wide as its longest words.
    {"STATIC", kChild | SS_LEFTNOWORDWRAP | WS_GROUP, 0, 21, 72, 64, 8, IDC_STATIC, Texts::N("&Recovery pieces")},
    {"EDIT", kEdit, 0, 89, 70, 40, 14, IDC_RECOVERY_PIECES, "", 0, Texts::N("Recovery pieces")},
    {"STATIC", kChild | SS_LEFTNOWORDWRAP | WS_GROUP, 0, 137, 72, 246, 8, IDC_RECOVERY_COUNT, ""},
    {"msctls_progress32", kChild | WS_BORDER, WS_EX_CLIENTEDGE, 89, 91, 196, 14, IDC_PROGRESS, "Progress1"},
    {"STATIC", kLabel, 0, 22, 94, 32, 12, IDC_STATIC, Texts::N("Progress")},
    // The speed and time left of a run, on a line of its own under the bar,
    // for which the buttons sit lower than the Unite dialog's.
    {"STATIC", kSpeed, 0, 89, 107, 196, 8, IDC_SPEED, "", 0, Texts::N("Speed and time left")},
    {"BUTTON", kChild | WS_TABSTOP | BS_PUSHBUTTON, 0, 292, 19, 50, 14, IDC_BROWSE, Texts::N("&Browse...")},
    {"STATIC", kChild | SS_ICON, 0, 304, 86, 20, 20, IDC_STATIC, "", IDI_DIVIDE, Texts::N("Divide file")},
};

constexpr DLGITEMTEMPLATE kUniteItems[] = {
    {"BUTTON", kChild | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 102, 98, 50, 14, IDOK, Texts::N("OK")},
    {"BUTTON", kChild | WS_TABSTOP | BS_PUSHBUTTON, 0, 164, 98, 50, 14, IDCANCEL, Texts::N("Close")},
    {"EDIT", kEdit | ES_READONLY, 0, 89, 19, 196, 14, IDC_SOURCE, "", 0, Texts::N("Piece to unite")},
    {"STATIC", kLabel, 0, 21, 22, 29, 8, IDC_STATIC, Texts::N("&Unite file")},
    {"STATIC", kLabel, 0, 21, 39, 12, 8, IDC_STATIC, Texts::N("&into")},
    {"EDIT", kEdit, 0, 89, 35, 196, 14, IDC_TARGET, "", 0, Texts::N("Output file")},
    // Below the output row, for which the bar, the speed line and the
    // buttons sit lower than they did.
    {"BUTTON", kChild | WS_TABSTOP | WS_GROUP | BS_AUTOCHECKBOX | WS_DISABLED, 0, 89, 53, 196, 10, IDC_REMOVE_PIECES,
     Texts::N("&Remove the pieces after uniting")},
    {"msctls_progress32", kChild | WS_BORDER, WS_EX_CLIENTEDGE, 89, 68, 196, 14, IDC_PROGRESS, "Progress1"},
    {"STATIC", kLabel, 0, 21, 72, 32, 12, IDC_STATIC, Texts::N("Progress")},
    {"STATIC", kSpeed, 0, 89, 85, 196, 8, IDC_SPEED, "", 0, Texts::N("Speed and time left")},
    {"BUTTON", kChild | WS_TABSTOP | BS_PUSHBUTTON, 0, 292, 19, 50, 14, IDC_BROWSE, Texts::N("&Browse...")},
    {"STATIC", kChild | SS_ICON, 0, 305, 63, 21, 20, IDC_STATIC, "", IDI_UNITE, Texts::N("Unite File")},
};

}  // namespace

const DLGTEMPLATE kDivideDialog{kDialogStyle,    WS_EX_CLIENTEDGE, 0, 0, 390, 147, Texts::N("Divide file"), 8,
                                "MS Sans Serif", kDivideItems};
const DLGTEMPLATE kUniteDialog{kDialogStyle,    WS_EX_CLIENTEDGE, 0, 0, 355, 126, Texts::N("Unite File"), 8,
                               "MS Sans Serif", kUniteItems};
