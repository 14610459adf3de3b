// The caller's time bookkeeping.
#pragma once

/// Recomputes nowMinute, minutesInDoor, minutesUsed and minutesLeft of the
/// session record from the clock. The minutes used count from the logon, or
/// from the door's start when the logon is "00:00" or lies after the start.
void ComputeMinutes();

/// The minutes left as ComputeMinutes would find them now, without storing
/// anything.
int MinutesLeftNow();

/// How many minute changes of the clock from now until the minutes left are
/// below `minutes`: 0 when they are already.
int MinutesUntilLeftBelow(int minutes);
