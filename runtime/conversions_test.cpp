#include "runtime/conversions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "runtime/error_testing.h"

namespace {

int OverflowOf16(const std::string& text) {
  return platform::FailureOf([&] { TextToInt16(text); }).number;
}

int OverflowOf32(const std::string& text) {
  return platform::FailureOf([&] { TextToInt32(text); }).number;
}

TEST(ConversionsTest, DecimalValueReadsTheLeadingNumber) {
  struct Case {
    const char* text;
    double value;
  } cases[] = {
      {"", 0},
      {"abc", 0},
      {"   42", 42},
      {"42 minutes", 42},
      {"-17", -17},
      {"+8", 8},
      {"  -3.25x", -3.25},
      {"1.5.3", 1.5},
      {".5", 0.5},
      {"7.", 7},
      {"-", 0},
      {".", 0},
      {"- 5", 0},
      {"\t5", 0},
      {"0042", 42},
      {"12,5", 12},
      {"1E3", 1},
      {"99999", 99999},
      {"2400\r", 2400},
      {"3-4", 3},
  };
  for (const Case& c : cases) EXPECT_EQ(DecimalValue(c.text), c.value) << '"' << c.text << '"';
  EXPECT_TRUE(std::isinf(DecimalValue(std::string(400, '9'))));
  EXPECT_EQ(DecimalValue("0." + std::string(400, '0') + "1"), 0.0);
}

TEST(ConversionsTest, RoundHalfEven) {
  struct Case {
    double value;
    int64_t rounded;
  } cases[] = {
      {0.5, 0}, {1.5, 2}, {2.5, 2},   {3.5, 4},   {-0.5, 0},  {-1.5, -2}, {-2.5, -2},
      {2.4, 2}, {2.6, 3}, {-2.6, -3}, {36.5, 36}, {37.5, 38}, {0, 0},     {-7, -7},
  };
  for (const Case& c : cases) EXPECT_EQ(RoundHalfEven(c.value), c.rounded) << c.value;
}

TEST(ConversionsTest, TextToIntegersRoundAndRefuseOverflow) {
  EXPECT_EQ(TextToInt16(" 45.5"), 46);
  EXPECT_EQ(TextToInt16("44.5"), 44);
  EXPECT_EQ(TextToInt16("32767"), 32767);
  EXPECT_EQ(TextToInt16("-32768"), -32768);
  EXPECT_EQ(TextToInt16("-32768.5"), -32768);  // halves go to the even neighbour
  EXPECT_EQ(TextToInt16("none"), 0);
  EXPECT_EQ(TextToInt32("2147483647"), 2147483647);
  EXPECT_EQ(TextToInt32("-2147483648"), INT32_MIN);
  EXPECT_EQ(TextToInt32("38400 baud"), 38400);

  const char* overflow16[] = {"32768", "32767.5", "-32769", "-32768.6", "100000"};
  for (const char* text : overflow16) EXPECT_EQ(OverflowOf16(text), 6) << text;
  const char* overflow32[] = {"2147483648", "-2147483649", "99999999999999999999999"};
  for (const char* text : overflow32) EXPECT_EQ(OverflowOf32(text), 6) << text;
  EXPECT_EQ(OverflowOf32(std::string(400, '9')), 6);
}

TEST(ConversionsTest, TextHelpers) {
  EXPECT_EQ(NumberWithSign(5), " 5");
  EXPECT_EQ(NumberWithSign(0), " 0");
  EXPECT_EQ(NumberWithSign(-5), "-5");
  EXPECT_EQ(NumberWithSign(1440), " 1440");

  EXPECT_EQ(Trim("  Local BBS  "), "Local BBS");
  EXPECT_EQ(Trim("   "), "");
  EXPECT_EQ(Trim(""), "");
  EXPECT_EQ(Trim("\tx\t"), "\tx\t");  // blanks only
  EXPECT_EQ(TrimLeft("  a b  "), "a b  ");
  EXPECT_EQ(TrimLeft("  "), "");

  EXPECT_EQ(ToUpper("door.sys \x84z"), "DOOR.SYS \x84Z");  // ASCII letters only
  EXPECT_EQ(ToLower("HeLLo \x8E"), "hello \x8E");
}

}  // namespace

TEST(Cp437Case, LettersAndTheirUpperCase) {
  const struct {
    unsigned char c;
    bool letter;
    unsigned char upper;
  } cases[] = {
      {'a', false, 'A'},   {'z', false, 'Z'},   {'A', false, 'A'},   {'1', false, '1'},
      {0x82, true, 0x90},  {0x90, true, 0x90},  {0xA4, true, 0xA5},  {0xA5, true, 0xA5},
      {0x81, true, 0x9A},  {0x84, true, 0x8E},  {0x86, true, 0x8F},  {0x87, true, 0x80},
      {0x91, true, 0x92},  {0x94, true, 0x99},  {0xA0, true, 0xA0},  {0xA1, true, 0xA1},
      {0xE1, true, 0xE1},  {0x9B, false, 0x9B}, {0x9F, false, 0x9F}, {0xA6, false, 0xA6},
      {0xB0, false, 0xB0}, {0xE0, false, 0xE0}, {0xFF, false, 0xFF},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.c));
    if (c.c >= 0x80) {
      EXPECT_EQ(IsCp437Letter(c.c), c.letter);
    }
    EXPECT_EQ(static_cast<unsigned char>(Cp437Upper(static_cast<char>(c.c))), c.upper);
  }
}

TEST(ConversionsTest, SmallNumberTakesOneToThreeDigitsOnly) {
  struct Case {
    const char* text;
    int value;
  };
  const Case cases[] = {{"0", 0},     {"7", 7},   {"150", 150}, {"007", 7}, {"", -1},
                        {"1000", -1}, {" 7", -1}, {"+7", -1},   {"-7", -1}, {"7a", -1}};
  for (const Case& c : cases) EXPECT_EQ(SmallNumber(c.text), c.value) << c.text;
}
