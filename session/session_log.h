// lampwright.log in the door's directory: a readable line per event of a
// session (start, end, and the problems that do not end it), for the sysop.
// GHOUSE.ERR keeps its own exact lines beside it.
#pragma once

#include <string>

namespace session_log {

inline constexpr const char* kFileName = "lampwright.log";

/// Appends "YYYY-MM-DD HH:MM:SS node N: text" to the log. A log that cannot
/// be written never ends the session: the line is dropped.
void Write(const std::string& text);

/// `path` as the log names it: absolute, or as given when it cannot be
/// resolved.
std::string PathForLog(const std::string& path);

/// The line as Write would append it, without its line end.
std::string FormatLine(const std::string& date, const std::string& time, int node,
                       const std::string& text);

/// The session's start line: caller, drop-file kind and path, line, terminal
/// kind and charset.
std::string StartText();
void WriteStart();

/// Says how the session is ending ("the caller chose E", "time limit"...).
/// The first reason noted stands, so an exit that then fails itself still
/// shows what began it.
void NoteEnd(const std::string& how);
/// A failure of the end itself (or the whole end when nothing was noted):
/// "carrier lost, then error 70 (Permission denied) at 31: ...".
void NoteFailure(const std::string& how);
/// The end line: how it ended (NoteEnd, else `fallback`) and the minutes used.
std::string EndText(const std::string& fallback);
/// Writes the end line once; later calls do nothing.
void WriteEnd(const std::string& fallback);
/// Forgets the noted end and the written lines (tests start clean).
void Reset();

}  // namespace session_log
