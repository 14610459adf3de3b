#include "tests/harness/key_sequences.h"

#include <cstring>

namespace e2e {

namespace {

// ESC, and the PC's extended-key prefix.
const std::string E = "\x1b";
const std::string N(1, '\0');

std::vector<KeySequence> Build() {
  std::vector<KeySequence> keys = {
      // xterm, VT220 and most emulators since.
      {"xterm", "F1", E + "OP"},
      {"xterm", "F2", E + "OQ"},
      {"xterm", "F3", E + "OR"},
      {"xterm", "F4", E + "OS"},
      {"xterm", "F5", E + "[15~"},
      {"xterm", "F6", E + "[17~"},
      {"xterm", "F7", E + "[18~"},
      {"xterm", "F8", E + "[19~"},
      {"xterm", "F9", E + "[20~"},
      {"xterm", "F10", E + "[21~"},
      {"xterm", "F11", E + "[23~"},
      {"xterm", "F12", E + "[24~"},
      {"xterm", "Up", E + "[A"},
      {"xterm", "Down", E + "[B"},
      {"xterm", "Right", E + "[C"},
      {"xterm", "Left", E + "[D"},
      {"xterm application mode", "Up", E + "OA"},
      {"xterm application mode", "Down", E + "OB"},
      {"xterm application mode", "Right", E + "OC"},
      {"xterm application mode", "Left", E + "OD"},
      {"xterm", "Home", E + "[H"},
      {"xterm", "End", E + "[F"},
      {"xterm application mode", "Home", E + "OH"},
      {"xterm", "Insert", E + "[2~"},
      {"xterm", "Delete", E + "[3~"},
      {"xterm", "Page Up", E + "[5~"},
      {"xterm", "Page Down", E + "[6~"},
      {"xterm", "Shift-F5", E + "[15;2~"},
      {"xterm", "Ctrl-F10", E + "[21;5~"},
      {"xterm", "Alt-F8", E + "[19;3~"},
      {"xterm", "Ctrl-Up", E + "[1;5A"},
      {"xterm", "Shift-F1", E + "[1;2P"},
      {"xterm", "Alt-X", E + "x"},
      {"xterm", "Alt-N", E + "n"},
      // VT220, PuTTY's default: F1 to F4 in the tilde style, Home as 1~.
      {"PuTTY", "F1", E + "[11~"},
      {"PuTTY", "F2", E + "[12~"},
      {"PuTTY", "F3", E + "[13~"},
      {"PuTTY", "F4", E + "[14~"},
      {"PuTTY", "Home", E + "[1~"},
      {"PuTTY", "End", E + "[4~"},
      // The Linux console.
      {"Linux console", "F1", E + "[[A"},
      {"Linux console", "F2", E + "[[B"},
      {"Linux console", "F3", E + "[[C"},
      {"Linux console", "F4", E + "[[D"},
      {"Linux console", "F5", E + "[[E"},
      // SCO console and ANSI-BBS terminals that follow it.
      {"SCO", "F1", E + "[M"},
      {"SCO", "F3", E + "[O"},
      {"SCO", "F4", E + "[P"},
      {"SCO", "F5", E + "[Q"},
      {"SCO", "F7", E + "[S"},
      {"SCO", "F8", E + "[T"},
      {"SCO", "F9", E + "[U"},
      {"SCO", "F10", E + "[V"},
      // rxvt: modifiers as a final $ or ^.
      {"rxvt", "Shift-F5", E + "[15$"},
      {"rxvt", "Ctrl-F10", E + "[21^"},
      {"rxvt", "Home", E + "[7~"},
      // SyncTERM and VT100-style keypads.
      {"SyncTERM", "F5", E + "Ot"},
      {"SyncTERM", "F10", E + "Oy"},
      {"VT100", "F5", E + "Ot"},
      {"VT52", "Up", E + "A"},
      // The PC's own extended keys, NUL and the scan code, as a DOS terminal
      // program passes them on.
      {"PC scan code", "F3", N + "\x3d"},
      {"PC scan code", "F4", N + "\x3e"},
      {"PC scan code", "F5", N + "\x3f"},
      {"PC scan code", "F7", N + "\x41"},
      {"PC scan code", "F8", N + "\x42"},
      {"PC scan code", "F9", N + "\x43"},
      {"PC scan code", "F10", N + "\x44"},
      {"PC scan code", "Up", N + "\x48"},
      {"PC scan code", "Down", N + "\x50"},
      {"PC scan code", "Right", N + "\x4d"},
      {"PC scan code", "Left", N + "\x4b"},
      {"PC scan code", "Home", N + "\x47"},
      {"PC scan code", "Alt-X", N + "\x2d"},
      {"PC scan code", "Alt-N", N + "\x31"},
      // Esc alone ends a chat, but only the sysop's.
      {"any", "Esc", E},
  };
  return keys;
}

}  // namespace

const std::vector<KeySequence>& TerminalKeySequences() {
  static const std::vector<KeySequence> keys = Build();
  return keys;
}

std::vector<KeySequence> ShellAndChatKeys() {
  std::vector<KeySequence> keys;
  for (const KeySequence& key : TerminalKeySequences()) {
    if (std::strcmp(key.key, "F5") == 0 || std::strcmp(key.key, "F10") == 0) keys.push_back(key);
  }
  return keys;
}

}  // namespace e2e
