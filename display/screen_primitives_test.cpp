#include "display/screen_primitives.h"

#include <gtest/gtest.h>

#include <string>

#include "display/attributes.h"
#include "display/pc_font.h"
#include "platform/memory_system.h"
#include "serial/port.h"
#include "session/session.h"
#include "startup/ansi_caller.h"
#include "startup/memory_door.h"

namespace {

const std::string kEsc = "\x1b";

// The local-only routines need nothing but the in-memory screen.
class LocalScreenPrimitivesTest : public ::testing::Test {
 protected:
  LocalScreenPrimitivesTest() {
    platform::SetCurrent(&system);
    ResetDoorSession();
  }
  ~LocalScreenPrimitivesTest() override { platform::SetCurrent(nullptr); }

  platform::LocalScreen& screen() { return system.Screen(); }

  // Every cell holds a character and attribute of its own, so a test sees
  // any cell that was written.
  void FillPattern() {
    for (int row = 1; row <= 25; ++row) {
      for (int column = 1; column <= 80; ++column) {
        screen().SetCursor(row, column);
        screen().WriteCharAttr(static_cast<uint8_t>('a' + (row + column) % 26),
                               static_cast<uint8_t>(0x10 + (row * 80 + column) % 0x60));
      }
    }
  }

  platform::MemorySystem system;
};

TEST_F(LocalScreenPrimitivesTest, PackAndUnpackAttribute) {
  struct Case {
    int foreground, background, attribute;
  } cases[] = {
      {14, 1, 30},    // yellow on blue
      {31, 4, 207},   // blinking bright white on red: the error banner
      {16, 7, 0xF0},  // blinking black on grey: the PCBoard sysop flag
      {0, 7, 0x70},   // the status lines
      {28, 0, 0x8C},  // blinking light red: the error message
      {15, 0, 0x0F}, {0, 0, 0x00}, {31, 7, 0xFF},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PackAttribute(c.foreground, c.background), c.attribute)
        << c.foreground << " on " << c.background;
    int foreground = -1, background = -1;
    UnpackAttribute(c.attribute, foreground, background);
    EXPECT_EQ(foreground, c.foreground) << c.attribute;
    EXPECT_EQ(background, c.background) << c.attribute;
  }
  // Pack keeps the result to 8 bits; a background of 8 lands on the blink bit.
  EXPECT_EQ(PackAttribute(15, 15), 0xFF);
  EXPECT_EQ(PackAttribute(0, 8), 0x80);
  EXPECT_EQ(PackAttribute(47, 0), 0x0F);  // only bit 4 of the foreground is blink
  EXPECT_EQ(PackAttribute(63, 0), 0x8F);
}

TEST_F(LocalScreenPrimitivesTest, LocalBackspace) {
  struct Case {
    int row, column;  // local cursor before
    int erasedRow, erasedColumn;
    int afterRow, afterColumn;  // the teletype blank moves the cursor one cell on
  } cases[] = {
      {5, 1, 4, 80, 5, 1}, {5, 10, 5, 9, 5, 10},   {1, 1, 1, 1, 1, 2},
      {1, 2, 1, 1, 1, 2},  {23, 1, 22, 80, 23, 1},
  };
  for (const Case& c : cases) {
    FillPattern();
    uint8_t attribute = screen().AttrAt(c.erasedRow, c.erasedColumn);
    screen().SetCursor(c.row, c.column);
    int16_t row = 0, column = 0;
    LocalBackspace(row, column);
    EXPECT_EQ(row, c.erasedRow) << c.row << "," << c.column;
    EXPECT_EQ(column, c.erasedColumn) << c.row << "," << c.column;
    EXPECT_EQ(screen().CharAt(c.erasedRow, c.erasedColumn), ' ');
    EXPECT_EQ(screen().AttrAt(c.erasedRow, c.erasedColumn), attribute);
    EXPECT_EQ(screen().CursorRow(), c.afterRow);
    EXPECT_EQ(screen().CursorColumn(), c.afterColumn);
  }
}

