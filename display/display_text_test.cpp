#include "display/display_text.h"

#include <gtest/gtest.h>

#include <string>

#include "display/colors.h"
#include "runtime/run_time_error.h"
#include "serial/port.h"
#include "session/session.h"
#include "startup/ansi_caller.h"
#include "startup/memory_door.h"

namespace {

const std::string E = "\x1b";
const std::string R = E + "[0m";
// A colour sequence by its parameters: C("1;33;40") is ESC [1;33;40m.
std::string C(const std::string& params) { return E + "[" + params + "m"; }
std::string At(int row, int column) {
  return E + "[" + std::to_string(row) + ";" + std::to_string(column) + "f";
}

class DisplayTextTest : public ::testing::Test {
 protected:
  void SetUp() override { StartAnsiCaller(); }

  // Bytes the caller received from `body`.
  template <typename Body>
  std::string Sent(Body body) {
    door.system.ClearCallerReceived();
    body();
    return door.system.CallerReceived();
  }

  platform::LocalScreen& Screen() { return door.system.Screen(); }

  MemoryDoor door;
};

TEST_F(DisplayTextTest, AnsiColorCodesTable) {
  const char* foregrounds[] = {"[0;30;", "[0;34;", "[0;32;", "[0;36;", "[0;31;", "[0;35;",
                               "[0;33;", "[0;37;", "[1;30;", "[1;34;", "[1;32;", "[1;36;",
                               "[1;31;", "[1;35;", "[1;33;", "[1;37;"};
  for (int fg = 0; fg < 16; ++fg) {
    EXPECT_EQ(AnsiColorCodes(fg, 0).foreground, E + foregrounds[fg]) << fg;
  }
  EXPECT_EQ(AnsiColorCodes(16, 0).foreground, E + "[1;37;");
  EXPECT_EQ(AnsiColorCodes(-1, 0).foreground, E + "[1;37;");
  const char* backgrounds[] = {"40m", "44m", "42m", "46m", "41m", "45m", "43m", "47m"};
  for (int bg = 0; bg < 8; ++bg) EXPECT_EQ(AnsiColorCodes(7, bg).background, backgrounds[bg]);
  EXPECT_EQ(AnsiColorCodes(7, 8).background, "40m");
  EXPECT_EQ(AnsiColorCodes(7, -1).background, "40m");
  EXPECT_EQ(AnsiColorCodes(14, 1).Sequence(), E + "[1;33;44m");

  DoorSession.ansiColor = 0;  // reduced to bright white on black
  EXPECT_EQ(AnsiColorCodes(2, 4).Sequence(), E + "[1;37;40m");
}

TEST_F(DisplayTextTest, StripMarkupPrefixes) {
  struct Case {
    const char* text;
    int start;
    const char* stripped;
  } cases[] = {
      {"A *}B} C", 3, "A B} C"},  // the prefix goes with its code character
      {"%*}x}", 1, "x}"},        {"*%{y{", 1, "y{"},
      {"a*b%c", 2, "a*b%c"},                               // no code character after the prefix
      {"**}x}", 1, "*x}"},       {"*}a *}b", 4, "*}a b"},  // nothing before the start
      {"*}*}*}", 1, "*}"},        // a shifted-in pair is not looked at again
      {"%}~x~*`y`", 1, "~x~y`"},  // every code character counts
      {"x*", 1, "x*"},           {"", 1, ""},
  };
  for (const Case& c : cases) {
    std::string text = c.text;
    StripMarkupPrefixes(text, c.start);
    EXPECT_EQ(text, c.stripped) << c.text;
  }
}

TEST_F(DisplayTextTest, WorkedExampleToTheCaller) {
  std::string sent =
      Sent([] { DisplayText("A }B} C", {.fg = kYellow, .row = 5, .column = 1, .markup = true}); });
  EXPECT_EQ(sent,
            At(5, 1) + C("1;33;40") + "A " + R + C("1;37;40") + "B" + R + C("1;33;40") + " C" + R);
  EXPECT_EQ(DoorSession.cursorRow, 5);
  EXPECT_EQ(DoorSession.cursorColumn, 6);

  sent =
      Sent([] { DisplayText("A *}B} C", {.fg = kYellow, .row = 5, .column = 1, .markup = true}); });
  EXPECT_EQ(sent,
            At(5, 1) + C("1;33;40") + "A " + R + C("0;37;40") + "B" + R + C("1;33;40") + " C" + R);
  EXPECT_EQ(DoorSession.cursorColumn, 6);

  sent =
      Sent([] { DisplayText("A %}B} C", {.fg = kYellow, .row = 5, .column = 1, .markup = true}); });
  EXPECT_EQ(sent, At(5, 1) + C("1;33;40") + "A " + R + C("1;37;40") + C("5;37;40") + "B" + R +
                      C("1;33;40") + " C" + R);
  EXPECT_EQ(DoorSession.cursorColumn, 6);
}

TEST_F(DisplayTextTest, WorkedExampleOnTheLocalScreen) {
  DisplayText("A }B} C", {.fg = kYellow, .row = 5, .column = 1, .markup = true});
  EXPECT_EQ(Screen().RowText(5).substr(0, 6), "A B C ");
  const uint8_t attrs[] = {0x0E, 0x0E, 0x0F, 0x0E, 0x0E, 0x07};
  for (int column = 1; column <= 6; ++column) {
    EXPECT_EQ(Screen().AttrAt(5, column), attrs[column - 1]) << column;
  }
  EXPECT_EQ(Screen().CursorRow(), 5);
  EXPECT_EQ(Screen().CursorColumn(), 6);
  EXPECT_EQ(Screen().Attribute(), 0x0F);  // local colour back to 15 on 0
}

TEST_F(DisplayTextTest, MarkupAndColourCases) {
  const std::string S7 = C("0;37;40"), S14 = C("1;33;40"), S15 = C("1;37;40");
  const std::string B15 = C("5;37;40");
  // White on black with markup, to an ANSI colour caller, unless a case
  // says otherwise.
  struct Case {
    const char* name;
    std::string text;
    int fg = kWhite;
    int bg = kBlack;
    int blink = 0;
    int beep = 0;
    int markup = 1;
    int ansi = -1;    // ansiTerminal
    int colour = -1;  // ansiColor
    std::string sent;
    int column = 0;  // the cursor column after
  } cases[] = {
      {.name = "no markup", .text = "Hello", .sent = At(1, 1) + S7 + "Hello" + R, .column = 6},
      {.name = "plain caller", .text = "a}b}c", .fg = 14, .ansi = 0, .sent = "abc", .column = 4},
      {.name = "plain caller, lone code",
       .text = "a}b",
       .fg = 14,
       .ansi = 0,
       .sent = "a}b",
       .column = 4},
      {.name = "plain caller, blink",
       .text = "Hi",
       .fg = 15,
       .bg = 2,
       .blink = 1,
       .markup = 0,
       .ansi = 0,
       .sent = "Hi",
       .column = 3},
      {.name = "ANSI without colour",
       .text = "x{y{z",
       .fg = 14,
       .colour = 0,
       .sent = At(1, 1) + "xyz" + R,
       .column = 4},
      {.name = "lone code",
       .text = "a}b",
       .fg = 14,
       .sent = At(1, 1) + S14 + "a}b" + R,
       .column = 4},
      {.name = "span on background 4",
       .text = "}x}",
       .bg = 4,
       .sent = At(1, 1) + C("0;37;41") + R + C("1;37;41") + "x" + R + C("0;37;41") + R,
       .column = 2},
      {.name = "markup not asked",
       .text = "}x}",
       .markup = 0,
       .sent = At(1, 1) + S7 + "}x}" + R,
       .column = 4},
      {.name = "blink bright",
       .text = "Hi",
       .fg = 15,
       .blink = 1,
       .markup = 0,
       .sent = At(1, 1) + S15 + B15 + "Hi" + R,
       .column = 3},
      {.name = "blink normal",
       .text = "Hi",
       .fg = 3,
       .blink = 1,
       .markup = 0,
       .sent = At(1, 1) + C("5;36;40") + "Hi" + R,
       .column = 3},
      {.name = "beep",
       .text = "Hi",
       .beep = 1,
       .markup = 0,
       .sent = At(1, 1) + S7 + "Hi" + R + "\a",
       .column = 3},
      {.name = "beep, plain caller",
       .text = "Hi",
       .beep = 1,
       .markup = 0,
       .ansi = 0,
       .sent = "Hi\a",
       .column = 3},
      {.name = "nested",
       .text = "{a}b}c{",
       .sent = At(1, 1) + S7 + R + S14 + "a" + R + S15 + "b" + R + S7 + "c" + R + S7 + R,
       .column = 4},
      {.name = "crossing",
       .text = "}a{b}c{",
       .sent = At(1, 1) + S7 + R + S15 + "a" + R + C("1;33;40") + "b" + R + S7 + "c" + R + S7 + R,
       .column = 4},
      {.name = "normal blinking span",
       .text = "%*}x}",
       .fg = 14,
       .sent = At(1, 1) + S14 + R + C("5;37;40") + "x" + R + S14 + R,
       .column = 2},
      {.name = "prefixes the other way",
       .text = "*%{y{",
       .fg = 15,
       .sent = At(1, 1) + S15 + R + C("5;33;40") + "y" + R + S15 + R,
       .column = 2},
      {.name = "bright blinking span",
       .text = "x%}y}",
       .sent = At(1, 1) + S7 + "x" + R + S15 + B15 + "y" + R + S7 + R,
       .column = 3},
      {.name = "blinking text keeps blink after a span",
       .text = "a}b}c",
       .fg = 15,
       .blink = 1,
       .sent = At(1, 1) + S15 + B15 + "a" + R + S15 + "b" + R + S15 + B15 + "c" + R,
       .column = 4},
      {.name = "normal blinking text with a span",
       .text = "a}b}c",
       .fg = 3,
       .blink = 1,
       .sent = At(1, 1) + C("5;36;40") + "a" + R + S15 + "b" + R + C("5;36;40") + "c" + R,
       .column = 4},
      {.name = "every code",
       .text = "~a~`b`@c@^d^|e|{f{}g}",
       .sent = At(1, 1) + S7 + R + C("1;34;40") + "a" + R + S7 + R + C("1;32;40") + "b" + R + S7 +
               R + C("1;36;40") + "c" + R + S7 + R + C("1;31;40") + "d" + R + S7 + R +
               C("1;35;40") + "e" + R + S7 + R + S14 + "f" + R + S7 + R + S15 + "g" + R + S7 + R,
       .column = 8},
  };
  for (const Case& c : cases) {
    DoorSession.ansiTerminal = static_cast<int16_t>(c.ansi);
    DoorSession.ansiColor = static_cast<int16_t>(c.colour);
    std::string sent = Sent([&] {
      DisplayText(c.text, {.fg = c.fg,
                           .bg = c.bg,
                           .blink = c.blink,
                           .beep = c.beep,
                           .row = 1,
                           .column = 1,
                           .markup = c.markup});
    });
    EXPECT_EQ(sent, c.sent) << c.name;
    EXPECT_EQ(DoorSession.cursorColumn, c.column) << c.name;
  }
}

TEST_F(DisplayTextTest, CaseModes) {
  DoorSession.ansiTerminal = 0;
  struct Case {
    int caseMode;
    const char* shown;
  } cases[] = {{1, "MIXED }CASE}"}, {-1, "mixed }case}"}, {0, "Mixed }Case}"}, {2, "Mixed }Case}"}};
  for (const Case& c : cases) {
    EXPECT_EQ(Sent([&] {
                DisplayText("Mixed }Case}",
                            {.fg = kWhite, .row = 1, .column = 1, .caseMode = c.caseMode});
              }),
              c.shown)
        << c.caseMode;
  }
}

TEST_F(DisplayTextTest, MarkupOffOnceCoversOneCall) {
  DoorSession.markupOffOnce = 1;
  EXPECT_EQ(Sent([] { DisplayText("}B}", {.fg = kWhite, .row = 2, .column = 1, .markup = true}); }),
            At(2, 1) + C("0;37;40") + "}B}" + R);
  EXPECT_EQ(DoorSession.markupOffOnce, 0);
  EXPECT_EQ(DoorSession.cursorColumn, 4);

  // The prefix strip still shortens the plain copy, and with it the cursor.
  DoorSession.markupOffOnce = 1;
  DoorSession.ansiTerminal = 0;
  EXPECT_EQ(
      Sent([] { DisplayText("*}B}", {.fg = kWhite, .row = 2, .column = 1, .markup = true}); }),
      "B}");
  EXPECT_EQ(DoorSession.cursorColumn, 3);

  DoorSession.ansiTerminal = -1;
  EXPECT_EQ(Sent([] { DisplayText("}B}", {.fg = kWhite, .row = 2, .column = 1, .markup = true}); }),
            At(2, 1) + C("0;37;40") + R + C("1;37;40") + "B" + R + C("0;37;40") + R);
}

TEST_F(DisplayTextTest, PositionsAreClamped) {
  struct Case {
    int row, column;
    std::string text;
    int drawnRow, drawnColumn, endColumn;
  } cases[] = {
      {24, 1, "x", 23, 1, 2},
      {25, 3, "x", 23, 3, 4},
      {0, 0, "x", 5, 10, 11},
      {0, 95, "x", 5, 80, 80},
      {-3, -1, "x", 1, 1, 2},
      {7, 0, "ab", 7, 10, 12},
      {3, 30, std::string(60, 'y'), 3, 30, 80},
  };
  for (const Case& c : cases) {
    DoorSession.cursorRow = 5;
    DoorSession.cursorColumn = 10;
    std::string sent =
        Sent([&] { DisplayText(c.text, {.fg = kWhite, .row = c.row, .column = c.column}); });
    EXPECT_EQ(sent.substr(0, sent.find('f') + 1), At(c.drawnRow, c.drawnColumn))
        << c.row << "," << c.column;
    EXPECT_EQ(DoorSession.cursorRow, c.drawnRow) << c.row << "," << c.column;
    EXPECT_EQ(DoorSession.cursorColumn, c.endColumn) << c.row << "," << c.column;
  }
}

TEST_F(DisplayTextTest, Centring) {
  struct Case {
    int length, center, column;
  } cases[] = {
      {80, 1, 1}, {79, 1, 1},  {78, 1, 1},   {13, 1, 33}, {70, 1, 5},
      {0, 1, 40}, {81, 1, 10}, {120, 1, 10}, {13, 2, 10}, {13, -1, 10},
  };
  for (const Case& c : cases) {
    std::string sent = Sent([&] {
      DisplayText(std::string(c.length, 'c'),
                  {.fg = kWhite, .row = 4, .column = 10, .center = c.center});
    });
    EXPECT_EQ(sent.substr(0, sent.find('f') + 1), At(4, c.column))
        << c.length << " center " << c.center;
  }
  // The plain copy is measured: markup characters do not count.
  std::string sent = Sent([] {
    DisplayText("}" + std::string(13, 'c') + "}",
                {.fg = kWhite, .row = 4, .column = 10, .center = true, .markup = true});
  });
  EXPECT_EQ(sent.substr(0, sent.find('f') + 1), At(4, 33));
}

// A caller without ANSI cannot be told where to write: a later row becomes
// line ends, a later column blanks, so each screen reads as its rows. An
// earlier row starts a new line; an earlier column on the row adds nothing.
TEST_F(DisplayTextTest, WithoutAnsiMovesForwardAreLineEndsAndBlanks) {
  auto LineEnds = [](int count) {
    std::string ends;
    for (int n = 0; n < count; ++n) ends += "\r\n";
    return ends;
  };
  DoorSession.ansiTerminal = 0;
  DoorSession.ansiColor = 0;
  struct Case {
    int fromRow, fromColumn, row, column, center;
    std::string sent;
  } cases[] = {
      {1, 1, 1, 1, 0, "x"},
      {1, 1, 0, 0, 0, "x"},
      {1, 1, 3, 1, 0, "\r\n\r\nx"},
      {1, 1, 1, 5, 0, "    x"},
      {1, 10, 2, 5, 0, "\r\n    x"},
      {2, 79, 2, 80, 0, " x"},
      {2, 10, 2, 4, 0, "x"},                                 // back on the row: a backspace's
      {9, 30, 4, 1, 0, "\r\nx"},                             // back to an earlier row: a new line
      {9, 1, 4, 3, 0, "  x"},                                // already at the line's start
      {1, 1, 2, 1, 1, "\r\n" + std::string(38, ' ') + "x"},  // centred at 39
      {5, 1, 30, 1, 0, LineEnds(23 - 5) + "x"},              // down to row 23 only
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.fromRow) + "," + std::to_string(c.fromColumn) + " to " +
                 std::to_string(c.row) + "," + std::to_string(c.column));
    DoorSession.cursorRow = static_cast<int16_t>(c.fromRow);
    DoorSession.cursorColumn = static_cast<int16_t>(c.fromColumn);
    EXPECT_EQ(Sent([&] {
                DisplayText("x",
                            {.fg = kWhite, .row = c.row, .column = c.column, .center = c.center});
              }),
              c.sent);
  }
  // An ANSI caller gets the position as before.
  DoorSession.ansiTerminal = -1;
  DoorSession.cursorRow = 1;
  DoorSession.cursorColumn = 1;
  EXPECT_EQ(
      Sent([] { DisplayText("x", {.fg = kWhite, .row = 3, .column = 5}); }).rfind(At(3, 5), 0), 0u);
}

