// Choosing the drop-file reader and writer, and the rules all formats share.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

/// Fills the session from the drop file the end of dropFilePath selects.
void ReadDropFile();
/// The kind the end of `path` selects, in the order that settles overlaps;
/// 0 for a name no reader knows.
int16_t DropFileKindForPath(const std::string& path);
/// GTUSER.BBS: the next two lines of the configuration file open on
/// `configFile` (lines 5 and 6) as comPort and nodeNumber, each at least 1
/// (also when missing).
void ReadGtuserPortAndNode(int configFile);
/// Writes the drop file of dropFileKind back; the error screen for none
/// (false: no drop file was read, so the session never began).
bool WriteDropFile();
/// Returns when `path` exists; otherwise reports and ends with 53 and `tag`.
void RequireDropFile(const std::string& path, int tag);
/// -1 when the file can be opened for reading, else 0.
int FileExists(const std::string& path);
/// The common rules after a reader: firstName from userName, localMode from
/// the speed text.
void ApplyCommonRules();

// Rules several readers share.
/// comPort from a name such as "COM2:"; 0 and "LOCAL" speed outside 1-15.
/// Returns false when the name means local.
bool PortFromName(const std::string& name);
/// logonMinute from logonTime; an empty logonTime takes the time of day.
void SetLogonMinute();
/// A date as MM-DD-YY: characters 1-2, "-", characters 4-5, "-", the last two.
std::string DateWithDashes(const std::string& date);
/// isSysop 1 when the caller's user record is record 1, else 0.
void SetSysopFromRecord(int32_t record);
/// The lines of a text drop file: at most `maxLines`, missing ones empty,
/// trimmed at both ends unless `trim` is false. Index 0 is line 1.
std::vector<std::string> ReadDropFileLines(const std::string& path, int maxLines, bool trim);
/// Writes lines, each followed by CR LF, replacing the file atomically.
void WriteDropFileLines(const std::string& path, const std::vector<std::string>& lines);