TEST_F(LocalScreenPrimitivesTest, LocalBackspaceNeverScrollsTheWindow) {
  FillPattern();
  auto before = screen().Cells();
  screen().SetCursor(23, 1);
  int16_t row = 0, column = 0;
  LocalBackspace(row, column);
  auto after = screen().Cells();
  after[(22 - 1) * 80 + 79] = before[(22 - 1) * 80 + 79];  // the erased cell
  EXPECT_EQ(after, before);
}

TEST_F(LocalScreenPrimitivesTest, SaveLocalScreenCopiesCharacterLowAttributeHigh) {
  FillPattern();
  screen().SetCursor(2, 3);
  screen().WriteCharAttr('A', 0x1E);
  screen().SetCursor(25, 80);
  screen().WriteCharAttr('Z', 0xCF);
  for (int page : {0, 1}) {
    for (int noSnow : {0, 1}) {
      ScreenImage image{};
      SaveLocalScreen(image, page, noSnow);
      EXPECT_EQ(image[0], screen().Cell(1, 1));
      EXPECT_EQ(image[80 + 2], 0x1E41);
      EXPECT_EQ(image[1999], 0xCF5A);
      EXPECT_EQ(image, screen().Cells());
    }
  }
}

// "ERROR!" as the PC ROM font draws it, 8 rows of 48 columns.
const char* const kErrorBanner[8] = {
    "#######.######..######....###...######....##....",
    ".##...#..##..##..##..##..##.##...##..##..####...",
    ".##.#....##..##..##..##.##...##..##..##..####...",
    ".####....#####...#####..##...##..#####....##....",
    ".##.#....##.##...##.##..##...##..##.##....##....",
    ".##...#..##..##..##..##..##.##...##..##.........",
    "#######.###..##.###..##...###...###..##...##....",
    "................................................",
};

TEST_F(LocalScreenPrimitivesTest, DrawBigTextSetsBitsOnlyInRows8To15Columns20To67) {
  FillPattern();
  auto before = screen().Cells();
  DrawBigText("ERROR!", "#", 8, 20, PackAttribute(31, 4));
  for (int row = 1; row <= 25; ++row) {
    for (int column = 1; column <= 80; ++column) {
      uint16_t was = before[(row - 1) * 80 + column - 1];
      bool inBlock = row >= 8 && row <= 15 && column >= 20 && column <= 67;
      bool set = inBlock && kErrorBanner[row - 8][column - 20] == '#';
      if (set) {
        EXPECT_EQ(screen().Cell(row, column), 0xCF23) << row << "," << column;
      } else {
        EXPECT_EQ(screen().Cell(row, column), was) << row << "," << column;
      }
    }
  }
}

TEST_F(LocalScreenPrimitivesTest, DrawBigTextOneLetterFillsAnEightByEightBlock) {
  struct Case {
    std::string text, fill;
    int row, column;
    uint8_t fillChar;
  } cases[] = {
      {"A", "*", 1, 1, '*'},
      {"A", "", 10, 40, 219},       // an empty fill is the full block
      {"\x18", "xyz", 3, 73, 'x'},  // the up arrow; only the first fill character
  };
  for (const Case& c : cases) {
    FillPattern();
    auto before = screen().Cells();
    DrawBigText(c.text, c.fill, c.row, c.column, 0x1F);
    uint8_t ch = static_cast<uint8_t>(c.text[0]);
    int changed = 0;
    for (int row = 1; row <= 25; ++row) {
      for (int column = 1; column <= 80; ++column) {
        int r = row - c.row, b = column - c.column;
        bool set = r >= 0 && r < 8 && b >= 0 && b < 8 && (kPcFont8x8[ch][r] & (0x80 >> b)) != 0;
        uint16_t want =
            set ? static_cast<uint16_t>(0x1F00 | c.fillChar) : before[(row - 1) * 80 + column - 1];
        EXPECT_EQ(screen().Cell(row, column), want) << c.text << " " << row << "," << column;
        changed += set;
      }
    }
    EXPECT_GT(changed, 0);
  }
}

