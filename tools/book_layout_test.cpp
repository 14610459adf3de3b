#include "tools/book_layout.h"

#include <gtest/gtest.h>

namespace books {
namespace {

std::string Join(const std::vector<std::string>& lines) {
  std::string all;
  for (const std::string& line : lines) all += line + "|";
  return all;
}

TEST(WrapWords, WrapsAtBlanksWithIndentedContinuations) {
  std::string text =
      "And the earth was without form, and void; and darkness was upon the face of the deep. "
      "And the Spirit of God moved upon the face of the waters.";
  std::vector<std::string> lines = WrapWords(text, " 2 ", 3);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0],
            " 2 And the earth was without form, and void; and darkness was upon the face of");
  EXPECT_EQ(lines[1], "   the deep. And the Spirit of God moved upon the face of the waters.");
}

TEST(WrapWords, AWordThatFitsExactlyStaysOnItsLine) {
  std::string eighty(76, 'x');
  EXPECT_EQ(Join(WrapWords("ab " + eighty, "1 ", 2)), "1 ab|  " + eighty + "|");
  EXPECT_EQ(Join(WrapWords("a " + std::string(75, 'y'), "1 ", 2)),
            "1 a " + std::string(75, 'y') + "|");
}

TEST(WrapWords, OnlyAWordWiderThanTheColumnIsSplit) {
  std::string word(170, 'w');
  std::vector<std::string> lines = WrapWords("short " + word + " end", "9 ", 2);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], "9 short");
  EXPECT_EQ(lines[1], "  " + std::string(78, 'w'));
  EXPECT_EQ(lines[2], "  " + std::string(78, 'w'));
  EXPECT_EQ(lines[3], "  " + std::string(14, 'w') + " end");
}

TEST(WrapWords, BlanksCollapseAndEmptyTextGivesThePrefix) {
  EXPECT_EQ(Join(WrapWords("  a   b  ", "1 ", 2)), "1 a b|");
  EXPECT_EQ(Join(WrapWords("", "7 ", 2)), "7 |");
}

// Every line of a laid-out text holds at most 80 characters, and the words
// come back whole and in order.
TEST(WrapWords, NoLineOverEightyNoWordSplit) {
  std::string text;
  for (int i = 0; i < 400; ++i)
    text += std::string(1 + (i * 7) % 13, static_cast<char>('a' + i % 26)) + " ";
  for (int indent : {2, 3, 4}) {
    std::vector<std::string> lines = WrapWords(text, std::string(indent, '1'), indent);
    std::string words;
    for (const std::string& line : lines) {
      EXPECT_LE(line.size(), 80u);
      EXPECT_NE(line.back(), ' ');
      words += line.substr(indent) + " ";
    }
    EXPECT_EQ(words, text);
  }
}

TEST(LayOutBook, HeadingsNumbersTitlesAndBlankLines) {
  Book book = {
      {1, {{1, {}, "In the beginning."}, {2, {}, "And the earth."}}},
      {2,
       {{1, {"A Psalm of David."}, "Thus the heavens."},
        {10,
         {},
         "And a river went out of Eden to water the garden; and from thence it "
         "was parted, and became into four heads."}}},
  };
  std::vector<ChapterLines> places;
  std::vector<std::string> lines = LayOutBook(book, false, &places);
  std::vector<std::string> expected = {
      std::string(35, ' ') + "Chapter 1",
      "1 In the beginning.",
      "2 And the earth.",
      "",
      std::string(35, ' ') + "Chapter 2",
      "   A Psalm of David.",
      " 1 Thus the heavens.",
      "10 And a river went out of Eden to water the garden; and from thence it was",
      "   parted, and became into four heads.",
  };
  EXPECT_EQ(lines, expected);
  // Line numbers as the door counts records: a psalm title before verse 1
  // belongs to the chapter, not to the verse.
  ASSERT_EQ(places.size(), 2u);
  EXPECT_EQ(places[0].chapter, 1);
  EXPECT_EQ(places[0].heading, 1);
  EXPECT_EQ(places[0].verses, (std::vector<std::pair<int, int>>{{1, 2}, {2, 3}}));
  EXPECT_EQ(places[1].chapter, 2);
  EXPECT_EQ(places[1].heading, 5);
  EXPECT_EQ(places[1].verses, (std::vector<std::pair<int, int>>{{1, 7}, {10, 8}}));
  EXPECT_EQ(LayOutBook({{23, {{1, {}, "The LORD"}}}}, true)[0], std::string(36, ' ') + "Psalm 23");
  EXPECT_EQ(ChapterHeading(150, true), "Psalm 150");
  EXPECT_EQ(ChapterHeading(50, false), "Chapter 50");
}

TEST(ChapterHeading, InTheModulesLanguageWhereItIsKnown) {
  struct Case {
    const char* language;
    bool psalter;
    const char* heading;
  };
  for (const Case& c : {Case{"es", false, "Cap\xa1tulo 3"}, Case{"es", true, "Salmo 3"},
                        Case{"es-ES", true, "Salmo 3"}, Case{"en", false, "Chapter 3"},
                        Case{"de", false, "Kapitel 3"}, Case{"fr", true, "Psaume 3"},
                        Case{"grc", false, "Chapter 3"}, Case{"", true, "Psalm 3"}}) {
    EXPECT_EQ(ChapterHeading(3, c.psalter, c.language), c.heading) << c.language;
  }
  EXPECT_EQ(LayOutBook({{1, {{1, {}, "x"}}}}, false, nullptr, "es")[0],
            std::string(35, ' ') + "Cap\xa1tulo 1");
}

TEST(BookRecords, EachLineIsOneBlankPaddedRecordOfEightyBytes) {
  std::string records = BookRecords({"1 In", "", std::string(85, 'x')});
  ASSERT_EQ(records.size(), 240u);
  EXPECT_EQ(records.substr(0, 80), "1 In" + std::string(76, ' '));
  EXPECT_EQ(records.substr(80, 80), std::string(80, ' '));
  EXPECT_EQ(records.substr(160), std::string(80, 'x'));
  EXPECT_EQ(BookRecords({}), "");
}

}  // namespace
}  // namespace books
