#include "tools/one_year_plan.h"

#include <array>
#include <string>
#include <vector>

namespace one_year_plan {

namespace {

// The chapters of the 66 books, Genesis to Revelation (929 in the Old
// Testament, 260 in the New).
constexpr std::array<int, 66> kChapters = {
    50, 40, 27, 36, 34, 24, 21, 4, 31, 24, 22, 25, 29, 36, 10, 13, 10, 42, 150, 31, 12, 8,
    66, 52, 5,  48, 12, 14, 3,  9, 1,  4,  7,  3,  3,  3,  2,  14, 4,  28, 16,  24, 21, 28,
    16, 16, 13, 6,  6,  4,  4,  5, 3,  6,  4,  3,  1,  13, 5,  5,  3,  5,  1,   1,  1,  22};

struct Chapter {
  int book;
  int chapter;
};

// One day's readings: runs of chapters of one book as "book:first-last".
std::string DayLine(const std::vector<Chapter>& day) {
  std::string line = "day";
  for (size_t i = 0; i < day.size();) {
    size_t end = i;
    while (end + 1 < day.size() && day[end + 1].book == day[i].book) ++end;
    line += " " + std::to_string(day[i].book) + ":" + std::to_string(day[i].chapter);
    if (end > i) line += "-" + std::to_string(day[end].chapter);
    i = end + 1;
  }
  return line + "\n";
}

}  // namespace

int ChaptersOf(int book) {
  if (book < 1 || book > static_cast<int>(kChapters.size())) return 0;
  return kChapters[static_cast<size_t>(book - 1)];
}

std::string Text(int days) {
  std::vector<Chapter> all;
  for (int book = 1; book <= static_cast<int>(kChapters.size()); ++book) {
    for (int chapter = 1; chapter <= ChaptersOf(book); ++chapter) all.push_back({book, chapter});
  }
  std::string text =
      "lampwright-plan 1\n"
      "# Every chapter of the Bible once, in order, over " +
      std::to_string(days) +
      " days.\n"
      "name The Bible in a year\n";
  // Day d reads chapters d*N/days up to (d+1)*N/days: the days differ by one
  // chapter at most.
  const size_t count = all.size();
  for (int d = 0; d < days; ++d) {
    const size_t first = count * static_cast<size_t>(d) / static_cast<size_t>(days);
    const size_t last = count * static_cast<size_t>(d + 1) / static_cast<size_t>(days);
    text += DayLine(std::vector<Chapter>(all.begin() + static_cast<std::ptrdiff_t>(first),
                                         all.begin() + static_cast<std::ptrdiff_t>(last)));
  }
  return text;
}

}  // namespace one_year_plan
