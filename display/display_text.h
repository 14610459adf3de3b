// Colour markup and the door's one output routine.
#pragma once

#include <string>

#include "display/colors.h"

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

/// The text every sequence to the caller begins with: the session's, or
/// ESC before start-up has set it.
const std::string& EscapeText();

/// Whether `text` holds a colour code of the markup (a text without one
/// shows the same with the markup read or not).
bool HoldsMarkupCode(const std::string& text);

/// Shows `text` on both sides with ColorMarkup, positioning and flags.
void DisplayText(const std::string& text, int foreground, int background, int blink, int beep,
                 int row, int column, int newLine, int center, int caseMode, int markup);

/// DisplayText's numbers by name, for a call that reads as what it does:
/// `DisplayText(title, {.fg = kBrightWhite, .bg = kRed, .row = 1, .column = 1,
/// .center = true})`. What a call leaves out is 0: black, no blink or bell,
/// the cursor's row and column, no line end, as typed, no markup.
struct TextOptions {
  int fg = kBlack;
  int bg = kBlack;
  int blink = 0;     // 1: the whole text blinks
  int beep = 0;      // 1: the bell after the text
  int row = 0;       // 1-23; 0 leaves the row where the cursor is
  int column = 0;    // 1-80; 0 leaves the column where the cursor is
  int newLine = 0;   // 1: the line ends after the text
  int center = 0;    // 1: centred on the row
  int caseMode = 0;  // 1 upper case, -1 lower case
  int markup = 0;    // 1: the colour markup is read
};
inline void DisplayText(const std::string& text, const TextOptions& o) {
  DisplayText(text, o.fg, o.bg, o.blink, o.beep, o.row, o.column, o.newLine, o.center, o.caseMode,
              o.markup);
}

/// Ends the current output line `count` times on both sides.
void NewLine(int count);

/// Writes bytes to the local console device "CONS:" with the local cursor at
/// (row, column) first; the screen primitives use it too.
void WriteConsole(int row, int column, const std::string& bytes);
