#include "door/conversions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/run_time_error.h"

namespace {

int OverflowOf16(const std::string& text) {
  try {
    TextToInt16(text);
  } catch (const platform::RunTimeError& error) {
    return error.number();
  }
  return 0;
}

int OverflowOf32(const std::string& text) {
  try {
    TextToInt32(text);
  } catch (const platform::RunTimeError& error) {
    return error.number();
  }
  return 0;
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
