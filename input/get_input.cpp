// The input routine: one answer typed from both sides at once, the caller's
// line and the sysop's keyboard, with echo, editing, word wrap, the call's own
// time-out and the session's housekeeping on every pass; and the one-key poll
// of the book viewer.
#include "input/get_input.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "display/caller_pen.h"
#include "display/colors.h"
#include "display/display_text.h"
#include "display/screen_primitives.h"
#include "display/status_lines.h"
#include "door/shutdown.h"
#include "input/caller_keys.h"
#include "input/chat_shell.h"
#include "input/timeouts.h"
#include "platform/system.h"
#include "runtime/clock.h"
#include "runtime/conversions.h"
#include "runtime/error_table.h"
#include "runtime/run_time_error.h"
#include "serial/port.h"
#include "session/minutes.h"
#include "session/session.h"
#include "session/session_log.h"

namespace {

constexpr int kBackspace = 8;
constexpr int kDelete = 127;
constexpr int kEnter = 13;
constexpr int kEscape = 27;
constexpr int kLastColumn = 80;
constexpr int kStatusRefreshSeconds = 30;
constexpr int32_t kSecondsPerMinute = 60;
constexpr int32_t kSecondsPerDay = 86400;
const std::string kEscapeText(1, static_cast<char>(kEscape));

// What one key did to the call.
enum class Step {
  kGoOn,       // next key, next pass
  kAnswered,   // Enter or auto return: the normal end
  kReturnNow,  // the sysop's Esc in a chat: return without the normal end
  kRedrawn     // a chat or shell ran and redrew the caller's screen
};

// State of one GetInput call, dropped on return. The edit line itself is
// DoorSession.inputText, so that a chat or shell started from this call can
// save and restore it.
struct InputCall {
  int maxLength = 0;
  int echoFg = 0;
  int echoBg = 0;
  int autoReturn = 0;
  int echo = 0;
  int startColumn = 1;
  int32_t startTime = 0;
  KeyLoopChecks checks;
  // Pieces word wrap moved off the edit line, each with its trailing blank.
  // The list grows as needed, so a long chat line keeps wrapping.
  std::vector<std::string> segments;
  int segmentsLength = 0;

