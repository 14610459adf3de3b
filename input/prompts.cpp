// The press-ENTER prompt: holds the screen until Enter is pressed on either
// side. An ANSI caller sees it on row 23, removed again afterwards with the
// cursor back where it was; other callers get it on a new line.
#include "input/prompts.h"

#include <string>

#include "display/colors.h"
#include "display/display_text.h"
#include "display/screen_primitives.h"
#include "input/get_input.h"
#include "runtime/error_table.h"
#include "runtime/run_time_error.h"
#include "session/session.h"

namespace {
constexpr int kPromptRow = 23;
}  // namespace

void PressEnter() {
  platform::ErrorLocation scope(kLocInput);
  DoorSessionRecord& s = DoorSession;
  if (s.cursorRow == kPromptRow) NewLine(1);
  bool ansi = s.ansiTerminal == -1;
  int16_t savedRow = s.cursorRow;
  int16_t savedColumn = s.cursorColumn;
  if (ansi) {
    ClearToEndOfLine(kPromptRow, 1, kBlack);
    DisplayText(" Press <%}ENTER}> to Continue ",
                {.fg = kBrightRed, .row = kPromptRow, .column = 1, .center = true, .markup = true});
  } else {
    if (s.cursorRow < kPromptRow) NewLine(1);
    DisplayText(std::string(27, ' ') + " Press <ENTER> to Continue ", {.fg = kBrightWhite});
  }
  // Typed characters are neither shown nor used; Enter ends the wait without
  // a new line.
  s.newlineOffOnce = 1;
  GetInput({.maxLength = 80, .promptFg = kBrightCyan});
  if (ansi) {
    ClearToEndOfLine(kPromptRow, 1, kBlack);
    s.cursorRow = savedRow;
    s.cursorColumn = savedColumn;
  }
}
