#include "platform/local_screen.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace platform {
namespace {

const std::string kEsc = "\x1b";

// Writes `text` on row `row` through the driver in attribute 0x07.
void FillRowText(LocalScreen& screen, int row, const std::string& text) {
  screen.ConsoleWrite(kEsc + "[" + std::to_string(row) + ";1H" + text);
}

TEST(LocalScreenTest, StartsBlankWhiteOnBlackWithTheDoorWindow) {
  LocalScreen screen;
  EXPECT_EQ(screen.Cell(1, 1), 0x0720);
  EXPECT_EQ(screen.Cell(25, 80), 0x0720);
  EXPECT_EQ(screen.WindowTop(), 1);
  EXPECT_EQ(screen.WindowBottom(), 23);
  EXPECT_EQ(screen.CursorRow(), 1);
  EXPECT_EQ(screen.CursorColumn(), 1);
  EXPECT_EQ(screen.Cell(0, 1), 0);  // outside the screen
  EXPECT_EQ(screen.Cell(1, 81), 0);
}

TEST(LocalScreenTest, WorkedExampleLeavesCellsAndAttributes) {
  LocalScreen screen;
  screen.ConsoleWrite(kEsc + "[5;1f" + kEsc + "[1;33;40mA " + kEsc + "[0m" + kEsc + "[1;37;40mB" +
                      kEsc + "[0m" + kEsc + "[1;33;40m C" + kEsc + "[0m");
  const char* text = "A B C";
  const uint8_t attrs[] = {0x0E, 0x0E, 0x0F, 0x0E, 0x0E};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(screen.CharAt(5, i + 1), text[i]) << "column " << i + 1;
    EXPECT_EQ(screen.AttrAt(5, i + 1), attrs[i]) << "column " << i + 1;
  }
  EXPECT_EQ(screen.Cell(5, 6), 0x0720);
  EXPECT_EQ(screen.CursorRow(), 5);
  EXPECT_EQ(screen.CursorColumn(), 6);
  EXPECT_EQ(screen.Attribute(), 0x07);
}

TEST(LocalScreenTest, SgrParametersMapToPcAttributes) {
  struct Case {
    const char* sgr;
    uint8_t before;
    uint8_t after;
  } cases[] = {
      {"0;31;40", 0x0F, 0x04},  // ANSI red is PC 4
      {"0;34;40", 0x0F, 0x01},  // ANSI blue is PC 1
      {"1;33;40", 0x07, 0x0E},  // bright yellow
      {"0;36;44", 0x07, 0x13},  // cyan on blue
      {"1;37;41", 0x07, 0x4F},  // bright white on red
      {"0;33;46", 0x07, 0x36},  // brown on cyan
      {"5;37;40", 0x0F, 0x8F},  // blink keeps the bright of the sequence before
      {"0", 0x8F, 0x07},          {"", 0x1E, 0x07},  // no parameter is 0
      {"1", 0x01, 0x09},                             // bright alone keeps the colours
      {"32", 0x48, 0x4A},                            // a colour alone keeps bright and background
      {"7;22;38;90", 0x1E, 0x1E},  // attributes the door never sends change nothing
  };
  for (const Case& c : cases) {
    LocalScreen screen;
    screen.SetAttribute(c.before);
    screen.ConsoleWrite(kEsc + "[" + c.sgr + "mX");
    EXPECT_EQ(screen.Attribute(), c.after) << c.sgr;
    EXPECT_EQ(screen.AttrAt(1, 1), c.after) << c.sgr;
  }
}

TEST(LocalScreenTest, CursorPositionDefaultsAndClamps) {
  struct Case {
    const char* params;
    char final;
    int row;
    int column;
  } cases[] = {
      {"5;10", 'H', 5, 10},
      {"5;10", 'f', 5, 10},
      {"", 'H', 1, 1},
      {";7", 'f', 1, 7},
      {"9", 'H', 9, 1},
      {"0;0", 'H', 1, 1},
      {"99;200", 'f', 25, 80},
      {"24;1", 'H', 24, 1},
      {"99999999999999999999999999999999999999;5", 'H', 25, 5},
  };
  for (const Case& c : cases) {
    LocalScreen screen;
    screen.SetCursor(12, 40);
    screen.ConsoleWrite(kEsc + "[" + c.params + c.final);
    EXPECT_EQ(screen.CursorRow(), c.row) << c.params << c.final;
    EXPECT_EQ(screen.CursorColumn(), c.column) << c.params << c.final;
  }
}