  int AnswerLength() const {
    return static_cast<int>(DoorSession.inputText.size()) + segmentsLength;
  }
};

int32_t Now() { return SecondsSinceMidnight(); }

// The caller's key of this pass: "" for none. Escape sequences arrive whole
// (caller_keys.h); in FOSSIL mode a "*" never reaches the answer.
std::string CallerKey() {
  std::string key = NextCallerKey();
  if (key == "*" && DoorSession.useFossil == 1) return "";
  return key;
}

// How long a wait may last in ticks besides its seconds: until a begun key
// sequence of the caller's must be decided.
int WaitTicks() { return DoorSession.localMode != 0 ? -1 : CallerKeyTicksToDecide(); }

// The cell left of (row, column), as LocalBackspace finds it on the screen:
// used when the local display is off, so the caller's cursor and the echo
// positions stay in step with what the caller sees.
void StepBack(int16_t& row, int16_t& column) {
  if (column > 1) {
    --column;
  } else if (row > 1) {
    --row;
    column = kLastColumn;
  }
}

void Backspace(InputCall& call) {
  DoorSessionRecord& s = DoorSession;
  platform::LocalScreen& screen = platform::Current().Screen();
  if (!s.inputText.empty()) {
    // With echo off nothing of the answer is on either screen, so there is
    // nothing to erase (erasing would eat the prompt).
    if (call.echo == 1) {
      if (s.localDisplayOn == -1) {
        screen.SetCursor(s.cursorRow, s.cursorColumn);
        LocalBackspace(s.cursorRow, s.cursorColumn);
      } else {
        StepBack(s.cursorRow, s.cursorColumn);
      }
      if (s.localMode == 0) PortSend("\b \b");
    }
    s.inputText.pop_back();
    screen.SetCursor(s.cursorRow, s.cursorColumn);
    screen.SetCursorVisible(true);
  }
  // Back into the line above: its last segment becomes the edit line again.
  if (s.inputText.empty() && !call.segments.empty()) {
    bool first = call.segments.size() == 1;
    s.inputText = call.segments.back();
    call.segments.pop_back();
    call.segmentsLength -= static_cast<int>(s.inputText.size());
    if (s.cursorRow > 1) --s.cursorRow;
    s.cursorColumn =
        static_cast<int16_t>(static_cast<int>(s.inputText.size()) + (first ? call.startColumn : 1));
    DisplayText("", {.fg = kBrightWhite, .row = s.cursorRow, .column = s.cursorColumn});
  }
}

// At column 80 the last word moves to the next line, unless the edit line has
// no blank (a word longer than the line stays put at column 80).
void WordWrap(InputCall& call) {
  DoorSessionRecord& s = DoorSession;
  size_t blank = s.inputText.rfind(' ');
  if (blank == std::string::npos) return;
  std::string tail = s.inputText.substr(blank + 1);
  call.segments.push_back(s.inputText.substr(0, blank + 1));
  call.segmentsLength += static_cast<int>(blank + 1);
  s.cursorColumn -= static_cast<int16_t>(tail.size());
  s.markupOffOnce = 1;
  DisplayText(std::string(tail.size(), ' '), {.fg = call.echoFg,
                                              .bg = call.echoBg,
                                              .row = s.cursorRow,
                                              .column = s.cursorColumn,
                                              .newLine = true});
  s.markupOffOnce = 1;
  DisplayText(tail, {.fg = call.echoFg, .bg = call.echoBg});
  s.inputText = tail;
}

Step TypeCharacter(InputCall& call, const std::string& key) {
  DoorSessionRecord& s = DoorSession;
  s.lastKeyTime = Now();
  s.markupOffOnce = 1;
  if (call.maxLength > 0 && call.autoReturn == 0 && call.AnswerLength() >= call.maxLength) {
    // Full field: the caller hears the bell, nothing is taken.
    DisplayText("", {.fg = kBrightWhite, .beep = true});
    return Step::kGoOn;
  }
  // The modern style sends the character alone while the caller's cursor
  // and colour are still where the last echo left them.
  if (call.echo == 1) caller_pen::Show(key, call.echoFg, call.echoBg, 0, 0);
  s.markupOffOnce = 0;
  s.inputText += key;
  if (s.cursorColumn >= kLastColumn) WordWrap(call);
  if (call.maxLength > 0 && call.autoReturn == 1 && call.AnswerLength() >= call.maxLength) {
    return Step::kAnswered;
  }
  return Step::kGoOn;
}

// Editing with one key of either side: Backspace (8, or DEL as xterm and
// PuTTY send it), Enter, a character 32 to 126, or a letter of code page 437
// above 127 (é, ñ...). Other control characters, the other characters above
// 127 and the extended keys (the caller's arrows among them) change nothing
// here.
Step EditWithKey(InputCall& call, const std::string& key) {
  int code = KeyCode(key);
  if (code == kBackspace || code == kDelete) {
    Backspace(call);
    return Step::kGoOn;
  }
  if (code == kEnter) return Step::kAnswered;
  const bool typed = (code >= 32 && code < 127) ||
                     (code > 127 && code < 256 && IsCp437Letter(static_cast<unsigned char>(code)));
  if (!typed) return Step::kGoOn;
  return TypeCharacter(call, key);
}

// --- The sysop's keys --------------------------------------------------------

int16_t Toggled(int16_t flag) { return flag == -1 ? 0 : -1; }

// F3, F4 and F7 show the help line with the new value.
void ShowHelpLine() {
  DoorSession.helpLineShown = 0;
  ToggleHelpLine();
}

bool PcboardKind() {
  return DoorSession.dropFileKind == kDropPcboardSys || DoorSession.dropFileKind == kDropUsersSys;
}

void FlipSysopFlag(const char* flag) {
  if (!PcboardKind()) return;
  DoorSession.sysopFlag = DoorSession.sysopFlag == flag ? " " : flag;
  if (DoorSession.localDisplayOn == -1) UpdateStatusLines();
}

void LocalDisplayOff() {
  platform::LocalScreen& screen = platform::Current().Screen();
  DoorSession.localDisplayOn = 0;
  screen.SetWindow(1, 25);
  screen.SetColor(kWhite, kBlack);
  screen.SetCursor(1, 1);
  screen.SetCursorVisible(false);
  screen.ClearWindow();
}

void LocalDisplayOn() {
  platform::LocalScreen& screen = platform::Current().Screen();
  DoorSession.localDisplayOn = -1;
  screen.SetWindow(1, 25);
  screen.FillRow(24, 0x70);  // black on white, as the status lines are drawn
  screen.FillRow(25, 0x70);
  screen.SetColor(kWhite, kBlack);
  screen.SetWindow(1, 23);
  screen.SetCursor(1, 1);
  screen.SetCursorVisible(true);
  UpdateStatusLines();
}

Step GiveTime(Repaint) {
  DoorSession.sysopTimeAdjust -= 5;
  UpdateStatusLines();
  return Step::kGoOn;
}
Step TakeTime(Repaint) {
  DoorSession.sysopTimeAdjust += 5;
  UpdateStatusLines();
  return Step::kGoOn;
}
Step RaiseLevel(Repaint) {
  ++DoorSession.securityLevel;
  UpdateStatusLines();
  return Step::kGoOn;
}
Step LowerLevel(Repaint) {
  --DoorSession.securityLevel;
  UpdateStatusLines();
  return Step::kGoOn;
}
Step SwitchHelpLine(Repaint) {
  ToggleHelpLine();
  return Step::kGoOn;
}
Step TogglePrinter(Repaint) {
  DoorSession.printerOn = Toggled(DoorSession.printerOn);
  ShowHelpLine();
  return Step::kGoOn;
}
Step TogglePageBell(Repaint) {
  DoorSession.pageBell = Toggled(DoorSession.pageBell);
  ShowHelpLine();
  return Step::kGoOn;
}
Step Shell(Repaint repaint) {
  DosShell(repaint);
  return Step::kRedrawn;
}
Step ToggleCallerAlarm(Repaint) {
  DoorSession.callerAlarm = Toggled(DoorSession.callerAlarm);
  ShowHelpLine();
  return Step::kGoOn;
}
Step ReturnToBbs(Repaint) {
  session_log::NoteEnd("the sysop pressed F8");
  ExitDoor("Y");
}
Step ToggleLocalDisplay(Repaint) {
  if (DoorSession.localDisplayOn == -1) {
    LocalDisplayOff();
  } else {
    LocalDisplayOn();
  }
  return Step::kGoOn;
}
Step Chat(Repaint repaint) {
  // The chat reads its lines with GetInput: the one include loop of the
  // design (scripts/include-graph.py allows it).
  if (DoorSession.chatActive == 1) return Step::kGoOn;
  SysopChat(repaint);
  return Step::kRedrawn;
}
Step FlagX(Repaint) {
  FlipSysopFlag("X");
  return Step::kGoOn;
}
Step FlagN(Repaint) {
  FlipSysopFlag("N");
  return Step::kGoOn;
}
Step EndChat(Repaint) {
  if (DoorSession.chatActive != 1) return Step::kGoOn;
  DoorSession.inputText = kEscapeText;
  return Step::kReturnNow;
}

// Each action gets how the interrupted screen is redrawn after a chat or
// shell (null: from the saved image).
struct SysopKey {
  int code;
  Step (*action)(Repaint repaint);
};

// Only keys of the local keyboard come here; no caller byte reaches them.
constexpr SysopKey kSysopKeys[] = {
    {0x4800, GiveTime},            // Up arrow: the caller gains 5 minutes
    {0x5000, TakeTime},            // Down arrow: the caller loses 5 minutes
    {0x4D00, RaiseLevel},          // Right arrow
    {0x4B00, LowerLevel},          // Left arrow
    {0x4700, SwitchHelpLine},      // Home
    {0x3D00, TogglePrinter},       // F3
    {0x3E00, TogglePageBell},      // F4
    {0x3F00, Shell},               // F5
    {0x4100, ToggleCallerAlarm},   // F7
    {0x4200, ReturnToBbs},         // F8
    {0x4300, ToggleLocalDisplay},  // F9
    {0x4400, Chat},                // F10
    {0x2D00, FlagX},               // Alt-X, PCBoard kinds only
    {0x3100, FlagN},               // Alt-N, PCBoard kinds only
    {kEscape, EndChat},            // Esc, during a chat only
};

Step SysopKeyAction(const std::string& key, Repaint repaint = nullptr) {
  int code = KeyCode(key);
  for (const SysopKey& entry : kSysopKeys) {
    if (entry.code == code) return entry.action(repaint);
  }
  return Step::kGoOn;
}

bool OwnTimeoutExpired(const InputCall& call, int32_t timeoutSeconds) {
  if (timeoutSeconds == 0) return false;
  int64_t limit = std::llabs(static_cast<int64_t>(timeoutSeconds));
  return SecondsBetween(call.startTime, Now()) > limit;
}

// Seconds from now to the first second past the call's own time-out; none
// (a day) without one.
int32_t SecondsToOwnTimeout(const InputCall& call, int32_t timeoutSeconds) {
  if (timeoutSeconds == 0) return kSecondsPerDay;
  const int64_t limit = std::llabs(static_cast<int64_t>(timeoutSeconds));
  const int64_t left = limit + 1 - SecondsBetween(call.startTime, Now());
  return static_cast<int32_t>(std::clamp<int64_t>(left, 1, kSecondsPerDay));
}

}  // namespace

