// The caller's time bookkeeping.
#pragma once

/// Recomputes nowMinute, minutesInDoor, minutesUsed and minutesLeft of the
/// session record from the clock.
void ComputeMinutes();
