#include "app/reading_plan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/system.h"
#include "runtime/memory_fixture.h"

namespace {

using reading_plan::Chapter;

TEST(ReadingPlanFile, ParsesDaysOfChaptersAndRanges) {
  const std::optional<reading_plan::Plan> plan = reading_plan::Parse(
      "# a board's own plan\r\n"
      "lampwright-plan 1\r\n"
      "name Psalms and Gospels\n"
      "\n"
      "day 19:1-2 40:1\n"
      "  # comments and blank lines between days\n"
      "day 1:50, 2:1\n",
      nullptr);
  ASSERT_TRUE(plan);
  EXPECT_EQ(plan->name, "Psalms and Gospels");
  ASSERT_EQ(plan->days.size(), 2u);
  EXPECT_EQ(plan->days[0], (std::vector<Chapter>{{19, 1}, {19, 2}, {40, 1}}));
  EXPECT_EQ(plan->days[1], (std::vector<Chapter>{{1, 50}, {2, 1}}));
}

TEST(ReadingPlanFile, RefusesWhatIsNoPlanNamingTheLine) {
  struct Case {
    const char* text;
    const char* problem;
  };
  const Case cases[] = {
      {"", "line 1: not a reading plan (empty)"},
      {"day 1:1\n", "line 1: not a reading plan"},
      {"lampwright-plan 2\nday 1:1\n", "line 1: not a reading plan"},
      {"lampwright-plan 1\nname Nothing\n", "a plan of no days"},
      {"lampwright-plan 1\nday\n", "line 2: a day with nothing to read"},
      {"lampwright-plan 1\nday 1:1\nweek 2:1\n", "line 3: unknown item \"week\""},
      {"lampwright-plan 1\nday 67:1\n", "line 2: \"67:1\" is not"},
      {"lampwright-plan 1\nday 0:1\n", "\"0:1\" is not"},
      {"lampwright-plan 1\nday 1:0\n", "\"1:0\" is not"},
      {"lampwright-plan 1\nday 19:151\n", "\"19:151\" is not"},
      {"lampwright-plan 1\nday 1:5-3\n", "\"1:5-3\" is not"},
      {"lampwright-plan 1\nday 1:3-\n", "\"1:3-\" is not"},
      {"lampwright-plan 1\nday Gen:1\n", "\"Gen:1\" is not"},
      {"lampwright-plan 1\nday 1\n", "\"1\" is not"},
      {"lampwright-plan 1\nday 1:+2\n", "\"1:+2\" is not"},
      {"lampwright-plan 1\nday 1:0001\n", "\"1:0001\" is not"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string problem;
    EXPECT_FALSE(reading_plan::Parse(c.text, &problem));
    EXPECT_NE(problem.find(c.problem), std::string::npos) << problem;
  }
}

TEST(ReadingPlanFile, RefusesAPlanOfMoreDaysThanTenYears) {
  std::string text = "lampwright-plan 1\n";
  for (int day = 0; day < 3661; ++day) text += "day 1:1\n";
  std::string problem;
  EXPECT_FALSE(reading_plan::Parse(text, &problem));
  EXPECT_NE(problem.find("line 3662: more days"), std::string::npos) << problem;
}

TEST(ReadingPlanDays, DayNumbersOfTheClocksDates) {
  platform::MemoryMachine machine;
  struct Case {
    int year, month, day;
    int64_t number;
  };
  const Case cases[] = {
      {1970, 1, 1, 0},       {2000, 2, 29, 11016},  {2000, 3, 1, 11017},
      {2026, 12, 24, 20811}, {2026, 12, 31, 20818}, {2027, 1, 1, 20819},
      {2028, 2, 28, 21242},  {2028, 2, 29, 21243},  {2028, 3, 1, 21244},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.year) + "-" + std::to_string(c.month) + "-" +
                 std::to_string(c.day));
    // Just before and just after midnight the date is the same day.
    machine.system.SetClock(c.year, c.month, c.day, 0, 0, 0);
    EXPECT_EQ(reading_plan::DayNumber(platform::Current().Date()), c.number);
    machine.system.Advance(86399);
    EXPECT_EQ(reading_plan::DayNumber(platform::Current().Date()), c.number);
    machine.system.Advance(1);
    EXPECT_EQ(reading_plan::DayNumber(platform::Current().Date()), c.number + 1);
  }
  for (const char* bad : {"", "12-24-26", "13-01-2026", "00-10-2026", "12-32-2026", "12/24/2026",
                          "1a-24-2026", "2026-12-24"}) {
    EXPECT_FALSE(reading_plan::DayNumber(bad)) << bad;
  }
}

TEST(ReadingPlanDays, TheStreakEndsTodayOrYesterday) {
  struct Case {
    std::vector<int64_t> finished;
    int64_t today;
    int streak;
  };
  const Case cases[] = {
      {{}, 100, 0},
      {{100}, 100, 1},
      {{99}, 100, 1},  // yesterday's still counts until today ends
      {{98}, 100, 0},  // a day missed breaks it
      {{97, 98, 99}, 100, 3},
      {{97, 98, 99, 100}, 100, 4},
      {{100, 100, 99, 99}, 100, 2},  // several plan days on one date count once
      {{90, 91, 99, 100}, 100, 2},
      {{101}, 100, 0},  // a date after today (the clock was set back) is not counted
  };
  for (const Case& c : cases) {
    EXPECT_EQ(reading_plan::Streak(c.finished, c.today), c.streak) << c.today;
  }
}

TEST(ReadingPlanDays, TheCurrentDayIsTheFirstNotFinished) {
  EXPECT_EQ(reading_plan::CurrentDay({}, 365), 1);
  EXPECT_EQ(reading_plan::CurrentDay({1, 2, 3}, 365), 4);
  EXPECT_EQ(reading_plan::CurrentDay({1, 3}, 365), 2);  // a day left out comes first
  EXPECT_EQ(reading_plan::CurrentDay({1, 2}, 2), 0);
  EXPECT_EQ(reading_plan::CurrentDay({400}, 2), 1);  // a day past the plan's end is ignored
}

}  // namespace
