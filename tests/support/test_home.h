// The home of the tests that run the GUI toolkit: inside the build tree.
#pragma once

/// Points HOME and the XDG folders of this process (and so of every program
/// it starts) to folders below home, made when missing: the settings, the
/// caches, the data and the runtime folder (mode 0700) that the toolkit
/// writes. So no test writes into the user's home or leaves a runtime folder
/// in the system's temporary folder, whoever runs it.
void UseTestHome(const char* home);
