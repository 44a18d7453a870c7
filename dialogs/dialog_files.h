// What both dialogs share: file questions through the file layer, choosing
// a file, and telling that a run stopped.
#pragma once

#include <optional>

#include "framework/cwnd.h"
#include "text/cstring.h"
#include "winfile/winfile.h"

/// Opens path for reading and measures it. Returns false when it is not a
/// regular file that opens, or when its length reads 0 while it holds bytes
/// (as some system files do); else fills *status (kind, identity, length).
bool MeasureFile(const CString& path, winfile::FileStatus* status);

/// Lets the user choose a file to open, with title, starting in the folder
/// of initialPath. Returns the chosen full path, or nullopt when cancelled.
std::optional<CString> BrowseForFile(const char* title, const CString& initialPath);

/// Tells the user that the run stopped: why (caption "Error", when given),
/// then "Error occured...", both owned by dialog.
void ReportFailure(const CWnd& dialog);
void ReportFailure(const CWnd& dialog, const CString& why);
