/*
 * Satisfies the call from CancelWhileBusyScope's constructor in builds without X11.
 */
#include "framework/blocked_close.h"

void AfxWatchBlockedCloses() {}
