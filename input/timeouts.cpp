// The inactivity time-out, the time limit, the idle port reset and the end
// after a lost carrier.
#include "input/timeouts.h"

#include <algorithm>
#include <string>

#include "display/colors.h"
#include "display/display_text.h"
#include "display/screen_primitives.h"
#include "door/session_port.h"
#include "door/shutdown.h"
#include "platform/system.h"
#include "runtime/clock.h"
#include "runtime/conversions.h"
#include "runtime/error_table.h"
#include "runtime/run_time_error.h"
#include "serial/port.h"
#include "session/session.h"
#include "session/session_log.h"

namespace {

constexpr int kDefaultInactivityLimit = 300;

// The idle port reset runs while the idle time lies in one of these windows
// (both ends included).
struct Window {
  int32_t from;
  int32_t to;
};
constexpr Window kResetWindows[] = {{50, 55}, {110, 115}};

bool InResetWindow(int32_t idle) {
  for (const Window& window : kResetWindows) {
    if (idle >= window.from && idle <= window.to) return true;
  }
  return false;
}

// Whether the idle port reset applies to this session at all.
bool PortResetApplies() {
  return DoorSession.connectSpeed != "LOCAL" || DoorSession.localMode == 0;
}

// The inactivity limit in force: below a minute, the default.
int InactivityLimit() {
  if (DoorSession.inactivityLimit < 60) DoorSession.inactivityLimit = kDefaultInactivityLimit;
  return DoorSession.inactivityLimit;
}

void ShowNotice(const std::string& text) {
  DisplayText(text, {.fg = kBrightRed, .beep = true, .newLine = true, .center = true});
}

void ShowInactivityTimeout(int limit) {
  NewLine(2);
  ShowNotice("Keyboard timeout after" + NumberWithSign(limit / 60) + "." +
             std::to_string(limit % 60 * 100 / 60) + " minutes . . .");
  session_log::NoteEnd("inactivity (no key for " + std::to_string(limit) + " seconds)");
  WaitSeconds(3);
  ExitDoor("Y");
}

void ShowTimeExpired() {
  NewLine(1);
  ShowNotice("Sorry, but your time has expired!");
  session_log::NoteEnd("time limit");
  ExitDoor("Y");
}

// Closes and reopens the port without hanging up the caller, then tests the
// carrier. The reset does not touch lastKeyTime, so every pass inside a window
// repeats it; with the connection kept, that costs the caller nothing.
void ResetIdlePort() {
  PortDisarmCarrierSignal();
  PortClose(true);
  WaitSeconds(2);
  OpenSessionPort();
  if (PortNoCarrier() == 0) {
    PortArmCarrierSignal(CarrierLost);
    DoorSession.localMode = 0;
    return;
  }
  CarrierLost();
}

}  // namespace

void CheckTimeouts(int32_t& lastKeyTime, bool idlePortReset) {
  platform::ErrorLocation scope(kLocTimeouts);
  if (lastKeyTime < 1) lastKeyTime = SecondsSinceMidnight();
  const int32_t idle = SecondsBetween(lastKeyTime, SecondsSinceMidnight());
  const int limit = InactivityLimit();

  if (idle > limit) ShowInactivityTimeout(limit);
  if (DoorSession.minutesLeft < 2) ShowTimeExpired();

  platform::Current().Screen().SetCursor(DoorSession.cursorRow, DoorSession.cursorColumn);
  if (idlePortReset && InResetWindow(idle) && PortResetApplies()) ResetIdlePort();
}

int32_t SecondsUntilTimeoutsAct(int32_t lastKeyTime, bool idlePortReset) {
  if (lastKeyTime < 1) return 1;
  const int32_t idle = SecondsBetween(lastKeyTime, SecondsSinceMidnight());
  // The inactivity end comes at the first second past the limit.
  int32_t seconds = std::max(1, InactivityLimit() + 1 - idle);
  // The minutes left change only when they are computed again (at the
  // status lines' refresh, whose moment the caller adds); below two, the
  // next pass ends the session.
  if (DoorSession.minutesLeft < 2) seconds = 1;
  if (idlePortReset && PortResetApplies()) {
    for (const Window& window : kResetWindows) {
      if (idle + 1 <= window.to) seconds = std::min(seconds, std::max(1, window.from - idle));
    }
  }
  return seconds;
}

void CarrierLost() {
  platform::ErrorLocation scope(kLocTimeouts);
  // Clearing the screen still sends to the dead line; the signal that send
  // raises must not bring us back here.
  PortDisarmCarrierSignal();
  const std::string signal = PortCarrierSignalName();
  // A line the door gave up on itself (its output held too long) says why.
  const std::string held = PortLostReason();
  session_log::NoteEnd(!signal.empty() ? "signal " + signal
                       : !held.empty() ? "carrier lost (" + held + ")"
                                       : "carrier lost");
  if (DoorSession.localDisplayOn == -1) {
    ClearScreen(kBlack);
    // The caller is gone: the message is for the sysop's screen only.
    platform::LocalScreen& screen = platform::Current().Screen();
    screen.SetColor(kBrightRed, kBlack);
    screen.SetCursor(10, 20);
    screen.ConsoleWrite("Carrier lost ...");
    screen.SetColor(kBrightCyan, kBlack);
    screen.ConsoleWrite(" Loading " + DoorSession.bbsName + "\r\n");
  }
  ExitDoor("N");
}
