// Start-up: from the command line and configuration file to a ready session.
#pragma once

#include <string>

void StartSession();
void DetectTerminal();
void GetDosVersion(int& major, int& minor);
void ApplyLocalDefaults();
/// True when `word` stands as a whole blank-separated word of `tail`.
bool TailHasWord(const std::string& tail, const std::string& word);
/// Opens comPort by mode as start-up does: through the FOSSIL "driver" with
/// useFossil 1 (its failure screen and the exit when it does not answer),
/// else directly with irqNumber. The idle port reset uses it too.
void OpenSessionPort();
/// Step 6 of start-up: commandTail, configPath (its first word), useFossil
/// ("/FD" as a word) and irqNumber (the first "/" word after the path, or
/// IRQ when a word names "%IRQ%").
void ReadCommandLine();
/// The command tail as the door reads it: leading blanks removed, cut at the
/// first CR or NUL, letters in upper case.
std::string ReadCommandTail();
/// The file number the configuration file stays open on from start-up until
/// all files are closed (0 before start-up opened it).
int ConfigFileNumber();
/// Replaces the first %PCBDRIVE%, %PCBDIR%, %PCBNODE% and %WCNODEID%.
std::string ReplaceConfigNames(const std::string& line);