TEST_F(DisplayTextTest, LocalCopyFollowsTheLocalDisplayFlag) {
  DoorSession.localDisplayOn = 0;
  auto before = Screen().Cells();
  std::string sent = Sent([] {
    DisplayText("unseen", {.fg = kWhite, .beep = true, .row = 3, .column = 1, .newLine = true});
  });
  EXPECT_EQ(Screen().Cells(), before);
  EXPECT_EQ(sent, At(3, 1) + C("0;37;40") + "unseen" + R + "\a\r\n");

  // Without ANSI the local screen shows the plain text at the output cursor,
  // in the local colour the previous call left (15 on 0).
  DoorSession.localDisplayOn = -1;
  DoorSession.ansiTerminal = 0;
  DisplayText("first", {.fg = kWhite, .row = 6, .column = 1});
  DisplayText("p}l}ain", {.fg = kGreen, .beep = true, .row = 8, .column = 20, .markup = true});
  EXPECT_EQ(Screen().RowText(8).substr(19, 6), "plain ");
  EXPECT_EQ(Screen().AttrAt(8, 20), 0x0F);
  EXPECT_EQ(Screen().Bells(), 0);  // the bell goes to the caller only
}

TEST_F(DisplayTextTest, LocalModeSendsNothing) {
  DoorSession.localMode = 1;
  std::string sent = Sent([] {
    DisplayText("local", {.fg = kWhite, .beep = true, .row = 23, .column = 1, .newLine = true});
    NewLine(2);
  });
  EXPECT_EQ(sent, "");
  EXPECT_EQ(Screen().RowText(20).substr(0, 5), "local");  // scrolled up three times
  EXPECT_EQ(DoorSession.cursorRow, 23);
}

