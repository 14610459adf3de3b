// Test support: the session start-up leaves for an ANSI caller, for the
// fixtures, benchmarks and fuzz targets that start after start-up.
#pragma once

#include <cstdint>
#include <string>

#include "serial/port.h"
#include "session/session.h"

/// What StartSession leaves for a caller on port 1 at 2400 bps with an ANSI
/// terminal in colour: the local display on, the output cursor at 1,1, and
/// the port open on the machine's line. A case changes what it needs after.
inline void StartAnsiCaller() {
  DoorSessionRecord& s = DoorSession;
  // Assigned as strings: GCC 12 warns falsely (-Wrestrict) on a literal here.
  s.escape = std::string(1, '\x1b');
  s.lineEnd = std::string("\r\n");
  s.cursorRow = 1;
  s.cursorColumn = 1;
  s.ansiTerminal = -1;
  s.ansiColor = -1;
  s.localDisplayOn = -1;
  s.localMode = 0;
  s.comPort = 1;
  s.connectSpeed = std::string("2400");
  int16_t status = 0;
  PortOpen(1, status, 0, 0, 0, 3, 0);
}
