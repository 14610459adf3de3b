// The caller's line on Linux: a tty (serial port, USB adapter, pty), an
// inherited descriptor (socket or tty), standard input and output, and
// telnet over any of these. All is defined in line_linux.cpp except
// WrapTelnet, in telnet.cpp.
#pragma once

#include <memory>
#include <string>

#include "platform/caller_line.h"

namespace serial {

// The line itself is platform::Line, on the platform side of the seam; the
// implementations here derive from it.
using platform::Line;

/// Opens the line that LAMPWRIGHT_COM<port> names (see README): unset means
/// standard input and output when standard input is a terminal or a socket,
/// else /dev/ttyS<port-1>; a path is that tty; "fd:N", "stdio"; "telnet:" in
/// front of any of these (the door offers its options), or
/// "telnet-negotiated:" (telnet spoken, but the board has negotiated
/// already). Null with `error` set when it cannot be opened.
std::unique_ptr<Line> OpenLinuxLine(int port, const std::string& setting, std::string* error);

/// The descriptor to wait on for writing while a Linux line holds queued
/// output (-1 when none does), and the move of that output to the kernel:
/// every wait of the door, also its sleeps, moves held output on.
int PendingOutputFd();
void FlushPendingOutput();
/// Says the door has waited (every wait of the system says so when it ends):
/// a line whose output is gathered looks at its descriptor once between two
/// waits, not at every question while one key is handled.
void LinesWaited();

/// The four above for the Linux system (platform::MakeLinuxSystem).
platform::LineDriver LinuxLineDriver();

/// telnet.cpp: wraps `inner` in the telnet protocol: offers WILL ECHO and WILL SGA (only
/// with `offer`: a board that negotiated already needs none), strips
/// commands and negotiations from input (refusing what it does not support),
/// folds CR NUL and CR LF to CR, doubles 0xFF on output.
std::unique_ptr<Line> WrapTelnet(std::unique_ptr<Line> inner, bool offer = true);

}  // namespace serial
