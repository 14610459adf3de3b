// Checks on the drop file a door run leaves behind: written back whole, in
// the board's line format, with the values the session should have written.
#pragma once

#include <set>
#include <string>
#include <vector>

namespace e2e {

/// The lines of a drop file split at CR LF; `whole` is false when a line
/// ends otherwise (a bare LF or CR, or a last line without its CR LF).
struct DropFileLines {
  std::vector<std::string> lines;
  bool whole = true;
};
DropFileLines SplitDropFile(const std::string& text);

/// What is wrong with `written` as the DOOR.SYS fixture written back (every
/// line as read, the date of line 17 with dashes, line 19 one of
/// `minutesLeft`); empty when nothing is.
std::string FixtureWriteBackFault(const std::string& written,
                                  const std::set<std::string>& minutesLeft);

/// Files the atomic write-back leaves while it runs (".name.XXXXXX"); none
/// may be left once the door has ended.
std::vector<std::string> TemporaryFilesIn(const std::string& directory);

}  // namespace e2e
