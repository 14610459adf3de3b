// The time limit, the inactivity time-out and carrier loss. The clock
// routines are runtime/clock.h.
#pragma once

#include <cstdint>

/// The inactivity and time-limit checks and the idle port reset.
void CheckTimeouts(int32_t& lastKeyTime);
/// Ends the door quietly after a lost carrier.
[[noreturn]] void CarrierLost();
