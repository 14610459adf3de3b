#include "app/reading_plan.h"

#include <algorithm>
#include <cctype>
#include <sstream>

#include "machine/installed_paths.h"
#include "runtime/conversions.h"
#include "runtime/files.h"
#include "runtime/run_time_error.h"

namespace reading_plan {

namespace {

constexpr const char* kMagic = "lampwright-plan 1";
// The Bible's longest book has 150 chapters; a plan of ten years is far
// more than any board needs, so a file past these bounds is not a plan.
constexpr int kLastBook = 66;
constexpr int kLastChapter = 150;
constexpr size_t kMostDays = 3660;
constexpr size_t kMostChapters = 20000;

// "book:chapter" or "book:first-last" appended to `day`; false when `item`
// is not that form.
bool AddReading(const std::string& item, std::vector<Chapter>& day) {
  const size_t colon = item.find(':');
  if (colon == std::string::npos) return false;
  const int book = SmallNumber(item.substr(0, colon));
  const std::string chapters = item.substr(colon + 1);
  const size_t dash = chapters.find('-');
  const int first = SmallNumber(chapters.substr(0, dash));
  const int last = dash == std::string::npos ? first : SmallNumber(chapters.substr(dash + 1));
  if (book < 1 || book > kLastBook || first < 1 || last < first || last > kLastChapter) {
    return false;
  }
  for (int chapter = first; chapter <= last; ++chapter) day.push_back({book, chapter});
  return true;
}

}  // namespace

std::optional<Plan> Parse(const std::string& text, std::string* problem) {
  std::istringstream in(text);
  std::string line;
  Plan plan;
  bool magic = false;
  size_t chapters = 0;
  auto fail = [&](int number, const std::string& why) {
    if (problem) *problem = "line " + std::to_string(number) + ": " + why;
    return std::nullopt;
  };
  for (int number = 1; std::getline(in, line); ++number) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    line = Trim(line);
    if (line.empty() || line[0] == '#') continue;
    if (!magic) {
      if (line != kMagic)
        return fail(number, "not a reading plan (no \"" + std::string(kMagic) + "\")");
      magic = true;
      continue;
    }
    const size_t blank = line.find(' ');
    const std::string word = line.substr(0, blank);
    const std::string rest = blank == std::string::npos ? "" : Trim(line.substr(blank + 1));
    if (word == "name") {
      plan.name = rest;
      continue;
    }
    if (word != "day") return fail(number, "unknown item \"" + word + "\"");
    std::vector<Chapter> day;
    std::string items = rest;
    std::replace(items.begin(), items.end(), ',', ' ');
    std::istringstream readings(items);
    std::string item;
    while (readings >> item) {
      if (!AddReading(item, day)) {
        return fail(number, "\"" + item + "\" is not book:chapter or book:first-last");
      }
    }
    if (day.empty()) return fail(number, "a day with nothing to read");
    chapters += day.size();
    if (plan.days.size() == kMostDays || chapters > kMostChapters) {
      return fail(number, "more days or chapters than a plan holds");
    }
    plan.days.push_back(std::move(day));
  }
  if (!magic) return fail(1, "not a reading plan (empty)");
  if (plan.days.empty()) return fail(1, "a plan of no days");
  return plan;
}

std::optional<int64_t> DayNumber(const std::string& date) {
  if (date.size() != 10 || date[2] != '-' || date[5] != '-') return std::nullopt;
  for (size_t i : {0, 1, 3, 4, 6, 7, 8, 9}) {
    if (!std::isdigit(static_cast<unsigned char>(date[i]))) return std::nullopt;
  }
  const int month = std::stoi(date.substr(0, 2));
  const int day = std::stoi(date.substr(3, 2));
  int64_t year = std::stoi(date.substr(6, 4));
  if (month < 1 || month > 12 || day < 1 || day > 31) return std::nullopt;
  // Days from the civil date, counting years from March so that the leap
  // day is the last day of its year.
  year -= month <= 2 ? 1 : 0;
  const int64_t era = year / 400;
  const int64_t yearOfEra = year - era * 400;
  const int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + dayOfEra - 719468;
}

int Streak(const std::vector<int64_t>& finishedOn, int64_t today) {
  const std::set<int64_t> days(finishedOn.begin(), finishedOn.end());
  int64_t day = days.count(today) ? today : today - 1;
  int streak = 0;
  while (days.count(day)) {
    ++streak;
    --day;
  }
  return streak;
}

int CurrentDay(const std::set<int>& finished, int days) {
  for (int day = 1; day <= days; ++day) {
    if (!finished.count(day)) return day;
  }
  return 0;
}

std::string InstalledPlansFolder() {
  const std::string& data = installed::ForThisProgram().dataFolder;
  return data.empty() ? "" : data + "/plans";
}

std::string FindPlanFile(const std::string& name) {
  std::vector<std::string> candidates;
  if (name.find('/') != std::string::npos) {
    candidates.push_back(name);
  } else {
    candidates.push_back("plans/" + name);
    const std::string installed = InstalledPlansFolder();
    if (!installed.empty()) candidates.push_back(installed + "/" + name);
  }
  for (const std::string& path : candidates) {
    try {
      const std::string resolved = platform::files::Resolve(path);
      if (platform::files::CanOpenForReading(resolved)) return resolved;
    } catch (const platform::RunTimeError&) {
      // a path that cannot even be resolved: the next place
    }
  }
  return "";
}

}  // namespace reading_plan
