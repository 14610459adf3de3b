// A reading plan: a text file of days, each the chapters to read that day
// (the door ships one through the whole Bible in a year; a sysop may add
// others), and the arithmetic of a caller's progress through it.
//
// The file's form, one item a line, "#" starting a comment line:
//   lampwright-plan 1
//   name One year through the Bible
//   day 1:1-3
//   day 1:50 2:1-2
// Each "day" line is the next day of the plan; its readings are a book
// number (1 to 66), ":" and a chapter or a range of chapters.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace reading_plan {

struct Chapter {
  int book = 0;  // 1 to 66
  int chapter = 0;
  bool operator==(const Chapter&) const = default;
  auto operator<=>(const Chapter&) const = default;
};

struct Plan {
  std::string name;
  std::vector<std::vector<Chapter>> days;  // day 1 first
};

/// The plan in `text`; none when it is not a plan, with the first fault (and
/// its line) in `problem`.
std::optional<Plan> Parse(const std::string& text, std::string* problem);

/// The days since 1970-01-01 of a date as the clock gives it ("MM-DD-YYYY");
/// none for any other text.
std::optional<int64_t> DayNumber(const std::string& date);

/// The days in a row, ending today or yesterday, on each of which a plan day
/// was finished (`finishedOn` holds the day numbers, in any order, repeats
/// allowed); 0 when neither today nor yesterday was one.
int Streak(const std::vector<int64_t>& finishedOn, int64_t today);

/// The plan day to read now: the first of 1 to `days` not in `finished`; 0
/// when every day is finished.
int CurrentDay(const std::set<int>& finished, int days);

/// Where the door looks for the plan file named `name` (the settings' plan
/// key): a name with a "/" is a path from the door's directory; any other
/// name is looked for in the door's plans/ folder, then in the plans/
/// folder of the data the door was installed with (share/lampwright). The first that exists; ""
/// when none does.
std::string FindPlanFile(const std::string& name);

/// The installed folder of plan files; "" when the program is not installed
/// under a prefix.
std::string InstalledPlansFolder();

}  // namespace reading_plan
