#include "app/reference.h"

#include <gtest/gtest.h>

#include <string>

namespace reference {
namespace {

// The Spanish set's own names, as its index gives them.
BookNames Spanish() {
  BookNames names(67);
  names[19] = {"Salmos", "SAL", "SALMOS"};
  names[43] = {"Juan", "JUAN", "SAN JUAN", "JN"};
  names[46] = {"1 Corintios", "1 COR", "1 CORINTIOS"};
  names[65] = {"Judas", "JUDAS"};
  names[22] = {"Cantares", "CANT"};
  return names;
}

TEST(Reference, ATableOfTypedReferencesAndWhatTheyMean) {
  struct Case {
    const char* text;
    Range range;
  };
  const Case cases[] = {
      {"John 3:16", {43, 3, 16, 3, 16}},
      {"jn 3:16", {43, 3, 16, 3, 16}},
      {"  JOHN   3:16  ", {43, 3, 16, 3, 16}},
      {"Ps 23:1-3", {19, 23, 1, 23, 3}},
      {"Psa 23", {19, 23, 0, 23, 0}},
      {"Psalm 119:105", {19, 119, 105, 119, 105}},
      {"1 Cor 13", {46, 13, 0, 13, 0}},
      {"1Co 13:4-7", {46, 13, 4, 13, 7}},
      {"I Cor 13", {46, 13, 0, 13, 0}},
      {"II Kings 2", {12, 2, 0, 2, 0}},
      {"1 cor. 13", {46, 13, 0, 13, 0}},
      {"Matt 1:7-2:6", {40, 1, 7, 2, 6}},
      {"Gen 1-3", {1, 1, 0, 3, 0}},
      {"Gen 1:3 - 5", {1, 1, 3, 1, 5}},
      {"Gen 1.3", {1, 1, 3, 1, 3}},
      {"Gen 1:31-2:3", {1, 1, 31, 2, 3}},
      {"Gen 2-3:4", {1, 2, 0, 3, 4}},
      {"Gen", {1, 0, 0, 0, 0}},
      {"Ex 20", {2, 20, 0, 20, 0}},
      {"Song 2:1", {22, 2, 1, 2, 1}},
      {"Song of Solomon 2", {22, 2, 0, 2, 0}},
      {"Jude 5", {65, 1, 5, 1, 5}},
      {"Jude 3-5", {65, 1, 3, 1, 5}},
      {"Jude 1", {65, 1, 0, 1, 0}},
      {"Jude 1:5", {65, 1, 5, 1, 5}},
      {"Rev 22:21", {66, 22, 21, 22, 21}},
      {"Revelation 1", {66, 1, 0, 1, 0}},
      {"Gene 5", {1, 5, 0, 5, 0}},  // the start of a full name
      {"Phil 4:13", {50, 4, 13, 4, 13}},
      {"Phlm 4", {57, 1, 4, 1, 4}},
      {"Juan 3:16", {43, 3, 16, 3, 16}},
      {"san juan 3", {43, 3, 0, 3, 0}},
      {"Salmos 23", {19, 23, 0, 23, 0}},
      {"1 Corintios 13", {46, 13, 0, 13, 0}},
      {"Judas 5", {65, 1, 5, 1, 5}},
      {"Cantares 1", {22, 1, 0, 1, 0}},
  };
  for (const Case& c : cases) {
    const Parsed parsed = Parse(c.text, Spanish());
    EXPECT_EQ(parsed.kind, Kind::kReference) << c.text;
    EXPECT_EQ(parsed.range, c.range)
        << c.text << ": " << parsed.range.book << " " << parsed.range.chapter << ":"
        << parsed.range.verse << "-" << parsed.range.endChapter << ":" << parsed.range.endVerse;
  }
}

TEST(Reference, WhatIsNoReferenceSaysWhy) {
  struct Case {
    const char* text;
    Kind kind;
  };
  const Case cases[] = {
      {"", Kind::kNotReference},       {"23", Kind::kNotReference},
      {"3:16", Kind::kNotReference},   {"--", Kind::kNotReference},
      {"Xyz 3", Kind::kNoSuchBook},    {"love", Kind::kNoSuchBook},
      {"Ps 23:", Kind::kBadNumbers},   {"Ps 23:1-", Kind::kBadNumbers},
      {"Ps 3-2", Kind::kBadNumbers},   {"Ps 23:5-3", Kind::kBadNumbers},
      {"Ps 1234", Kind::kBadNumbers},  {"Ps 0", Kind::kBadNumbers},
      {"Ps 23::4", Kind::kBadNumbers}, {"Ps 23 24", Kind::kBadNumbers},
      {"J 3", Kind::kNoSuchBook},
  };
  for (const Case& c : cases) EXPECT_EQ(Parse(c.text, Spanish()).kind, c.kind) << c.text;
  EXPECT_EQ(Parse("Xyz 3", {}).name, "Xyz");
}

TEST(Reference, LinesOfARangeThroughTheIndex) {
  // Chapter 1 heading on line 1, verses 1-3 on lines 2, 3, 5; chapter 2
  // heading on 8, verses 1-2 on 9 and 10; the book has 12 lines.
  translations::BookIndex index;
  index.places = {{1, 1, 0}, {2, 1, 1}, {3, 1, 2}, {5, 1, 3}, {8, 2, 0}, {9, 2, 1}, {10, 2, 2}};
  struct Case {
    Range range;
    int32_t first, last;
  };
  const Case cases[] = {
      {{1, 1, 2, 1, 2}, 3, 4},   {{1, 1, 0, 1, 0}, 2, 7},  {{1, 1, 2, 2, 1}, 3, 9},
      {{1, 2, 2, 2, 2}, 10, 12}, {{1, 0, 0, 0, 0}, 1, 12}, {{1, 1, 3, 2, 0}, 5, 12},
  };
  for (const Case& c : cases) {
    int32_t first = 0, last = 0;
    ASSERT_TRUE(LinesOf(c.range, index, 12, &first, &last)) << c.range.chapter;
    EXPECT_EQ(first, c.first) << c.range.chapter << ":" << c.range.verse;
    EXPECT_EQ(last, c.last) << c.range.chapter << ":" << c.range.verse;
  }
  int32_t first = 0, last = 0;
  EXPECT_FALSE(LinesOf({1, 3, 0, 3, 0}, index, 12, &first, &last));
  EXPECT_FALSE(LinesOf({1, 1, 4, 1, 4}, index, 12, &first, &last));
  EXPECT_FALSE(LinesOf({1, 1, 1, 2, 9}, index, 12, &first, &last));
}

}  // namespace
}  // namespace reference
