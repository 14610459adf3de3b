// The reader's study keys through the real binary on a pty: the modern style's
// screens and keys, Go to, the whole-Bible hit list across books, bookmarks
// that survive a hang-up and two nodes writing at once, and the choice of a
// translation.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tests/harness/door_run.h"
#include "tests/harness/modern_prompts.h"

namespace {

namespace fs = std::filesystem;
using e2e::DoorRun;
using e2e::DoorRunOptions;
using e2e::kModernMenu;
using e2e::kModernViewer;
using std::chrono::milliseconds;
using std::chrono::seconds;

// The DOOR.SYS fixture for another caller.
std::string DropFileFor(const std::string& user) {
  e2e::DoorDirectory scratch;
  scratch.CopyFixture("door.sys", "door.sys");
  std::string text = scratch.ReadFile("door.sys");
  const size_t at = text.find("JOHN DOE");
  return text.replace(at, 8, user);
}

class Additions : public ::testing::Test {
 protected:
  std::unique_ptr<DoorRun> Session(const std::string& ini, const std::string& user = "") {
    DoorRunOptions options;
    options.bookLines = 0;
    if (!user.empty()) options.dropFile = DropFileFor(user);
    auto run = std::make_unique<DoorRun>(options);
    run->Dir().WriteFile("lampwright.ini", "[lampwright]\n" + ini);
    return run;
  }
  static bool Row23(DoorRun& run, const std::string& text) { return run.WaitForPrompt(text); }
  static bool TitleHas(DoorRun& run, const std::string& text) {
    return run.Caller().WaitFor(
        [&] { return run.Caller().Row(1).find(text) != std::string::npos; });
  }
};

TEST_F(Additions, TheModernStyleShowsWhereTheCallerIsAndNamesEveryKey) {
  auto run = Session("style = modern\n");
  if (!run->Dir().CopyKingJamesSet()) GTEST_SKIP() << "King James book files missing";
  std::string why;
  ASSERT_TRUE((run->Launch(), Row23(*run, kModernMenu))) << run->Diagnostics();
  e2e::CallerTerminal& c = run->Caller();
  EXPECT_EQ(c.Row(23).rfind("Book 1-66, S=Search, H=Help, E=Exit: ", 0), 0u) << c.Row(23);

  c.Send("19\r");
  ASSERT_TRUE(Row23(*run, kModernViewer)) << run->Diagnostics();
  EXPECT_TRUE(TitleHas(*run, "Psalms 1")) << run->Diagnostics();
  EXPECT_EQ(c.Screen().find("NUM LOCK"), std::string::npos);

  // Go to: the verse's first line on row 2, its chapter:verse in the bar.
  c.Send("g");
  ASSERT_TRUE(c.WaitForText("GO TO CHAPTER OR CHAPTER:VERSE: ")) << run->Diagnostics();
  c.Send("119:105\r");
  ASSERT_TRUE(TitleHas(*run, "Psalms 119:105")) << run->Diagnostics();
  EXPECT_TRUE(c.WaitFor([&] {
    return c.Row(2).rfind("105 Thy word is a lamp unto my feet", 0) == 0;
  })) << c.Screen();
  EXPECT_EQ(c.Background(1, 1), 4);
  // A chapter the book lacks says so and the page stays.
  c.Send("g");
  ASSERT_TRUE(c.WaitForText("GO TO CHAPTER OR CHAPTER:VERSE: ")) << run->Diagnostics();
  c.Send("151\r");
  EXPECT_TRUE(c.WaitForText("Psalms HAS NO 151")) << run->Diagnostics();
  ASSERT_TRUE(Row23(*run, kModernViewer)) << run->Diagnostics();
  EXPECT_EQ(c.Row(2).rfind("105 Thy word is a lamp unto my feet", 0), 0u) << c.Row(2);

  // A line down at a time: the rows move on the caller's terminal, the door
  // sends the new bottom line and the changed part of the bar, at most 80
  // bytes a line on average.
  run->WaitUntilQuiet(milliseconds(100));
  c.ClearReceived();
  constexpr int kScrolls = 21;
  for (int n = 0; n < kScrolls; ++n) {
    const std::string row3 = c.Row(3);
    c.Send("2");
    ASSERT_TRUE(c.WaitFor([&] { return c.Row(2) == row3; })) << n << run->Diagnostics();
  }
  run->WaitUntilQuiet(milliseconds(100));
  EXPECT_LE(c.Received().size(), 80u * kScrolls);
  EXPECT_NE(c.Received().find("\x1b[M"), std::string::npos);
  EXPECT_TRUE(TitleHas(*run, "Psalms 119:")) << run->Diagnostics();
  EXPECT_TRUE(Row23(*run, kModernViewer));

  // End: the last page says so.
  c.Send("\x1b[F");
  EXPECT_TRUE(TitleHas(*run, "  -  End of the book")) << run->Diagnostics();
  EXPECT_TRUE(TitleHas(*run, "Psalms 14")) << run->Diagnostics();

  // Help, then back to the same page.
  const std::string page = c.Row(2);
  c.Send("h");
  ASSERT_TRUE(c.WaitForText("Press <ENTER> to Continue")) << run->Diagnostics();
  EXPECT_TRUE(c.ScreenHas("Lampwright help"));
  EXPECT_TRUE(c.ScreenHas("go to a chapter or a verse: 23, or 23:4"));
  EXPECT_TRUE(c.ScreenHas("continue where you left off"));
  EXPECT_EQ(c.Screen().find("Num Lock"), std::string::npos);
  c.Send("\r");
  ASSERT_TRUE(Row23(*run, kModernViewer)) << run->Diagnostics();
  EXPECT_TRUE(c.WaitFor([&] { return c.Row(2) == page; })) << run->Diagnostics();

  // A search hit is highlighted on its page.
  c.Send("\x1b[H");
  ASSERT_TRUE(TitleHas(*run, "Psalms 1 ")) << run->Diagnostics();
  c.Send("s");
  ASSERT_TRUE(c.WaitForText("SEARCH FOR: ")) << run->Diagnostics();
  c.Send("ungodly\r");
  ASSERT_TRUE(c.WaitFor([&] { return c.Row(2).find("ungodly") != std::string::npos; }))
      << run->Diagnostics();
  const size_t at = c.Row(2).find("ungodly");
  EXPECT_EQ(c.Background(2, static_cast<int>(at) + 1), 3);
  EXPECT_EQ(c.Background(2, 1), 1);
  // N: the next line that holds it.
  const std::string first = c.Row(2);
  c.Send("n");
  ASSERT_TRUE(c.WaitFor([&] {
    return c.Row(2) != first && c.Row(2).find("ungodly") != std::string::npos;
  })) << run->Diagnostics();

  // Back at the catalogue the bookmark is offered.
  c.Send("q");
  ASSERT_TRUE(Row23(*run, kModernMenu)) << run->Diagnostics();
  EXPECT_EQ(c.Row(23).rfind("Book 1-66, S=Search, C=Continue, H=Help, E=Exit: ", 0), 0u);
  c.Send("e\r");
  EXPECT_EQ(run->WaitForExit(seconds(10)), 0) << run->Diagnostics();
}

// Lines scrolled down and up leave the caller's terminal showing the page as
// a whole redraw of it shows it: every character, every background (the
// inserted lines' blanks are the terminal's fill in the rows' blue), the
// colour of every character.
TEST_F(Additions, AModernScrolledPageReadsAsThePageDrawnWhole) {
  auto run = Session("style = modern\n");
  if (!run->Dir().CopyKingJamesSet()) GTEST_SKIP() << "King James book files missing";
  ASSERT_TRUE((run->Launch(), Row23(*run, kModernMenu))) << run->Diagnostics();
  e2e::CallerTerminal& c = run->Caller();
  c.Send("1\r");
  ASSERT_TRUE(Row23(*run, kModernViewer)) << run->Diagnostics();
  // Down 24 lines (keys and arrows), then up 3: the top line is Genesis' 22nd,
  // the end of verse 11.
  for (int n = 0; n < 12; ++n) c.Send(n % 2 == 0 ? "2\x1b[B" : "\x1b[B2");
  c.Send("8\x1b[A8");
  ASSERT_TRUE(c.WaitFor([&] { return c.Row(2).rfind("   the earth: and it was so.", 0) == 0; }))
      << run->Diagnostics();
  run->WaitUntilQuiet(milliseconds(200));
  EXPECT_NE(c.Row(1).find("Genesis 1:11"), std::string::npos) << c.Row(1);
  struct Cell {
    std::string text;
    int foreground;
    int background;
  };
  auto cells = [&] {
    std::vector<Cell> all;
    for (int row = 1; row <= 23; ++row) {
      for (int column = 1; column <= 80; ++column) {
        const std::string text = c.Text(row, column, 1);
        all.push_back(
            {text, text == " " ? 0 : c.Foreground(row, column), c.Background(row, column)});
      }
    }
    return all;
  };
  const std::vector<Cell> scrolled = cells();
  EXPECT_EQ(c.Row(2).rfind("   the earth: and it was so.", 0), 0u) << c.Screen();
  c.Send("h");
  ASSERT_TRUE(c.WaitForText("Press <ENTER> to Continue")) << run->Diagnostics();
  c.Send("\r");
  ASSERT_TRUE(Row23(*run, kModernViewer)) << run->Diagnostics();
  run->WaitUntilQuiet(milliseconds(200));
  const std::vector<Cell> whole = cells();
  for (size_t at = 0; at < whole.size(); ++at) {
    const std::string where =
        "row " + std::to_string(at / 80 + 1) + " column " + std::to_string(at % 80 + 1);
    EXPECT_EQ(scrolled[at].text, whole[at].text) << where;
    EXPECT_EQ(scrolled[at].foreground, whole[at].foreground) << where;
    EXPECT_EQ(scrolled[at].background, whole[at].background) << where;
  }
  c.Send("q");
  ASSERT_TRUE(Row23(*run, kModernMenu)) << run->Diagnostics();
  c.Send("e\r");
  EXPECT_EQ(run->WaitForExit(seconds(10)), 0) << run->Diagnostics();
}

TEST_F(Additions, TheWholeBibleHitListOpensAHitAndNGoesOnAcrossBooks) {
  auto run = Session("");  // the classic style: the additions work there too
  if (!run->Dir().CopyKingJamesSet()) GTEST_SKIP() << "King James book files missing";
  ASSERT_TRUE((run->Launch(), Row23(*run, e2e::kMenuPrompt))) << run->Diagnostics();
  e2e::CallerTerminal& c = run->Caller();
  c.Send("s\r");
  ASSERT_TRUE(c.WaitForText("SEARCH THE WHOLE BIBLE FOR: ")) << run->Diagnostics();
  c.Send("shinar\r");
  ASSERT_TRUE(c.WaitForText("Hit number to read it, Enter or Q for the catalogue: "))
      << run->Diagnostics();
  EXPECT_TRUE(c.ScreenHas("7 verses hold \"shinar\" in the whole Bible")) << c.Screen();
  EXPECT_EQ(c.Row(3).rfind("1. Genesis 10:10  ", 0), 0u) << c.Screen();
  EXPECT_EQ(c.Row(6).rfind("4. Genesis 14:9  ", 0), 0u) << c.Screen();
  EXPECT_EQ(c.Row(7).rfind("5. Isaiah 11:11  ", 0), 0u) << c.Screen();
  EXPECT_EQ(c.Row(9).rfind("7. Zechariah 5:11  ", 0), 0u) << c.Screen();
  c.Send("4\r");
  ASSERT_TRUE(Row23(*run, e2e::kViewerPrompt)) << run->Diagnostics();
  EXPECT_EQ(c.Text(1, 37, 7), "Genesis");
  // The hit's verse from its first line.
  EXPECT_EQ(c.Row(2).rfind(" 9 With Chedorlaomer", 0), 0u) << c.Row(2);
  EXPECT_NE((c.Row(2) + c.Row(3)).find("Shinar"), std::string::npos) << c.Screen();
  c.Send("n");
  ASSERT_TRUE(c.WaitFor([&] { return c.Row(1).find("Isaiah") != std::string::npos; }))
      << run->Diagnostics();
  EXPECT_TRUE(c.WaitFor([&] { return c.Row(2).rfind("11 And it shall come to pass", 0) == 0; }))
      << c.Screen();
  c.Send("n");
  ASSERT_TRUE(c.WaitFor([&] { return c.Row(1).find("Daniel") != std::string::npos; }))
      << run->Diagnostics();
  // Go to works in the classic style too; the classic prompt comes back.
  ASSERT_TRUE(Row23(*run, e2e::kViewerPrompt)) << run->Diagnostics();
  c.Send("g");
  ASSERT_TRUE(c.WaitForText("GO TO CHAPTER OR CHAPTER:VERSE: ")) << run->Diagnostics();
  c.Send("6:16\r");
  ASSERT_TRUE(c.WaitFor([&] { return c.Row(2).rfind("16 Then the king commanded", 0) == 0; }))
      << run->Diagnostics();
  ASSERT_TRUE(Row23(*run, e2e::kViewerPrompt)) << run->Diagnostics();
  EXPECT_EQ(c.Text(1, 38, 6), "Daniel");
  c.Send("q");
  ASSERT_TRUE(Row23(*run, e2e::kMenuPrompt)) << run->Diagnostics();
  c.Send("e\r");
  EXPECT_EQ(run->WaitForExit(seconds(10)), 0) << run->Diagnostics();
}

TEST_F(Additions, ABookmarkSurvivesAHangUpAndCOpensItOnTheNextCall) {
  auto first = Session("");
  first->Dir().WriteFakeBooks(100);
  ASSERT_TRUE((first->Launch(), Row23(*first, e2e::kMenuPrompt))) << first->Diagnostics();
  first->Caller().Send("40\r");
  ASSERT_TRUE(Row23(*first, e2e::kViewerPrompt)) << first->Diagnostics();
  first->Caller().Send("33");
  ASSERT_TRUE(first->Caller().WaitFor([&] {
    return first->Caller().Row(2) == e2e::DoorDirectory::FakeLine(40, 43);
  })) << first->Diagnostics();
  first->Caller().HangUp();
  ASSERT_EQ(first->WaitForExit(seconds(10)), 0) << first->Diagnostics();
  EXPECT_EQ(first->AfterExitFaults(), "");

  // The next call, in the same door directory.
  auto second = Session("bookmarks = " + first->Dir().PathOf("lampwright.db") + "\n");
  second->Dir().WriteFakeBooks(100);
  ASSERT_TRUE((second->Launch(), Row23(*second, e2e::kMenuPrompt))) << second->Diagnostics();
  second->Caller().Send("c\r");
  ASSERT_TRUE(Row23(*second, e2e::kViewerPrompt)) << second->Diagnostics();
  EXPECT_EQ(second->Caller().Row(2), e2e::DoorDirectory::FakeLine(40, 43));
  EXPECT_EQ(second->Caller().Text(1, 37, 7), "Matthew");
  second->Caller().Send("q");
  ASSERT_TRUE(Row23(*second, e2e::kMenuPrompt)) << second->Diagnostics();
  second->Caller().Send("e\r");
  EXPECT_EQ(second->WaitForExit(seconds(10)), 0) << second->Diagnostics();
}

TEST_F(Additions, TwoNodesKeepTheirBookmarksInOneDatabaseAtOnce) {
  e2e::DoorDirectory shared;
  const std::string db = shared.PathOf("lampwright.db");
  auto john = Session("bookmarks = " + db + "\n");
  auto mary = Session("bookmarks = " + db + "\n", "MARY ROE");
  for (DoorRun* run : {john.get(), mary.get()}) {
    run->Dir().WriteFakeBooks(200);
    run->Launch();
  }
  for (DoorRun* run : {john.get(), mary.get()}) {
    ASSERT_TRUE(Row23(*run, e2e::kMenuPrompt)) << run->Diagnostics();
  }
  john->Caller().Send("5\r");
  mary->Caller().Send("6\r");
  for (DoorRun* run : {john.get(), mary.get()}) {
    ASSERT_TRUE(Row23(*run, e2e::kViewerPrompt)) << run->Diagnostics();
  }
  // Both page and leave their books over and over, at the same time.
  for (int round = 0; round < 8; ++round) {
    john->Caller().Send("3q5\r");
    mary->Caller().Send("33q6\r");
  }
  john->Caller().Send("3");
  ASSERT_TRUE(john->Caller().WaitFor([&] {
    return john->Caller().Row(2) == e2e::DoorDirectory::FakeLine(5, 22);
  })) << john->Diagnostics();
  ASSERT_TRUE(mary->Caller().WaitFor([&] {
    return mary->Caller().Row(1).find("Joshua") != std::string::npos &&
           mary->Caller().Row(2) == e2e::DoorDirectory::FakeLine(6, 1) &&
           e2e::DoorRun::PromptShown(mary->Caller(), e2e::kViewerPrompt);
  })) << mary->Diagnostics();
  for (DoorRun* run : {john.get(), mary.get()}) run->WaitUntilQuiet(milliseconds(200));
  john->Caller().HangUp();
  mary->Caller().HangUp();
  for (DoorRun* run : {john.get(), mary.get()}) {
    ASSERT_EQ(run->WaitForExit(seconds(10)), 0) << run->Diagnostics();
    EXPECT_EQ(run->Dir().ReadFile("lampwright.log").find("bookmarks database"), std::string::npos)
        << run->Dir().ReadFile("lampwright.log");
  }
  sqlite3* handle = nullptr;
  ASSERT_EQ(sqlite3_open(db.c_str(), &handle), SQLITE_OK);
  auto place = [&](const char* user) {
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(handle, "SELECT book, top_line FROM bookmarks WHERE user = ?1", -1, &s,
                       nullptr);
    sqlite3_bind_text(s, 1, user, -1, SQLITE_STATIC);
    std::string found = "none";
    if (sqlite3_step(s) == SQLITE_ROW) {
      found =
          std::to_string(sqlite3_column_int(s, 0)) + ":" + std::to_string(sqlite3_column_int(s, 1));
    }
    sqlite3_finalize(s);
    return found;
  };
  EXPECT_EQ(place("JOHN DOE"), "5:22");  // left by the hang-up, one page down
  EXPECT_EQ(place("MARY ROE"), "6:1");   // left by "q"; reopened at the top
  char* mode = nullptr;
  sqlite3_stmt* s = nullptr;
  sqlite3_prepare_v2(handle, "PRAGMA journal_mode", -1, &s, nullptr);
  if (sqlite3_step(s) == SQLITE_ROW) mode = sqlite3_mprintf("%s", sqlite3_column_text(s, 0));
  sqlite3_finalize(s);
  EXPECT_STREQ(mode, "wal");
  sqlite3_free(mode);
  sqlite3_close(handle);
}

TEST_F(Additions, TListsTheTranslationsAndTheChoiceIsRemembered) {
  auto run = Session("translations = first, second\nstyle = modern\n");
  for (const char* folder : {"first", "second"}) {
    fs::create_directories(run->Dir().PathOf(folder));
    for (int book = 1; book <= 66; ++book) {
      std::string line = std::string(folder) + " book " + std::to_string(book);
      line.resize(80, ' ');
      run->Dir().WriteFile(std::string(folder) + "/" + std::to_string(book), line);
    }
  }
  run->Dir().WriteFile(
      "second/lampwright.idx",
      "lampwright-index 1\nmodule testWEB\nname The Second Version\nlanguage en\n");
  ASSERT_TRUE((run->Launch(), Row23(*run, kModernMenu))) << run->Diagnostics();
  e2e::CallerTerminal& c = run->Caller();
  // The row can reach the pty in more than one read: wait for the key itself.
  EXPECT_TRUE(c.WaitFor([&] { return c.Row(23).find("T=Translation") != std::string::npos; }))
      << c.Row(23);
  c.Send("t\r");
  ASSERT_TRUE(c.WaitForText("Number of the translation to read")) << run->Diagnostics();
  EXPECT_EQ(c.Row(3).rfind("1. first  (in use)", 0), 0u) << c.Screen();
  EXPECT_EQ(c.Row(4).rfind("2. The Second Version", 0), 0u) << c.Screen();
  c.Send("2\r");
  ASSERT_TRUE(Row23(*run, kModernMenu)) << run->Diagnostics();
  c.Send("7\r");
  ASSERT_TRUE(c.WaitFor([&] { return c.Row(2).rfind("second book 7", 0) == 0; }))
      << run->Diagnostics();
  c.HangUp();
  ASSERT_EQ(run->WaitForExit(seconds(10)), 0) << run->Diagnostics();

  // The next call reads the second translation from the start.
  auto next = Session(
      "translations = first, second\nbookmarks = " + run->Dir().PathOf("lampwright.db") + "\n");
  fs::copy(run->Dir().PathOf("first"), next->Dir().PathOf("first"));
  fs::copy(run->Dir().PathOf("second"), next->Dir().PathOf("second"));
  ASSERT_TRUE((next->Launch(), Row23(*next, e2e::kMenuPrompt))) << next->Diagnostics();
  next->Caller().Send("8\r");
  ASSERT_TRUE(next->Caller().WaitFor([&] {
    return next->Caller().Row(2).rfind("second book 8", 0) == 0;
  })) << next->Diagnostics();
  next->Caller().Send("q");
  ASSERT_TRUE(Row23(*next, e2e::kMenuPrompt)) << next->Diagnostics();
  next->Caller().Send("e\r");
  EXPECT_EQ(next->WaitForExit(seconds(10)), 0) << next->Diagnostics();
}

}  // namespace
