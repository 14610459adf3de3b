#include "input/get_input.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>

#include "display/colors.h"
#include "display/status_lines.h"
#include "input/caller_keys.h"
#include "input/input_test_fixture.h"
#include "session/session.h"
#include "session/settings.h"

namespace {

using input_test::Extended;
using input_test::InputTest;

const std::string kCr = "\r";
const std::string kBs = "\b";

TEST(KeyCodeTest, FirstCodePlus256TimesSecond) {
  struct Case {
    std::string key;
    int code;
  } const cases[] = {
      {"", 0},
      {"a", 97},
      {"\x1b", 27},
      {"\xff", 255},
      {Extended(0x44), 0x4400},  // F10
      {Extended(0x48), 0x4800},  // Up arrow
  };
  for (const Case& c : cases) {
    EXPECT_EQ(KeyCode(c.key), c.code);
    EXPECT_EQ(DoorSession.lastKeyCode, static_cast<int16_t>(c.code));
  }
}

// What the caller types, and the answer GetInput returns for it.
struct AnswerCase {
  const char* name;
  int maxLength;
  int autoReturn;
  int16_t useFossil;
  std::string typed;
  std::string answer;
};
void PrintTo(const AnswerCase& c, std::ostream* out) { *out << c.name; }

class AnswerTest : public InputTest, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(AnswerTest, CallerTypes) {
  const AnswerCase& c = GetParam();
  Remote();
  DoorSession.useFossil = c.useFossil;
  system.CallerSends(c.typed);
  EXPECT_EQ(Ask(c.maxLength, 0, c.autoReturn, 1), c.answer);
}

INSTANTIATE_TEST_SUITE_P(
    GetInput, AnswerTest,
    ::testing::Values(
        AnswerCase{"Plain", 0, 0, 0, "40" + kCr, "40"},
        AnswerCase{"EnterOnEmptyField", 0, 0, 0, kCr, ""},
        AnswerCase{"FullFieldRefusesThenBackspace", 3, 0, 0, "abcd" + kBs + kCr, "ab"},
        AnswerCase{"AutoReturnAtOne", 1, 1, 0, "xyz", "x"},
        AnswerCase{"AutoReturnAtThree", 3, 1, 0, "abcdef", "abc"},
        AnswerCase{"OtherAutoReturnDoesNotLimit", 2, 2, 0, "abcd" + kCr, "abcd"},
        AnswerCase{"DelIsABackspace", 0, 0, 0, "ab\x7f" + kCr, "a"},
        AnswerCase{"ControlCharactersIgnored", 0, 0, 0, "a\x01\t\x1b" + kCr, "a"},
        AnswerCase{"ArrowsTypeNothing", 0, 0, 0, "4\x1b[D\x1b[C\x1bOA\x1b[B1" + kCr, "41"},
        AnswerCase{"FunctionAndEditingKeysTypeNothing", 0, 0, 0,
                   "\x1b[15~\x1bOQ\x1b[3~\x1b[2~\x1b[1;5D4\x1b[5~" + kCr, "4"},
        AnswerCase{"BareLfEndsTheAnswer", 0, 0, 0, "40\n", "40"},
        AnswerCase{"CrLfIsOneEnter", 0, 0, 0, "40\r\n", "40"},
        AnswerCase{"EnterInsideABrokenSequence", 0, 0, 0, "7\x1b[1" + kCr, "7"},
        AnswerCase{"HighCharactersOtherThanLettersIgnored", 0, 0, 0,
                   "a\xe9\xb0\xcd\x9b\xff\xa8"
                   "b" +
                       kCr,
                   "ab"},
        AnswerCase{"Cp437LettersTaken", 0, 0, 0, "Esp\xa1ritu \x80\x9a\xa4\xa5\xe1" + kCr,
                   "Esp\xa1ritu \x80\x9a\xa4\xa5\xe1"},
        AnswerCase{"ALetterCountsOnceInTheLength", 3, 0, 0, "\x82\x82\x82\x82" + kCr,
                   "\x82\x82\x82"},
        AnswerCase{"NulIsNothing", 0, 0, 0, std::string("a\0b", 3) + kCr, "ab"},
        AnswerCase{"BackspaceOnEmptyField", 0, 0, 0, kBs + kBs + "q" + kCr, "q"},
        AnswerCase{"StarDroppedInFossilMode", 0, 0, 1, "a*b" + kCr, "ab"},
        AnswerCase{"StarKeptOnTheUart", 0, 0, 0, "a*b" + kCr, "a*b"}),
    [](const ::testing::TestParamInfo<AnswerCase>& p) { return p.param.name; });

TEST_F(InputTest, TheLfOfACrLfDoesNotEndTheNextAnswer) {
  Remote();
  system.CallerSends("40\r\n5\r");
  EXPECT_EQ(Ask(0, 0, 0, 1), "40");
  EXPECT_EQ(Ask(0, 0, 0, 1), "5");
}

// A sequence split across reads is one key however long the split; a lone
// ESC is decided a little over 300 ms after it came, by a wait that ends
// then rather than at the next second.
TEST_F(InputTest, EscapeSequencesAcrossReadsAndTheLoneEsc) {
  Remote();
  system.CallerSends("\x1b", 0.0);
  system.CallerSends("[D", 0.2);  // in time: Left, nothing typed
  system.CallerSends("\x1b", 1.0);
  system.CallerSends("[D", 1.5);  // too late: Esc, then "[D" typed
  system.CallerSends("\r", 2.0);
  EXPECT_EQ(Ask(0, 0, 0, 1), "[D");
}

TEST_F(InputTest, ALoneEscIsTakenWithoutWaitingForTheNextDeadline) {
  Remote();
  system.CallerSends("\x1b");
  EXPECT_EQ(NextCallerKey(), "");
  const double start = system.Elapsed();
  int waits = 0;
  std::string key;
  while (key.empty() && waits < 10) {
    WaitForKey(60);
    ++waits;
    key = NextCallerKey();
  }
  EXPECT_EQ(key, "\x1b");
  EXPECT_GE(system.Elapsed() - start, 0.27);
  EXPECT_LE(system.Elapsed() - start, 0.34);
  EXPECT_LE(waits, 2);
}

TEST_F(InputTest, PromptThenEchoOnBothSidesWithMarkupOff) {
  Remote();
  system.CallerSends("}x}" + kCr);
  EXPECT_EQ(Ask(0, 0, 0, 1, "Book? ", 23, 1), "}x}");
  // The prompt's colour, then each typed character literally in 15 on 0.
  EXPECT_NE(Received().find("\x1b[23;1f\x1b[0;31;40mBook? "), std::string::npos);
  EXPECT_NE(Received().find("\x1b[23;7f\x1b[1;37;40m}\x1b[0m"), std::string::npos);
  EXPECT_NE(Received().find("\x1b[23;8f\x1b[1;37;40mx\x1b[0m"), std::string::npos);
  EXPECT_EQ(LocalRow(22), "Book? }x}");  // Enter's line end scrolled row 23 up
  EXPECT_EQ(system.Screen().AttrAt(22, 8), 0x0F);
  EXPECT_EQ(DoorSession.markupOffOnce, 0);
}

// The modern style echoes a typed character alone while the caller's cursor
// and colour are where the prompt or the echo before left them. Anything
// sent between (a backspace here) makes the next echo carry both again, and
// the colour reset an echo leaves out goes before it: the caller's screen is
// the classic one.
TEST_F(InputTest, ModernEchoSendsTheCharacterAloneWhereNothingMovedTheCursor) {
  const std::string typed = "abc" + kBs + "de" + kCr;
  Remote();
  system.CallerSends(typed);
  EXPECT_EQ(Ask(0, 0, 0, 1, "Book? ", 23, 1), "abde");
  const platform::LocalScreen classic = CallerScreen();
  system.ClearCallerReceived();
  settings::Settings modern;
  modern.style = settings::Style::kModern;
  settings::Install(modern);
  system.CallerSends(typed);
  EXPECT_EQ(Ask(0, 0, 0, 1, "Book? ", 23, 1), "abde");
  settings::Install({});
  EXPECT_EQ(Received().rfind("\x1b[23H\x1b[0;31;40mBook? \x1b[1;37;40mabc\x1b[0m\b \b"
                             "\x1b[23;9H\x1b[1;37;40mde\x1b[0m\r\n",
                             0),
            0u)
      << Received();
  const platform::LocalScreen caller = CallerScreen();
  for (int row = 1; row <= 23; ++row) {
    for (int column = 1; column <= 80; ++column) {
      EXPECT_EQ(caller.CharAt(row, column), classic.CharAt(row, column)) << row << "," << column;
      EXPECT_EQ(caller.AttrAt(row, column), classic.AttrAt(row, column)) << row << "," << column;
    }
  }
}

TEST_F(InputTest, FullFieldRingsOnlyTheCallersBell) {
  Remote();
  system.CallerSends("abcd");
  system.CallerSends(kCr, 1);
  EXPECT_EQ(Ask(3, 0, 0, 1), "abc");
  EXPECT_EQ(std::count(Received().begin(), Received().end(), '\a'), 1);
  EXPECT_EQ(Received().find('d'), std::string::npos);
  EXPECT_EQ(LocalRow(1), "abc");
  EXPECT_EQ(system.Screen().Bells(), 0);
}

TEST_F(InputTest, EchoOffTakesTheCharactersAndShowsNothing) {
  Remote();
  system.CallerSends("secret" + kCr);
  EXPECT_EQ(Ask(0, 0, 0, 0, "Pin: ", 1, 1), "secret");
  EXPECT_EQ(Received().find('s'), std::string::npos);
  EXPECT_EQ(LocalRow(1), "Pin:");
}

TEST_F(InputTest, BackspaceWithEchoOffLeavesThePromptAlone) {
  Remote();
  system.CallerSends("12" + kBs + kCr);
  EXPECT_EQ(Ask(0, 0, 0, 0, "Pin: ", 1, 1), "1");
  EXPECT_EQ(Received().find("\b \b"), std::string::npos);
  EXPECT_EQ(LocalRow(1), "Pin:");
}

TEST_F(InputTest, BackspaceErasesOnBothSides) {
  Remote();
  system.CallerSends("abc" + kBs + kCr);
  EXPECT_EQ(Ask(0, 0, 0, 1, "> ", 5, 1), "ab");
  EXPECT_NE(Received().find("\b \b"), std::string::npos);
  EXPECT_EQ(LocalRow(5), "> ab");
}

TEST_F(InputTest, BackspaceWithTheLocalDisplayOffKeepsTheCallersColumn) {
  Remote();
  DoorSession.localDisplayOn = 0;
  system.CallerSends("ab" + kBs + "c" + kCr);
  EXPECT_EQ(Ask(0, 0, 0, 1, "", 4, 1), "ac");
  // "c" replaces the erased "b" in column 2 rather than leaving a gap.
  EXPECT_NE(Received().find("\x1b[4;2f\x1b[1;37;40mc"), std::string::npos);
}

TEST_F(InputTest, EnterEndsWithOneNewLineUnlessNewlineOffOnce) {
  system.LocalKey("a");
  system.LocalKey(kCr);
  Ask(0, 0, 0, 1, "", 5, 1);
  EXPECT_EQ(DoorSession.cursorRow, 6);
  EXPECT_EQ(DoorSession.cursorColumn, 1);

  DoorSession.newlineOffOnce = 1;
  system.LocalKey("b");
  system.LocalKey(kCr);
  EXPECT_EQ(Ask(0, 0, 0, 1), "b");
  EXPECT_EQ(DoorSession.cursorRow, 6);
  EXPECT_EQ(DoorSession.cursorColumn, 2);
  EXPECT_EQ(DoorSession.newlineOffOnce, 0);
}

TEST_F(InputTest, AutoReturnEndsWithANewLine) {
  system.LocalKey("7");
  EXPECT_EQ(Ask(1, 0, 1, 1, "", 5, 1), "7");
  EXPECT_EQ(DoorSession.cursorRow, 6);
}

// 16 words of 5 characters: with the prompt "> " the 77th character lands in
// column 79 and the last word ("ab" so far) moves to the next line.
const std::string kWords = [] {
  std::string words;
  for (int i = 0; i < 16; ++i) words += "abcd ";
  return words;
}();

TEST_F(InputTest, WordWrapMovesTheLastWordToTheNextLine) {
  Remote();
  system.CallerSends(kWords.substr(0, 77) + "cd" + kCr);
  EXPECT_EQ(Ask(0, 0, 0, 1, "> ", 5, 1), kWords.substr(0, 77) + "cd");
  EXPECT_EQ(LocalRow(5), "> " + kWords.substr(0, 74));
  EXPECT_EQ(LocalRow(6), "abcd");
}

TEST_F(InputTest, BackspaceGoesBackIntoTheWrappedLine) {
  Remote();
  system.CallerSends(kWords.substr(0, 77) + kBs + kBs);
  system.CallerSends("Z", 1);
  system.CallerSends(kCr, 2);
  Ask(0, 0, 0, 1, "> ", 5, 1);
  // The blank before the removed word is kept, so "Z" follows it in column 78.
  EXPECT_EQ(DoorSession.inputText, kWords.substr(0, 75) + "Z");
  EXPECT_EQ(LocalRow(5), "> " + kWords.substr(0, 75) + "Z");
  EXPECT_EQ(LocalRow(6), "");
  EXPECT_NE(Received().find("\x1b[5;78f"), std::string::npos);
}

TEST_F(InputTest, WordLongerThanTheLineStaysAtColumn80) {
  for (int i = 0; i < 90; ++i) system.LocalKey("x");
  system.LocalKey(kCr);
  EXPECT_EQ(Ask(0, 0, 0, 1, "", 1, 1), std::string(90, 'x'));
  EXPECT_EQ(LocalRow(1), std::string(80, 'x'));
  EXPECT_EQ(LocalRow(2), "");
}

TEST_F(InputTest, ManyWrapsKeepTheWholeAnswer) {
  // 30 lines of text, more wraps than a list of 20 would hold.
  std::string text;
  for (int i = 0; i < 30 * 16; ++i) text += "abcd ";
  text += "end";
  for (char c : text) system.LocalKey(std::string(1, c));
  system.LocalKey(kCr);
  EXPECT_EQ(Ask(0, 0, 0, 1, "", 1, 1), text);
}

TEST_F(InputTest, OwnTimeOutReturnsMinusOneWhileTheCallerTypes) {
  Remote();
  for (int i = 1; i <= 12; ++i) system.CallerSends("a", 10 * i);
  EXPECT_EQ(Ask(0, 90, 0, 1, "", 5, 1), "-1");
  EXPECT_EQ(system.Elapsed(), 91);
  EXPECT_EQ(DoorSession.cursorRow, 5);  // no new line
}

TEST_F(InputTest, OwnTimeOutNegativeAndAcrossMidnight) {
  EXPECT_EQ(Ask(0, -5, 0, 1), "-1");
  EXPECT_EQ(system.Elapsed(), 6);

  SetClock(23, 59, 30);
  EXPECT_EQ(Ask(0, 60, 0, 1), "-1");
  EXPECT_EQ(system.Elapsed(), 61);
}

TEST_F(InputTest, IdleLoopWaitsOncePerSecond) {
  EXPECT_EQ(Ask(0, 10, 0, 1), "-1");
  EXPECT_EQ(system.Elapsed(), 11);
  EXPECT_LE(system.Waits(), 12);
}

// Headless, nobody sees the status lines: a question's 90 s pass in one
// sleep, while a watched screen wakes for its clock at every half minute.
// (The last key was two minutes ago, past the idle port reset's moments.)
TEST_F(InputTest, HeadlessWaitSleepsThroughTheMinutesToItsOwnTimeOut) {
  for (bool watched : {false, true}) {
    Remote();
    system.SetHasTerminal(watched);
    SetClock(13, 0, 40);
    DoorSession.minutesLeftAtStart = 60;
    DoorSession.lastKeyTime = (12 * 60 + 58) * 60 + 40;
    const int waits = system.Waits();
    EXPECT_EQ(Ask(0, 90, 0, 1), "-1");
    EXPECT_EQ(system.Waits() - waits, watched ? 4 : 1) << watched;
  }
}

// The status lines are redrawn once in the second at each half minute: a help
// line the sysop calls up within that second stays.
TEST_F(InputTest, StatusRefreshOncePerHalfMinute) {
  SetClock(13, 0, 25);
  system.LocalKey(Extended(0x47), 5.2);  // Home at 13:00:30.2
  system.LocalKey("a", 5.5);
  system.LocalKey(kCr, 5.8);
  Ask(0, 0, 0, 1);
  EXPECT_EQ(DoorSession.helpLineShown, 1);

  system.LocalKey(Extended(0x47), 0.1);
  system.LocalKey(kCr, 30);  // past 13:01:00
  Ask(0, 0, 0, 1);
  EXPECT_EQ(DoorSession.helpLineShown, 0);
  EXPECT_NE(system.Screen().RowText(25).find("13:01"), std::string::npos);
}

// A busy machine wakes the loop a second late, past the half minute's own
// second: the refresh still comes, on the first pass of the new half minute.
TEST_F(InputTest, StatusRefreshComesWhenAPassMissesTheHalfMinutesSecond) {
  SetClock(13, 0, 29);
  system.SetLateWakeups(1.0);          // passes at :29, :31, :33...
  system.LocalKey(Extended(0x47), 0);  // Home: the help line until the refresh
  system.LocalKey(kCr, 5);
  Ask(0, 0, 0, 1);
  EXPECT_EQ(DoorSession.helpLineShown, 0);
}

// Between keys the loop sleeps until its next deadline, yet the time limit
// ends the session at the second it would if the loop looked every second:
// the minutes left fall below two at 13:02:00, and the next second ends it,
// headless or with the sysop watching; the idle port resets at 50, 52 and 54
// seconds run as before.
TEST_F(InputTest, TheTimeLimitEndsAtItsSecondBetweenKeys) {
  for (bool watched : {false, true}) {
    Remote();
    system.SetHasTerminal(watched);
    SetClock(13, 0, 40);
    DoorSession.minutesLeftAtStart = 3;
    DoorSession.minutesLeft = 3;
    const double start = system.Elapsed();
    const int closes = system.LineState().closes;
    EXPECT_TRUE(Run([] { GetInput({.echo = 1}); }));
    EXPECT_NE(system.CallerReceived().find("Sorry, but your time has expired!"), std::string::npos);
    EXPECT_NEAR(system.Elapsed() - start, 81, 0.01) << watched;
    EXPECT_EQ(system.LineState().closes - closes, 3 + 1) << watched;  // and the exit's
    system.ClearCallerReceived();
  }
}

TEST_F(InputTest, CallerAndSysopInOnePassAreBothTaken) {
  Remote();
  system.CallerSends("a", 1);
  system.LocalKey("b", 1);
  system.LocalKey(kCr, 2);
  EXPECT_EQ(Ask(0, 0, 0, 1), "ab");
}

TEST_F(InputTest, CallersEnterLeavesTheSysopsKeyForTheNextCall) {
  Remote();
  system.CallerSends(kCr, 1);
  system.LocalKey("x", 1);
  EXPECT_EQ(Ask(0, 0, 0, 1), "");
  EXPECT_TRUE(system.KeyWaiting());
}

TEST_F(InputTest, LocalModeReadsOnlyTheLocalKeyboard) {
  Remote();
  DoorSession.localMode = 1;
  system.CallerSends("zz");
  system.HangUp();
  system.LocalKey("o");
  system.LocalKey("k");
  system.LocalKey(kCr);
  EXPECT_EQ(Ask(0, 0, 0, 1), "ok");
  EXPECT_EQ(system.LineState().input.size(), 2u);
}

TEST_F(InputTest, LostCarrierEndsTheDoorAtThePrompt) {
  Remote();
  system.HangUp(3);
  EXPECT_TRUE(Run([] { GetInput({.echoFg = kBrightWhite, .promptFg = kRed, .echo = true}); }));
  EXPECT_NE(system.Screen().RowText(10).find("Carrier lost ..."), std::string::npos);
}

// --- Sysop keys --------------------------------------------------------------

TEST_F(InputTest, ArrowsChangeTimeAndLevel) {
  struct Case {
    int scan;
    int adjust;
    int level;
  } const cases[] = {
      {0x48, -5, 0},  // Up: the caller gains 5 minutes
      {0x50, 5, 0},   // Down
      {0x4D, 0, 1},   // Right
      {0x4B, 0, -1},  // Left
  };
  for (const Case& c : cases) {
    DoorSession.sysopTimeAdjust = 0;
    DoorSession.securityLevel = 100;
    system.LocalKey(Extended(c.scan));
    system.LocalKey(kCr);
    Ask(0, 0, 0, 1);
    EXPECT_EQ(DoorSession.sysopTimeAdjust, c.adjust) << c.scan;
    EXPECT_EQ(DoorSession.securityLevel, 100 + c.level) << c.scan;
  }
  // Down recomputes the minutes left at once: 60 - 5.
  system.LocalKey(Extended(0x50));
  system.LocalKey(kCr);
  DoorSession.sysopTimeAdjust = 0;
  Ask(0, 0, 0, 1);
  EXPECT_EQ(DoorSession.minutesLeft, 55);
}

TEST_F(InputTest, TogglesShowTheHelpLine) {
  struct Case {
    int scan;
    int16_t DoorSessionRecord::*flag;
    int column;  // of the flag's Y/N on the help line
  } const cases[] = {
      {0x3D, &DoorSessionRecord::printerOn, 12},    // F3
      {0x3E, &DoorSessionRecord::pageBell, 24},     // F4
      {0x41, &DoorSessionRecord::callerAlarm, 47},  // F7
  };
  for (const Case& c : cases) {
    for (int16_t before : {int16_t{0}, int16_t{5}, int16_t{-1}}) {
      DoorSession.*c.flag = before;
      DoorSession.helpLineShown = 1;  // shown anyway, with the new value
      system.LocalKey(Extended(c.scan));
      system.LocalKey(kCr);
      Ask(0, 0, 0, 1);
      int16_t after = before == -1 ? 0 : -1;
      EXPECT_EQ(DoorSession.*c.flag, after) << c.scan << " from " << before;
      EXPECT_EQ(DoorSession.helpLineShown, 1);
      EXPECT_EQ(system.Screen().CharAt(25, c.column), after == -1 ? 'Y' : 'N');
    }
  }
}

TEST_F(InputTest, AltXAndAltNOnlyForThePcboardKinds) {
  struct Case {
    int16_t kind;
    int scan;
    const char* once;
    const char* twice;
  } const cases[] = {
      {kDropPcboardSys, 0x2D, "X", " "}, {kDropUsersSys, 0x31, "N", " "},
      {kDropPcboardSys, 0x31, "N", " "}, {kDropDoorSys, 0x2D, " ", " "},
      {kDropDoorSys, 0x31, " ", " "},
  };
  for (const Case& c : cases) {
    DoorSession.dropFileKind = c.kind;
    DoorSession.sysopFlag = " ";
    system.LocalKey(Extended(c.scan));
    system.LocalKey(kCr);
    Ask(0, 0, 0, 1);
    EXPECT_EQ(DoorSession.sysopFlag, c.once) << c.kind << " " << c.scan;
    system.LocalKey(Extended(c.scan));
    system.LocalKey(kCr);
    Ask(0, 0, 0, 1);
    EXPECT_EQ(DoorSession.sysopFlag, c.twice) << c.kind << " " << c.scan;
  }
}

TEST_F(InputTest, F9SwitchesTheLocalDisplayOffAndOn) {
  Remote();
  platform::LocalScreen& screen = system.Screen();
  system.LocalKey(Extended(0x43));
  system.CallerSends("hi" + kCr, 1);
  EXPECT_EQ(Ask(0, 0, 0, 1, "Name: ", 3, 1), "hi");
  EXPECT_EQ(DoorSession.localDisplayOn, 0);
  for (int row = 1; row <= 25; ++row) EXPECT_EQ(LocalRow(row), "") << row;
  EXPECT_EQ(CallerScreen().RowText(3).substr(0, 8), "Name: hi");  // the caller still sees it

  system.LocalKey(Extended(0x43));
  system.LocalKey(kCr);
  Ask(0, 0, 0, 1);
  EXPECT_EQ(DoorSession.localDisplayOn, -1);
  EXPECT_EQ(screen.WindowBottom(), 23);
  EXPECT_TRUE(screen.CursorVisible());
  EXPECT_NE(screen.RowText(24).find("JOHN DOE"), std::string::npos);
  EXPECT_EQ(screen.AttrAt(25, 1), 0x70);
}

// Headless, the status lines are not drawn; a console that begins to show
// the screen (attached during a wait) gets them, current, at the next pass.
TEST_F(InputTest, StatusLinesAreDrawnOnceAConsoleShowsThem) {
  Remote();
  platform::LocalScreen& screen = system.Screen();
  system.SetHasTerminal(false);
  SetClock(13, 0, 10);
  UpdateStatusLines();
  EXPECT_EQ(LocalRow(24), "");
  EXPECT_EQ(screen.WindowBottom(), 23);  // the window set as when they are drawn
  system.SetHasTerminal(true);
  system.CallerSends(kCr, 1);  // before the refresh at 13:00:30
  Ask(0, 0, 0, 1);
  EXPECT_NE(screen.RowText(24).find("JOHN DOE"), std::string::npos);
  EXPECT_NE(screen.RowText(25).find("13:00"), std::string::npos);
}

TEST_F(InputTest, F8ReturnsTheCallerToTheBbs) {
  system.LocalKey(Extended(0x42), 1);
  EXPECT_TRUE(Run([] { GetInput({.echoFg = kBrightWhite, .promptFg = kRed, .echo = true}); }));
}

TEST_F(InputTest, EscOutsideAChatIsNothing) {
  system.LocalKey("a");
  system.LocalKey("\x1b");
  system.LocalKey(kCr);
  EXPECT_EQ(Ask(0, 0, 0, 1), "a");
}

// No byte sequence of the caller's reaches a sysop key: the doorway-mode
// extended keys (NUL and scan code) and the arrows' escape sequences.
TEST_F(InputTest, CallersBytesNeverReachTheSysopKeys) {
  Remote();
  DoorSession.dropFileKind = kDropPcboardSys;
  DoorSession.sysopTimeAdjust = 0;
  DoorSession.securityLevel = 100;
  std::string bytes;
  for (int scan : {0x48, 0x50, 0x4D, 0x4B, 0x3D, 0x2D, 0x31, 0x42, 0x43}) {
    bytes += std::string(1, '\0') + static_cast<char>(scan);
  }
  bytes += "\x1b[A\x1b[B\x1bOC\x1b[D\x1b[H\x1b[19~\x1b[20~";
  system.CallerSends(bytes + kCr);
  Ask(0, 0, 0, 1);
  EXPECT_EQ(DoorSession.sysopTimeAdjust, 0);
  EXPECT_EQ(DoorSession.securityLevel, 100);
  EXPECT_EQ(DoorSession.printerOn, 0);
  EXPECT_EQ(DoorSession.sysopFlag, " ");
  EXPECT_EQ(DoorSession.localDisplayOn, -1);
}

// --- PollKey -----------------------------------------------------------------

TEST_F(InputTest, PollKeyTakesOneCallerCharacterWithoutWaiting) {
  Remote();
  system.CallerSends("xy");
  system.LocalKey("L");
  bool ended = Run([&] {
    PollKey();
    EXPECT_EQ(DoorSession.inputText, "x");
    PollKey();
    EXPECT_EQ(DoorSession.inputText, "y");
    PollKey();
    EXPECT_EQ(DoorSession.inputText, "");
    DoorSession.useFossil = 1;
    system.CallerSends("*");
    PollKey();
    EXPECT_EQ(DoorSession.inputText, "");
  });
  EXPECT_FALSE(ended);
  EXPECT_EQ(system.Elapsed(), 0);
  EXPECT_TRUE(system.KeyWaiting());  // the local keyboard is not read
  EXPECT_EQ(Received(), "");         // nothing echoed
}

TEST_F(InputTest, PollKeyInLocalModeReadsTheKeyboard) {
  system.LocalKey(Extended(0x49));  // PgUp
  Run([] { PollKey(); });
  EXPECT_EQ(DoorSession.inputText, Extended(0x49));
}

TEST_F(InputTest, PollKeyNoticesTheLostCarrier) {
  Remote();
  system.HangUp();
  EXPECT_TRUE(Run([] { PollKey(); }));
}

}  // namespace
