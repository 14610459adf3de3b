#include "platform/visible_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Visible, MakesEveryByteATerminalActsOnVisible) {
  const struct {
    std::string text, shown;
  } cases[] = {
      {"JOHN DOE", "JOHN DOE"},
      {"\x1b]0;owned\x07", "\\x1b]0;owned\\x07"},
      {"\x1b[2J\x1b[31mred", "\\x1b[2J\\x1b[31mred"},
      {"tab\there\r\n", "tab\\x09here\\x0d\\x0a"},
      {std::string("nul\0del\x7f", 8), "nul\\x00del\\x7f"},
      {"\x9b"
       "2J",
       "\\x9b2J"},  // C1 CSI as a raw byte
      {"\xc2\x9b"
       "2J",
       "\xc2\\x9b2J"},  // C1 CSI as UTF-8: its second byte is C1
      // Code page 437: 0x81 (u with diaeresis) is a C1 byte, 0xE1 (sharp s)
      // is not.
      {"M\x81ller Stra\xe1"
       "e",
       "M\\x81ller Stra\xe1"
       "e"},
      {"M\xc3\xbcller", "M\xc3\xbcller"},              // UTF-8 with no byte below 0xA0
      {"\xe2\x86\x91", "\xe2\\x86\\x91"},              // UTF-8 with bytes 0x80 to 0x9F
      {"already \\x1b shown", "already \\x1b shown"},  // shown text is kept
  };
  for (const auto& c : cases) {
    EXPECT_EQ(platform::Visible(c.text), c.shown) << c.shown;
    EXPECT_EQ(platform::Visible(c.shown), c.shown) << c.shown;
  }
}

}  // namespace
