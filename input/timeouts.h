// The time limit, the inactivity time-out and carrier loss. The clock
// routines are runtime/clock.h.
#pragma once

#include <cstdint>

/// The inactivity and time-limit checks and, when `idlePortReset`, the idle
/// port reset (the prompts have it, the viewer does not).
void CheckTimeouts(int32_t& lastKeyTime, bool idlePortReset = true);
/// Seconds from now (1 or more) to the first clock second at which
/// CheckTimeouts would act if no key came meanwhile: the inactivity end, the
/// time limit's end (once the minutes left are below two) or a moment of the
/// port reset.
int32_t SecondsUntilTimeoutsAct(int32_t lastKeyTime, bool idlePortReset = true);
/// Ends the door quietly after a lost carrier.
[[noreturn]] void CarrierLost();
