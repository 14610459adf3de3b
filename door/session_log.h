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

/// The line as Write would append it, without its line end.
std::string FormatLine(const std::string& date, const std::string& time, int node,
                       const std::string& text);

}  // namespace session_log
