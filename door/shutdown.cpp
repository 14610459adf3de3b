// The single planned way out: farewell, drop file written back, port
// released, program ended with exit code 0 (2 when no drop file was read).
#include "door/shutdown.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "display/colors.h"
#include "display/display_text.h"
#include "door/error_trap.h"
#include "dropfiles/dropfiles.h"
#include "platform/system.h"
#include "runtime/conversions.h"
#include "runtime/error_table.h"
#include "runtime/files.h"
#include "runtime/run_time_error.h"
#include "serial/port.h"
#include "session/command_line.h"
#include "session/session.h"

namespace {

// For a caller without ANSI a farewell line is centred by hand: the blanks
// before it come from the plain form of the message, cut to 78 characters.
std::string CentringBlanks(const std::string& plain) {
  const size_t length = plain.size() > 78 ? 78 : plain.size();
  return std::string(static_cast<size_t>(RoundHalfEven((80.0 - static_cast<double>(length)) / 2.0)),
                     ' ');
}

// A farewell line in `foreground` on 0 with markup on: centred by DisplayText
// for an ANSI caller, else preceded by the blanks of its plain form.
void FarewellLine(const std::string& text, const std::string& plain, int foreground, int newLine) {
  if (DoorSession.ansiTerminal == -1) {
    DisplayText(text, {.fg = foreground, .newLine = newLine, .center = true, .markup = true});
  } else {
    DisplayText(CentringBlanks(plain) + text,
                {.fg = foreground, .newLine = newLine, .markup = true});
  }
}

void Farewell() {
  const std::string& product = DoorSession.productName;
  // A board that gave no name is still named in the farewell.
  std::string bbs = Trim(DoorSession.bbsName);
  if (bbs.empty()) bbs = "the board";
  NewLine(1);
  FarewellLine("Thank you for using ^" + product + "^", "Thank YOU FOR USING " + product, kYellow,
               1);
  NewLine(1);
  FarewellLine("Please wait while |" + bbs + "| reloads.", "PLEASE WAIT WHILE " + bbs + " RELOADS.",
               kBrightCyan, 0);
  DisplayText(" ", {.fg = kBrightWhite, .newLine = true});
}

// How long the last words (the farewell, and the time-out message before it)
// stay on the caller's screen before the board has the line back and may
// clear it at once: at least 3 seconds however late the caller's side reads
// them, 64 ticks of 18.2 Hz (3.52 seconds).
constexpr uint32_t kLastWordsTicks = 64;

bool CallerGone() { return PortCarrierGone() || PortNoCarrier() != 0; }

// Waits until the farewell has left for the caller's line, at most as long as
// it is then held; the tick at which it had.
uint32_t FarewellOnTheLine() {
  platform::System& system = platform::Current();
  const uint32_t start = system.Ticks();
  PortFlush();
  while (PortOutputWaiting() && !CallerGone() && system.Ticks() - start < kLastWordsTicks) {
    system.SleepTicks(1, false);  // the held output moves while the door sleeps
  }
  return system.Ticks();
}

// Holds the line until `onTheLine` + kLastWordsTicks; a caller who hangs up
// meanwhile is let go at once.
void HoldLastWords(uint32_t onTheLine) {
  platform::System& system = platform::Current();
  constexpr int kStepTicks = 5;  // how soon a hang-up is noticed
  for (;;) {
    const uint32_t held = system.Ticks() - onTheLine;
    if (held >= kLastWordsTicks || CallerGone()) return;
    system.SleepTicks(std::min<int>(kStepTicks, static_cast<int>(kLastWordsTicks - held)), false);
  }
}

}  // namespace

void ExitDoor(const std::string& mode) {
  platform::ErrorLocation scope(kLocExit);
  // From here on a lost carrier changes nothing: the exit is already running.
  PortDisarmCarrierSignal();
  platform::files::CloseAll();
  bool written = true;
  if (TailHasWord(ReadCommandTail(), "LOCAL")) {
    // Nothing is written back and the port is left alone in a LOCAL session.
    platform::Current().Screen().ConsoleWrite("\r\nReturning you to DOS\r\n");
  } else {
    const bool farewell = ToUpper(mode) == "Y";
    uint32_t onTheLine = 0;
    if (farewell) {
      Farewell();
      onTheLine = FarewellOnTheLine();
    }
    written = WriteDropFile();
    // Read before the board takes over, whatever it does next.
    if (farewell) HoldLastWords(onTheLine);
  }
  if (DoorSession.localMode == 0) PortClose();
  platform::files::CloseAll();
  EndSessionLog();
  platform::Current().Present();
  // With no drop file read there was no session to end well.
  platform::EndProgram(written ? platform::kExitEnded : platform::kExitNotStarted);
}
