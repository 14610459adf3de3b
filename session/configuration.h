// The configuration file the command tail names: its first four lines, and
// the file kept open for the GTUSER.BBS reader.
#pragma once

#include <string>

/// Opens configPath and reads lines 1 to 4: the drop-file path (see
/// DropFilePath), the BBS name and the sysop's first and last name. The file
/// stays open.
void ReadConfiguration();
/// The file number the configuration file stays open on from start-up until
/// all files are closed (0 before start-up opened it).
int ConfigFileNumber();
/// The drop file's path as written in the configuration or on the command
/// line, board names replaced: in upper case, as DOS boards write it; but a
/// name that exists in exactly the spelling written (door.sys beside an old
/// DOOR.SYS) is that file, the one the board keeps up to date.
std::string DropFilePath(const std::string& written);
/// Replaces the first %PCBDRIVE%, %PCBDIR%, %PCBNODE% and %WCNODEID%.
std::string ReplaceConfigNames(const std::string& line);
