// Two translations side by side: the open book verse by verse, each verse of
// the translation in force followed by the same verse of the next offered
// translation in another colour, lined up through both translations' index
// of chapters and verses. While it is on, the viewer pages through its rows
// as it pages through book lines; the row numbers stand in for line numbers
// in the viewer's window (topLine, bottomLine, lineCount).
#pragma once

#include <cstdint>
#include <string>

namespace parallel_view {

/// "P" in the viewer: turns the parallel view of the open book on or off
/// and redraws the viewer (the modern style, with two or more translations
/// offered; anything else does nothing or says why on row 23).
void Toggle();
/// Whether the parallel view is on.
bool Active();
/// Row `row` of the view, 80 characters; blanks outside it.
std::string Row(int32_t row);
/// Whether row `row` holds the second translation's text.
bool IsSecond(int32_t row);
/// The book line of the translation in force that row `row` belongs to (the
/// first line of its verse for the second translation's rows); `row` itself
/// while the view is off.
int32_t BookLineOf(int32_t row);
/// The row that shows book line `line`; `line` itself while the view is off.
int32_t RowOf(int32_t line);
/// Turns the view off, the window back on book lines (no drawing).
void Leave();
/// Drops the view without touching the window: another book was loaded.
void Forget();
/// Both translations' names for the title bar, at most `width` characters.
std::string Names(size_t width);

}  // namespace parallel_view
