#include "input/chat_shell.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "display/colors.h"
#include "display/display_text.h"
#include "display/status_lines.h"
#include "input/get_input.h"
#include "input/input_test_fixture.h"
#include "input/prompts.h"
#include "session/session.h"

namespace {

using input_test::Extended;
using input_test::InputTest;

const std::string kF5 = Extended(0x3F);
const std::string kF9 = Extended(0x43);
const std::string kF10 = Extended(0x44);
const std::string kEsc = "\x1b";

class ChatShellTest : public InputTest {
 protected:
  ChatShellTest() { Remote(); }

  // The book menu's prompt on row 23 (no time-out); returns the answer.
  std::string Menu(int32_t timeout = 0) {
    EXPECT_FALSE(Run([&] {
      GetInput({.maxLength = 3,
                .timeoutSeconds = timeout,
                .echoFg = kBrightWhite,
                .prompt = "Book? ",
                .promptFg = kRed,
                .row = 23,
                .column = 1,
                .echo = true});
    })) << "the door ended";
    return DoorSession.inputText;
  }

  // The caller types a letter every 40 seconds in [from, to), so neither the
  // inactivity limit nor the idle port reset comes into play.
  void KeepTyping(double from, double to) {
    for (double t = from; t < to; t += 40) system.CallerSends("x", t);
  }

