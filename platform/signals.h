// The door's signal handling, all of it: the board's hang-up signals become
// one pending flag, SIGPIPE is ignored, and SIGALRM runs the console's hook.
// A handler here only sets flags and runs async-signal-safe hooks; the door
// looks at the flag between its own steps (serial/port.h's carrier-loss
// signal).
#pragma once

#include <string>

namespace platform {

/// Makes SIGHUP, SIGTERM and SIGINT raise the hang-up flag (no SA_RESTART, so
/// a poll or a blocked write returns) and ignores SIGPIPE and SIGXFSZ.
void InstallSignalHandlers();

/// The hang-up flag: raised by the signals above and by the port when it
/// finds the peer gone; it stays raised until cleared.
void RaiseHangUp();
bool HangUpPending();
/// Lowers the flag; the name of the signal that raised it stays, and so does
/// HungUp.
void LowerHangUp();
/// True from the first raise until ClearHangUp: once the caller is gone,
/// nothing sent may wait for the line.
bool HungUp();
/// Lowers the flag, HungUp too, and forgets which signal raised it.
void ClearHangUp();
/// The name of the last signal that raised the flag ("SIGHUP", "SIGTERM",
/// "SIGINT"); "" when none came (the port found the line gone).
std::string HangUpSignalName();

/// A descriptor that becomes readable when a hang-up signal comes, for the
/// waits to watch: a signal that comes after the door last looked at the flag
/// then ends the wait at once instead of being slept through. -1 before
/// InstallSignalHandlers (or when none could be made).
int HangUpWakeFd();
/// Empties that descriptor of the signals that came; no system call when
/// none did.
void TakeHangUpWake();

/// A routine run inside a signal handler; it must be async-signal-safe.
using SignalHook = void (*)();
/// Runs `hook` after a hang-up signal has raised the flag (the console uses it
/// to get out of a stalled write).
void SetHangUpHook(SignalHook hook);
/// Makes SIGALRM run `hook` (no SA_RESTART: an interrupted write returns).
void SetAlarmHook(SignalHook hook);

}  // namespace platform
