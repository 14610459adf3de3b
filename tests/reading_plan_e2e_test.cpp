// The reading plan through the real binary on a pty, under libfaketime for
// the dates: today's reading opens, chapters are marked read as the caller
// pages, and the day, what is read of it and the streak survive hang-ups and
// the next day, in both styles.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "tests/harness/door_run.h"
#include "tests/harness/fault_run.h"
#include "tests/harness/modern_prompts.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using std::chrono::seconds;

class ReadingPlan : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(fs::path(LAMPWRIGHT_BOOKS_DIR) / "lampwright.idx")) {
      GTEST_SKIP() << "King James book files missing";
    }
    REQUIRE_FAKETIME();
  }

  // A call on `date` at ten in the morning, in a door directory of its own
  // with the King James books and the shipped plan; every call keeps its
  // progress in the one database of the board.
  std::unique_ptr<DoorRun> Call(const std::string& date, const std::string& ini = "") {
    DoorRunOptions options = FakeClock("10:00:00", 1);
    options.environment["FAKETIME"] = "@" + date + " 10:00:00";
    options.bookLines = 0;
    auto run = std::make_unique<DoorRun>(options);
    if (!run->Dir().CopyKingJamesSet()) ADD_FAILURE() << "no King James set to copy";
    fs::create_directories(run->Dir().PathOf("plans"));
    fs::copy_file(fs::path(LAMPWRIGHT_PLANS_DIR) / "one-year.plan",
                  run->Dir().PathOf("plans/one-year.plan"));
    run->Dir().WriteFile("lampwright.ini", "[lampwright]\nbookmarks = " + Database() + "\n" + ini);
    run->Launch();
    return run;
  }
  std::string Database() const { return board_.PathOf("lampwright.db"); }
  // The first column of the first row `sql` gives on the board's database;
  // "(fails)" when it cannot be asked, "" when there is no row.
  std::string Ask(const std::string& sql) const {
    sqlite3* db = nullptr;
    sqlite3_stmt* s = nullptr;
    std::string answer = "(fails)";
    if (sqlite3_open(Database().c_str(), &db) == SQLITE_OK &&
        sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr) == SQLITE_OK) {
      answer = "";
      if (sqlite3_step(s) == SQLITE_ROW && sqlite3_column_text(s, 0) != nullptr) {
        answer = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
      }
    }
    sqlite3_finalize(s);
    sqlite3_close(db);
    return answer;
  }

  static bool TitleHas(DoorRun& run, const std::string& text) {
    return run.Caller().WaitFor(
        [&] { return run.Caller().Row(1).find(text) != std::string::npos; });
  }
  // Pages down until the title bar shows `text`; false after `pages` pages.
  static bool PageUntil(DoorRun& run, const std::string& text, int pages = 40) {
    CallerTerminal& c = run.Caller();
    for (int page = 0; page < pages; ++page) {
      run.WaitUntilQuiet(milliseconds(100));
      if (c.Row(1).find(text) != std::string::npos) return true;
      // The bar, drawn after the rows, changes with every page.
      const std::string before = c.Row(1);
      c.Send("3");
      if (!c.WaitFor([&] { return c.Row(1) != before; })) return false;
    }
    return false;
  }
  static void HangUp(DoorRun& run) {
    run.WaitUntilQuiet(milliseconds(100));
    run.Caller().HangUp();
    ASSERT_EQ(run.WaitForExit(seconds(10)), 0) << run.Diagnostics();
  }

  DoorDirectory board_;
};

