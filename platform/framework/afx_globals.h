// The few things the whole framework shares: the main window and the
// application's name.
#pragma once

#include "text/cstring.h"

class CWnd;

/// The application's main window, or nullptr.
CWnd* AfxGetMainWnd();

/// The application's name, the caption of the framework's own boxes; empty
/// without an application object.
const char* AfxGetAppName();
