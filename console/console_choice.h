// Where the sysop's console is shown: the one place that decides it. The
// console carries the sysop's powers (the shell, time, security level), so it
// never reaches a terminal that carries the caller. Terminals are compared as
// devices (the terminal an opened descriptor reaches, /dev/tty and
// /dev/console resolved), never by name.
#pragma once

#include <string>

namespace platform {

/// The terminal device an open descriptor reaches (the real terminal behind
/// /dev/tty or /dev/console); 0 when it is no terminal.
unsigned long TerminalDeviceOfFd(int fd);
/// The same for a path, opened without becoming the controlling terminal and
/// without waiting; 0 when it cannot be opened or is no terminal.
unsigned long TerminalDeviceOfPath(const std::string& path);

/// What is known of the caller's connection when the console is placed.
struct CallerConnection {
  /// The session is LOCAL: the sysop at the keyboard, no caller at all.
  bool local = false;
  /// The caller's line is open (until then it may still turn out to be
  /// standard input and output).
  bool lineOpen = false;
  /// The terminal the caller's line is on; 0 for a socket or pipe.
  unsigned long lineTerminal = 0;
  /// The line is the door's standard input and output.
  bool lineIsStdio = false;
};

/// Whether the console may be shown on terminal `device`: never on the
/// caller's line, nor (when the line is, or may yet be, standard input and
/// output) on the door's standard input, output or controlling terminal.
bool ConsoleMayUse(unsigned long device, const CallerConnection& caller);

/// The terminal to show the console on, "" for none (the door keeps the
/// screen without showing it). `named` is LAMPWRIGHT_CONSOLE: "none" keeps
/// it headless, a path names the sysop's terminal. Unnamed, a LOCAL session
/// shows it on the controlling terminal (/dev/tty), a session for a caller
/// nowhere.
std::string ChooseConsoleTerminal(const std::string& named, const CallerConnection& caller);

}  // namespace platform
