#include "door/session_port.h"

#include <cstdint>
#include <string>

#include "display/colors.h"
#include "display/display_text.h"
#include "display/screen_primitives.h"
#include "door/shutdown.h"
#include "runtime/clock.h"
#include "serial/port.h"
#include "session/session.h"
#include "session/session_log.h"

namespace {

// The FOSSIL driver's answer when it is present.
constexpr int16_t kFossilSignature = 0x1954;
// Flow control of every port open: RTS/CTS and XON/XOFF.
constexpr int kFlowControl = 3;

}  // namespace

void OpenSessionPort() {
  if (DoorSession.useFossil == 1) {
    PortOpen(DoorSession.comPort, DoorSession.fossilStatus, 0, 0, 0, kFlowControl, 1);
    if (DoorSession.fossilStatus == kFossilSignature) return;
    ClearScreen(kBlack);
    DisplayText(
        "Fossil driver not initialized!",
        {.fg = kBrightRed, .blink = true, .row = 10, .column = 1, .newLine = true, .center = true});
    session_log::NoteEnd("the FOSSIL-style open of COM" + std::to_string(DoorSession.comPort) +
                         " failed");
    WaitSeconds(5);
    ExitDoor("Y");
  }
  PortOpen(DoorSession.comPort, DoorSession.irqNumber, 0, 0, 0, kFlowControl, 0);
}
