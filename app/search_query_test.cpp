#include "app/search_query.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "app/search_file.h"
#include "platform/search_fold.h"

namespace search_query {
namespace {

using Kind = Term::Kind;

TEST(SearchQuery, ATableOfQueriesAndTheirTerms) {
  struct Case {
    const char* text;
    std::vector<std::pair<Kind, std::vector<std::string>>> terms;
    int book, chapter, testament;
  };
  const Case cases[] = {
      {"lamp feet", {{Kind::kWord, {"LAMP"}}, {Kind::kWord, {"FEET"}}}, 0, 0, 0},
      {"\"lamp unto\"", {{Kind::kPhrase, {"LAMP", "UNTO"}}}, 0, 0, 0},
      {"\"lamp\" feet*", {{Kind::kWord, {"LAMP"}}, {Kind::kPrefix, {"FEET"}}}, 0, 0, 0},
      {"*ove", {{Kind::kInside, {"OVE"}}}, 0, 0, 0},
      {"*lamp unto*", {{Kind::kInside, {"LAMP"}}, {Kind::kPrefix, {"UNTO"}}}, 0, 0, 0},
      {"lord's", {{Kind::kPhrase, {"LORD", "S"}}}, 0, 0, 0},
      {"Coraz\xa2n", {{Kind::kWord, {"CORAZON"}}}, 0, 0, 0},
      {"in Ps: lamp", {{Kind::kWord, {"LAMP"}}}, 19, 0, 0},
      {"Ps 119:105: lamp", {{Kind::kWord, {"LAMP"}}}, 19, 119, 0},
      {"Matt 5-7: light", {{Kind::kWord, {"LIGHT"}}}, 40, 5, 0},
      {"NT: love", {{Kind::kWord, {"LOVE"}}}, 0, 0, 2},
      {"old testament: love", {{Kind::kWord, {"LOVE"}}}, 0, 0, 1},
      {"\"unclosed phrase", {{Kind::kPhrase, {"UNCLOSED", "PHRASE"}}}, 0, 0, 0},
  };
  for (const Case& c : cases) {
    const Query q = Parse(c.text, {});
    EXPECT_EQ(q.error, "") << c.text;
    ASSERT_EQ(q.terms.size(), c.terms.size()) << c.text;
    for (size_t i = 0; i < c.terms.size(); ++i) {
      EXPECT_EQ(q.terms[i].kind, c.terms[i].first) << c.text << " " << i;
      EXPECT_EQ(q.terms[i].words, c.terms[i].second) << c.text << " " << i;
    }
    EXPECT_EQ(q.scope.book, c.book) << c.text;
    EXPECT_EQ(q.scope.chapter, c.chapter) << c.text;
    EXPECT_EQ(q.testament, c.testament) << c.text;
  }
  EXPECT_EQ(Parse("Hezekiah: love", {}).error, "No book called Hezekiah");
  EXPECT_EQ(Parse("  ", {}).error, "Type the words to search for");
  EXPECT_EQ(Parse("NT: ", {}).error, "Type the words to search for");
}

TEST(SearchQuery, WhatAVerseMatches) {
  const std::string verse = platform::SearchFolded(
      "Thy word is a lamp unto my feet, and a light unto my path; the clovenfooted coraz\xa2n.");
  struct Case {
    const char* query;
    bool matches;
  };
  const Case cases[] = {
      {"lamp", true},          {"LAMP FEET", true},      {"feet lamp", true},
      {"\"lamp unto\"", true}, {"\"unto lamp\"", false}, {"\"my feet and\"", true},
      {"love", false},         {"*love", true},          {"clove*", true},
      {"lam", false},          {"lam*", true},           {"corazon", true},
      {"\"lamp my\"", false},  {"lamp xyzzy", false},    {"\"path the\"", true},
  };
  for (const Case& c : cases) EXPECT_EQ(Matches(Parse(c.query, {}), verse), c.matches) << c.query;
  size_t at = 0, length = 0;
  ASSERT_TRUE(FindTerm(Parse("\"lamp unto\"", {}).terms[0], verse, 0, &at, &length));
  EXPECT_EQ(verse.substr(at, length), "LAMP UNTO");
  ASSERT_TRUE(FindTerm(Parse("clove*", {}).terms[0], verse, 0, &at, &length));
  EXPECT_EQ(verse.substr(at, length), "CLOVENFOOTED");
}

TEST(SearchQuery, AVerseTextFromItsLines) {
  std::string records;
  for (std::string line : {"                                  Chapter 1",
                           " 9 With Chedorlaomer the", "   king of Elam,", "10 Four kings"}) {
    line.resize(80, ' ');
    records += line;
  }
  const std::vector<Unit> units = UnitsOf({{1, 1, 0}, {2, 1, 9}, {4, 1, 10}}, 4);
  ASSERT_EQ(units.size(), 2u);
  EXPECT_EQ(UnitText(units[0], records.data(), records.size()),
            "With Chedorlaomer the king of Elam,");
  EXPECT_EQ(units[0].lines, 2);
  EXPECT_EQ(UnitText(units[1], records.data(), records.size()), "Four kings");
}

TEST(SearchFile, BuiltThenReadAndRefusedWhenDamaged) {
  search_file::BookForSearch book;
  book.number = 19;
  for (std::string line : {"Psalm 1", "1 Blessed is the man", "2 the law of the LORD", "law"}) {
    line.resize(80, ' ');
    book.bytes += line;
  }
  book.places = {{1, 1, 0}, {2, 1, 1}, {3, 1, 2}};
  const std::string bytes = search_file::Build({book});
  alignas(8) static char image[1 << 16];
  ASSERT_LT(bytes.size(), sizeof image);
  std::memcpy(image, bytes.data(), bytes.size());
  std::string why;
  auto file = search_file::Mapped::FromBytes({image, bytes.size()}, &why);
  ASSERT_TRUE(file) << why;
  EXPECT_EQ(file->VerseCount(), 2u);
  EXPECT_EQ(file->Text(1), "the law of the LORD law");
  EXPECT_EQ(file->Postings("LAW").size(), 1u);
  EXPECT_EQ(file->PrefixPostings("BLESS").size(), 1u);
  EXPECT_TRUE(file->Postings("LAWS").empty());
  EXPECT_EQ(file->Records(19, static_cast<int64_t>(book.bytes.size())).substr(0, 5), "PSALM");
  EXPECT_TRUE(file->Records(19, 7).empty());  // another book file than it was built from
  // A cut file, a wrong size, an offset past the end: not used.
  EXPECT_FALSE(search_file::Mapped::FromBytes({image, bytes.size() - 1}, &why));
  search_file::Header header;
  std::memcpy(&header, image, sizeof header);
  header.postingsAt = 1u << 30;
  std::memcpy(image, &header, sizeof header);
  EXPECT_FALSE(search_file::Mapped::FromBytes({image, bytes.size()}, &why));
  EXPECT_EQ(why, "damaged");
}

}  // namespace
}  // namespace search_query