void KeyLoopChecks::Run() {
  PortHonourCarrierSignal();
  CheckTimeouts(DoorSession.lastKeyTime, idlePortReset_);
  DrawStatusLinesNowShown();  // a console that attached during the wait
  // The status lines are redrawn once at every half minute of the clock: on
  // the pass that finds a new half minute begun, also when a busy machine
  // woke the loop a second or more after its first second.
  const int32_t now = Now();
  const int32_t half = now / kStatusRefreshSeconds;
  if (refreshedHalfMinute_ < 0) {
    refreshedHalfMinute_ = half;
    if (now % kStatusRefreshSeconds == 0) UpdateStatusLines();
  } else if (half != refreshedHalfMinute_) {
    refreshedHalfMinute_ = half;
    UpdateStatusLines();
  }
  if (DoorSession.localMode == 0 && PortNoCarrier() != 0) CarrierLost();
}

int32_t KeyLoopChecks::SecondsToNextAction() const {
  int32_t seconds = SecondsUntilTimeoutsAct(DoorSession.lastKeyTime, idlePortReset_);
  // The status lines change at each minute (the clock, the minutes); the
  // refresh at the half minute between shows nothing new. Headless, nobody
  // sees them: the loop need only wake at the minute whose refresh finds the
  // minutes left below two, after which the time limit ends the session.
  const int32_t now = Now();
  int32_t refresh = kStatusRefreshSeconds - now % kStatusRefreshSeconds;
  if (!platform::Current().HasLocalTerminal()) {
    const int minutes = std::min(MinutesUntilLeftBelow(2), kSecondsPerDay / kSecondsPerMinute);
    refresh =
        kSecondsPerMinute - now % kSecondsPerMinute + kSecondsPerMinute * std::max(0, minutes - 1);
  }
  seconds = std::min(seconds, refresh);
  // A carrier that only answers when asked is asked every second.
  const platform::Line* line = DoorSession.localMode == 0 ? PortLine() : nullptr;
  if (line != nullptr && line->CarrierOnlyByAsking()) seconds = 1;
  return seconds;
}