TEST_F(LocalScreenPrimitivesTest, DrawBigTextDrawsNothingForEmptyTextAndClipsAtTheEdge) {
  FillPattern();
  auto before = screen().Cells();
  DrawBigText("", "#", 8, 20, 0x4F);
  EXPECT_EQ(screen().Cells(), before);

  // An upper-half character is blank but keeps its place; a letter running
  // off the screen is cut at column 80 and row 25, not wrapped.
  DrawBigText(std::string("\xDB") + "E", "#", 20, 69, 0x4F);
  for (int row = 20; row <= 25; ++row) {
    for (int column = 69; column <= 76; ++column) {
      EXPECT_EQ(screen().Cell(row, column), before[(row - 1) * 80 + column - 1]);
    }
  }
  EXPECT_EQ(screen().Cell(20, 77), 0x4F23);  // "E" top row: #######. from 77
  EXPECT_EQ(screen().Cell(20, 80), 0x4F23);
  EXPECT_EQ(screen().Cell(21, 1), before[20 * 80]);  // nothing wrapped to the next row
}

// ClearScreen and ClearToEndOfLine act on both sides: the caller's line is
// the in-memory one.
class BothScreensTest : public ::testing::Test {
 protected:
  BothScreensTest() {
    StartAnsiCaller();
    DoorSessionRecord& s = DoorSession;
    s.cursorRow = 7;
    s.cursorColumn = 9;
    s.productName = "Lampwright";
    s.productVersion = "1.0";
  }

  platform::LocalScreen& screen() { return door.system.Screen(); }
  std::string Received() { return door.system.CallerReceived(); }
  void FillRows() {
    for (int row = 1; row <= 23; ++row) {
      screen().ConsoleWrite(kEsc + "[" + std::to_string(row) + ";1H" +
                            std::string(80, static_cast<char>('a' + row)));
    }
  }

  MemoryDoor door;
};

TEST_F(BothScreensTest, ClearScreenFoldsTheBackground) {
  struct Case {
    int background;
    const char* sequence;  // the background part of the caller's clear
  } cases[] = {
      {0, "40m"},  {4, "41m"},  {7, "47m"},  {8, "40m"},  {12, "41m"}, {15, "47m"}, {16, "40m"},
      {23, "47m"}, {25, "44m"}, {31, "47m"}, {32, "40m"}, {40, "40m"}, {-1, "40m"},
  };
  for (const Case& c : cases) {
    door.system.ClearCallerReceived();
    ClearScreen(c.background);
    EXPECT_EQ(Received(), kEsc + "[1;37;" + c.sequence + kEsc + "[2J") << c.background;
  }
}

TEST_F(BothScreensTest, ClearScreenClearsLocallyAndRedrawsTheStatusLines) {
  FillRows();
  ClearScreen(12);
  EXPECT_EQ(DoorSession.cursorRow, 1);
  EXPECT_EQ(DoorSession.cursorColumn, 1);
  for (int row : {1, 12, 23}) {
    EXPECT_EQ(screen().RowText(row), std::string(80, ' ')) << row;
    EXPECT_EQ(screen().AttrAt(row, 40), 0x4F) << row;  // in red
  }
  EXPECT_EQ(screen().RowText(25).substr(59, 9), "HOME=Help");
  EXPECT_EQ(screen().AttrAt(24, 10), 0x70);
}

TEST_F(BothScreensTest, ClearScreenForACallerWithoutAnsiIsOneFormFeed) {
  DoorSession.ansiTerminal = 0;
  FillRows();
  ClearScreen(4);
  EXPECT_EQ(Received(), "\x0C");
  EXPECT_EQ(screen().RowText(5), std::string(80, ' '));
  EXPECT_EQ(screen().RowText(25).substr(0, 1), "A");
}

