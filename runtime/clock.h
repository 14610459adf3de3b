// The door's clock routines over the platform clock: seconds of the day and
// the waits. Both the input loops and start-up and the drop-file readers use
// them.
#pragma once

#include <cstdint>

/// One second of the door's waits is 18 timer ticks (about 0.99 s).
constexpr int kTicksPerWaitSecond = 18;

/// Seconds after midnight of the current time of day.
int32_t SecondsSinceMidnight();
/// Waits n seconds (n x 18 timer ticks), sleeping.
void WaitSeconds(int seconds);
/// As WaitSeconds, ended early by a local key (which stays unread).
void WaitSecondsOrKey(int seconds);
/// Seconds from `earlier` to `later` on the clock, across midnight too.
int32_t SecondsBetween(int32_t earlier, int32_t later);