int KeyCode(const std::string& key) {
  int first = key.empty() ? 0 : static_cast<unsigned char>(key[0]);
  int second = key.size() < 2 ? 0 : static_cast<unsigned char>(key[1]);
  int code = first + 256 * second;
  DoorSession.lastKeyCode = static_cast<int16_t>(code);
  return code;
}

std::string GetInput(int maxLength, int32_t timeoutSeconds, int echoFg, int echoBg, int autoReturn,
                     const std::string& prompt, int promptFg, int promptBg, int row, int column,
                     int echo) {
  platform::ErrorLocation scope(kLocInput);
  DoorSessionRecord& s = DoorSession;
  platform::System& system = platform::Current();
  system.Screen().SetCursorVisible(true);
  s.inputText.clear();
  InputCall call;
  call.maxLength = maxLength;
  call.echoFg = echoFg;
  call.echoBg = echoBg;
  call.autoReturn = autoReturn;
  call.echo = echo;
  call.startTime = Now();
  // Asking is not activity: only a key is (a question asked again after its
  // own time-out must not keep an empty session alive).
  // A prompt without colour markup goes the modern style's short way, so the
  // first echo finds the cursor already after it.
  if (caller_pen::Lean() && !HoldsMarkupCode(prompt)) {
    caller_pen::Show(prompt, promptFg, promptBg, row, column);
  } else {
    DisplayText(prompt,
                {.fg = promptFg, .bg = promptBg, .row = row, .column = column, .markup = true});
  }
  call.startColumn = s.cursorColumn;

  for (;;) {
    bool remote = s.localMode == 0;
    call.checks.Run();

    // The caller's character is handled before the local key is read: when
    // both sides type in the same pass both keys count, the caller's first,
    // and when the caller's key ends the answer the sysop's key stays unread
    // for the next call.
    bool anyKey = false;
    if (remote) {
      std::string key = CallerKey();
      if (!key.empty()) {
        anyKey = true;
        if (EditWithKey(call, key) == Step::kAnswered) break;
      }
    }
    std::string local = system.ReadKey();
    if (!local.empty()) {
      anyKey = true;
      if (EditWithKey(call, local) == Step::kAnswered) break;
      s.lastKeyTime = Now();
      if (SysopKeyAction(local) == Step::kReturnNow) return s.inputText;
    }

    if (OwnTimeoutExpired(call, timeoutSeconds)) {
      s.inputText = "-1";
      return s.inputText;
    }
    if (!anyKey) {
      WaitForKey(
          std::min(call.checks.SecondsToNextAction(), SecondsToOwnTimeout(call, timeoutSeconds)));
    }
  }

  // Normal end.
  if (s.newlineOffOnce == 1) {
    s.newlineOffOnce = 0;
  } else {
    NewLine(1);
  }
  if (!call.segments.empty()) {
    std::string answer;
    for (const std::string& segment : call.segments) answer += segment;
    s.inputText = answer + s.inputText;
  }
  return s.inputText;
}

