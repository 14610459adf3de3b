// The program-wide error trap around the door's body.
#pragma once

#include <functional>

/// Runs `body` under the program-wide error trap: a run-time error goes to
/// ReportFatalError; the program's end (ExitDoor, the trap) unwinds to here.
/// Returns the exit code (always 0).
int RunDoor(const std::function<void()>& body);
