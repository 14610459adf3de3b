#include <gtest/gtest.h>

#include <string>

#include "app/reader.h"
#include "app/reader_test_fixture.h"
#include "platform/system.h"
#include "runtime/files.h"
#include "session/session.h"

namespace {

using reader_test::ReaderTest;

class CatalogueTest : public ReaderTest {};

int Count(const std::string& text, const std::string& what) {
  int count = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
  return count;
}

std::string Padded(std::string text) {
  text.resize(80, ' ');
  return text;
}

TEST(LookUpBookNameTest, MatchesTheNumberAsTyped) {
  struct Case {
    const char* number;
    bool found;
    const char* name;  // bookName afterwards ("unchanged" when not found)
  };
  const Case cases[] = {
      {"1", true, "Genesis"},         {"22", true, "Song Of Solomon"}, {"40", true, "Matthew"},
      {"66", true, "The Revelation"}, {"07", false, "unchanged"},      {" 7", false, "unchanged"},
      {"7 ", false, "unchanged"},     {"0", false, "unchanged"},       {"67", false, "unchanged"},
      {"", false, "unchanged"},       {"-1", false, "unchanged"},      {"E", false, "unchanged"},
  };
  for (const Case& c : cases) {
    std::string name = "unchanged";
    EXPECT_EQ(LookUpBookName(c.number, name), c.found) << c.number;
    EXPECT_EQ(name, c.name) << c.number;
  }
}

// Only a key is activity: the catalogue's question, asked again after each of
// its 90-second time-outs, does not keep a session nobody types in alive. The
// door ends at the first second past the inactivity limit, headless or with
// the sysop watching, as if it had looked every second.
void EndsByInactivity(MemoryDoor& door, bool watched) {
  door.system.SetHasTerminal(watched);
  EXPECT_TRUE(door.Run([] {
    for (;;) Catalogue();  // as the door runs it
  }));
  const std::string& sent = door.system.CallerReceived();
  const size_t end = sent.find("Keyboard timeout after 5.0 minutes . . .");
  ASSERT_NE(end, std::string::npos);
  // Asked at 0, 91, 182 and 273 seconds.
  EXPECT_EQ(Count(sent.substr(0, end), "NEW TESTAMENT"), 4);
  // The end at 301 seconds, then the message's pause (3 s) and the farewell's
  // (4 s), each second of them 18 ticks.
  EXPECT_NEAR(door.system.Elapsed(), 301 + 7 * 18 / platform::kTicksPerSecond, 0.01);
}

TEST_F(CatalogueTest, ASessionNobodyTypesInEndsByInactivity) { EndsByInactivity(door, false); }
TEST_F(CatalogueTest, AWatchedSessionNobodyTypesInEndsByInactivity) {
  EndsByInactivity(door, true);
}

TEST_F(CatalogueTest, DrawsTheBooksAndAsksAtRow23) {
  RunUntilWaiting(Catalogue);

  // Title bar: 78 characters in bright white on red, from column 1.
  EXPECT_EQ(Text(1, 1, 40), std::string(26, ' ') + "Lampwright 1.0");
  for (int column = 1; column <= 78; ++column) EXPECT_EQ(Attr(1, column), 0x4F) << column;
  EXPECT_NE(Attr(1, 79), 0x4F);
  const std::string bar = std::string(26, ' ') + "Lampwright 1.0" + std::string(38, ' ');
  EXPECT_NE(door.system.CallerReceived().find("\x1b[1;1f\x1b[1;37;41m" + bar + "\x1b[0m"),
            std::string::npos);

  EXPECT_EQ(Text(2, 33, 13), "OLD TESTAMENT");
  EXPECT_EQ(Row(3), Padded("1.  Genesis        11.  1 Kings           21.  Ecclesiastes      "
                           "31.  Obadiah"));
  EXPECT_EQ(Row(12), Padded("10. 2 Samuel       20.  Proverbs          30.  Amos"));
  EXPECT_EQ(Row(13), Padded(""));
  EXPECT_EQ(Text(14, 33, 13), "NEW TESTAMENT");
  EXPECT_EQ(Row(15), Padded("40. Matthew        47.  2 Corinthians     54.  1 Timothy         "
                            "61.  2 Peter"));
  EXPECT_EQ(Row(20), Padded("45. Romans         52.  1 Thessalonians   59.  James             "
                            "66.  Revelation"));
  EXPECT_EQ(Row(21), Padded("46. 1 Corinthians  53.  2 Thessalonians   60.  1 Peter"));
  EXPECT_EQ(Row(22), Padded(""));
  // Book numbers bright white on the yellow lines.
  EXPECT_EQ(Attr(3, 1), 0x0F);
  EXPECT_EQ(Attr(3, 2), 0x0F);
  EXPECT_EQ(Attr(3, 5), 0x0E);
  EXPECT_EQ(Attr(15, 20), 0x0F);  // the "4" of "47."

  EXPECT_EQ(Text(23, 1, 63), "Enter Number Of Book To Read, 'H' For Help, Or 'E' To Exit Door");
  EXPECT_EQ(Attr(23, 1), 0x04);
}

// Anything that is not a book number, "E" or "H" redraws the catalogue and
// opens nothing (opening a missing book would create its file).
class RefusedChoiceTest : public CatalogueTest,
                          public ::testing::WithParamInterface<const char*> {};

TEST_P(RefusedChoiceTest, ReentersTheCatalogue) {
  door.system.CallerSends(std::string(GetParam()) + "\r");
  EXPECT_FALSE(door.Run(Catalogue));
  EXPECT_EQ(ReaderState.bookName, "");
  for (const char* name : {"7", "07", "0", "67"}) EXPECT_FALSE(door.FileThere(name)) << name;
}

INSTANTIATE_TEST_SUITE_P(Choices, RefusedChoiceTest,
                         ::testing::Values("07", " 7", "0", "67", "", "x", "-1", "EE"));

TEST_F(CatalogueTest, NoEnterWithin90SecondsRedraws) {
  // Typing does not extend the 90 seconds.
  door.system.CallerSends("4", 85);
  EXPECT_FALSE(door.Run(Catalogue));
  EXPECT_GE(door.system.Elapsed(), 90);
  EXPECT_LT(door.system.Elapsed(), 93);
  EXPECT_FALSE(door.FileThere("4"));
}

class ExitChoiceTest : public CatalogueTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(ExitChoiceTest, EndsTheDoorWithTheFarewell) {
  door.system.CallerSends(std::string(GetParam()) + "\r");
  EXPECT_TRUE(door.Run(Catalogue));
  EXPECT_NE(door.system.CallerReceived().find("Thank you for using"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Letters, ExitChoiceTest, ::testing::Values("E", "e"));

class HelpChoiceTest : public CatalogueTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(HelpChoiceTest, ShowsHelpThenReturnsToTheCatalogue) {
  door.system.CallerSends(std::string(GetParam()) + "\r");
  door.system.CallerSends("\r", 2);
  EXPECT_FALSE(door.Run(Catalogue));
  EXPECT_GE(door.system.Elapsed(), 2);
  EXPECT_NE(door.system.CallerReceived().find("Num Lock MUST be ON"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Letters, HelpChoiceTest, ::testing::Values("H", "h"));

TEST_F(CatalogueTest, HelpScreen) {
  RunUntilWaiting(ShowHelp);
  EXPECT_EQ(Row(1),
            "            Num Lock MUST be ON for Lampwright to operate properly!             ");
  EXPECT_EQ(Attr(1, 1), 0x9F);  // blinking bright white on blue
  for (int row = 2; row <= 13; ++row) EXPECT_EQ(Row(row), Padded("")) << row;
  EXPECT_EQ(Row(14),
            "       You may select a book of the bible to read from the main menu.           ");
  EXPECT_EQ(Row(19),
            "       will allow you to search for a text string of up to 35 characters.       ");
  EXPECT_EQ(Attr(14, 1), 0x1F);
  EXPECT_EQ(Attr(19, 80), 0x1F);
  EXPECT_NE(Row(23).find("Press <ENTER> to Continue"), std::string::npos);
}

TEST_F(CatalogueTest, ABookNumberOpensTheBook) {
  WriteBook("40", 30);
  door.system.CallerSends("40\r");
  RunUntilWaiting(Catalogue);
  EXPECT_EQ(ReaderState.bookName, "Matthew");
  EXPECT_EQ(Text(1, 37, 7), "Matthew");
  EXPECT_EQ(Row(2), reader_test::NumberedLine(1));
  EXPECT_EQ(Row(22), reader_test::NumberedLine(21));
  EXPECT_TRUE(platform::files::IsOpen(1));
}

TEST_F(CatalogueTest, HelpFromABookLeadsToTheCatalogueWithTheBookClosed) {
  WriteBook("40", 30);
  door.system.CallerSends("40\r");
  door.system.CallerSends("h", 1);
  door.system.CallerSends("\r", 2);
  EXPECT_FALSE(door.Run(Catalogue));
  EXPECT_NE(door.system.CallerReceived().find("Num Lock MUST be ON"), std::string::npos);

  RunUntilWaiting(Catalogue);
  EXPECT_FALSE(platform::files::IsOpen(1));
  EXPECT_EQ(Text(2, 33, 13), "OLD TESTAMENT");
}

TEST_F(CatalogueTest, TheNextBookOpensAtItsFirstLine) {
  WriteBook("40", 100);
  WriteBook("41", 100);
  door.system.CallerSends("40\r33q");
  EXPECT_FALSE(door.Run(Catalogue));
  EXPECT_EQ(ReaderState.topLine, 43);

  door.system.CallerSends("41\r");
  RunUntilWaiting(Catalogue);
  EXPECT_EQ(ReaderState.bookName, "Mark");
  EXPECT_EQ(ReaderState.topLine, 1);
  EXPECT_EQ(Row(2), reader_test::NumberedLine(1));
}

TEST_F(CatalogueTest, LocalSessionRunsTheStartSequenceAndEndsOnE) {
  ResetDoorSession();
  door.system.SetCommandTail("LOCAL");
  for (const char* key : {"x", "\r", "e", "\r"}) door.system.LocalKey(key);
  EXPECT_TRUE(door.Run(RunReader));
  EXPECT_EQ(DoorSession.productName, "Lampwright");
  EXPECT_EQ(DoorSession.productId, "LW");
  EXPECT_EQ(DoorSession.productVersion, "1.0");
  bool returning = false;
  for (int row = 1; row <= 23; ++row) {
    returning = returning || Row(row).find("Returning you to DOS") != std::string::npos;
  }
  EXPECT_TRUE(returning);
}

}  // namespace