bool ServeSysopKey(const std::string& key, Repaint repaint) {
  platform::ErrorLocation scope(kLocInput);
  DoorSession.lastKeyTime = Now();
  return SysopKeyAction(key, repaint) == Step::kRedrawn;
}

std::string PollKey() {
  platform::ErrorLocation scope(kLocInput);
  DoorSessionRecord& s = DoorSession;
  s.inputText.clear();
  PortHonourCarrierSignal();
  if (s.localMode == 0) {
    if (PortNoCarrier() != 0) CarrierLost();
    s.inputText = CallerKey();
  } else {
    s.inputText = platform::Current().ReadKey();
  }
  return s.inputText;
}

void WaitSecondsOrTyping(int seconds) {
  platform::System& system = platform::Current();
  system.Present();
  const uint32_t end =
      system.Ticks() + static_cast<uint32_t>(kTicksPerWaitSecond * std::max(seconds, 0));
  for (;;) {
    if (system.KeyWaiting()) return;
    if (DoorSession.localMode == 0 && CallerHasTyped()) return;
    const int32_t left = static_cast<int32_t>(end - system.Ticks());
    if (left <= 0) return;
    // The tick bound ends the wait; the clock second is no reason to wake.
    system.WaitForInput(DoorSession.localMode != 0 ? nullptr : PortLine(), true, left, seconds + 1);
  }
}

void WaitForKey(int32_t seconds) {
  platform::System& system = platform::Current();
  system.Present();
  system.WaitForInput(DoorSession.localMode != 0 ? nullptr : PortLine(), true, WaitTicks(),
                      seconds);
}
