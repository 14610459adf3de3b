#include "app/todays_reading.h"

#include <algorithm>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/bookmarks.h"
#include "app/parallel_view.h"
#include "app/reader.h"
#include "app/reading_plan.h"
#include "app/translations.h"
#include "display/colors.h"
#include "display/display_text.h"
#include "input/prompts.h"
#include "platform/system.h"
#include "runtime/conversions.h"
#include "runtime/files.h"
#include "runtime/run_time_error.h"
#include "session/session.h"
#include "session/session_log.h"
#include "session/settings.h"

namespace todays_reading {

namespace {

// A plan of ten years of long days is some 100 KB; a far larger file is not
// a plan and is not read.
constexpr int64_t kLargestPlan = 1024 * 1024;

using reading_plan::Chapter;

struct Reading {
  bool active = false;
  std::string user;
  std::string planKey;  // the settings' plan name, as the progress is kept
  reading_plan::Plan plan;
  int day = 0;  // 1-based
  std::set<Chapter> read;
  std::vector<int64_t> finishedOn;  // the dates days were finished
  int64_t today = 0;
  bool done = false;
};

Reading& Current() {
  static Reading reading;
  return reading;
}

int64_t Today() { return reading_plan::DayNumber(platform::Current().Date()).value_or(0); }

// Said on row 12 in both styles, as a missing book is, until Enter.
void Tell(const std::string& text) {
  DisplayText(
      text,
      {.fg = kBrightRed, .beep = true, .row = 12, .column = 1, .newLine = true, .center = true});
  PressEnter();
}

// The plan file's text, "" (and a log line) when it cannot be had.
std::string ReadPlanFile(const std::string& name) {
  const std::string path = reading_plan::FindPlanFile(name);
  if (path.empty()) {
    const std::string installed = reading_plan::InstalledPlansFolder();
    session_log::Write("reading plan " + name + ": not found in plans/" +
                       (installed.empty() ? "" : " or " + installed));
    return "";
  }
  try {
    return platform::files::ReadAll(path, kLargestPlan);
  } catch (const platform::RunTimeError& e) {
    session_log::Write(session_log::PathForLog(path) +
                       ": cannot be read as a reading plan (error " + std::to_string(e.number()) +
                       ")");
    return "";
  }
}

const std::vector<Chapter>& DayChapters(const Reading& r) {
  return r.plan.days[static_cast<size_t>(r.day - 1)];
}

// The first chapter of the day not read yet, in the plan's order; none when
// every one is.
std::optional<Chapter> FirstUnread(const Reading& r, int notInBook = 0) {
  for (const Chapter& c : DayChapters(r)) {
    if (c.book != notInBook && !r.read.count(c)) return c;
  }
  return std::nullopt;
}

// The caller's day and what is read of it, from the database; false when
// the whole plan is read.
bool LoadProgress(Reading& r) {
  std::set<int> finished;
  r.finishedOn.clear();
  for (const auto& [day, on] : bookmarks::PlanDaysFinished(r.user, r.planKey)) {
    finished.insert(day);
    r.finishedOn.push_back(on);
  }
  r.day = reading_plan::CurrentDay(finished, static_cast<int>(r.plan.days.size()));
  if (r.day == 0) return false;
  r.read.clear();
  for (const auto& [book, chapter] : bookmarks::PlanChaptersRead(r.user, r.planKey, r.day)) {
    r.read.insert({book, chapter});
  }
  r.done = false;
  return true;
}

void FinishDay(Reading& r) {
  r.done = true;
  bookmarks::FinishPlanDay(r.user, r.planKey, r.day, r.today);
  r.finishedOn.push_back(r.today);
}

// The line a chapter starts on (its heading) in the open translation; line 1
// when the index does not know it.
int32_t FirstLineOf(const Chapter& c) {
  const int32_t line = translations::IndexOf(c.book).LineOf(c.chapter, 0);
  return line > 0 ? line : 1;
}

// The first line of chapter `chapter`'s last verse in `index`; 0 when the
// index has no such chapter.
int32_t LastVerseLine(const translations::BookIndex& index, int chapter) {
  int32_t line = 0;
  for (const translations::VersePlace& p : index.places) {
    if (p.chapter == chapter) line = std::max(line, p.line);
  }
  return line;
}

// Clears the reading however the viewer is left.
class ReadingOpen {
 public:
  ReadingOpen() { Current().active = true; }
  ~ReadingOpen() { Current() = Reading{}; }
  ReadingOpen(const ReadingOpen&) = delete;
  ReadingOpen& operator=(const ReadingOpen&) = delete;
};

}  // namespace

void Open() {
  ShownScreen shown("the reading plan");
  Reading& r = Current();
  r = Reading{};
  r.user = Trim(DoorSession.userName);
  r.planKey = settings::Current().plan;
  const std::string text = ReadPlanFile(r.planKey);
  if (text.empty()) {
    Tell("No reading plan is installed");
    return;
  }
  std::string problem;
  std::optional<reading_plan::Plan> plan = reading_plan::Parse(text, &problem);
  if (!plan) {
    session_log::Write("reading plan " + r.planKey + ": " + problem);
    Tell("The reading plan cannot be read");
    return;
  }
  r.plan = std::move(*plan);
  r.today = Today();
  // A day whose chapters were all read before its end was kept (a hang-up
  // in between) is finished now.
  std::optional<Chapter> first;
  bool finishedAll = false;
  for (size_t pass = 0; !first && pass <= r.plan.days.size(); ++pass) {
    finishedAll = !LoadProgress(r);
    if (finishedAll) break;
    first = FirstUnread(r);
    if (!first) FinishDay(r);
  }
  if (finishedAll) {
    Tell("You have read the whole plan: " + std::to_string(r.plan.days.size()) + " days");
    return;
  }
  if (!first) {  // the database kept the chapters but not the finished days
    Tell("The reading plan's progress cannot be kept");
    return;
  }
  if (translations::IndexOf(first->book).Empty()) {
    Tell("The reading plan needs the index of chapters and verses");
    return;
  }
  ReadingOpen open;
  ReaderState.hitLine = 0;
  OpenBookAt(std::to_string(first->book), BookNameOf(first->book), FirstLineOf(*first));
}

bool Active() { return Current().active; }

void NotePage() {
  Reading& r = Current();
  if (!r.active || r.done) return;
  const int book = ReaderState.bookNumber;
  const translations::BookIndex& index = translations::IndexOf(book);
  const int32_t top = parallel_view::BookLineOf(ReaderState.topLine);
  const int32_t bottom =
      parallel_view::BookLineOf(std::min(ReaderState.bottomLine, ReaderState.lineCount));
  for (const Chapter& c : DayChapters(r)) {
    if (c.book != book || r.read.count(c)) continue;
    const int32_t last = LastVerseLine(index, c.chapter);
    // A chapter this translation lacks has nothing to read.
    if (last != 0 && (last < top || last > bottom)) continue;
    r.read.insert(c);
    bookmarks::MarkPlanChapter(r.user, r.planKey, r.day, c.book, c.chapter);
  }
  if (!FirstUnread(r)) FinishDay(r);
}

std::string TitleNote() {
  const Reading& r = Current();
  if (!r.active) return "";
  const int streak = reading_plan::Streak(r.finishedOn, r.today);
  const std::string days = std::to_string(streak) + (streak == 1 ? " day" : " days");
  const std::string of =
      "Day " + std::to_string(r.day) + " of " + std::to_string(r.plan.days.size());
  if (r.done) return of + " read, streak " + days;
  return of + ": " + std::to_string(r.read.size()) + " of " +
         std::to_string(DayChapters(r).size()) + " read, streak " + days;
}

void NextReading() {
  Reading& r = Current();
  if (!r.active) return;
  const std::optional<Chapter> next = FirstUnread(r, ReaderState.bookNumber);
  if (!next) return;
  LoadBookFile(std::to_string(next->book));
  ReaderState.bookName = BookNameOf(next->book);
  ReaderState.screen = ReaderState.bookName;
  ReaderState.hitLine = 0;
  ReaderState.topLine = FirstLineOf(*next);
  ReaderState.bottomLine = ReaderState.topLine + 20;
  RedrawViewer();
}

}  // namespace todays_reading
