// lampwright.log in the door's directory (or where the settings key `log`
// says): a readable line per event of a session (start, end, and the
// problems that do not end it), for the sysop. GHOUSE.ERR keeps its own
// exact lines beside it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace session_log {

inline constexpr const char* kFileName = "lampwright.log";
/// The most of a line's text, escaped, before it is cut.
inline constexpr size_t kLongestText = 1000;
/// The caller's name on a line is cut after this many bytes.
inline constexpr size_t kLongestName = 100;
/// Past this size the log is renamed to its name with ".1" (replacing the
/// older one) and begun afresh (named in the README).
inline constexpr int64_t kLargestLog = 8 << 20;

/// Appends "YYYY-MM-DD HH:MM:SS node N (caller): text" to the log (the node
/// of "-N" when given, else the drop file's; the caller once known), opened
/// as every file is (a FIFO, a device or a link another user planted is
/// refused), with the control bytes of the text and the caller's name made
/// visible (Escaped) and cut at kLongestText and kLongestName. A log that cannot be written never
/// ends the session: the line is dropped and Trouble says why.
void Write(const std::string& text);

/// `text` made platform::Visible (C0, DEL and C1 bytes as \xhh), cut after
/// `most` bytes with "... (cut)".
std::string Escaped(const std::string& text, size_t most = std::string::npos);

/// The first reason a line could not be written to the log, as one line for
/// standard error ("" when every line was written).
std::string Trouble();

/// `path` as the log names it: absolute, or as given when it cannot be
/// resolved.
std::string PathForLog(const std::string& path);

/// The line as Write would append it, without its line end.
std::string FormatLine(const std::string& date, const std::string& time, int node,
                       const std::string& caller, const std::string& text);

/// The session's start line: drop-file kind and path, line, terminal kind and
/// charset (the caller is the line's own).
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