TEST(LocalScreenTest, ClearAndEraseUseTheCurrentAttribute) {
  LocalScreen screen;
  for (int row = 1; row <= 25; ++row) FillRowText(screen, row, "xxxxxxxxxx");
  screen.ConsoleWrite(kEsc + "[0;37;44m" + kEsc + "[2J");
  EXPECT_EQ(screen.Cell(1, 1), 0x1720);
  EXPECT_EQ(screen.Cell(23, 80), 0x1720);
  EXPECT_EQ(screen.CharAt(24, 1), 'x');  // the status rows are outside the window
  EXPECT_EQ(screen.CharAt(25, 1), 'x');
  EXPECT_EQ(screen.CursorRow(), 1);
  EXPECT_EQ(screen.CursorColumn(), 1);

  screen.ConsoleWrite("abcdef" + kEsc + "[3;1Habcdef");
  screen.ConsoleWrite(kEsc + "[0;37;41m" + kEsc + "[1;3H" + kEsc + "[K");
  screen.ConsoleWrite(kEsc + "[3;4H" + kEsc + "[0K");
  EXPECT_EQ(screen.RowText(1).substr(0, 4), "ab  ");
  EXPECT_EQ(screen.AttrAt(1, 2), 0x17);
  EXPECT_EQ(screen.AttrAt(1, 3), 0x47);
  EXPECT_EQ(screen.AttrAt(1, 80), 0x47);
  EXPECT_EQ(screen.RowText(3).substr(0, 4), "abc ");
  EXPECT_EQ(screen.CursorColumn(), 4);  // erasing leaves the cursor
}

TEST(LocalScreenTest, ControlCharacters) {
  LocalScreen screen;
  screen.ConsoleWrite(kEsc + "[4;10Habc\b\bZ");
  EXPECT_EQ(screen.RowText(4).substr(9, 3), "aZc");  // BS moves back without erasing
  screen.ConsoleWrite("\r");
  EXPECT_EQ(screen.CursorColumn(), 1);
  screen.ConsoleWrite("\b");
  EXPECT_EQ(screen.CursorColumn(), 1);  // no further left than column 1
  screen.ConsoleWrite("\n");
  EXPECT_EQ(screen.CursorRow(), 5);
  EXPECT_EQ(screen.CursorColumn(), 1);  // LF alone keeps the column
  screen.ConsoleWrite("\a\a");
  EXPECT_EQ(screen.Bells(), 2);
  EXPECT_EQ(screen.Cell(5, 1), 0x0720);  // BEL writes nothing
  // Any other byte, a control or code page 437, is a character.
  screen.ConsoleWrite(std::string("\x01\t\xdb\x00", 4));
  EXPECT_EQ(screen.CharAt(5, 1), 0x01);
  EXPECT_EQ(screen.CharAt(5, 2), 0x09);
  EXPECT_EQ(screen.CharAt(5, 3), 0xDB);
  EXPECT_EQ(screen.CharAt(5, 4), 0x00);
}

TEST(LocalScreenTest, LineFeedAtRow23ScrollsTheWindowOnly) {
  LocalScreen screen;
  for (int row = 1; row <= 25; ++row) FillRowText(screen, row, "row" + std::to_string(row));
  screen.ConsoleWrite(kEsc + "[0;37;44m" + kEsc + "[23;5H\n");
  EXPECT_EQ(screen.CursorRow(), 23);
  EXPECT_EQ(screen.CursorColumn(), 5);
  EXPECT_EQ(screen.RowText(1).substr(0, 4), "row2");
  EXPECT_EQ(screen.RowText(22).substr(0, 5), "row23");
  EXPECT_EQ(screen.RowText(23), std::string(80, ' '));
  EXPECT_EQ(screen.AttrAt(23, 1), 0x17);  // the new row in the current attribute
  EXPECT_EQ(screen.RowText(24).substr(0, 5), "row24");
  EXPECT_EQ(screen.RowText(25).substr(0, 5), "row25");
}

