// Start-up: from the command line and configuration file to a ready session.
// The command tail is session/command_line.h, the configuration file
// session/configuration.h, the port's opening door/session_port.h.
#pragma once

void StartSession();
void DetectTerminal();
void GetDosVersion(int& major, int& minor);
void ApplyLocalDefaults();
