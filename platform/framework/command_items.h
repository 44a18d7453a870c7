// Menu items and toolbar buttons: the Qt actions that send commands.
#pragma once

#include "framework/afx_types.h"
#include "text/cstring.h"

class QAction;

/// Marks action as the item that sends command id.
void SetActionCommand(QAction* action, UINT id);
/// The command action sends; 0 when it sends none (a separator).
UINT ActionCommand(const QAction* action);

/// The two parts of a command's string row, "prompt\ntooltip".
struct CommandTexts {
  CString prompt;  ///< the status-bar prompt; the whole row when it has no "\n"
  CString tip;     ///< the tooltip; empty when there is none
};
CommandTexts AfxLoadCommandTexts(UINT id);
