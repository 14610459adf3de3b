// The reader's study keys on the in-memory door: Go to, search again, the
// whole-Bible search, bookmarks and the modern style's screens.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "app/bookmarks.h"
#include "app/reader.h"
#include "app/reader_test_fixture.h"
#include "app/translations.h"
#include "runtime/files.h"
#include "session/session.h"
#include "session/settings.h"

namespace {

using reader_test::NumberedLine;
using reader_test::ReaderTest;

// Psalms of 100 numbered lines: psalm 1 is a heading on line 1 and verses 1
// to 3 on lines 2, 3 and 5 (verse 2 wraps); psalm 2 starts on line 8 with a
// title line before verse 1 on line 10; psalm 119 has verses 1 to 80 on
// lines 21 to 100. Obadiah is one chapter of 21 verses.
std::string PsalmsIndex() {
  std::string text =
      "lampwright-index 1\nmodule testKJV\nname Test Version\nlanguage en\n"
      "book 19\n1 1 1:2 2:3 3:5\n2 8 1:10 2:11\n119 20";
  for (int v = 1; v <= 80; ++v) text += " " + std::to_string(v) + ":" + std::to_string(20 + v);
  text += "\nbook 31\n1 1";
  for (int v = 1; v <= 21; ++v) text += " " + std::to_string(v) + ":" + std::to_string(1 + v);
  return text + "\n";
}

class AdditionsTest : public ReaderTest {
 protected:
  AdditionsTest() {
    DoorSession.userName = "JOHN DOE";
    WriteBook("19", 100);
    WriteBook("31", 22);
    door.WriteFile(translations::kIndexFileName, PsalmsIndex());
  }
  void Modern() {
    settings::Settings s;
    s.style = settings::Style::kModern;
    settings::Install(s);
  }
  /// Opens `book` and runs the viewer on `keys`, then "q".
  void View(const std::string& book, const std::string& keys) {
    PortDropHold();  // each opening starts with the caller's terminal not known
    platform::files::CloseAll();
    door.system.CallerSends(keys + "q");
    ASSERT_FALSE(door.Run([&] { OpenBook(book, BookNameOf(std::stoi(book))); }));
  }
  std::string Log() { return door.ReadFile("lampwright.log"); }
};

TEST_F(AdditionsTest, GoToLineFindsChaptersAndVerses) {
  platform::files::OpenRandom(1, "19", 80);
  ReaderState.bookNumber = 19;
  struct Case {
    const char* answer;
    int32_t line;
  };
  const Case cases[] = {
      {"1", 1},   {"2", 8},   {"2:1", 10}, {"119", 20},   {"119:80", 100}, {" 1:3 ", 5},
      {"1.2", 3}, {"3", 0},   {"1:4", 0},  {"119:81", 0}, {"0", -1},       {"x", -1},
      {"1:", -1}, {":4", -1}, {"1:x", -1}, {"1234", -1},  {"-1", -1},      {"", -1},
  };
  for (const Case& c : cases) EXPECT_EQ(GoToLine(c.answer), c.line) << c.answer;
  // A book of one chapter takes a bare verse number; "1" is its chapter.
  ReaderState.bookNumber = 31;
  for (const Case& c :
       {Case{"1", 1}, Case{"5", 6}, Case{"21", 22}, Case{"1:21", 22}, Case{"22", 0}}) {
    EXPECT_EQ(GoToLine(c.answer), c.line) << "Obadiah " << c.answer;
  }
}

TEST_F(AdditionsTest, GoToMovesThePageOrSaysWhyNot) {
  View("19", "G119:5\r");
  EXPECT_EQ(ReaderState.topLine, 25);
  EXPECT_EQ(Row(2), NumberedLine(25));
  View("19", "G2\r");
  EXPECT_EQ(ReaderState.topLine, 8);
  View("19", "3G150\r");  // a psalm the book lacks: the page stays
  EXPECT_EQ(ReaderState.topLine, 22);
  EXPECT_NE(door.system.CallerReceived().find("Psalms HAS NO 150"), std::string::npos);
  View("19", "g1:1\r");
  EXPECT_EQ(ReaderState.topLine, 2);
}

// A caller who types ahead is not held a second at each message: the key
// ends it and is the next key read.
TEST_F(AdditionsTest, AMessageEndsAtTheCallersNextKey) {
  const uint32_t before = door.system.Ticks();
  View("19", "G150\rG151\rG2\r");
  EXPECT_EQ(ReaderState.topLine, 8);
  EXPECT_NE(door.system.CallerReceived().find("Psalms HAS NO 151"), std::string::npos);
  EXPECT_LT(door.system.Ticks() - before, 18u);  // less than the message's second
}

TEST_F(AdditionsTest, GoToWithoutAnIndexSaysItIsNotAvailable) {
  std::filesystem::remove(door.Dir() + "/" + translations::kIndexFileName);
  translations::Reset();
  View("19", "G23\r");
  EXPECT_EQ(ReaderState.topLine, 1);
  EXPECT_NE(door.system.CallerReceived().find("GO TO IS NOT AVAILABLE"), std::string::npos);
}

TEST_F(AdditionsTest, NFindsTheNextHitOrAsksForATextFirst) {
  View("19", "SLine 004\rN");
  EXPECT_EQ(ReaderState.topLine, 41);
  View("19", "SLine 004\rNNNNNNNNNN");  // 40 to 49, then no more: the view stays
  EXPECT_EQ(ReaderState.topLine, 49);
  EXPECT_NE(door.system.CallerReceived().find("SEARCH FOR Line 004 FAILED"), std::string::npos);
  ReaderState = ReaderStateRecord{};
  View("19", "NLine 0077\r");  // no search yet: N asks for the text
  EXPECT_EQ(ReaderState.topLine, 77);
  EXPECT_NE(door.system.CallerReceived().find("SEARCH FOR: "), std::string::npos);
}

TEST_F(AdditionsTest, TheWholeBibleSearchListsOneHitAVerseInBibleOrder) {
  WriteBook("1", {"In the beginning", "Line 0002", "the end"});
  WriteBook("66", {"the END of the book"});
  const std::vector<BibleHit> hits = SearchBible(SearchFold("END"));
  ASSERT_EQ(hits.size(), 2u);
  EXPECT_EQ(hits[0].book, 1);
  EXPECT_EQ(hits[0].line, 3);
  EXPECT_EQ(hits[1].book, 66);
  // Verse 2 of psalm 1 wraps over lines 3 and 4: a text on both is one hit.
  WriteBook("19", {"Psalm 1", "1 Blessed", "2 the law of", "the law", "3 like a tree"});
  const std::vector<BibleHit> law = SearchBible(SearchFold("law"));
  ASSERT_EQ(law.size(), 1u);
  EXPECT_EQ(law[0].line, 3);
  EXPECT_TRUE(SearchBible(SearchFold("no such words")).empty());
  EXPECT_TRUE(SearchBible("").empty());
  // A text that runs over the end of a line is not found, as in a book.
  WriteBook("2", {std::string(78, 'x') + "ab", "cd"});
  EXPECT_TRUE(SearchBible(SearchFold("abcd")).empty());
}

TEST_F(AdditionsTest, AHitOfTheListOpensItsBookAndNGoesOnAcrossBooks) {
  WriteBook("1", {"Chapter 1", "the WORD one", "two"});
  WriteBook("43", {"Chapter 1", "In the beginning was the Word"});
  door.system.CallerSends("S\rword\r2\rNq");
  EXPECT_FALSE(door.Run([] { Catalogue(); }));
  EXPECT_EQ(ReaderState.bookNumber, 43);  // hit 2 is John
  door.system.ClearCallerReceived();
  // From Genesis, N goes on to John.
  ReaderState = ReaderStateRecord{};
  door.system.CallerSends("S\rword\r1\rNq");
  EXPECT_FALSE(door.Run([] { Catalogue(); }));
  EXPECT_EQ(ReaderState.bookNumber, 43);
  EXPECT_EQ(ReaderState.topLine, 2);
  EXPECT_EQ(ReaderState.bookName, "John");
}

TEST_F(AdditionsTest, BookmarksAreKeptPerCallerAndTranslation) {
  EXPECT_FALSE(bookmarks::Find("JOHN DOE", "kjv"));
  bookmarks::Save("JOHN DOE", "kjv", {19, 54});
  bookmarks::Save("JOHN DOE", "web", {40, 3});
  bookmarks::Save("JANE ROE", "kjv", {1, 1});
  bookmarks::Save("JOHN DOE", "kjv", {20, 7});
  const auto kjv = bookmarks::Find("JOHN DOE", "kjv");
  ASSERT_TRUE(kjv);
  EXPECT_EQ(kjv->book, 20);
  EXPECT_EQ(kjv->topLine, 7);
  EXPECT_EQ(bookmarks::Find("JOHN DOE", "web")->book, 40);
  EXPECT_EQ(bookmarks::Find("JANE ROE", "kjv")->book, 1);
  EXPECT_EQ(bookmarks::FindTranslation("JOHN DOE"), "");
  bookmarks::SaveTranslation("JOHN DOE", "web");
  bookmarks::SaveTranslation("JOHN DOE", "spa");
  EXPECT_EQ(bookmarks::FindTranslation("JOHN DOE"), "spa");
  EXPECT_EQ(Log(), "");
}

// The session keeps its connection; a database removed or put in another's
// place meanwhile is the one the next change goes to.
TEST_F(AdditionsTest, ADatabaseReplacedDuringTheSessionIsOpenedAfresh) {
  bookmarks::Save("JOHN DOE", "kjv", {19, 54});
  for (const char* name : {"lampwright.db", "lampwright.db-wal", "lampwright.db-shm"}) {
    std::remove(name);
  }
  EXPECT_FALSE(bookmarks::Find("JOHN DOE", "kjv"));
  bookmarks::Save("JOHN DOE", "kjv", {20, 7});
  EXPECT_EQ(bookmarks::Find("JOHN DOE", "kjv")->book, 20);
  EXPECT_EQ(Log(), "");
}

// The guest (any case) keeps no place and no translation, and finds none
// that was kept under the name before it was the guest's.
TEST_F(AdditionsTest, TheGuestKeepsAndFindsNothing) {
  settings::Settings noGuest;
  noGuest.guest = "";
  settings::Install(noGuest);
  bookmarks::Save("GUEST", "testKJV", {31, 2});
  bookmarks::SaveTranslation("GUEST", "web");
  settings::Install({});

  DoorSession.userName = "guest";
  View("19", "33");
  EXPECT_FALSE(bookmarks::Find("guest", "testKJV"));
  EXPECT_FALSE(bookmarks::Find("GUEST", "testKJV"));
  bookmarks::SaveTranslation("Guest", "spa");
  EXPECT_EQ(bookmarks::FindTranslation("GUEST"), "");

  // What the guest did left nothing under the name.
  settings::Install(noGuest);
  EXPECT_EQ(bookmarks::Find("guest", "testKJV"), std::nullopt);
  EXPECT_EQ(bookmarks::Find("GUEST", "testKJV")->book, 31);
  EXPECT_EQ(bookmarks::FindTranslation("GUEST"), "web");
  EXPECT_EQ(bookmarks::FindTranslation("Guest"), "");
  settings::Install({});
}

TEST_F(AdditionsTest, LeavingABookKeepsItsPageAndCOpensItAgain) {
  View("19", "33");
  const auto place = bookmarks::Find("JOHN DOE", "testKJV");
  ASSERT_TRUE(place);
  EXPECT_EQ(place->book, 19);
  EXPECT_EQ(place->topLine, 43);
  ReaderState = ReaderStateRecord{};
  door.system.CallerSends("C\r2q");
  EXPECT_FALSE(door.Run([] { Catalogue(); }));
  EXPECT_EQ(ReaderState.bookNumber, 19);
  EXPECT_EQ(ReaderState.topLine, 44);
  EXPECT_EQ(bookmarks::Find("JOHN DOE", "testKJV")->topLine, 44);
}

TEST_F(AdditionsTest, AHangUpInABookKeepsItsPage) {
  platform::files::CloseAll();
  door.system.CallerSends("3");
  door.system.HangUp(1);
  EXPECT_TRUE(door.Run([] { OpenBook("19", "Psalms"); }));  // the door ended
  const auto place = bookmarks::Find("JOHN DOE", "testKJV");
  ASSERT_TRUE(place);
  EXPECT_EQ(place->topLine, 22);
}

TEST_F(AdditionsTest, ADamagedOrUnwritableDatabaseIsOneLogLineAndNoBookmark) {
  door.WriteFile("lampwright.db", std::string(4096, 'x'));
  View("19", "3");
  EXPECT_FALSE(bookmarks::Find("JOHN DOE", "testKJV"));
  EXPECT_NE(Log().find("bookmarks database lampwright.db: file is not a database; no bookmark"),
            std::string::npos)
      << Log();
  settings::Settings s;
  s.bookmarks = "no/such/folder/marks.db";
  settings::Install(s);
  View("19", "3");
  EXPECT_NE(Log().find("no/such/folder/marks.db: cannot be opened"), std::string::npos) << Log();
}

// Only the door's own regular file is used: a link (even to a database),
// a FIFO, or a file of another user is one log line, no bookmark, and the
// file it leads to stays as it was (no tables, no WAL).
TEST_F(AdditionsTest, ADatabaseThatIsNotTheDoorsOwnIsLeftAlone) {
  struct Case {
    const char* name;
    std::function<bool()> arrange;  // false: cannot be arranged here
    const char* logged;
  };
  const Case cases[] = {
      {"link",
       [] {
         std::ofstream("other.db") << "";
         return ::symlink("other.db", "lampwright.db") == 0;
       },
       "lampwright.db: is a link, not followed; no bookmark"},
      {"fifo", [] { return ::mkfifo("lampwright.db", 0600) == 0; },
       "lampwright.db: is not a regular file; no bookmark"},
      {"another user's",
       [] {
         std::ofstream("lampwright.db") << "";
         return ::geteuid() == 0 && ::chown("lampwright.db", 64123, 64123) == 0;
       },
       "lampwright.db: belongs to user 64123, not to the door's; no bookmark"},
  };
  for (const Case& c : cases) {
    std::filesystem::remove("lampwright.db");
    std::filesystem::remove("other.db");
    if (!c.arrange()) continue;
    View("19", "3");
    EXPECT_FALSE(bookmarks::Find("JOHN DOE", "testKJV")) << c.name;
    EXPECT_NE(Log().find(c.logged), std::string::npos) << c.name << "\n" << Log();
    if (std::filesystem::exists("other.db")) {
      EXPECT_EQ(std::filesystem::file_size("other.db"), 0u) << c.name;
    }
    std::error_code ignored;
    EXPECT_FALSE(std::filesystem::exists("lampwright.db-wal", ignored)) << c.name;
  }
}

TEST_F(AdditionsTest, ALockedDatabaseGivesUpAfterTheBusyTimeOut) {
  bookmarks::Save("JOHN DOE", "kjv", {1, 1});
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open("lampwright.db", &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE;", nullptr, nullptr, nullptr), SQLITE_OK);
  bookmarks::Save("JOHN DOE", "kjv", {2, 2});  // waits, then gives up
  sqlite3_exec(other, "ROLLBACK;", nullptr, nullptr, nullptr);
  sqlite3_close(other);
  EXPECT_EQ(bookmarks::Find("JOHN DOE", "kjv")->book, 1);
  EXPECT_NE(Log().find("database is locked; no bookmark"), std::string::npos) << Log();
}

// Nodes writing at once: each waits for the others' short transactions, and
// none loses its bookmark.
TEST_F(AdditionsTest, ManyNodesSavingAtOnceAllKeepTheirBookmarks) {
  std::vector<std::thread> nodes;
  for (int node = 1; node <= 6; ++node) {
    nodes.emplace_back([node] {
      for (int n = 1; n <= 40; ++n) {
        bookmarks::Save("CALLER " + std::to_string(node), "kjv", {node, n});
      }
    });
  }
  for (std::thread& t : nodes) t.join();
  for (int node = 1; node <= 6; ++node) {
    const auto place = bookmarks::Find("CALLER " + std::to_string(node), "kjv");
    ASSERT_TRUE(place) << node;
    EXPECT_EQ(place->book, node);
    EXPECT_EQ(place->topLine, 40);
  }
  EXPECT_EQ(Log(), "");
}

// Nodes that find no database yet, starting at once: one creates it and
// turns its journal to WAL while the others wait, and every node keeps its
// bookmark (each run on a new file, so the creation race is run again).
TEST_F(AdditionsTest, NodesStartingOnANewDatabaseAtOnceAllKeepTheirBookmarks) {
  for (int round = 1; round <= 20; ++round) {
    settings::Settings s;
    s.bookmarks = "new-" + std::to_string(round) + ".db";
    settings::Install(s);
    std::atomic<int> ready{0};
    std::vector<std::thread> nodes;
    for (int node = 1; node <= 4; ++node) {
      nodes.emplace_back([node, &ready] {
        ++ready;
        while (ready < 4) std::this_thread::yield();
        const std::string user = "CALLER " + std::to_string(node);
        bookmarks::Find(user, "kjv");
        bookmarks::Save(user, "kjv", {node, 1});
        bookmarks::FindTranslation(user);
        bookmarks::Save(user, "kjv", {node, 2});
      });
    }
    for (std::thread& t : nodes) t.join();
    for (int node = 1; node <= 4; ++node) {
      const auto place = bookmarks::Find("CALLER " + std::to_string(node), "kjv");
      ASSERT_TRUE(place) << "round " << round << ", node " << node << "\n" << Log();
      EXPECT_EQ(place->topLine, 2);
    }
    sqlite3* handle = nullptr;
    ASSERT_EQ(sqlite3_open(s.bookmarks.c_str(), &handle), SQLITE_OK);
    sqlite3_stmt* mode = nullptr;
    sqlite3_prepare_v2(handle, "PRAGMA journal_mode;", -1, &mode, nullptr);
    ASSERT_EQ(sqlite3_step(mode), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(mode, 0)), "wal");
    sqlite3_finalize(mode);
    sqlite3_close(handle);
  }
  EXPECT_EQ(Log(), "");
}

TEST_F(AdditionsTest, ModernTitleBarShowsChapterVerseAndTheEnd) {
  Modern();
  View("19", "");
  EXPECT_NE(Row(1).find("Psalms 1"), std::string::npos) << Row(1);
  View("19", "22");
  EXPECT_NE(Row(1).find("Psalms 1:2"), std::string::npos) << Row(1);
  View("19", "G119:5\r");
  EXPECT_NE(Row(1).find("Psalms 119:5"), std::string::npos) << Row(1);
  EXPECT_EQ(Row(1).find("End of the book"), std::string::npos) << Row(1);
  View("19", "33333");
  EXPECT_NE(Row(1).find("Psalms 119:60  -  End of the book"), std::string::npos)
      << Row(1) << door.system.CallerReceived();
  EXPECT_EQ(Attr(1, 1), 0x4F);
  EXPECT_EQ(Attr(1, 80), 0x4F);
  EXPECT_EQ(Row(23).find("NUM LOCK"), std::string::npos);
  EXPECT_EQ(Row(23).rfind("Up Dn PgUp PgDn Home End  G=Go to  S=Search  N=Next  H=Help  Q=Quit", 0),
            0u);
}

// Without ANSI nothing can go back to row 1: the modern bar is sent with the
// page when the book opens, not again under every scrolled line.
TEST_F(AdditionsTest, ModernWithoutAnsiSendsTheTitleOnce) {
  Modern();
  DoorSession.ansiTerminal = 0;
  View("19", "2222");
  const std::string& sent = door.system.CallerReceived();
  EXPECT_EQ(sent.find("\x1b"), std::string::npos);
  size_t titles = 0;
  for (size_t at = sent.find("Psalms"); at != std::string::npos; at = sent.find("Psalms", at + 1)) {
    ++titles;
  }
  EXPECT_EQ(titles, 1u) << sent;
  EXPECT_EQ(ReaderState.topLine, 5);
}

// The caller's terminal moves rows 2 to 22 and fills the inserted line with
// the text rows' colour; the door sends the new line's text without its
// trailing blanks and the part of the bar that changed, with short positions
// and only the part of the colour that changes (the prompt left bright white).
// Going down the bar's change comes last, so that a next shift goes from row
// 1 to row 2 with a line end; going up it comes between the delete and the
// insert for the same reason. Row 22 is saved for the scrolls after once the
// output is back on it.
TEST_F(AdditionsTest, ModernLineScrollSendsOnlyTheNewLine) {
  Modern();
  // The caller's bytes for `keys` from the first page, beyond the opening's.
  door.system.ClearCallerReceived();
  ReaderState = ReaderStateRecord{};
  View("19", "");
  const size_t opening = door.system.CallerReceived().size();
  auto sentFor = [&](const std::string& keys) {
    ReaderState = ReaderStateRecord{};
    door.system.ClearCallerReceived();
    View("19", keys);
    return door.system.CallerReceived().substr(opening);
  };
  const std::string down = sentFor("2");
  EXPECT_EQ(down, "\x1b[44m\x1b[2H\x1b[M\x1b[22H\x1b[LLine 0022\x1b[;36H\x1b[41mPsalms 1:1");
  for (int row = 2; row <= 22; ++row) EXPECT_EQ(Row(row), NumberedLine(row)) << row;
  // Then up again.
  EXPECT_EQ(sentFor("28").substr(down.size()),
            "\x1b[44m\x1b[22H\x1b"
            "7\x1b[M\x1b[;36H\x1b[41m Psalms 1 \x1b[44m\r\n\x1b[LLine 0001");
  for (int row = 2; row <= 22; ++row) EXPECT_EQ(Row(row), NumberedLine(row - 1)) << row;
  // Down and down again: the second bar's change comes first, in the colour
  // the first left, and a line end goes on to row 2.
  EXPECT_EQ(sentFor("22").substr(down.size()),
            "\b2\x1b[44m\r\n\x1b[M\x1b[22H\x1b"
            "7\x1b[LLine 0023");
}

// The colour the SGR sequences sent so far leave in effect.
struct SgrModel {
  int bold = 0, fg = 7, bg = 0;
  void Apply(const std::string& parameters) {
    size_t at = 0;
    do {
      const size_t end = parameters.find(';', at);
      const int p = std::atoi(parameters.substr(at, end - at).c_str());
      if (p == 0) *this = SgrModel{};
      if (p == 1) bold = 1;
      if (p >= 30 && p <= 37) fg = p;
      if (p >= 40 && p <= 47) bg = p;
      at = end == std::string::npos ? end : end + 1;
    } while (at != std::string::npos);
  }
  bool operator==(const SgrModel&) const = default;
};

// A terminal that restores the colour with a saved place and one that
// leaves the colour as it is show the same: the door goes back to a saved
// place only in the colour it was saved in. Scrolled through a book with a
// bar that changes, down and up, every line is drawn and the place is used.
TEST_F(AdditionsTest, ModernScrollGoesBackToASavedPlaceOnlyInItsColour) {
  Modern();
  View("19", std::string(60, '2') + std::string(60, '8'));
  ASSERT_EQ(ReaderState.topLine, 1);
  const std::string& sent = door.system.CallerReceived();
  SgrModel now;
  SgrModel saved;
  bool wasSaved = false;
  int restores = 0;
  for (size_t at = 0; at < sent.size(); ++at) {
    if (sent[at] != '\x1b' || at + 1 >= sent.size()) continue;
    if (sent[at + 1] == '7') {
      saved = now;
      wasSaved = true;
    } else if (sent[at + 1] == '8') {
      ASSERT_TRUE(wasSaved) << at;
      EXPECT_EQ(now, saved) << "restore at byte " << at;
      ++restores;
    } else if (sent[at + 1] == '[') {
      const size_t end = sent.find_first_of("ABCDHJKLMfm", at + 2);
      if (end != std::string::npos && sent[end] == 'm')
        now.Apply(sent.substr(at + 2, end - at - 2));
    }
  }
  EXPECT_GT(restores, 100);
  for (int row = 2; row <= 22; ++row) EXPECT_EQ(Row(row), NumberedLine(row - 1)) << row;
}

// Every cell of the local screen after lines scrolled both ways is the cell
// the same page shows when drawn whole; the new lines' leading blanks and a
// centred heading's are sent as a move where that is shorter.
TEST_F(AdditionsTest, ModernScrolledLocalScreenIsThePageDrawnWhole) {
  Modern();
  std::vector<std::string> lines;
  for (int n = 1; n <= 40; ++n) {
    lines.push_back(n % 8 == 0 ? std::string(35, ' ') + "Chapter " + std::to_string(n / 8)
                               : " " + std::to_string(n) + " word and " + std::string(n, 'x'));
  }
  WriteBook("31", lines);
  View("31", "2222228");
  ASSERT_EQ(ReaderState.topLine, 6);
  const auto scrolled = door.system.Screen().Cells();
  EXPECT_NE(door.system.CallerReceived().find("\x1b[35CChapter 3"), std::string::npos);
  platform::files::CloseAll();
  ReaderState = ReaderStateRecord{};
  door.system.CallerSends("q");
  ASSERT_FALSE(door.Run([] { OpenBookAt("31", "Obadiah", 6); }));
  const auto whole = door.system.Screen().Cells();
  for (int cell = 0; cell < 23 * 80; ++cell) {
    EXPECT_EQ(scrolled[cell], whole[cell])
        << "row " << cell / 80 + 1 << " column " << cell % 80 + 1;
  }
}

TEST_F(AdditionsTest, ModernHighlightsTheHitAndHelpReturnsToThePage) {
  Modern();
  View("19", "Sline 0030\r");
  EXPECT_EQ(ReaderState.topLine, 30);
  EXPECT_EQ(Attr(2, 1), 0x30);  // "Line 0030", black on cyan
  EXPECT_EQ(Attr(2, 9), 0x30);
  EXPECT_EQ(Attr(2, 10), 0x1F);
  EXPECT_EQ(Attr(3, 1), 0x1F);
  door.system.ClearCallerReceived();
  View("19", "3H\r");
  EXPECT_NE(door.system.CallerReceived().find("Lampwright help"), std::string::npos);
  EXPECT_NE(door.system.CallerReceived().find("go to a chapter or a verse"), std::string::npos);
  EXPECT_EQ(door.system.CallerReceived().find("Num Lock"), std::string::npos);
  EXPECT_EQ(ReaderState.topLine, 22);  // the same page after the help screen
  EXPECT_EQ(Row(2), NumberedLine(22));
}

TEST_F(AdditionsTest, TheModernCatalogueNamesTheKeysThatApply) {
  Modern();
  door.system.CallerSends("x");
  RunUntilWaiting([] { Catalogue(); });
  EXPECT_EQ(Row(23).rfind("Book 1-66, S=Search, H=Help, E=Exit: x", 0), 0u) << Row(23);
  bookmarks::Save("JOHN DOE", "testKJV", {19, 1});
  RunUntilWaiting([] { Catalogue(); });
  EXPECT_EQ(Row(23).rfind("Book 1-66, S=Search, C=Continue, H=Help, E=Exit: ", 0), 0u) << Row(23);
}

TEST_F(AdditionsTest, TChoosesATranslationAndRemembersIt) {
  std::filesystem::create_directories(door.Dir() + "/kjv");
  std::filesystem::create_directories(door.Dir() + "/web");
  door.WriteFile("web/" + std::string(translations::kIndexFileName),
                 "lampwright-index 1\nmodule engWEB2015eb\nname World English Bible\n");
  WriteBook("web/19", {"the web psalms"});
  WriteBook("kjv/19", {"the kjv psalms"});
  settings::Settings s;
  s.translations = {"kjv", "web"};
  settings::Install(s);
  translations::Reset();
  door.system.CallerSends("T\r2\r");
  RunUntilWaiting([] {
    Catalogue();
    Catalogue();
  });
  EXPECT_EQ(translations::Chosen(), 1);
  EXPECT_EQ(translations::BookFilePath("19"), "web/19");
  EXPECT_EQ(bookmarks::FindTranslation("JOHN DOE"), "engWEB2015eb");
  EXPECT_NE(door.system.CallerReceived().find("2. World English Bible"), std::string::npos);
  EXPECT_NE(door.system.CallerReceived().find("1. kjv  (in use)"), std::string::npos);
}

}  // namespace
