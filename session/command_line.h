// The command tail: how the door reads its switches.
#pragma once

#include <cstdint>
#include <string>

/// The command tail as the door reads it: leading blanks removed, cut at the
/// first CR or NUL, letters in upper case.
std::string ReadCommandTail();
/// Reads the tail into commandTail, configPath (its first word), useFossil
/// ("/FD" as a word) and irqNumber (the first "/" word after the path, or
/// IRQ when a word names "%IRQ%"); "-D dropfile" and "-N node" words are
/// taken out first (CommandLineDropFile, CommandLineNode).
void ReadCommandLine();
/// The drop file of the "-D dropfile [-N node]" form as ReadCommandLine
/// found it (upper case); "" in the configuration file's form.
std::string CommandLineDropFile();
/// The node of "-N node"; 0 when not given.
int16_t CommandLineNode();
/// True when `word` stands as a whole blank-separated word of `tail`.
bool TailHasWord(const std::string& tail, const std::string& word);
