// The sysop's two status lines.
#pragma once

/// Recomputes nowMinute, minutesInDoor, minutesUsed and minutesLeft and,
/// with the local display on, draws rows 24 and 25 while a console shows
/// them.
void UpdateStatusLines();
/// Draws the status lines that were left undrawn while no console showed
/// them, once one does (the key loops ask at every pass).
void DrawStatusLinesNowShown();
/// Switches between the status lines and the sysop key help.
void ToggleHelpLine();
