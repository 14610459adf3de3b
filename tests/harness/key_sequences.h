// What common terminals send for the function, cursor and editing keys, for
// tests that a caller's keys never act as the sysop's.
#pragma once

#include <string>
#include <vector>

namespace e2e {

struct KeySequence {
  const char* terminal;  // which terminal sends it
  const char* key;       // the key, as the sysop's table names it
  std::string bytes;
};

/// F1 to F12 (F5 shell, F8 return to the board, F10 chat and the others), the
/// arrows (time and security level), Home, End, Insert, Delete, Page Up/Down,
/// as xterm, the Linux console, VT220/PuTTY, SCO/ANSI-BBS, rxvt and SyncTERM
/// send them, with and without modifiers, and the PC's NUL + scan code pairs.
const std::vector<KeySequence>& TerminalKeySequences();

/// The sequences of F5 and F10 alone, from every terminal of the table.
std::vector<KeySequence> ShellAndChatKeys();

}  // namespace e2e
