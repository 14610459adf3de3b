#include "display/screen_primitives.h"

#include "display/colors.h"
#include "display/display_text.h"
#include "display/pc_font.h"
#include "display/status_lines.h"
#include "platform/system.h"
#include "runtime/error_table.h"
#include "runtime/run_time_error.h"
#include "serial/port.h"
#include "session/session.h"

namespace {

constexpr char kFormFeed = 12;       // the clear screen of a terminal without ANSI
constexpr uint8_t kFullBlock = 219;  // DrawBigText's fill when none is given
constexpr int kLastOutputRow = 23;   // rows 24 and 25 belong to the status lines
constexpr int kColumns = platform::LocalScreen::kColumns;

platform::LocalScreen& Screen() { return platform::Current().Screen(); }

// Backgrounds above 7 fold back into 0 to 7 by whole groups of 8 up to 31;
// anything else is black.
int FoldBackground(int background) {
  if (background < 0 || background > 31) return 0;
  return background % 8;
}

// The colour sequence of bright white on `background`, then `command`.
std::string ClearSequence(int background, const char* command) {
  return AnsiColorCodes(15, background).Sequence() + DoorSession.escape + command;
}

}  // namespace

void ClearScreen(int background) {
  platform::ErrorLocation scope(kLocOutput);
  DoorSession.cursorRow = 1;
  DoorSession.cursorColumn = 1;
  std::string clear = ClearSequence(FoldBackground(background), "[2J");
  if (DoorSession.localMode == 0) {
    PortSend(DoorSession.ansiTerminal == -1 ? clear : std::string(1, kFormFeed));
  }
  if (DoorSession.localDisplayOn == -1) {
    if (DoorSession.ansiTerminal == -1) {
      WriteConsole(1, 1, clear + "\r\n");
    } else {
      Screen().ClearWindow();
    }
    UpdateStatusLines();
  }
}

void ClearToEndOfLine(int row, int column, int background) {
  if (row < 1 || row > kLastOutputRow || column < 1 || column > kColumns) return;
  platform::ErrorLocation scope(kLocOutput);
  std::string clear = ClearSequence(background, "[0K");
  // Locally the sequence goes without the line end a DOS console took after
  // it: here the line end would scroll the text window when the cleared row
  // is row 23 (the prompt row), and the cursor is put back below anyway.
  if (DoorSession.localDisplayOn == -1) WriteConsole(row, column, clear);
  if (DoorSession.localMode == 0) {
    DisplayText("", {.row = row, .column = column});
    // A terminal without ANSI gets no erase: it cannot be put back on a row
    // it has left, so blanks would land wherever its text stream stands and
    // push on the text shown there (DisplayText has moved it forward only).
    if (DoorSession.ansiTerminal == -1) PortSend(clear);
  }
  // Both cursors end at (row, column), in a LOCAL session too, where the
  // caller's DisplayText above did not run to move the output cursor there.
  DoorSession.cursorRow = static_cast<int16_t>(row);
  DoorSession.cursorColumn = static_cast<int16_t>(column);
  DisplayText("", {.row = DoorSession.cursorRow, .column = DoorSession.cursorColumn});
  Screen().SetCursor(DoorSession.cursorRow, DoorSession.cursorColumn);
}

void SaveLocalScreen(ScreenImage& image, int /*page*/, int /*noSnow*/) {
  // The page and the no-snow flag chose video memory and retrace timing on a
  // PC; the local screen here has one page and no snow.
  image = Screen().Cells();
}

void DrawBigText(const std::string& text, const std::string& fill, int row, int column,
                 int attribute) {
  uint8_t fillChar = fill.empty() ? kFullBlock : static_cast<uint8_t>(fill[0]);
  platform::LocalScreen& screen = Screen();
  for (int r = 0; r < 8; ++r) {
    for (size_t k = 0; k < text.size(); ++k) {
      uint8_t ch = static_cast<uint8_t>(text[k]);
      // The ROM holds only the lower half of the character set; an upper-half
      // character leaves its 8 x 8 block empty.
      if (ch > 127) continue;
      uint8_t bits = kPcFont8x8[ch][r];
      for (int b = 0; b < 8; ++b) {
        if ((bits & (0x80 >> b)) == 0) continue;
        int y = row + r;
        int x = column + 8 * static_cast<int>(k) + b;
        if (y < 1 || y > platform::LocalScreen::kRows || x < 1 || x > kColumns) continue;
        screen.SetCursor(y, x);
        screen.WriteCharAttr(fillChar, static_cast<uint8_t>(attribute));
      }
    }
  }
}

void LocalBackspace(int16_t& row, int16_t& column) {
  platform::LocalScreen& screen = Screen();
  int r = screen.CursorRow();
  int c = screen.CursorColumn();
  if (c != 1) {
    --c;
  } else if (r != 1) {
    --r;
    c = kColumns;
  }
  screen.SetCursor(r, c);
  screen.Teletype(' ');
  row = static_cast<int16_t>(r);
  column = static_cast<int16_t>(c);
}

void LocalText(const std::string& text) { platform::Current().Screen().ConsoleWrite(text); }

void LocalBell() { LocalText("\a"); }

void LocalClear() {
  platform::LocalScreen& screen = platform::Current().Screen();
  screen.SetColor(kWhite, kBlack);
  screen.ClearWindow();
}
