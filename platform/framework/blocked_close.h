// Close requests for a window that a modal dialog blocks, which Qt drops.
#pragma once

/// Watches, from its first call on, the window system's requests to close
/// a top-level window that a modal dialog blocks: while a busy dialog takes
/// its close (CancelWhileBusyScope), such a request goes to that dialog as
/// a request of its own close box, so that closing the main window asks as
/// closing the dialog does. Other requests stay dropped, as before. Without
/// X11 it does nothing.
void AfxWatchBlockedCloses();
