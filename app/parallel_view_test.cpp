#include "app/parallel_view.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/bookmarks.h"
#include "app/reader_test_fixture.h"
#include "app/translations.h"
#include "session/settings.h"

namespace {

using reader_test::ReaderTest;

// Jude in two translations: the second lacks verse 2 and has its own line
// breaks; both end chapter 1 with a blank line.
class ParallelViewTest : public ReaderTest {
 protected:
  ParallelViewTest() {
    for (const char* folder : {"a", "b", "c"}) {
      std::filesystem::create_directories(door.Dir() + "/" + folder);
    }
    WriteBook("a/65", {"Chapter 1", " 1 a one", "   a one more", " 2 a two", " 3 a three", "",
                       "Chapter 2", " 1 a 2:1"});
    door.WriteFile("a/lampwright.idx",
                   "lampwright-index 1\nname First\nbook 65\n1 1 1:2 2:4 3:5\n2 7 1:8\n");
    WriteBook("b/65", {"Chapter 1", " 1 b one", " 3 b three", "", "Chapter 2", " 1 b 2:1"});
    door.WriteFile("b/lampwright.idx",
                   "lampwright-index 1\nname Second\nbook 65\n1 1 1:2 3:3\n2 5 1:6\n");
    WriteBook("c/65", {"Chapter 1", " 1 c one"});  // no index
    DoorSession.userName = "JOHN DOE";
  }
  void Offer(const std::vector<std::string>& folders, settings::Style style) {
    settings::Settings s;
    s.style = style;
    s.translations = folders;
    settings::Install(s);
    translations::Reset();
  }
  void View(const std::string& keys) {
    PortDropHold();  // each opening starts with the caller's terminal not known
    door.system.CallerSends(keys + "q");
    ASSERT_FALSE(door.Run([&] { OpenBook("65", "Jude"); }));
  }
  int Fg(int row) { return Attr(row, 2) & 0x0F; }
};

TEST_F(ParallelViewTest, EachVerseOfTheFirstHasTheSecondsUnderItInCyan) {
  Offer({"a", "b"}, settings::Style::kModern);
  View("p");
  struct Expected {
    const char* text;
    int fg;
  };
  const Expected rows[] = {
      {"Chapter 1", 15},  {" 1 a one", 15}, {"   a one more", 15},
      {" 1 b one", 11},   {" 2 a two", 15}, {" 3 a three", 15},  // the second has no verse 2
      {" 3 b three", 11}, {"", 15},         {"Chapter 2", 15},
      {" 1 a 2:1", 15},   {" 1 b 2:1", 11}, {"", 15},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    const int row = 2 + static_cast<int>(i);
    std::string expected = rows[i].text;
    expected.resize(80, ' ');
    EXPECT_EQ(Row(row), expected) << row;
    if (rows[i].text[0] != '\0') {
      EXPECT_EQ(Fg(row), rows[i].fg) << row;
    }
  }
  EXPECT_NE(Row(1).find("Jude 1  -  End of the book  -  First | Second"), std::string::npos)
      << Row(1);
  EXPECT_NE(Row(23).find("P=Both"), std::string::npos) << Row(23);
}

TEST_F(ParallelViewTest, GoToAndTheBookmarkAreBookLinesAndPBringsBackOneTranslation) {
  Offer({"a", "b"}, settings::Style::kModern);
  View("pG2:1\r");
  EXPECT_EQ(Row(2).rfind(" 1 a 2:1", 0), 0u) << Row(2);
  EXPECT_EQ(Row(3).rfind(" 1 b 2:1", 0), 0u) << Row(3);
  EXPECT_NE(Row(1).find("Jude 2:1"), std::string::npos) << Row(1);
  // Left in the parallel view: the book's line 8, where chapter 2's verse 1 is.
  const std::optional<bookmarks::Place> place = bookmarks::Find("JOHN DOE", "a");
  ASSERT_TRUE(place);
  EXPECT_EQ(place->topLine, 8);

  View("G1:3\rp");
  EXPECT_EQ(Row(2).rfind(" 3 a three", 0), 0u) << Row(2);
  EXPECT_EQ(Row(3).rfind(" 3 b three", 0), 0u) << Row(3);
  View("G1:3\rpp");  // twice: back to the one translation at the same verse
  EXPECT_EQ(Row(2).rfind(" 3 a three", 0), 0u) << Row(2);
}

TEST_F(ParallelViewTest, PDoesNothingInTheClassicStyleOrWithOneTranslation) {
  for (const auto& [folders, style] :
       {std::pair{std::vector<std::string>{"a", "b"}, settings::Style::kClassic},
        std::pair{std::vector<std::string>{"a"}, settings::Style::kModern}}) {
    Offer(folders, style);
    // The same bytes as a key the viewer does not know.
    door.system.ClearCallerReceived();
    View("x");
    const std::string unknown = door.system.CallerReceived();
    door.system.ClearCallerReceived();
    View("p");
    EXPECT_EQ(door.system.CallerReceived(), unknown);
    EXPECT_EQ(Row(23).find("P=Both"), std::string::npos) << Row(23);
  }
}

TEST_F(ParallelViewTest, ASecondTranslationWithoutAnIndexIsSaidOnTheQuestionRow) {
  Offer({"a", "c"}, settings::Style::kModern);
  View("p");
  EXPECT_NE(door.system.CallerReceived().find("c HAS NO INDEX OF CHAPTERS AND VERSES"),
            std::string::npos);
  EXPECT_EQ(Row(3).rfind(" 1 a one", 0), 0u) << Row(3);
  EXPECT_EQ(Row(4).rfind("   a one more", 0), 0u) << Row(4);
}

}  // namespace
