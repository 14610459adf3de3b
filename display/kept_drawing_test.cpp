#include "display/kept_drawing.h"

#include <gtest/gtest.h>

#include <string>

#include "display/colors.h"
#include "display/display_text.h"
#include "display/screen_primitives.h"
#include "session/session.h"
#include "startup/ansi_caller.h"
#include "startup/memory_door.h"

namespace {

int g_draws = 0;

// Colour markup, a centred line and line ends: DisplayText's whole range.
void Draw() {
  ++g_draws;
  DisplayText(
      "~Title~ `bar",
      {.fg = kBrightWhite, .bg = kRed, .row = 1, .column = 1, .center = true, .markup = true});
  for (int row = 3; row < 6; ++row) {
    DisplayText("  1. @GEN ^esis",
                {.fg = kYellow, .row = row, .column = 1, .newLine = true, .markup = true});
  }
}

class KeptDrawingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    StartAnsiCaller();
    g_draws = 0;
  }

  // What the caller gets and the local screen shows after a clear and the
  // drawing.
  struct Result {
    std::string sent;
    platform::LocalScreen screen;
    int16_t row, column;
  };
  Result DrawOnce(KeptDrawing& kept) {
    ClearScreen(kBlack);
    door.system.ClearCallerReceived();
    kept.Draw(Draw);
    return {door.system.CallerReceived(), door.system.Screen(), DoorSession.cursorRow,
            DoorSession.cursorColumn};
  }

  static void ExpectSame(const Result& a, const Result& b) {
    EXPECT_EQ(a.sent, b.sent);
    EXPECT_EQ(a.screen.Cells(), b.screen.Cells());
    EXPECT_EQ(a.screen.CursorRow(), b.screen.CursorRow());
    EXPECT_EQ(a.screen.CursorColumn(), b.screen.CursorColumn());
    EXPECT_EQ(a.screen.Attribute(), b.screen.Attribute());
    EXPECT_EQ(a.row, b.row);
    EXPECT_EQ(a.column, b.column);
  }

  MemoryDoor door;
};

TEST_F(KeptDrawingTest, AgainFromTheSameStartTheBytesAndTheScreenAreRepeated) {
  KeptDrawing kept;
  const Result first = DrawOnce(kept);
  ASSERT_FALSE(first.sent.empty());
  const Result again = DrawOnce(kept);
  EXPECT_EQ(g_draws, 1);
  ExpectSame(first, again);
  // The local screen is written where it differs, for the console to show.
  door.system.Screen().MarkPresented();
  door.system.Screen().FillRow(4, 0x1F);
  kept.Draw(Draw);
  EXPECT_EQ(g_draws, 2);  // drawn over another screen: drawn anew
  EXPECT_TRUE(door.system.Screen().AnyDirty());
}

// Whatever the drawing depends on that changed makes it drawn again, with
// that change's bytes.
TEST_F(KeptDrawingTest, AChangedSettingOrScreenDrawsAgain) {
  struct Case {
    const char* what;
    void (*change)();
  } const cases[] = {
      {"colour off", [] { DoorSession.ansiColor = 0; }},
      {"no ANSI", [] { DoorSession.ansiTerminal = 0; }},
      {"local display off", [] { DoorSession.localDisplayOn = 0; }},
      {"markup off once", [] { DoorSession.markupOffOnce = 1; }},
      {"another line end", [] { DoorSession.lineEnd = "\n"; }},
  };
  for (const Case& c : cases) {
    StartAnsiCaller();
    KeptDrawing kept;
    DrawOnce(kept);
    c.change();
    g_draws = 0;
    const Result changed = DrawOnce(kept);
    EXPECT_EQ(g_draws, 1) << c.what;
    KeptDrawing fresh;
    c.change();
    ExpectSame(changed, DrawOnce(fresh));
  }
}

TEST_F(KeptDrawingTest, ADrawingCutShortIsNotKept) {
  KeptDrawing kept;
  EXPECT_THROW(kept.Draw([] {
    ++g_draws;
    DisplayText("half", {.row = 1, .column = 1});
    throw 1;
  }),
               int);
  door.system.ClearCallerReceived();
  DisplayText("after", {.row = 2, .column = 1});
  EXPECT_EQ(door.system.CallerReceived().find("half"), std::string::npos);
  kept.Draw(Draw);
  EXPECT_EQ(g_draws, 2);
}

}  // namespace
