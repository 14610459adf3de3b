#include "display/caller_pen.h"

#include <gtest/gtest.h>

#include <string>

#include "display/colors.h"
#include "display/display_text.h"
#include "serial/port.h"
#include "session/session.h"
#include "session/settings.h"
#include "startup/ansi_caller.h"
#include "startup/memory_door.h"

namespace {

const std::string E = "\x1b";

class CallerPenTest : public ::testing::Test {
 protected:
  CallerPenTest() {
    StartAnsiCaller();
    settings::Settings modern;
    modern.style = settings::Style::kModern;
    settings::Install(modern);
  }
  ~CallerPenTest() override { settings::Install({}); }

  // Bytes the caller received from `body`.
  template <typename Body>
  std::string Sent(Body body) {
    door.system.ClearCallerReceived();
    body();
    return door.system.CallerReceived();
  }

  MemoryDoor door;
};

// After a first run that states everything, each later one sends only the
// position and the colour the terminal lacks, in the shorter form.
TEST_F(CallerPenTest, ARunSendsOnlyWhatTheTerminalLacks) {
  EXPECT_EQ(Sent([] { caller_pen::Show("ab", kBrightWhite, kBlue, 5, 1); }),
            E + "[5H" + E + "[1;37;44mab");
  struct Case {
    const char* name;
    int fg, bg, row, column;
    std::string sent;  // before the text "x"
  };
  const Case cases[] = {
      {"where the last left off", kBrightWhite, kBlue, 5, 3, ""},
      {"on along the row", kBrightWhite, kBlue, 5, 10, E + "[6C"},
      {"one column on", kBrightWhite, kBlue, 5, 12, E + "[C"},
      {"far along the row", kBrightWhite, kBlue, 5, 79, E + "[66C"},
      {"back on the row", kBrightWhite, kBlue, 5, 2, E + "[5;2H"},
      {"another row, column 1", kBrightWhite, kBlue, 7, 1, E + "[7H"},
      {"another background", kBrightWhite, kRed, 7, 2, E + "[41m"},
      {"another foreground", kYellow, kRed, 7, 3, E + "[1;33;41m"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Sent([&] { caller_pen::Show("x", c.fg, c.bg, c.row, c.column); }), c.sent + "x")
        << c.name;
  }
  // Past the last column the cursor waits to wrap: the next is placed.
  Sent([] { caller_pen::Show("yz", kYellow, kRed, 9, 79); });
  EXPECT_EQ(Sent([] { caller_pen::Show("x", kYellow, kRed, 9, 80); }), E + "[9;80Hx");
}

// Anything else sent meanwhile gets the colour reset first, and the next run
// states position and colour again; a port closed with a reset held sends it.
TEST_F(CallerPenTest, OtherOutputBetweenRunsFindsTheResetColour) {
  Sent([] { caller_pen::Show("a", kBrightWhite, kBlack, 3, 1); });
  EXPECT_EQ(Sent([] { DisplayText("b", {.fg = kRed, .row = 3, .column = 2}); }),
            E + "[0m" + E + "[3;2f" + E + "[0;31;40mb" + E + "[0m");
  EXPECT_EQ(Sent([] { caller_pen::Show("c", kBrightWhite, kBlack, 3, 3); }),
            E + "[3;3H" + E + "[1;37;40mc");
  EXPECT_EQ(Sent([] { PortClose(); }), E + "[0m");
  // The board's signal ends the session with the caller still on the line.
  StartAnsiCaller();
  Sent([] { caller_pen::Show("d", kBrightWhite, kBlue, 3, 4); });
  PortRaiseCarrierSignal();
  EXPECT_EQ(Sent([] { PortClose(); }), E + "[0m");
  PortClearCarrierSignal();
}

// The classic style, a caller without ANSI and a local session get
// DisplayText's own bytes.
TEST_F(CallerPenTest, OutsideTheModernStyleWithAnsiItIsDisplayText) {
  for (int which = 0; which < 2; ++which) {
    if (which == 0) settings::Install({});
    if (which == 1) DoorSession.ansiTerminal = 0;
    DoorSession.cursorRow = DoorSession.cursorColumn = 1;
    const std::string expected = Sent([] {
      DisplayText("ab", {.fg = kBrightWhite, .bg = kBlue, .row = 4, .column = 1});
      DisplayText("c", {.fg = kBrightWhite, .bg = kBlue, .row = 4, .column = 3});
    });
    DoorSession.cursorRow = DoorSession.cursorColumn = 1;
    EXPECT_EQ(Sent([] {
                caller_pen::Show("ab", kBrightWhite, kBlue, 4, 1);
                caller_pen::Show("c", kBrightWhite, kBlue, 4, 3);
              }),
              expected)
        << which;
  }
  EXPECT_EQ(door.system.Screen().RowText(4).substr(0, 3), "abc");
}

}  // namespace
