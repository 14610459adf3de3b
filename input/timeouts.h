// Clock routines, the time limit, the inactivity time-out and carrier loss.
#pragma once

#include <cstdint>

/// Seconds after midnight of the current time of day.
int32_t SecondsSinceMidnight();
/// Waits n seconds (n x 18 timer ticks), sleeping.
void WaitSeconds(int seconds);
/// As WaitSeconds, ended early by a local key (which stays unread).
void WaitSecondsOrKey(int seconds);
/// Seconds from `earlier` to `later` on the clock, across midnight too.
int32_t SecondsBetween(int32_t earlier, int32_t later);
/// The inactivity and time-limit checks and the idle port reset.
void CheckTimeouts(int32_t& lastKeyTime);
/// Ends the door quietly after a lost carrier.
[[noreturn]] void CarrierLost();
