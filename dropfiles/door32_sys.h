// DOOR32.SYS: the line its comm type and handle name.
#pragma once

#include <string>

/// The line setting (serial/port.h) for comm type `commType` and handle
/// `handle`: "" for no line of its own (local, or the port's own line),
/// "fd:N", "stdio", "telnet:" before a socket.
std::string Door32LineSpec(int commType, int handle);
