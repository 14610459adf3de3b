#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/reader.h"
#include "app/reader_test_fixture.h"
#include "runtime/files.h"
#include "session/session.h"

namespace {

using reader_test::NumberedLine;
using reader_test::ReaderTest;

class SearchTest : public ReaderTest {
 protected:
  SearchTest() {
    std::vector<std::string> lines;
    for (int n = 1; n <= 60; ++n) lines.push_back(NumberedLine(n));
    lines[5 - 1] = "Then spake MOSES unto the people";
    lines[6 - 1] = "and Moses went up";
    lines[40 - 1] = "from verse a-1b on";
    lines[45 - 1] = "the end of a line that goes on";
    lines[46 - 1] = "and on";
    lines[20 - 1] = "y el Esp\xa1ritu de Dios";  // code page 437: í
    lines[25 - 1] = "EL NI\xa5O Y LA \x90POCA";  // Ñ, É
    lines[30 - 1] = "la se\xa4ora \x82poca";     // ñ, é
    lines[60 - 1] = "the last line names ZEBEDEE";
    WriteBook("5", lines);
  }
  /// Opens book "5" and runs the viewer on the caller's `keys`, then "q".
  void View(const std::string& keys) {
    platform::files::CloseAll();
    door.system.CallerSends(keys + "q");
    ASSERT_FALSE(door.Run([] { OpenBook("5", "Deuteronomy"); }));
  }
  const std::string& Sent() { return door.system.CallerReceived(); }
};

// Each search starts on the line below the top line and ignores case.
TEST_F(SearchTest, MovesTheHitToRow2) {
  struct Case {
    const char* keys;
    int top;
  };
  const Case cases[] = {
      {"smoses\r", 5},          // "MOSES"
      {"smoses\rsmoses\r", 6},  // repeating finds the next one
      {"2222smoses\r", 6},      // from top line 5 the search starts at 6
      {"222smoses\r", 5},       // the hit right below the top line
      {"s\r", 2},               // the empty text hits the next line
      {"s\rs\r", 3},
      {"sA-1B\r", 40},
      {"sgoes on and\r", 1},  // text over a line end is not found
      // Accented letters as typed by a code-page-437 caller (a UTF-8 one's
      // arrive translated): é matches É and ñ matches Ñ both ways.
      {"sesp\xa1ritu\r", 20},
      {"sESP\xa1RITU\r", 20},
      {"sni\xa4o\r", 25},
      {"s\x82poca\r", 25},
      {"sSE\xa5ORA \x90POCA\r", 30},
      {"sespiritu\r", 1},  // í is not i
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    ReaderState = ReaderStateRecord{};
    View(c.keys);
    EXPECT_EQ(ReaderState.topLine, c.top);
    EXPECT_EQ(ReaderState.bottomLine, c.top + 20);
    EXPECT_EQ(Text(1, 35, 11), "Deuteronomy");
  }
}

TEST_F(SearchTest, AsksOnRow23InRedOnWhite) {
  door.system.CallerSends("sMo");
  RunUntilWaiting([] { OpenBook("5", "Deuteronomy"); });
  EXPECT_EQ(Text(23, 1, 14), "SEARCH FOR: Mo");
  EXPECT_EQ(Attr(23, 1), 0x74);                       // red on white
  EXPECT_EQ(Attr(23, 13), 0x71);                      // typed text blue on white
  EXPECT_EQ(Text(23, 15, 36), std::string(36, ' '));  // the viewer prompt is gone
}

TEST_F(SearchTest, AHitNearTheEndShowsBlankRowsBelowTheBook) {
  View("szebedee\r2");  // "2" does nothing there
  EXPECT_EQ(ReaderState.topLine, 60);
  EXPECT_EQ(ReaderState.bottomLine, 80);
  EXPECT_EQ(Text(2, 1, 27), "the last line names ZEBEDEE");
  for (int row = 3; row <= 22; ++row) EXPECT_EQ(Row(row), std::string(80, ' ')) << row;

  View("szebedee\r8");  // "8" works as usual
  EXPECT_EQ(ReaderState.topLine, 59);
  EXPECT_EQ(Row(2), NumberedLine(59));
}

TEST_F(SearchTest, AFailureKeepsTheViewAndLeavesRow22Empty) {
  // "spake" is on line 5 only: from top line 5 nothing below holds it.
  const std::string text = "spake was here and nothing else 123";  // 35 characters
  View("2222sspake\r");
  EXPECT_EQ(ReaderState.topLine, 5);
  EXPECT_EQ(ReaderState.searchText, "spake");
  EXPECT_NE(Sent().find("\x1b[23;1f\x1b[1;37;41mSEARCH FOR spake FAILED\x1b[0m"),
            std::string::npos);

  View("s" + text + "\r");
  EXPECT_EQ(ReaderState.topLine, 1);
  EXPECT_EQ(Row(22), std::string(80, ' '));
  // The viewer prompt covers 50 columns; the end of the long message stays.
  EXPECT_EQ(Text(23, 1, 8), "NUM LOCK");
  EXPECT_EQ(Text(23, 51, 3), "LED");
  EXPECT_EQ(Attr(23, 51), 0x4F);
}

TEST_F(SearchTest, NothingBelowTheLastLineToSearch) {
  View("szebedee\rszebedee\r");
  EXPECT_EQ(ReaderState.topLine, 60);
  EXPECT_NE(Sent().find("SEARCH FOR zebedee FAILED"), std::string::npos);
}

TEST_F(SearchTest, ATimedOutEntrySearchesForMinusOne) {
  door.system.CallerSends("s");
  door.system.CallerSends("q", 100);
  EXPECT_FALSE(door.Run([] { OpenBook("5", "Deuteronomy"); }));
  EXPECT_EQ(ReaderState.searchText, "-1");
  EXPECT_EQ(ReaderState.topLine, 40);
}

TEST_F(SearchTest, TheFailurePauseLastsOneSecond) {
  // Caller keys typed ahead do not shorten it.
  door.system.CallerSends("snowhere\rq");
  EXPECT_FALSE(door.Run([] { OpenBook("5", "Deuteronomy"); }));
  EXPECT_GE(door.system.Elapsed(), 0.95);
  EXPECT_LT(door.system.Elapsed(), 1.5);
}

TEST_F(SearchTest, ALocalKeyEndsTheFailurePauseEarly) {
  DoorSession.localMode = 1;
  for (const char* key : {"s", "x", "y", "z", "\r"}) door.system.LocalKey(key);
  door.system.LocalKey("q", 0.3);  // ends the pause, then leaves the viewer
  EXPECT_FALSE(door.Run([] { OpenBook("5", "Deuteronomy"); }));
  EXPECT_EQ(ReaderState.searchText, "xyz");
  EXPECT_LT(door.system.Elapsed(), 0.6);
}

}  // namespace
