// The end after a run-time failure: error screen, log line, port released.
#pragma once

#include <functional>
#include <string>

// Location numbers: the second number of a GHOUSE.ERR line, saying where a
// failure arose. A step names its location with `platform::ErrorLocation
// scope(kLoc...)`; a RunTimeError raised without a location takes the
// innermost one in force, and 0 when none is.
//   1 to 14    the numbered steps of StartSession, step n as n; 10 also names
//              the drop-file selection and the writer dispatch at exit;
//   15         DetectTerminal;
//   20 to 130  the drop-file readers, one tag each (RequireDropFile passes the
//              same tag), and each writer as its reader's tag + 1;
//   200 up     the door's other modules, one fixed number each.
// The numbers end up in sysops' logs, so none ever changes its meaning.
constexpr int kLocNone = 0;
constexpr int kLocDropFileSelection = 10;
constexpr int kLocDetectTerminal = 15;

// Drop-file readers and their writers.
constexpr int kLocReadCallinfo = 20;
constexpr int kLocWriteCallinfo = 21;
constexpr int kLocReadDoorSys = 30;
constexpr int kLocWriteDoorSys = 31;
constexpr int kLocReadDorinfo = 40;
constexpr int kLocWriteDorinfo = 41;
constexpr int kLocReadGtuser = 45;      // read only: GTUSER.BBS is never written back
constexpr int kLocReadPcboardSys = 50;  // PCBOARD.SYS, PCBOARD.DAT and the user file
constexpr int kLocWritePcboardSys = 51;
constexpr int kLocReadUsersSys = 60;
constexpr int kLocWriteUsersSys = 61;
constexpr int kLocReadTribbs = 73;
constexpr int kLocWriteTribbs = 74;
constexpr int kLocReadUserinfo = 75;
constexpr int kLocWriteUserinfo = 76;
constexpr int kLocReadSfdoors = 120;
constexpr int kLocWriteSfdoors = 121;
constexpr int kLocReadDoor32Sys = 130;  // read only, like GTUSER.BBS

// Modules.
constexpr int kLocOutput = 200;     // DisplayText, NewLine, ClearScreen, ClearToEndOfLine
constexpr int kLocInput = 210;      // GetInput, PollKey, PressEnter and the sysop keys
constexpr int kLocTimeouts = 211;   // CheckTimeouts, the idle port reset, CarrierLost
constexpr int kLocChatShell = 212;  // SysopChat, DosShell
constexpr int kLocViewer = 220;     // the reader: catalogue, book viewer, search
constexpr int kLocExit = 230;       // ExitDoor outside the drop-file writer

/// The message of an error number ("Undefined error" for unknown numbers).
std::string ErrorMessageTable(int number);
/// The GHOUSE.ERR line for a failure at `date` (MM-DD-YYYY) and `time`.
std::string ErrorLogLine(int number, int location, const std::string& date,
                         const std::string& time);
/// Reports the failure and ends the program (by EndProgram). `path` and
/// `reason` (the system's words) go to the session log when known.
[[noreturn]] void ReportFatalError(int number, int location, const std::string& path = "",
                                   const std::string& reason = "");

/// The end of a session that failed before it began (no configuration file,
/// an unreadable drop file, no line), as one line for standard error; "" when
/// the session started or has not ended.
std::string StartupFailure();
/// Marks the session as begun: later ends are not start-up failures.
void MarkSessionStarted();

/// Writes the session's end line (once) and, before the session began, keeps
/// the start-up failure line.
void EndSessionLog();

/// Runs `body` under the program-wide error trap: a run-time error goes to
/// ReportFatalError; the program's end (ExitDoor, the trap) unwinds to here.
/// Returns the exit code (always 0).
int RunDoor(const std::function<void()>& body);
