// The keyboard of the BIOS service: the controlling terminal.
#pragma once

namespace dosrt {

/// Waits for one keystroke on the controlling terminal, with the terminal
/// in non-canonical mode without echo while it waits (signal keys keep
/// working), and restores the terminal as found, also when a signal ends,
/// stops or continues the run meanwhile. In a background process group it
/// leaves the terminal alone and waits, never stopped by it, until its
/// group has it. Typeahead is kept. Returns the key word, or -1 when there
/// is no controlling terminal, or it closes or hangs up.
int ReadTerminalKey();

}  // namespace dosrt
