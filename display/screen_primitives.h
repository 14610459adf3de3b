// Screen primitives around DisplayText: two for both screens, the rest for
// the local screen only.
#pragma once

#include <array>
#include <cstdint>
#include <string>

using ScreenImage = std::array<uint16_t, 2000>;

void ClearScreen(int background);
void ClearToEndOfLine(int row, int column, int background);
/// Copies the 2000 local cells (character low byte, attribute high byte).
void SaveLocalScreen(ScreenImage& image, int page, int noSnow);
/// Big letters of the PC 8 x 8 font, set bits only, on the local screen.
void DrawBigText(const std::string& text, const std::string& fill, int row, int column,
                 int attribute);
/// Local-screen-only output, for the messages no caller may see: the text
/// through the console driver, the local bell, and a clear of the text window
/// in 7 on 0.
void LocalText(const std::string& text);
void LocalBell();
void LocalClear();
/// Erases the cell left of the local cursor; returns its row and column.
void LocalBackspace(int16_t& row, int16_t& column);
