// The end of the program by SIGTERM, SIGHUP or SIGINT (a logout, a kill, a
// Ctrl+C where it was started), put off while a run undoes what it began.
#pragma once

#include <functional>

/// While alive (one at a time), SIGTERM, SIGHUP and SIGINT do not end the
/// program at once; one that is ignored stays ignored. The handler only
/// writes the signal to a pipe, all that is safe there. The first signal
/// that comes is handed to onSignal from the event loop or, sooner, from
/// AfxPumpWhileBusy, the pulse of a long copy; then every message box that
/// waits for the user is closed as its Esc closes it, and every box shown
/// after it is answered so at once, without showing. When the scope ends,
/// the program ends by that signal, as the signal would have ended it.
/// Outside a scope the signals do what they did before.
class SignalDeferralScope {
 public:
  explicit SignalDeferralScope(std::function<void(int signal)> onSignal);
  ~SignalDeferralScope();
  SignalDeferralScope(const SignalDeferralScope&) = delete;
  SignalDeferralScope& operator=(const SignalDeferralScope&) = delete;
};

/// The signal handed to the scope that lives or lived last, once it was
/// handed; else 0. Boxes are answered at once while it is not 0.
int AfxSignalHanded();

/// Hands over a signal that came and was not handed yet, if a scope lives.
/// The event loop and AfxPumpWhileBusy call it; so may a caller that waits.
void AfxHandSignalOver();

/// Whether a signal came that was not handed over yet: a look at a flag,
/// for the pulse, which calls AfxHandSignalOver at once then.
bool AfxSignalArrived();

/// What ends the program at the end of a scope that was handed a signal.
/// The real one puts the signal's own action back and raises it; tests
/// install one that records it, and the next run starts afresh: setting
/// one forgets the signal handed. Returns the one before; nullptr puts the
/// real one back.
using SignalEnd = void (*)(int signal);
SignalEnd AfxSetSignalEnd(SignalEnd end);
