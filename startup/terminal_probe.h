// What the caller's terminal is, learned from its answers to cursor-position
// requests: whether it answers at all (ANSI), and whether it decodes UTF-8.
// The second comes in the same round trip as the first: the door sends a
// request, one two-byte UTF-8 character and a second request. A terminal
// that decodes UTF-8 shows one character and moves one column; any other
// shows two and moves two. The door then blanks what the probe wrote and
// puts the cursor back, so nothing of it stays on either kind of terminal.
#pragma once

#include <string>
#include <vector>

namespace terminal_probe {

struct CursorReport {
  int row = 0;
  int column = 0;
};

/// What the door keeps of a terminal's answer while it waits: the last
/// kAnswerTail bytes, enough for every report it still waits for, so that a
/// terminal streaming during detection costs no more memory or time.
inline constexpr size_t kAnswerTail = 256;
/// Appends `more` to `received` and keeps only the tail of the two.
void KeepTail(std::string& received, const std::string& more);

/// The complete reports ESC [ row ; column R in `received`, in order.
std::vector<CursorReport> CursorReports(const std::string& received);

/// The request with the UTF-8 question in it (`escape` is ESC).
std::string Utf8Request(const std::string& escape);
/// How many reports the request asks for.
inline constexpr size_t kReportsAsked = 2;

/// Whether the two reports show a terminal that decodes UTF-8. Near the
/// right edge (column 79 or 80) the terminal's wrap hides the difference,
/// and the answer is no.
bool DecodesUtf8(const std::vector<CursorReport>& reports);

/// Blanks the cells the probe wrote and puts the cursor back where it was
/// before; empty unless both reports came.
std::string Cleanup(const std::vector<CursorReport>& reports, const std::string& escape);

}  // namespace terminal_probe