  // Cells of rows 1 to 23 as the caller and the sysop see them must agree.
  void ExpectCallerSeesTheLocalScreen() {
    platform::LocalScreen caller = CallerScreen();
    for (int row = 1; row <= 23; ++row) {
      EXPECT_EQ(caller.RowText(row), system.Screen().RowText(row)) << "row " << row;
      for (int column = 1; column <= 80; ++column) {
        if (caller.AttrAt(row, column) != system.Screen().AttrAt(row, column)) {
          ADD_FAILURE() << "attribute at " << row << ", " << column;
          return;
        }
      }
    }
  }
};

// A chat from `hour`:`minute` that the sysop ends `minutes` later; the caller
// had typed "4" at the menu before it and finishes with "0" after it.
struct ChatSpan {
  int hour;
  int minute;
  int startedMinutesBefore;
  int minutes;
  const char* opened;
  const char* closed;
};
void PrintTo(const ChatSpan& span, std::ostream* out) {
  *out << span.opened << ", " << span.minutes << " minutes";
}

class ChatTimeTest : public ChatShellTest, public ::testing::WithParamInterface<ChatSpan> {};

TEST_P(ChatTimeTest, ChatTimeIsGivenBack) {
  const ChatSpan& c = GetParam();
  SetClock(c.hour, c.minute, 0);
  DoorSession.doorStartMinute =
      static_cast<int16_t>((c.hour * 60 + c.minute - c.startedMinutesBefore + 1440) % 1440);
  ASSERT_FALSE(Run([] { UpdateStatusLines(); }));
  const int16_t minutesLeftBefore = DoorSession.minutesLeft;

  const double end = c.minutes * 60.0 + 1;
  system.CallerSends("4", 1);
  system.LocalKey(kF10, 2);
  system.CallerSends("hello there\r", 3);
  KeepTyping(40, end);
  system.LocalKey(kEsc, end);
  system.CallerSends("\r", end + 2);  // the closing press-ENTER prompt
  system.CallerSends("0\r", end + 4);

  EXPECT_EQ(Menu(), "40");
  EXPECT_EQ(DoorSession.sysopTimeAdjust, -c.minutes);
  EXPECT_EQ(DoorSession.minutesLeft, minutesLeftBefore);
  EXPECT_EQ(DoorSession.chatActive, 0);
  EXPECT_NE(Received().find(c.opened), std::string::npos);
  EXPECT_NE(Received().find(c.closed), std::string::npos);
  EXPECT_NE(ReceivedText().find("hello there"), std::string::npos);
  // The menu prompt came back with "4" and took the "0" behind it.
  EXPECT_EQ(LocalRow(22), "Book? 40");
}

INSTANTIATE_TEST_SUITE_P(SysopChat, ChatTimeTest,
                         ::testing::Values(ChatSpan{10, 0, 10, 7, "Sysop CHAT active at 10:00",
                                                    "Sysop CHAT ended at 10:07"},
                                           ChatSpan{23, 58, 8, 5, "Sysop CHAT active at 23:58",
                                                    "Sysop CHAT ended at 00:03"}));

TEST_F(ChatShellTest, CallersEscDoesNotEndTheChat) {
  system.LocalKey(kF10, 1);
  system.CallerSends(kEsc, 2);
  system.CallerSends(kEsc + "[21~" + kEsc + "\r", 3);
  system.SetTimeLimit(20);  // no sysop Esc: the chat is still on when the test stops it
  EXPECT_THROW(Run([] { GetInput({.echoFg = kBrightWhite, .promptFg = kRed, .echo = true}); }),
               platform::TimelineExhausted);
  EXPECT_EQ(DoorSession.chatActive, 1);
  EXPECT_EQ(Received().find("Sysop CHAT ended"), std::string::npos);
}

TEST_F(ChatShellTest, SysopsEscEndsTheChatAndTheHalfTypedAnswerComesBack) {
  system.CallerSends("1", 1);
  system.LocalKey(kF10, 2);
  system.LocalKey("h", 3);
  system.LocalKey("i", 3);
  system.LocalKey(kEsc, 4);  // in the middle of a chat line
  system.LocalKey("\r", 5);
  system.CallerSends("2\r", 6);
  EXPECT_EQ(Menu(), "12");
  EXPECT_EQ(DoorSession.sysopTimeAdjust, 0);
}

TEST_F(ChatShellTest, OtherSysopKeysWorkDuringAChatAndF10IsIgnored) {
  system.LocalKey(kF10, 1);
  system.LocalKey(kF10, 2);
  system.LocalKey(Extended(0x48), 3);  // Up: 5 minutes more
  system.LocalKey(kEsc, 4);
  system.LocalKey("\r", 5);
  system.LocalKey("\r", 6);
  Menu();
  EXPECT_EQ(DoorSession.sysopTimeAdjust, -5);
  size_t first = Received().find("Sysop CHAT active");
  EXPECT_EQ(Received().find("Sysop CHAT active", first + 1), std::string::npos);
}

TEST_F(ChatShellTest, ChatWithTheLocalDisplayOffShowsLocallyAndLeavesItBlank) {
  system.LocalKey(kF9, 1);
  system.LocalKey(kF10, 2);
  system.CallerSends("hi\r", 3);
  system.SetTimeLimit(10);
  EXPECT_THROW(Menu(), platform::TimelineExhausted);
  EXPECT_EQ(DoorSession.localDisplayOn, -1);
  EXPECT_EQ(LocalRow(1).substr(0, 20), "Sysop CHAT active at");
  EXPECT_EQ(LocalRow(3), "hi");
}

TEST_F(ChatShellTest, AfterAChatWithTheLocalDisplayOffTheScreenIsBlankAgain) {
  system.LocalKey(kF9, 1);
  system.LocalKey(kF10, 2);
  system.CallerSends("hi\r", 3);
  system.LocalKey(kEsc, 4);
  system.LocalKey("\r", 5);
  system.CallerSends("7\r", 6);
  EXPECT_EQ(Menu(), "7");
  EXPECT_EQ(DoorSession.localDisplayOn, 0);
  for (int row = 1; row <= 25; ++row) EXPECT_EQ(LocalRow(row), "") << row;
  // The image was taken from the blank local screen: the caller's screen is
  // repainted blank, then the echo of "7".
  EXPECT_EQ(CallerScreen().RowText(5), std::string(80, ' '));
}

TEST_F(ChatShellTest, ChatFromPressEnterKeepsItsLineEnds) {
  DoorSession.cursorRow = 5;
  system.LocalKey(kF10, 1);
  system.CallerSends("hi\r", 2);
  system.LocalKey(kEsc, 3);
  system.LocalKey("\r", 4);  // the chat's closing prompt
  system.LocalKey("\r", 5);  // the interrupted prompt
  EXPECT_FALSE(Run([] { PressEnter(); }));
  // "hi" on row 3 ends its line; two more line ends put the closing line on 6.
  EXPECT_NE(Received().find("\x1b[6;1f\x1b[1;37;40mSysop CHAT ended"), std::string::npos);
  EXPECT_EQ(DoorSession.cursorRow, 5);
  EXPECT_EQ(DoorSession.newlineOffOnce, 0);
}

TEST_F(ChatShellTest, ALongChatEndsTheMenusTimeOut) {
  system.LocalKey(kF10, 1);
  KeepTyping(30, 120);
  system.LocalKey(kEsc, 120);
  system.LocalKey("\r", 121);
  EXPECT_EQ(Menu(90), "-1");
  EXPECT_EQ(system.Elapsed(), 121);
}

// The caller's function keys as common terminals send them: none opens a
// chat or a shell.
TEST_F(ChatShellTest, CallersFunctionKeySequencesStartNothing) {
  const std::string sequences[] = {
      kEsc + "OP",
      kEsc + "OQ",
      kEsc + "OR",
      kEsc + "OS",  // VT100 F1-F4
      kEsc + "[11~",
      kEsc + "[12~",
      kEsc + "[13~",
      kEsc + "[14~",  // rxvt F1-F4
      kEsc + "[15~",
      kEsc + "[17~",
      kEsc + "[18~",
      kEsc + "[19~",  // F5-F8
      kEsc + "[20~",
      kEsc + "[21~",
      kEsc + "[[E",
      kEsc + "[15;2~",  // F9, F10, linux F5
      kEsc + "[OP",
      kEsc + "Ot",
      kEsc + "Ox",  // SCO, VT100 keypad
      std::string(1, '\0') + "\x3F",
      std::string(1, '\0') + "\x44",  // doorway F5, F10
  };
  std::string bytes;
  for (const std::string& s : sequences) bytes += s;
  system.CallerSends(bytes);
  system.CallerSends("\r", 1);
  EXPECT_FALSE(Run([] { GetInput({.echoFg = kBrightWhite, .promptFg = kRed, .echo = true}); }));
  EXPECT_EQ(system.ShellRuns(), 0);
  EXPECT_EQ(Received().find("Sysop CHAT"), std::string::npos);
  EXPECT_EQ(Received().find("exited to DOS"), std::string::npos);
  EXPECT_EQ(DoorSession.chatActive, 0);
}

TEST_F(ChatShellTest, ShellRoundTripRepaintsTheCallersRowsInTheirColours) {
  ASSERT_FALSE(Run([] {
    DisplayText("Genesis", {.fg = kYellow, .bg = kBlue, .row = 2, .column = 5});
    DisplayText("Exodus", {.fg = kBrightRed, .blink = true, .row = 3, .column = 70});  // blinking
    DisplayText("~Leviticus~ and {Numbers}",
                {.fg = kWhite, .bg = kRed, .row = 12, .column = 1, .markup = true});
  }));
  bool shellRan = false;
  system.SetShell([&] {
    shellRan = true;
    // The caller saw the message; the local screen belongs to the shell.
    EXPECT_NE(Received().find("Sysop has exited to DOS ..."), std::string::npos);
    for (int row = 1; row <= 25; ++row) EXPECT_EQ(LocalRow(row), "") << row;
    system.ClearCallerReceived();
    system.CallerSends("\r");  // pressed while the sysop is away: waits in the line
    system.Advance(600);       // ten minutes in the shell
    EXPECT_EQ(Received(), "");
    return true;
  });
  system.CallerSends("1", 1);
  system.LocalKey(kF5, 2);
  system.CallerSends("0", 3);
  DoorSession.newlineOffOnce = 1;  // keep the final screen still for the comparison
  std::string answer;
  ASSERT_FALSE(Run([&] {
    GetInput({.maxLength = 2,
              .echoFg = kBrightWhite,
              .autoReturn = true,
              .prompt = "Book? ",
              .promptFg = kRed,
              .row = 23,
              .column = 1,
              .echo = true});
    answer = DoorSession.inputText;
  }));
  EXPECT_TRUE(shellRan);
  EXPECT_EQ(answer, "10");
  // The shell's ten minutes were not the caller's inactivity.
  EXPECT_NE(Received().find("I'm back. Thanks for waiting!"), std::string::npos);
  platform::LocalScreen caller = CallerScreen();
  EXPECT_EQ(caller.RowText(2).substr(4, 7), "Genesis");
  EXPECT_EQ(caller.AttrAt(2, 5), 0x1E);
  EXPECT_EQ(caller.AttrAt(3, 70), 0x8C);
  EXPECT_EQ(caller.RowText(23).substr(0, 8), "Book? 10");
  ExpectCallerSeesTheLocalScreen();
}

TEST_F(ChatShellTest, ShellThatCannotStartGoesToTheErrorTrap) {
  system.SetShell([] { return false; });
  system.LocalKey(kF5, 1);
  EXPECT_TRUE(Run([] { GetInput({.echoFg = kBrightWhite, .promptFg = kRed, .echo = true}); }));
  EXPECT_NE(door.ReadFile("GHOUSE.ERR").find("ERROR #  7  in Line 212 "), std::string::npos);
}

TEST_F(ChatShellTest, RedrawScreenPaintsRowsOneTo23InRunsOfColour) {
  ScreenImage image{};  // NUL cells in black: shown as blanks
  auto put = [&](int row, int column, char ch, uint8_t attribute) {
    image[(row - 1) * 80 + (column - 1)] = static_cast<uint16_t>(attribute << 8 | uint8_t(ch));
  };
  for (int column = 1; column <= 80; ++column) put(1, column, '=', 0x1F);
  put(5, 1, 'A', 0x07);
  put(5, 2, 'B', 0x07);
  put(5, 3, 'C', 0x8E);  // blinking yellow
  put(5, 80, 'Z', 0x4F);
  put(23, 80, '!', 0x0A);
  put(24, 1, 'S', 0x70);  // the sysop's rows are not repainted
  ASSERT_FALSE(Run([&] { RedrawScreen(image); }));
  platform::LocalScreen caller = CallerScreen();
  EXPECT_EQ(caller.RowText(1), std::string(80, '='));
  EXPECT_EQ(caller.AttrAt(1, 80), 0x1F);
  EXPECT_EQ(caller.RowText(5), "ABC" + std::string(76, ' ') + "Z");
  EXPECT_EQ(caller.AttrAt(5, 2), 0x07);
  EXPECT_EQ(caller.AttrAt(5, 3), 0x8E);
  EXPECT_EQ(caller.AttrAt(5, 4), 0x00);
  EXPECT_EQ(caller.AttrAt(5, 80), 0x4F);
  EXPECT_EQ(caller.CharAt(23, 80), '!');
  EXPECT_NE(system.Screen().CharAt(24, 1), 'S');
  EXPECT_NE(system.Screen().RowText(24).find("JOHN DOE"), std::string::npos);
  ExpectCallerSeesTheLocalScreen();
}

}  // namespace
