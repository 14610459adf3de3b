// The sysop breaks in: F10 opens a chat in which sysop and caller type to each
// other, F5 leaves for a command processor on the sysop's terminal while the
// caller waits. Both repaint the saved screen on both sides when they end and
// give the interrupted GetInput back its cursor and half-typed answer.
#include "input/chat_shell.h"

#include <string>

#include "display/attributes.h"
#include "display/colors.h"
#include "display/display_text.h"
#include "display/screen_primitives.h"
#include "display/status_lines.h"
#include "input/get_input.h"
#include "input/prompts.h"
#include "platform/system.h"
#include "runtime/clock.h"
#include "runtime/error_table.h"
#include "runtime/run_time_error.h"
#include "session/session.h"

namespace {

constexpr int kMinutesPerDay = 1440;
constexpr int kRepaintRows = 23;
constexpr int kColumns = 80;
// What DOS reports when the command processor cannot be loaded.
const std::string kEscapeText(1, '\x1b');

std::string ClockHoursMinutes() { return platform::Current().TimeOfDay().substr(0, 5); }

// What a chat or shell takes from the GetInput it interrupts and gives back.
struct Interrupted {
  ScreenImage image{};
  int16_t cursorRow;
  int16_t cursorColumn;
  std::string inputText;
  // The interrupted call may be PressEnter's, which holds newlineOffOnce for
  // its own end; the chat lines and the closing prompt must not take it.
  int16_t newlineOffOnce;
};

Interrupted SaveInterrupted() {
  DoorSessionRecord& s = DoorSession;
  Interrupted saved;
  SaveLocalScreen(saved.image, 0, 1);
  saved.cursorRow = s.cursorRow;
  saved.cursorColumn = s.cursorColumn;
  saved.inputText = s.inputText;
  saved.newlineOffOnce = s.newlineOffOnce;
  s.newlineOffOnce = 0;
  return saved;
}

// The closing prompt, the repaint, and the interrupted prompt back as it was.
void Resume(const Interrupted& saved, Repaint repaint) {
  DoorSessionRecord& s = DoorSession;
  PressEnter();
  if (repaint != nullptr) {
    repaint();
  } else {
    RedrawScreen(saved.image);
  }
  s.cursorRow = saved.cursorRow;
  s.cursorColumn = saved.cursorColumn;
  DisplayText("", {.fg = kBrightWhite, .row = s.cursorRow, .column = s.cursorColumn});
  s.inputText = saved.inputText;
  s.newlineOffOnce = saved.newlineOffOnce;
}

}  // namespace

void SysopChat(Repaint repaint) {
  platform::ErrorLocation scope(kLocChatShell);
  DoorSessionRecord& s = DoorSession;
  platform::LocalScreen& screen = platform::Current().Screen();
  // The chat always shows on the local screen.
  int16_t displayWas = s.localDisplayOn;
  s.localDisplayOn = -1;
  Interrupted saved = SaveInterrupted();

  ClearScreen(kBlack);
  DisplayText("Sysop CHAT active at " + ClockHoursMinutes(), {.fg = kBrightWhite, .newLine = true});
  int startMinute = platform::MinuteOfDay();
  s.chatActive = 1;
  s.cursorRow = 3;
  s.cursorColumn = 1;

  // One GetInput per chat line (GetInput's sysop key started this chat: the
  // one include loop of the design); only the sysop's Esc gives the escape
  // character back (the caller's Esc is an ignored control character).
  s.inputText.clear();
  std::string line;
  for (;;) {
    screen.SetCursor(s.cursorRow, s.cursorColumn);
    if (line == kEscapeText) break;
    line = GetInput(
        {.echoFg = kBrightGreen, .autoReturn = true, .promptFg = kBrightCyan, .echo = true});
  }

  s.inputText.clear();
  NewLine(2);
  DisplayText("Sysop CHAT ended at " + ClockHoursMinutes(), {.fg = kBrightWhite, .newLine = true});

  // The chat does not count against the caller's time.
  int minutes = platform::MinuteOfDay() - startMinute;
  if (minutes < 0) minutes += kMinutesPerDay;
  s.sysopTimeAdjust = static_cast<int16_t>(s.sysopTimeAdjust - minutes);
  UpdateStatusLines();

  s.chatActive = 0;
  s.localDisplayOn = displayWas;
  if (s.localDisplayOn != -1) {
    screen.SetColor(kWhite, kBlack);
    screen.SetWindow(1, 25);
    screen.ClearWindow();
  }
  Resume(saved, repaint);
}

void DosShell(Repaint repaint) {
  platform::ErrorLocation scope(kLocChatShell);
  DoorSessionRecord& s = DoorSession;
  platform::System& system = platform::Current();
  Interrupted saved = SaveInterrupted();

  NewLine(1);
  DisplayText("Sysop has exited to DOS ...", {.fg = kBrightRed, .newLine = true});
  NewLine(1);

  system.Screen().SetWindow(1, 25);
  system.Screen().ClearWindow();
  // The sysop's terminal shows the cleared screen before the shell takes it,
  // so the prompt does not come up over the door's last screen.
  system.Present();
  // The shell has the sysop's terminal; the caller's keys wait in the line.
  if (!system.RunShell()) throw platform::RunTimeError(kOutOfMemory);
  system.Screen().ClearWindow();
  // The time in the shell is not the caller's inactivity.
  s.lastKeyTime = SecondsSinceMidnight();

  ClearScreen(kBlack);
  NewLine(2);
  DisplayText("I'm back. Thanks for waiting!",
              {.fg = kBrightCyan, .newLine = true, .center = true});
  Resume(saved, repaint);
}

void RedrawScreen(const ScreenImage& image) {
  ClearScreen(kBlack);
  int previousFg = 0;
  int previousBg = 0;
  UnpackAttribute(image[0] >> 8, previousFg, previousBg);
  if (previousFg > 15) previousFg -= 16;
  bool previousBlink = false;
  std::string run;

  auto show = [](const std::string& text, int fg, int bg, bool blink, bool newLine) {
    DisplayText(text, {.fg = fg, .bg = bg, .blink = blink ? 1 : 0, .newLine = newLine ? 1 : 0});
  };

  for (int row = 1; row <= kRepaintRows; ++row) {
    for (int column = 1; column <= kColumns; ++column) {
      uint16_t cell = image[(row - 1) * kColumns + (column - 1)];
      // A NUL in text memory shows as a blank; the caller gets the blank.
      char ch = static_cast<char>(cell & 0xFF);
      if (ch == '\0') ch = ' ';
      int fg = 0;
      int bg = 0;
      UnpackAttribute(cell >> 8, fg, bg);
      bool blink = fg > 15;
      if (blink) fg -= 16;
      if (fg == previousFg && bg == previousBg && blink == previousBlink) {
        run += ch;
      } else {
        show(run, previousFg, previousBg, previousBlink, false);
        show(std::string(1, ch), fg, bg, blink, false);
        run.clear();
      }
      previousFg = fg;
      previousBg = bg;
      previousBlink = blink;
    }
    show(run, previousFg, previousBg, previousBlink, row < kRepaintRows);
    run.clear();
  }
}
