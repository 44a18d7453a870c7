// The string table, in ascending order of the row numbers. A command's row
// holds its status-bar prompt, "\n" and its tooltip; the window menu's rows
// hold a prompt only.
#include "res/quarnel_resources.h"
#include "res/resource.h"

namespace {

// Put a new row at the place its number gives it, not at the end, because the header promises
// ascending order. For ID_FILE_OPEN the text splits at "\n" into the prompt "Divide / split file
// into smaller pieces" and the tooltip "Split"; the menu shows that same command as "Divide...".
// The IDR_MAINFRAME row is no command: its eight "\n" make nine fields, of which only the first,
// "Quarnel", is filled. The indicator rows hold just a short label, with neither prompt nor
// tooltip.
constexpr STRINGTABLEENTRY kStrings[] = {
    {IDR_MAINFRAME, "Quarnel\n\n\n\n\n\n\n\n"},
    {ID_FILE_UNITE, "Unite files into one large file\nUnite"},
    {AFX_IDS_APP_TITLE, "Quarnel"},
    {AFX_IDS_IDLEMESSAGE, "Ready"},
    {ID_FILE_NEW, "Start a new, empty document\nNew"},
    {ID_FILE_OPEN, "Divide / split file into smaller pieces\nSplit"},
    {ID_FILE_CLOSE, "Close the document that is open\nClose"},
    // Not offered by Quarnel: an earlier prompt for uniting.
    {ID_FILE_SAVE, "Unite splitted files into one larger file\nUnite"},
    {ID_FILE_SAVE_AS, "Save the document under a name of your choice\nSave As"},
    {ID_EDIT_CLEAR, "Remove what is selected\nErase"},
    {ID_EDIT_CLEAR_ALL, "Remove the whole contents\nErase All"},
    {ID_EDIT_COPY, "Put a copy of the selection on the clipboard\nCopy"},
    {ID_EDIT_CUT, "Move the selection onto the clipboard\nCut"},
    {ID_EDIT_FIND, "Search for a text\nFind"},
    {ID_EDIT_PASTE, "Insert what the clipboard holds\nPaste"},
    {ID_EDIT_REPEAT, "Do the last action once more\nRepeat"},
    {ID_EDIT_REPLACE, "Replace a text by another one\nReplace"},
    {ID_EDIT_SELECT_ALL, "Select the whole document\nSelect All"},
    {ID_EDIT_UNDO, "Take back the last action\nUndo"},
    {ID_EDIT_REDO, "Do again what was taken back\nRedo"},
    {ID_WINDOW_SPLIT, "Cut the active window into panes\nSplit Window"},
    {ID_APP_ABOUT, "Display program information, version number and copyright\nAbout"},
    {ID_APP_EXIT, "Quit the application; prompts to save documents\nExit"},
    {ID_NEXT_PANE, "Move on to the next pane of the window\nNext Pane"},
    {ID_PREV_PANE, "Move back to the previous pane of the window\nPrevious Pane"},
    {ID_INDICATOR_EXT, "EXT"},
    {ID_INDICATOR_CAPS, "CAP"},
    {ID_INDICATOR_NUM, "NUM"},
    {ID_INDICATOR_SCRL, "SCRL"},
    {ID_INDICATOR_OVR, "OVR"},
    {ID_INDICATOR_REC, "REC"},
    {ID_VIEW_TOOLBAR, "Show or hide the toolbar\nToggle ToolBar"},
    {ID_VIEW_STATUS_BAR, "Show or hide the status bar\nToggle StatusBar"},
    {AFX_IDS_SCSIZE, "Change how large the window is"},
    {AFX_IDS_SCMOVE, "Move the window to another place"},
    {AFX_IDS_SCMINIMIZE, "Shrink the window to an icon"},
    {AFX_IDS_SCMAXIMIZE, "Enlarge the window to fill the screen"},
    {AFX_IDS_SCNEXTWINDOW, "Go on to the next document window"},
    {AFX_IDS_SCPREVWINDOW, "Go back to the previous document window"},
    {AFX_IDS_SCCLOSE, "Close the active window, offering to save its documents"},
    {AFX_IDS_SCRESTORE, "Bring the window back to its usual size"},
    {AFX_IDS_SCTASKLIST, "Switch to another task"},
};

}  // namespace

// The span takes its length from the array, so an added row needs no count changed. constinit
// makes the build fail if this ever needed run-time initialization; that matters because
// kQuarnelModule copies the span from another file, and the order of run-time initialization
// between files is not fixed.
constinit const std::span<const STRINGTABLEENTRY> kStringTable = kStrings;