TEST_F(BothScreensTest, ClearScreenLocalModeAndDisplayOff) {
  DoorSession.localMode = 1;
  ClearScreen(0);
  EXPECT_EQ(Received(), "");

  DoorSession.localMode = 0;
  DoorSession.localDisplayOn = 0;
  FillRows();
  auto before = screen().Cells();
  ClearScreen(0);
  EXPECT_EQ(screen().Cells(), before);
  EXPECT_EQ(Received(), kEsc + "[1;37;40m" + kEsc + "[2J");
}

TEST_F(BothScreensTest, ClearToEndOfLineOutsideTheDoorRowsDoesNothing) {
  const int cases[][2] = {{0, 1}, {24, 1}, {25, 10}, {-1, 5}, {10, 0}, {10, 81}, {1, -3}};
  FillRows();
  auto before = screen().Cells();
  for (const auto& c : cases) {
    ClearToEndOfLine(c[0], c[1], 0);
    EXPECT_EQ(Received(), "") << c[0] << "," << c[1];
    EXPECT_EQ(screen().Cells(), before) << c[0] << "," << c[1];
    EXPECT_EQ(DoorSession.cursorRow, 7);
    EXPECT_EQ(DoorSession.cursorColumn, 9);
  }
}

TEST_F(BothScreensTest, ClearToEndOfLineOnBothScreens) {
  FillRows();
  ClearToEndOfLine(10, 5, 1);
  EXPECT_EQ(screen().RowText(10), std::string(4, 'k') + std::string(76, ' '));
  EXPECT_EQ(screen().AttrAt(10, 5), 0x1F);  // bright white on blue
  EXPECT_EQ(screen().RowText(11), std::string(80, 'l'));
  std::string place = kEsc + "[10;5f" + kEsc + "[0;30;40m" + kEsc + "[0m";
  EXPECT_EQ(Received(), place + kEsc + "[1;37;44m" + kEsc + "[0K" + place);
  EXPECT_EQ(DoorSession.cursorRow, 10);
  EXPECT_EQ(DoorSession.cursorColumn, 5);
  EXPECT_EQ(screen().CursorRow(), 10);
  EXPECT_EQ(screen().CursorColumn(), 5);
}

TEST_F(BothScreensTest, ClearToEndOfLineOnRow23DoesNotScroll) {
  FillRows();
  ClearToEndOfLine(23, 1, 0);
  EXPECT_EQ(screen().RowText(1), std::string(80, 'b'));
  EXPECT_EQ(screen().RowText(22), std::string(80, 'w'));
  EXPECT_EQ(screen().RowText(23), std::string(80, ' '));
}

// Such a caller gets no erase, only the line ends that bring its text down
// to the row.
TEST_F(BothScreensTest, ClearToEndOfLineSendsACallerWithoutAnsiNoErase) {
  DoorSession.ansiTerminal = 0;
  FillRows();
  const int fromRow = DoorSession.cursorRow;
  ClearToEndOfLine(12, 1, 0);
  std::string lineEnds;
  for (int row = fromRow; row < 12; ++row) lineEnds += "\r\n";
  EXPECT_EQ(Received(), lineEnds);
  EXPECT_EQ(screen().RowText(12), std::string(80, ' '));
}

TEST_F(BothScreensTest, ClearToEndOfLineInALocalSessionMovesTheCursorThere) {
  DoorSession.localMode = 1;
  FillRows();
  ClearToEndOfLine(3, 40, 0);
  EXPECT_EQ(Received(), "");
  EXPECT_EQ(screen().RowText(3), std::string(39, 'd') + std::string(41, ' '));
  EXPECT_EQ(DoorSession.cursorRow, 3);
  EXPECT_EQ(DoorSession.cursorColumn, 40);
  EXPECT_EQ(screen().CursorRow(), 3);
  EXPECT_EQ(screen().CursorColumn(), 40);
}

}  // namespace