TEST(LocalScreenTest, TextWrapsAtColumn80AndScrollsAtTheWindowBottom) {
  LocalScreen screen;
  FillRowText(screen, 1, "top");
  FillRowText(screen, 24, "status");
  screen.ConsoleWrite(kEsc + "[22;79Habc");
  EXPECT_EQ(screen.CharAt(22, 79), 'a');
  EXPECT_EQ(screen.CharAt(22, 80), 'b');
  EXPECT_EQ(screen.CharAt(23, 1), 'c');
  // A full row at the bottom stays put until its next character comes.
  screen.ConsoleWrite(kEsc + "[23;1H" + std::string(80, 'z'));
  EXPECT_EQ(screen.CursorRow(), 23);
  EXPECT_EQ(screen.CursorColumn(), 80);
  EXPECT_EQ(screen.RowText(1).substr(0, 3), "top");
  screen.ConsoleWrite("\r\n");  // the line end after it scrolls once
  EXPECT_EQ(screen.RowText(22), std::string(80, 'z'));
  EXPECT_EQ(screen.RowText(23), std::string(80, ' '));
  screen.ConsoleWrite(kEsc + "[23;80Hxy");  // the 81st character wraps and scrolls
  EXPECT_EQ(screen.CharAt(22, 80), 'x');
  EXPECT_EQ(screen.CharAt(23, 1), 'y');
  EXPECT_EQ(screen.CursorColumn(), 2);
  EXPECT_EQ(screen.RowText(24).substr(0, 6), "status");
}

TEST(LocalScreenTest, SequencesSplitBetweenCallsComplete) {
  const std::string whole = kEsc + "[12;34f" + kEsc + "[1;36;44mQ" + kEsc + "[K";
  for (size_t cut = 1; cut < whole.size(); ++cut) {
    LocalScreen screen;
    screen.ConsoleWrite(whole.substr(0, cut));
    screen.ConsoleWrite(whole.substr(cut));
    EXPECT_EQ(screen.CharAt(12, 34), 'Q') << "cut at " << cut;
    EXPECT_EQ(screen.AttrAt(12, 34), 0x1B) << "cut at " << cut;
    EXPECT_EQ(screen.AttrAt(12, 35), 0x1B) << "cut at " << cut;
    EXPECT_EQ(screen.CursorColumn(), 35) << "cut at " << cut;
  }
}

TEST(LocalScreenTest, UnknownSequencesAreSwallowed) {
  LocalScreen screen;
  screen.ConsoleWrite(kEsc + "[6n" + kEsc + "[?25l" + kEsc + "[1J" + kEsc + "[2K" + kEsc + "[5A" +
                      kEsc + "c" + "ok");
  EXPECT_EQ(screen.RowText(1).substr(0, 3), "ok ");
  EXPECT_EQ(screen.CursorColumn(), 3);
  // A control byte inside a sequence breaks it off and acts.
  screen.ConsoleWrite(kEsc + "[3\rX");
  EXPECT_EQ(screen.CharAt(1, 1), 'X');
}

TEST(LocalScreenTest, BiosWritesAndTeletype) {
  LocalScreen screen;
  screen.SetCursor(24, 80);
  screen.WriteCharAttr('1', 0x4E);
  EXPECT_EQ(screen.Cell(24, 80), 0x4E31);
  EXPECT_EQ(screen.CursorColumn(), 80);  // the cursor stays

  screen.SetCursor(10, 80);
  screen.WriteCharAttr(' ', 0x1F);
  screen.Teletype('T');  // keeps the cell's attribute and wraps at once
  EXPECT_EQ(screen.Cell(10, 80), 0x1F54);
  EXPECT_EQ(screen.CursorRow(), 11);
  EXPECT_EQ(screen.CursorColumn(), 1);
  screen.Teletype('\a');
  EXPECT_EQ(screen.Bells(), 1);
  screen.SetCursor(23, 3);
  screen.Teletype('\n');
  EXPECT_EQ(screen.CursorRow(), 23);
  EXPECT_EQ(screen.CharAt(9, 80), 'T');  // scrolled up by one
}

TEST(LocalScreenTest, WindowAndColours) {
  LocalScreen screen;
  screen.SetColor(15, 0);
  EXPECT_EQ(screen.Attribute(), 0x0F);
  screen.SetColor(31, 1);  // 16 and above stand for blink
  EXPECT_EQ(screen.Attribute(), 0x9F);
  screen.SetWindow(1, 25);
  screen.SetCursor(25, 1);
  screen.ConsoleWrite("\n");
  EXPECT_EQ(screen.CursorRow(), 25);
  EXPECT_EQ(screen.AttrAt(25, 1), 0x9F);  // scrolled, new row in the current colour
  screen.SetWindow(10, 5);                // an empty window is refused
  EXPECT_EQ(screen.WindowTop(), 1);
  EXPECT_EQ(screen.WindowBottom(), 25);
  screen.SetWindow(2, 23);
  screen.ConsoleWrite(kEsc + "[2J");
  EXPECT_EQ(screen.CursorRow(), 2);
}

