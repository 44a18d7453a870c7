// The string table, in ascending order of the row numbers. A command's row
// holds its status-bar prompt, "\n" and its tooltip; the window menu's rows
// hold a prompt only. The program's name is no text to translate.
#include "res/quarnel_resources.h"
#include "res/resource.h"
#include "text/texts.h"

namespace {

// A new row goes in at the place of its number, not at the end. The first "\n" parts prompt from
// tooltip: the ID_FILE_UNITE row gives "Unite files into one large file" for the status bar and
// "Unite" for the tooltip. The ID_FILE_OPEN row speaks of dividing because the menu, the toolbar
// and Ctrl+D all use that command for Divide. The IDR_MAINFRAME row is one string of nine fields
// parted by eight "\n", of which only the first is filled.
constexpr STRINGTABLEENTRY kStrings[] = {
    {IDR_MAINFRAME, "Quarnel\n\n\n\n\n\n\n\n"},
    {ID_FILE_UNITE, Texts::N("Unite files into one large file\nUnite")},
    {AFX_IDS_APP_TITLE, "Quarnel"},
    {AFX_IDS_IDLEMESSAGE, Texts::N("Ready")},
    {ID_FILE_NEW, Texts::N("Start a new, empty document\nNew")},
    {ID_FILE_OPEN, Texts::N("Divide / split file into smaller pieces\nSplit")},
    {ID_FILE_CLOSE, Texts::N("Close the document that is open\nClose")},
    // Not offered by Quarnel: an earlier prompt for uniting.
    {ID_FILE_SAVE, Texts::N("Unite splitted files into one larger file\nUnite")},
    {ID_FILE_SAVE_AS, Texts::N("Save the document under a name of your choice\nSave As")},
    {ID_EDIT_CLEAR, Texts::N("Remove what is selected\nErase")},
    {ID_EDIT_CLEAR_ALL, Texts::N("Remove the whole contents\nErase All")},
    {ID_EDIT_COPY, Texts::N("Put a copy of the selection on the clipboard\nCopy")},
    {ID_EDIT_CUT, Texts::N("Move the selection onto the clipboard\nCut")},
    {ID_EDIT_FIND, Texts::N("Search for a text\nFind")},
    {ID_EDIT_PASTE, Texts::N("Insert what the clipboard holds\nPaste")},
    {ID_EDIT_REPEAT, Texts::N("Do the last action once more\nRepeat")},
    {ID_EDIT_REPLACE, Texts::N("Replace a text by another one\nReplace")},
    {ID_EDIT_SELECT_ALL, Texts::N("Select the whole document\nSelect All")},
    {ID_EDIT_UNDO, Texts::N("Take back the last action\nUndo")},
    {ID_EDIT_REDO, Texts::N("Do again what was taken back\nRedo")},
    {ID_WINDOW_SPLIT, Texts::N("Cut the active window into panes\nSplit Window")},
    {ID_APP_ABOUT, Texts::N("Display program information, version number and copyright\nAbout")},
    {ID_APP_EXIT, Texts::N("Quit the application; prompts to save documents\nExit")},
    {ID_NEXT_PANE, Texts::N("Move on to the next pane of the window\nNext Pane")},
    {ID_PREV_PANE, Texts::N("Move back to the previous pane of the window\nPrevious Pane")},
    {ID_INDICATOR_EXT, Texts::N("EXT")},
    {ID_INDICATOR_CAPS, Texts::N("CAP")},
    {ID_INDICATOR_NUM, Texts::N("NUM")},
    {ID_INDICATOR_SCRL, Texts::N("SCRL")},
    {ID_INDICATOR_OVR, Texts::N("OVR")},
    {ID_INDICATOR_REC, Texts::N("REC")},
    {ID_VIEW_TOOLBAR, Texts::N("Show or hide the toolbar\nToggle ToolBar")},
    {ID_VIEW_STATUS_BAR, Texts::N("Show or hide the status bar\nToggle StatusBar")},
    {AFX_IDS_SCSIZE, Texts::N("Change how large the window is")},
    {AFX_IDS_SCMOVE, Texts::N("Move the window to another place")},
    {AFX_IDS_SCMINIMIZE, Texts::N("Shrink the window to an icon")},
    {AFX_IDS_SCMAXIMIZE, Texts::N("Enlarge the window to fill the screen")},
    {AFX_IDS_SCNEXTWINDOW, Texts::N("Go on to the next document window")},
    {AFX_IDS_SCPREVWINDOW, Texts::N("Go back to the previous document window")},
    {AFX_IDS_SCCLOSE, Texts::N("Close the active window, offering to save its documents")},
    {AFX_IDS_SCRESTORE, Texts::N("Bring the window back to its usual size")},
    {AFX_IDS_SCTASKLIST, Texts::N("Switch to another task")},
};

}  // namespace

// The span takes its length from the array, so an added row needs no count changed. constinit
// makes the build fail if this would need code run at start-up; kQuarnelModule, in another source
// file, uses the span in its own initializer, and the order in which two files run such code is
// not fixed. The extern declaration in the included header gives this const external linkage;
// without it the name would stay private to this file.
constinit const std::span<const STRINGTABLEENTRY> kStringTable = kStrings;
