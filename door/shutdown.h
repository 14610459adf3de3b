// The single planned way out of the door.
#pragma once

#include <string>

/// Farewell (mode "Y", any case), drop file written back, port released,
/// program ended. Never returns.
[[noreturn]] void ExitDoor(const std::string& mode);
