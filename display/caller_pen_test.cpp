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
      {"back on the row", kBrightWhite, kBlue, 5, 2, E + "[78D"},
      {"a column back", kBrightWhite, kBlue, 5, 2, "\b"},
      {"two columns back", kBrightWhite, kBlue, 5, 1, "\r"},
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

// Column 1 of the same row or the next is a line end away, but not from past
// the last column, where terminals differ on the row the cursor is on; a full
// position leaves row 1 and column 1 unwritten.
TEST_F(CallerPenTest, ColumnOneIsALineEndAway) {
  Sent([] { caller_pen::Show("ab", kBrightWhite, kBlue, 5, 1); });
  struct Case {
    const char* name;
    int row, column;
    std::string sent;  // before the text "x"
  };
  const Case cases[] = {
      {"back to column 1", 5, 1, "\r"},
      {"the next row's column 1", 6, 1, "\r\n"},
      {"row 1", 1, 40, E + "[;40H"},
      {"two rows down", 3, 1, E + "[3H"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Sent([&] { caller_pen::Show("x", kBrightWhite, kBlue, c.row, c.column); }),
              c.sent + "x")
        << c.name;
  }
  Sent([] { caller_pen::Show("yz", kBrightWhite, kBlue, 9, 79); });
  EXPECT_EQ(Sent([] { caller_pen::Show("x", kBrightWhite, kBlue, 10, 1); }), E + "[10Hx");
}

// A place asked to be kept twice in a row is saved on the terminal, and the
// cursor goes back to it in two bytes while the colour is the one saved with
// it; in another colour it is placed in full and saved again, and after other
// output it is not known to be saved.
TEST_F(CallerPenTest, APlaceComeBackToIsSavedAndUsedInItsColour) {
  auto keep = [](int background) {
    caller_pen::Run run;
    run.Color(kBrightWhite, background);
    run.MoveTo(22, 1);
    run.Keep();
    run.Text("x");
    run.Send();
  };
  auto elsewhere = [] { caller_pen::Show("y", kBrightWhite, kBlue, 5, 1); };
  EXPECT_EQ(Sent([&] { keep(kBlue); }), E + "[1;37;44m" + E + "[22Hx");
  EXPECT_EQ(Sent([&] { keep(kBlue); }), "\r" + E + "7x");
  Sent(elsewhere);
  EXPECT_EQ(Sent([&] { keep(kBlue); }), E + "8x");
  Sent(elsewhere);
  EXPECT_EQ(Sent([&] { keep(kRed); }), E + "[41m" + E + "[22H" + E + "7x");
  Sent(elsewhere);
  EXPECT_EQ(Sent([&] { keep(kRed); }), E + "[41m" + E + "8x");
  Sent([] { DisplayText("z", {.fg = kRed, .row = 3, .column = 2}); });
  const std::string after = Sent([&] { keep(kRed); });
  EXPECT_EQ(after.find(E + "8"), std::string::npos) << after;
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