TEST_F(ReadingPlan, ADayOpensMarksAndResumesAfterAHangUpAndTheNextDayKeepsTheStreak) {
  // 24 December, the modern style: R is on the catalogue's prompt.
  auto first = Call("2026-12-24", "style = modern\n");
  ASSERT_TRUE(first->WaitForPrompt(kModernMenu)) << first->Diagnostics();
  // The row can reach the pty in more than one read: wait for the key itself.
  EXPECT_TRUE(first->Caller().WaitFor([&] {
    return first->Caller().Row(23).find("R=Plan") != std::string::npos;
  })) << first->Caller().Row(23);
  first->Caller().Send("r\r");
  ASSERT_TRUE(first->WaitForPrompt(kModernViewer)) << first->Diagnostics();
  ASSERT_TRUE(TitleHas(*first, "Genesis 1  -  Day 1 of 365: 0 of 3 read, streak 0 days"))
      << first->Diagnostics();
  EXPECT_NE(first->Caller().Row(2).find("Chapter 1"), std::string::npos);
  // Read when its last verse comes on screen.
  ASSERT_TRUE(PageUntil(*first, "1 of 3 read")) << first->Diagnostics();
  EXPECT_TRUE(first->Caller().ScreenHas("31 And God saw every thing that he had made"))
      << first->Caller().Screen();
  HangUp(*first);

  // Later the same day, the classic style: R works there too; the catalogue's
  // prompt is the classic one, and the reading goes on at chapter 2.
  auto second = Call("2026-12-24");
  ASSERT_TRUE(second->WaitForPrompt(kMenuPrompt)) << second->Diagnostics();
  EXPECT_EQ(second->Caller().Row(23).find("R=Plan"), std::string::npos);
  second->Caller().Send("r\r");
  ASSERT_TRUE(second->WaitForPrompt(kViewerPrompt)) << second->Diagnostics();
  ASSERT_TRUE(TitleHas(*second, "Genesis 2  -  Day 1 of 365: 1 of 3 read, streak 0 days"))
      << second->Diagnostics();
  EXPECT_NE(second->Caller().Row(2).find("Chapter 2"), std::string::npos);
  ASSERT_TRUE(PageUntil(*second, "Day 1 of 365 read, streak 1 day")) << second->Diagnostics();
  // The next day of the plan may be read ahead.
  second->Caller().Send("q");
  ASSERT_TRUE(second->WaitForPrompt(kMenuPrompt)) << second->Diagnostics();
  second->Caller().Send("r\r");
  ASSERT_TRUE(TitleHas(*second, "Genesis 4  -  Day 2 of 365: 0 of 3 read, streak 1 day"))
      << second->Diagnostics();
  HangUp(*second);

  // 25 December: yesterday's finished day keeps the streak until today's.
  auto third = Call("2026-12-25", "style = modern\n");
  ASSERT_TRUE(third->WaitForPrompt(kModernMenu)) << third->Diagnostics();
  third->Caller().Send("r\r");
  ASSERT_TRUE(TitleHas(*third, "Genesis 4  -  Day 2 of 365: 0 of 3 read, streak 1 day"))
      << third->Diagnostics();
  ASSERT_TRUE(PageUntil(*third, "Day 2 of 365 read, streak 2 days")) << third->Diagnostics();
  third->Caller().Send("q");
  ASSERT_TRUE(third->WaitForPrompt(kModernMenu)) << third->Diagnostics();
  third->Caller().Send("e\r");
  ASSERT_EQ(third->WaitForExit(seconds(10)), 0) << third->Diagnostics();

  // The days are kept with the dates they were finished on: 20811 is
  // 2026-12-24 in days since 1970-01-01.
  EXPECT_EQ(Ask("SELECT group_concat(day || '@' || finished_on, ' ') FROM"
                " (SELECT * FROM plan_days WHERE user = 'JOHN DOE' ORDER BY day)"),
            "1@20811 2@20812");
}

