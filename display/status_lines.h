// The sysop's two status lines.
#pragma once

/// Recomputes nowMinute, minutesInDoor, minutesUsed and minutesLeft and,
/// with the local display on, draws rows 24 and 25.
void UpdateStatusLines();
/// Switches between the status lines and the sysop key help.
void ToggleHelpLine();
