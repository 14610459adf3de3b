// The configuration file the command tail names: its first four lines, and
// the file kept open for the GTUSER.BBS reader.
#pragma once

#include <string>

/// Opens configPath and reads lines 1 to 4: the drop-file path (upper case,
/// board names replaced), the BBS name and the sysop's first and last name.
/// The file stays open.
void ReadConfiguration();
/// The file number the configuration file stays open on from start-up until
/// all files are closed (0 before start-up opened it).
int ConfigFileNumber();
/// Replaces the first %PCBDRIVE%, %PCBDIR%, %PCBNODE% and %WCNODEID%.
std::string ReplaceConfigNames(const std::string& line);
