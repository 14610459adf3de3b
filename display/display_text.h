// Colour markup and the door's one output routine.
#pragma once

#include <string>

/// The colour sequence of (foreground, background): escape plus the
/// foreground part, and the background part; both bright white on black when
/// `ansiColor` is 0.
struct AnsiColorPair {
  std::string foreground;
  std::string background;
  std::string Sequence() const { return foreground + background; }
};
AnsiColorPair AnsiColorCodes(int foreground, int background);

/// Removes the "*" and "%" prefixes of code characters from `text`, from
/// 1-based position `start`.
void StripMarkupPrefixes(std::string& text, int start);

/// Shows `text` on both sides with ColorMarkup, positioning and flags.
void DisplayText(const std::string& text, int foreground, int background, int blink, int beep,
                 int row, int column, int newLine, int center, int caseMode, int markup);

/// Ends the current output line `count` times on both sides.
void NewLine(int count);

/// Writes bytes to the local console device "CONS:" with the local cursor at
/// (row, column) first; the screen primitives use it too.
void WriteConsole(int row, int column, const std::string& bytes);
