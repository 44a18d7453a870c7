// The few things the whole framework shares: the main window and the
// application's name.
#pragma once

#include "cstring.h"

class CWnd;

/// The application's main window, or nullptr.
CWnd* AfxGetMainWnd();
void AfxSetMainWnd(CWnd* wnd);

/// The application's name, the caption of the framework's own boxes.
const char* AfxGetAppName();
void AfxSetAppName(const CString& name);
