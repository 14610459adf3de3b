// Start-up: from the command line and configuration file to a ready session.
#pragma once

#include <string>

void StartSession();
void DetectTerminal();
void GetDosVersion(int& major, int& minor);
void ApplyLocalDefaults();
/// True when `word` stands as a whole blank-separated word of `tail`.
bool TailHasWord(const std::string& tail, const std::string& word);
/// The file number the configuration file stays open on from start-up until
/// all files are closed (0 before start-up opened it).
int ConfigFileNumber();
/// Replaces the first %PCBDRIVE%, %PCBDIR%, %PCBNODE% and %WCNODEID%.
std::string ReplaceConfigNames(const std::string& line);