TEST_F(DisplayTextTest, NewLine) {
  DoorSession.cursorRow = 5;
  DoorSession.cursorColumn = 30;
  EXPECT_EQ(Sent([] { NewLine(0); }), "");
  EXPECT_EQ(DoorSession.cursorColumn, 30);
  EXPECT_EQ(DoorSession.cursorRow, 5);

  EXPECT_EQ(Sent([] { NewLine(1); }), "\r\n");
  EXPECT_EQ(DoorSession.cursorRow, 6);
  EXPECT_EQ(DoorSession.cursorColumn, 1);
  EXPECT_EQ(Screen().CursorRow(), 6);
  EXPECT_EQ(Screen().CursorColumn(), 1);

  DoorSession.cursorRow = 23;
  EXPECT_EQ(Sent([] { NewLine(1); }), "\r\n\r\n");
  EXPECT_EQ(DoorSession.cursorRow, 23);

  DoorSession.inputText = "\r";
  EXPECT_EQ(Sent([] { NewLine(1); }), "\r\n");
  EXPECT_EQ(DoorSession.cursorRow, 23);

  DoorSession.inputText = "\r\r";
  DoorSession.cursorRow = 22;
  EXPECT_EQ(Sent([] { NewLine(3); }), "\r\n\r\n\r\n\r\n\r\n");
  EXPECT_EQ(DoorSession.cursorRow, 23);
}

