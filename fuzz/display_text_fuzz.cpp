// DisplayText and NewLine with any text, markup, colours, positions and flags:
// a short program of output calls read from the input. Every call keeps the
// output cursor inside rows 1-23 and columns 1-80, leaves the sysop's status
// rows alone, clears markupOffOnce, and sends a caller without ANSI no escape
// the door made itself.
#include <string>

#include "display/display_text.h"
#include "fuzz/fuzz_door.h"
#include "fuzz/fuzz_input.h"
#include "fuzz/fuzz_target.h"
#include "platform/local_screen.h"
#include "serial/port.h"
#include "session/session.h"
#include "startup/ansi_caller.h"

namespace {

constexpr uint8_t kStatusMark = 0x4E;  // an attribute no door output uses on rows 24-25

int16_t Flag(bool on) { return on ? -1 : 0; }

void MarkStatusRows(platform::LocalScreen& screen) {
  screen.FillRow(24, kStatusMark);
  screen.FillRow(25, kStatusMark);
}

void ExpectStatusRows(const platform::LocalScreen& screen) {
  for (int row = 24; row <= 25; ++row) {
    for (int column = 1; column <= platform::LocalScreen::kColumns; ++column) {
      if (screen.AttrAt(row, column) != kStatusMark || screen.CharAt(row, column) != ' ') {
        fuzz::Fail("door output wrote into status row " + std::to_string(row));
      }
    }
  }
}

void ExpectCursor() {
  if (DoorSession.cursorRow < 1 || DoorSession.cursorRow > 23 || DoorSession.cursorColumn < 1 ||
      DoorSession.cursorColumn > 80) {
    fuzz::Fail("output cursor at " + std::to_string(DoorSession.cursorRow) + "," +
               std::to_string(DoorSession.cursorColumn));
  }
}

int FuzzDisplayText(const uint8_t* data, size_t size) {
  fuzz::Input input(data, size);
  fuzz::FuzzDoor& door = fuzz::FuzzDoor::Get();
  platform::MemorySystem& system = door.Begin();
  StartAnsiCaller();
  const uint8_t session = input.Byte();
  DoorSession.ansiTerminal = Flag(session & 1);
  DoorSession.ansiColor = Flag(session & 2);
  DoorSession.localMode = (session & 4) ? 1 : 0;
  DoorSession.localDisplayOn = Flag((session & 8) == 0);
  MarkStatusRows(system.Screen());
  bool doorEscapesOnly = true;  // no text so far carried an escape of its own

  const fuzz::End end = door.Run([&] {
    while (!input.Empty()) {
      const uint8_t op = input.Byte();
      if ((op & 3) == 3) {
        NewLine(input.Small() % 30);  // a screenful of line ends at most
      } else {
        DoorSession.markupOffOnce = (op & 4) ? 1 : 0;
        DoorSession.inputText = (op & 8) ? "\r" : "";
        const int foreground = input.Small();
        const int background = input.Small();
        const int blink = input.Small();
        const int beep = input.Small();
        const int row = input.Small();
        const int column = input.Small();
        const int newLine = input.Small();
        const int center = input.Small();
        const int caseMode = input.Small();
        const int markup = input.Small();
        const std::string text = input.Bytes();
        if (text.find('\x1b') != std::string::npos) doorEscapesOnly = false;
        DisplayText(text, {.fg = foreground,
                           .bg = background,
                           .blink = blink,
                           .beep = beep,
                           .row = row,
                           .column = column,
                           .newLine = newLine,
                           .center = center,
                           .caseMode = caseMode,
                           .markup = markup});
        if (DoorSession.markupOffOnce != 0) fuzz::Fail("markupOffOnce outlived its call");
      }
      ExpectCursor();
      // A text's own escape sequences reach the console driver, which may
      // place the cursor anywhere, as a DOS ANSI driver would.
      if (doorEscapesOnly) ExpectStatusRows(system.Screen());
    }
  });
  if (end == fuzz::End::kEnded) fuzz::Fail("output ended the door");
  if (doorEscapesOnly && DoorSession.ansiTerminal != -1 &&
      system.CallerReceived().find('\x1b') != std::string::npos) {
    fuzz::Fail("a caller without ANSI was sent an escape sequence");
  }
  door.Finish();
  return 0;
}

}  // namespace

LAMPWRIGHT_FUZZ_TARGET("display_text", FuzzDisplayText)
