// What both dialogs share: file questions through the file layer, choosing
// a file, and telling that a run stopped.
#pragma once

#include <cstdint>
#include <optional>

#include "framework/cwnd.h"
#include "text/cstring.h"
#include "winfile/winfile.h"

/// What opening a file for reading tells.
struct FileProbe {
  bool opened = false;                            ///< the file exists and can be read
  std::int64_t length = -1;                       ///< its length, or -1 when it could not be measured
  std::optional<winfile::FileIdentity> identity;  ///< which file it is
};

/// Opens path for reading, measures it by seeking to its end, and closes it.
FileProbe ProbeFile(const CString& path);

/// Lets the user choose a file to open, with title, starting in the folder
/// of initialPath. Returns the chosen full path, or nullopt when cancelled.
std::optional<CString> BrowseForFile(const char* title, const CString& initialPath);

/// Tells the user that the run stopped: why (caption "Error", when given),
/// then "Error occured...", both owned by dialog.
void ReportFailure(const CWnd& dialog);
void ReportFailure(const CWnd& dialog, const CString& why);
