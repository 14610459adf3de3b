// The end after a run-time failure: error screen, log line, port released.
// The error numbers, their messages and the locations are the error table's
// (runtime/error_table.h).
#pragma once

#include <string>

/// The GHOUSE.ERR line for a failure at `date` (MM-DD-YYYY) and `time`.
std::string ErrorLogLine(int number, int location, const std::string& date,
                         const std::string& time);
/// Reports the failure and ends the program (by EndProgram, platform::kExitFailed
/// once the session has begun). `path` and
/// `reason` (the system's words) go to the session log when known.
[[noreturn]] void ReportFatalError(int number, int location, const std::string& path = "",
                                   const std::string& reason = "");

/// The failure that ended the door, as one line for standard error naming
/// the file and the system's reason: a session that failed before it began
/// (no configuration file, an unreadable drop file, no line), or one a
/// run-time error ended; "" when the door has not ended or ended well.
std::string StartupFailure();
/// Marks the session as begun: later ends are not start-up failures.
void MarkSessionStarted();

/// Writes the session's end line (once) and, before the session began, keeps
/// the start-up failure line.
void EndSessionLog();