TEST_F(ReadingPlan, ADayThatEndsABookGoesOnInTheNextBook) {
  // Days 1 to 15 read long ago: day 16 is Genesis 49 and 50, Exodus 1 and 2.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(Database().c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db,
                         "CREATE TABLE plan_days (user TEXT NOT NULL, plan TEXT NOT NULL,"
                         " day INTEGER NOT NULL, finished_on INTEGER NOT NULL,"
                         " PRIMARY KEY (user, plan, day));"
                         "WITH RECURSIVE d(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM d"
                         " WHERE n < 15) INSERT INTO plan_days"
                         " SELECT 'JOHN DOE', 'one-year.plan', n, 20000 FROM d;",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(db);
  auto run = Call("2026-12-24", "style = modern\n");
  ASSERT_TRUE(run->WaitForPrompt(kModernMenu)) << run->Diagnostics();
  run->Caller().Send("r\r");
  ASSERT_TRUE(TitleHas(*run, "Genesis 49  -  Day 16 of 365: 0 of 4 read, streak 0 days"))
      << run->Diagnostics();
  ASSERT_TRUE(PageUntil(*run, "2 of 4 read")) << run->Diagnostics();
  // At the end of Genesis a page down opens the day's next book.
  ASSERT_TRUE(PageUntil(*run, "Exodus 1  -  Day 16 of 365: 2 of 4 read")) << run->Diagnostics();
  EXPECT_NE(run->Caller().Row(2).find("Chapter 1"), std::string::npos) << run->Caller().Screen();
  ASSERT_TRUE(PageUntil(*run, "Day 16 of 365 read, streak 1 day")) << run->Diagnostics();
  run->Caller().Send("q");
  ASSERT_TRUE(run->WaitForPrompt(kModernMenu)) << run->Diagnostics();
  run->Caller().Send("e\r");
  EXPECT_EQ(run->WaitForExit(seconds(10)), 0) << run->Diagnostics();
}

TEST_F(ReadingPlan, TheGuestReadsADayButKeepsNoProgress) {
  const std::string ini = "style = modern\nguest = John Doe\n";
  auto first = Call("2026-12-24", ini);
  ASSERT_TRUE(first->WaitForPrompt(kModernMenu)) << first->Diagnostics();
  first->Caller().Send("r\r");
  ASSERT_TRUE(TitleHas(*first, "Genesis 1  -  Day 1 of 365: 0 of 3 read")) << first->Diagnostics();
  ASSERT_TRUE(PageUntil(*first, "1 of 3 read")) << first->Diagnostics();
  HangUp(*first);

  auto second = Call("2026-12-24", ini);
  ASSERT_TRUE(second->WaitForPrompt(kModernMenu)) << second->Diagnostics();
  second->Caller().Send("r\r");
  ASSERT_TRUE(TitleHas(*second, "Genesis 1  -  Day 1 of 365: 0 of 3 read"))
      << second->Diagnostics();
  HangUp(*second);
  // Nothing was kept: no database, or no plan rows in it.
  if (!fs::exists(Database())) return;
  EXPECT_EQ(Ask("SELECT count(*) FROM plan_chapters"), "0");
}

TEST_F(ReadingPlan, WithoutAPlanFileRSaysSoAndTheCatalogueComesBack) {
  auto run = Call("2026-12-24", "style = modern\nplan = lent.plan\n");
  ASSERT_TRUE(run->WaitForPrompt(kModernMenu)) << run->Diagnostics();
  EXPECT_EQ(run->Caller().Row(23).find("R=Plan"), std::string::npos) << run->Caller().Row(23);
  run->Caller().Send("r\r");
  ASSERT_TRUE(run->Caller().WaitForText("No reading plan is installed")) << run->Diagnostics();
  run->Caller().Send("\r");
  ASSERT_TRUE(run->WaitForPrompt(kModernMenu)) << run->Diagnostics();
  run->Caller().Send("e\r");
  EXPECT_EQ(run->WaitForExit(seconds(10)), 0) << run->Diagnostics();
  EXPECT_NE(run->Dir().ReadFile("lampwright.log").find("reading plan lent.plan: not found"),
            std::string::npos)
      << run->Dir().ReadFile("lampwright.log");
}

}  // namespace
}  // namespace e2e
