// The end after a run-time failure: error screen, log line, port released.
#pragma once

#include <functional>
#include <string>

/// The message of an error number ("Undefined error" for unknown numbers).
std::string ErrorMessageTable(int number);
/// The GHOUSE.ERR line for a failure at `date` (MM-DD-YYYY) and `time`.
std::string ErrorLogLine(int number, int location, const std::string& date,
                         const std::string& time);
/// Reports the failure and ends the program (by EndProgram).
[[noreturn]] void ReportFatalError(int number, int location);

/// Runs `body` under the program-wide error trap: a run-time error goes to
/// ReportFatalError; the program's end (ExitDoor, the trap) unwinds to here.
/// Returns the exit code (always 0).
int RunDoor(const std::function<void()>& body);