TEST_F(DisplayTextTest, NewLineAtRow23ScrollsOnlyTheDoorRows) {
  for (int row = 1; row <= 25; ++row) {
    Screen().SetCursor(row, 1);
    Screen().ConsoleWrite("row" + std::to_string(row));
  }
  Screen().SetWindow(1, 25);  // as the status lines may leave it
  DoorSession.cursorRow = 23;
  DoorSession.cursorColumn = 5;
  NewLine(1);
  EXPECT_EQ(Screen().RowText(1).substr(0, 4), "row2");
  EXPECT_EQ(Screen().RowText(22).substr(0, 5), "row23");
  EXPECT_EQ(Screen().RowText(23), std::string(80, ' '));
  EXPECT_EQ(Screen().RowText(24).substr(0, 5), "row24");
  EXPECT_EQ(Screen().RowText(25).substr(0, 5), "row25");
  EXPECT_EQ(Screen().WindowBottom(), 25);
}

TEST_F(DisplayTextTest, FullRowsWithLineEndsDoNotScrollThePage) {
  // The viewer's page: a title on row 1, 80-character lines on rows 2 to 22,
  // each with a line end.
  DisplayText(std::string(80, 'T'),
              {.fg = kBrightWhite, .bg = kRed, .row = 1, .column = 1, .center = true});
  for (int row = 2; row <= 22; ++row) {
    DisplayText(std::string(80, static_cast<char>('a' + row)), {.fg = kBrightWhite,
                                                                .bg = kBlue,
                                                                .row = row,
                                                                .column = 1,
                                                                .newLine = true,
                                                                .center = true});
  }
  EXPECT_EQ(Screen().RowText(1), std::string(80, 'T'));
  EXPECT_EQ(Screen().AttrAt(1, 1), 0x4F);
  EXPECT_EQ(Screen().RowText(22), std::string(80, 'a' + 22));
  EXPECT_EQ(DoorSession.cursorRow, 23);
  EXPECT_EQ(DoorSession.cursorColumn, 1);
}

bool g_carrierLost = false;
void OnCarrierLost() {
  g_carrierLost = true;
  platform::EndProgram();
}

TEST_F(DisplayTextTest, CarrierLostWhileSendingEndsTheDoor) {
  g_carrierLost = false;
  PortArmCarrierSignal(OnCarrierLost);
  door.system.HangUp();
  DoorSession.cursorColumn = 1;
  bool ended =
      door.Run([] { DisplayText("gone", {.fg = kWhite, .row = 4, .column = 1, .newLine = true}); });
  EXPECT_TRUE(ended);
  EXPECT_TRUE(g_carrierLost);
  EXPECT_EQ(DoorSession.cursorColumn, 1);  // nothing after the send ran
}

}  // namespace
