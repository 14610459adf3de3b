// The local console driver ("CONS:") on any bytes. The same bytes written in
// one call and in pieces give the same screen (a sequence split between calls
// is completed by the next one), and the cursor never leaves the screen.
#include <string>
#include <string_view>

#include "fuzz/fuzz_input.h"
#include "fuzz/fuzz_target.h"
#include "platform/local_screen.h"

namespace {

using platform::LocalScreen;

void Prepare(LocalScreen& screen, bool statusWindow) {
  // The door writes with rows 1-23 as the window, the status lines with 1-25.
  screen.SetWindow(1, statusWindow ? 25 : 23);
}

void ExpectCursorOnScreen(const LocalScreen& screen) {
  if (screen.CursorRow() < 1 || screen.CursorRow() > LocalScreen::kRows ||
      screen.CursorColumn() < 1 || screen.CursorColumn() > LocalScreen::kColumns) {
    fuzz::Fail("console cursor at " + std::to_string(screen.CursorRow()) + "," +
               std::to_string(screen.CursorColumn()));
  }
}

int FuzzConsole(const uint8_t* data, size_t size) {
  fuzz::Input input(data, size);
  const bool statusWindow = input.Flag();
  const fuzz::Pieces pieces(input, 16);
  const std::string bytes = input.Rest();

  LocalScreen whole;
  Prepare(whole, statusWindow);
  whole.ConsoleWrite(bytes);
  ExpectCursorOnScreen(whole);

  LocalScreen split;
  Prepare(split, statusWindow);
  for (std::string_view piece : pieces.Cut(bytes)) {
    split.ConsoleWrite(piece);
    ExpectCursorOnScreen(split);
  }

  if (whole.Cells() != split.Cells()) fuzz::Fail("pieces drew another screen than one write");
  if (whole.CursorRow() != split.CursorRow() || whole.CursorColumn() != split.CursorColumn() ||
      whole.Attribute() != split.Attribute() || whole.Bells() != split.Bells()) {
    fuzz::Fail("pieces left another cursor, colour or bell count than one write");
  }
  return 0;
}

}  // namespace

LAMPWRIGHT_FUZZ_TARGET("console", FuzzConsole)