TEST(LocalScreenTest, DirtyCellsTrackChanges) {
  LocalScreen screen;
  EXPECT_TRUE(screen.AnyDirty());
  EXPECT_TRUE(screen.Dirty(1, 1));
  screen.MarkPresented();
  EXPECT_FALSE(screen.AnyDirty());
  EXPECT_FALSE(screen.Dirty(1, 1));
  screen.ConsoleWrite(" ");  // the same blank in the same attribute: nothing changed
  EXPECT_FALSE(screen.AnyDirty());
  screen.ConsoleWrite(kEsc + "[7;9Hx");
  EXPECT_TRUE(screen.AnyDirty());
  EXPECT_TRUE(screen.Dirty(7, 9));
  EXPECT_FALSE(screen.Dirty(7, 10));
  screen.MarkPresented();
  screen.ConsoleWrite(kEsc + "[23;1H\n");  // the scroll moves the x up a row
  EXPECT_TRUE(screen.Dirty(6, 9));
  EXPECT_TRUE(screen.Dirty(7, 9));
  EXPECT_FALSE(screen.Dirty(24, 9));
  EXPECT_FALSE(screen.Dirty(0, 0));
}

// Text runs are stored in bulk: a write in one call leaves every cell, the
// cursor and the pending wrap as the same bytes given one at a time.
TEST(LocalScreenTest, OneCallActsAsByteByByte) {
  const std::string row80(80, 'x');
  const std::vector<std::string> cases = {
      kEsc + "[5;70Hshort then past the last column and on",
      kEsc + "[23;1H" + row80 + "after a full row at the window bottom",
      kEsc + "[1;33;41m" + row80 + "\r\nnext" + kEsc + "[0m\bback\a",
      kEsc + "[25;79Hab" + kEsc + "[Kc",
      kEsc + "[10;1H" + kEsc + "[999999999999999999999999999999999999;2Hlong sequence",
      // Long runs, with controls, drawing characters and high bytes at every
      // place of a group of sixteen.
      kEsc + "[3;1H" + kEsc +
          "[1;37;44m 5 Then shall he speak unto them in his wrath, and vex them" + kEsc + "[0m\r\n",
      kEsc +
          "[4;1Habcdefghijklmno\x01pqrstuvwxyz0123456789\x7f\x80\xb3\xdb\xfe\xff"
          "ABCDEF\x1b[7m" +
          row80,
      kEsc +
          "[6;1H0123456789abcdef\n0123456789abcde\r0123456789abcdefg\b0123456789abcdefghijklmnop",
      kEsc + "[8;1H" + std::string(79, 'y') + kEsc + "[8;2H" + std::string(70, 'y') + "\x1f",
  };
  for (const std::string& text : cases) {
    LocalScreen bulk;
    LocalScreen single;
    bulk.MarkPresented();
    single.MarkPresented();
    // Twice: the second time most cells get what they already hold.
    for (int pass = 0; pass < 2; ++pass) {
      bulk.ConsoleWrite(text);
      for (char c : text) single.ConsoleWrite(std::string(1, c));
      for (int row = 1; row <= LocalScreen::kRows; ++row) {
        for (int column = 1; column <= LocalScreen::kColumns; ++column) {
          ASSERT_EQ(bulk.Cell(row, column), single.Cell(row, column))
              << "row " << row << " column " << column << " of " << text;
          ASSERT_EQ(bulk.Dirty(row, column), single.Dirty(row, column))
              << "row " << row << " column " << column << " of " << text;
        }
      }
      EXPECT_EQ(bulk.AnyDirty(), single.AnyDirty()) << text;
      bulk.MarkPresented();
      single.MarkPresented();
    }
    EXPECT_EQ(bulk.CursorRow(), single.CursorRow()) << text;
    EXPECT_EQ(bulk.CursorColumn(), single.CursorColumn()) << text;
    EXPECT_EQ(bulk.Bells(), single.Bells()) << text;
    bulk.ConsoleWrite("z");
    single.ConsoleWrite("z");
    EXPECT_EQ(bulk.CursorRow(), single.CursorRow()) << "wrap pending after " << text;
    EXPECT_EQ(bulk.CursorColumn(), single.CursorColumn()) << "wrap pending after " << text;
  }
}

}  // namespace
}  // namespace platform
