#include "input/prompts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "display/colors.h"
#include "display/display_text.h"
#include "input/input_test_fixture.h"
#include "session/session.h"

namespace {

using input_test::InputTest;

const std::string kPrompt = " Press <ENTER> to Continue ";

TEST_F(InputTest, PressEnterOnAnAnsiTerminalUsesRow23AndPutsTheCursorBack) {
  Remote();
  DoorSession.cursorRow = 10;
  DoorSession.cursorColumn = 5;
  system.CallerSends("\r", 1);
  EXPECT_FALSE(Run([] {
    PressEnter();
    DisplayText("next", {.fg = kBrightWhite});
  }));
  // Centred: 27 characters start in column 26.
  EXPECT_NE(Received().find("\x1b[23;26f"), std::string::npos);
  EXPECT_NE(Received().find("ENTER"), std::string::npos);
  EXPECT_EQ(LocalRow(23), "");
  EXPECT_EQ(CallerScreen().RowText(23), std::string(80, ' '));
  EXPECT_EQ(LocalRow(10), "    next");
}

TEST_F(InputTest, PressEnterShowsThePromptWhileItWaits) {
  DoorSession.cursorRow = 10;
  system.SetTimeLimit(2);  // nobody presses Enter: stop the door mid-wait
  EXPECT_THROW(Run([] { PressEnter(); }), platform::TimelineExhausted);
  std::string row = system.Screen().RowText(23);
  EXPECT_EQ(row.substr(25, kPrompt.size()), kPrompt);
  EXPECT_EQ(system.Screen().AttrAt(23, 34), 0x8F);  // "ENTER" blinks in bright white
}

TEST_F(InputTest, PressEnterWithoutAnsiIsALineOf27BlanksAndThePrompt) {
  Remote();
  DoorSession.ansiTerminal = 0;
  DoorSession.cursorRow = 10;
  system.CallerSends("qz\r", 1);
  EXPECT_FALSE(Run([] { PressEnter(); }));
  // Typed letters are not echoed and Enter adds no line end.
  EXPECT_EQ(Received(), "\r\n" + std::string(27, ' ') + kPrompt);
  EXPECT_EQ(DoorSession.cursorRow, 11);
  EXPECT_EQ(DoorSession.newlineOffOnce, 0);
}

TEST_F(InputTest, PressEnterTypedLettersShowOnNeitherScreen) {
  Remote();
  DoorSession.cursorRow = 4;
  system.CallerSends("qqq");
  system.LocalKey("z", 1);
  system.CallerSends("\r", 2);
  EXPECT_FALSE(Run([] { PressEnter(); }));
  EXPECT_EQ(Received().find('q'), std::string::npos);
  EXPECT_EQ(Received().find('z'), std::string::npos);
  for (int row = 1; row <= 23; ++row) {
    EXPECT_EQ(system.Screen().RowText(row).find_first_of("qz"), std::string::npos) << row;
  }
}

TEST_F(InputTest, PressEnterOnRow23ScrollsFirst) {
  DoorSession.cursorRow = 23;
  Run([] { DisplayText("last line", {.fg = kBrightWhite, .row = 23, .column = 1}); });
  system.LocalKey("\r", 1);
  EXPECT_FALSE(Run([] { PressEnter(); }));
  EXPECT_EQ(LocalRow(22), "last line");
  EXPECT_EQ(LocalRow(23), "");
  EXPECT_EQ(DoorSession.cursorRow, 23);
}

TEST_F(InputTest, PressEnterRingsForEachCharacterPast80) {
  Remote();
  system.CallerSends(std::string(82, 'q') + "\r");
  EXPECT_FALSE(Run([] { PressEnter(); }));
  EXPECT_EQ(std::count(Received().begin(), Received().end(), '\a'), 2);
}

}  // namespace
