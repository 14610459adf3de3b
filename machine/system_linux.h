// The Linux implementation of the platform seam.
#pragma once

#include <memory>

#include "platform/caller_line.h"
#include "platform/system.h"

namespace platform {

/// The real machine: system clock, environment, ncurses console on the
/// sysop's terminal (or none), keyboard, shell, caller's line by
/// LAMPWRIGHT_COM<n>, opened and flushed by `lines` (serial::LinuxLineDriver).
std::unique_ptr<System> MakeLinuxSystem(int argc, char** argv, LineDriver lines);

}  // namespace platform
