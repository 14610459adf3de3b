// Typed references at the catalogue on the in-memory door: the verse on
// row 2, the range marked only while its book is open, the classic field's
// three characters.
#include <gtest/gtest.h>

#include <string>

#include "app/reader.h"
#include "app/reader_test_fixture.h"
#include "app/search_file.h"
#include "app/translations.h"
#include "display/colors.h"
#include "session/settings.h"

namespace {

using reader_test::NumberedLine;
using reader_test::ReaderTest;

// Psalm 1: heading on line 1, verses 1 to 3 on lines 2, 3 and 5; psalm 2
// from line 8, its verse 1 on line 10.
class ReferenceOpenTest : public ReaderTest {
 protected:
  ReferenceOpenTest() {
    WriteBook("19", 40);
    WriteBook("1", 40);
    door.WriteFile(translations::kIndexFileName,
                   "lampwright-index 1\nmodule testKJV\nname Test Version\nlanguage en\n"
                   "book 19\n1 1 1:2 2:3 3:5\n2 8 1:10 2:11\nbook 1\n1 1 1:2\n");
  }
  void Modern() {
    settings::Settings s;
    s.style = settings::Style::kModern;
    settings::Install(s);
  }
  // The catalogue once on `keys`; the state the viewer left is checked.
  int32_t TopAfter(const std::string& keys) {
    door.system.CallerSends(keys);
    door.Run([] { Catalogue(); });
    return ReaderState.topLine;
  }
};

TEST_F(ReferenceOpenTest, AReferenceOpensItsFirstVerseAndMarksTheRangeWhileItsBookIsOpen) {
  Modern();
  ReaderState.bookNumber = 0;
  door.system.CallerSends("Ps 1:2-3\r");
  RunUntilWaiting(Catalogue);
  EXPECT_EQ(ReaderState.topLine, 3);
  EXPECT_EQ(Row(2), NumberedLine(3));
  EXPECT_EQ(ReaderState.markFirst, 3);
  EXPECT_EQ(ReaderState.markLast, 7);
  EXPECT_EQ(Attr(2, 1) & 0x0F, kYellow);
  EXPECT_EQ(Attr(8, 1) & 0x0F, kBrightWhite);  // line 9, past the range
  // Another book: no range of it is marked.
  door.system.CallerSends("1\r");
  RunUntilWaiting(Catalogue);
  EXPECT_EQ(ReaderState.bookNumber, 1);
  EXPECT_EQ(ReaderState.markFirst, 0);
  EXPECT_EQ(Attr(4, 1) & 0x0F, kBrightWhite);
}

TEST_F(ReferenceOpenTest, TheClassicFieldTakesThreeCharactersAndRedrawsForTheRest) {
  // "Ps2" fits the classic field: psalm 2's first verse.
  EXPECT_EQ(TopAfter("Ps2\rq"), 10);
  ReaderState = ReaderStateRecord{};
  // A fourth character rings the bell and is not taken: "Ps 2" is "Ps ".
  EXPECT_EQ(TopAfter("Ps 2\rq"), 1);
  EXPECT_EQ(ReaderState.bookNumber, 19);
  ReaderState = ReaderStateRecord{};
  // No book: the catalogue is simply drawn again.
  EXPECT_EQ(TopAfter("Xy\r"), 1);
  EXPECT_EQ(ReaderState.bookNumber, 0);
}

TEST_F(ReferenceOpenTest, TheModernCatalogueAnswersWhatIsNoReferenceInOneLine) {
  Modern();
  door.system.CallerSends("Hezekiah 3\r");
  RunUntilWaiting(Catalogue, 1.5);
  EXPECT_EQ(Row(23).rfind("No book called Hezekiah", 0), 0u) << Row(23);
  EXPECT_NE(Row(2).find("OLD TESTAMENT"), std::string::npos) << Row(2);
  EXPECT_NE(Row(1).find("Test Version"), std::string::npos) << Row(1);
  door.system.CallerSends("Ps 3\r");  // psalm 3 is not in the book
  RunUntilWaiting(Catalogue, 1.5);
  EXPECT_EQ(Row(23).rfind("Psalms has no 3", 0), 0u) << Row(23);
}

}  // namespace

namespace {

// The in-book search finds the same lines through the search file's folded
// copy of the book as through the book file itself.
TEST_F(ReferenceOpenTest, TheInBookSearchFindsTheSameLinesThroughTheSearchFile) {
  std::string bytes;
  for (std::string line :
       std::vector<std::string>{"Psalm 1", "1 Blessed is the man", "2 the law of the LORD",
                                "   law", std::string(78, 'x') + "ab", "cd", "3 tree"}) {
    line.resize(80, ' ');
    bytes += line;
  }
  bytes += std::string(38, 'y') + " the end";  // a last line the file holds only part of
  door.WriteFile("19", bytes);
  const char* needles[] = {"LAW", "LORD", "ABCD", "AB", "THE END", "END   ", "TREE", "NONE", ""};
  std::vector<int32_t> plain;
  door.Run([&] {
    LoadBookFile("19");
    for (const char* n : needles) plain.push_back(FindInBook(n, 1));
    plain.push_back(FindInBook("LAW", 4));
  });
  search_file::BookForSearch book{19, bytes, {{1, 1, 0}, {2, 1, 1}, {3, 1, 2}, {7, 1, 3}}};
  // Built from this set's book files: Genesis too.
  search_file::BookForSearch genesis{1, door.ReadFile("1"), {{1, 1, 0}, {2, 1, 1}}};
  door.WriteFile(search_file::kFileName, search_file::Build({genesis, book}));
  std::vector<int32_t> mapped;
  door.Run([&] {
    LoadBookFile("19");
    ASSERT_FALSE(FoldedRecords(19, ReaderState.bookBytes).empty());
    for (const char* n : needles) mapped.push_back(FindInBook(n, 1));
    mapped.push_back(FindInBook("LAW", 4));
  });
  EXPECT_EQ(mapped, plain);
  // A book file replaced since the search file was built: when it is
  // mapped (a session's first search) it is not used at all.
  door.WriteFile("1", door.ReadFile("1") + std::string(80, ' '));
  door.WriteFile(search_file::kFileName, search_file::Build({genesis, book}));
  door.Run([&] {
    LoadBookFile("19");
    EXPECT_TRUE(FoldedRecords(19, ReaderState.bookBytes).empty());
  });
  EXPECT_EQ(plain, (std::vector<int32_t>{3, 3, 0, 5, 8, 8, 7, 0, 1, 4}));
}

}  // namespace
