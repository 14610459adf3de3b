#include "console/console_ncurses.h"

#include <curses.h>
#include <gtest/gtest.h>

#include <string>

namespace platform {
namespace {

using namespace std::string_literals;

TEST(BiosKeyTest, ExtendedKeysBecomeNulAndScanCode) {
  struct Case {
    int code;
    std::string bios;
  } cases[] = {
      {KEY_F(1), "\0\x3B"s}, {KEY_F(5), "\0\x3F"s},  {KEY_F(10), "\0\x44"s}, {KEY_UP, "\0\x48"s},
      {KEY_DOWN, "\0\x50"s}, {KEY_LEFT, "\0\x4B"s},  {KEY_RIGHT, "\0\x4D"s}, {KEY_HOME, "\0\x47"s},
      {KEY_END, "\0\x4F"s},  {KEY_PPAGE, "\0\x49"s}, {KEY_NPAGE, "\0\x51"s}, {KEY_DC, "\0\x53"s},
      {KEY_ENTER, "\r"},     {KEY_BACKSPACE, "\b"},  {KEY_F(11), ""},        {KEY_MOUSE, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(BiosKeyFor(true, c.code), c.bios) << c.code;
}

TEST(BiosKeyTest, CharactersAsTheBiosGivesThem) {
  struct Case {
    int code;
    std::string bios;
  } cases[] = {
      {'a', "a"},
      {'~', "~"},
      {' ', " "},
      {'\r', "\r"},
      {'\n', "\r"},
      {127, "\b"},
      {8, "\b"},
      {27, "\x1b"},
      {1, ""},
      {9, ""},
      {0xE9, "\x82"},  // é, as the PC's
                       // code page has it
      {0x2591, "\xB0"},
      {0x4E00, ""},  // no code page 437 character
  };
  for (const Case& c : cases) EXPECT_EQ(BiosKeyFor(false, c.code), c.bios) << c.code;
}

TEST(BiosKeyTest, AltLettersGiveTheirScanCodes) {
  EXPECT_EQ(BiosAltKeyFor('x'), "\0\x2D"s);
  EXPECT_EQ(BiosAltKeyFor('N'), "\0\x31"s);
  EXPECT_EQ(BiosAltKeyFor('q'), "\0\x10"s);
  EXPECT_EQ(BiosAltKeyFor('p'), "\0\x19"s);
  EXPECT_EQ(BiosAltKeyFor('a'), "\0\x1E"s);
  EXPECT_EQ(BiosAltKeyFor('l'), "\0\x26"s);
  EXPECT_EQ(BiosAltKeyFor('z'), "\0\x2C"s);
  EXPECT_EQ(BiosAltKeyFor('m'), "\0\x32"s);
  EXPECT_EQ(BiosAltKeyFor('1'), "");
  EXPECT_EQ(BiosAltKeyFor('['), "");  // ESC [ is no Alt key
}

TEST(ConsoleTest, NoTerminalMeansHeadless) {
  Console console;
  EXPECT_FALSE(console.Start("/dev/null"));
  EXPECT_FALSE(console.Shown());
  EXPECT_EQ(console.ReadKey(), "");
  EXPECT_FALSE(console.KeyWaiting());
  EXPECT_FALSE(console.RunShell("/bin/sh"));
  LocalScreen screen;
  screen.Teletype('x');
  console.Present(screen);
  EXPECT_FALSE(screen.AnyDirty());  // kept, not shown
}

}  // namespace
}  // namespace platform
