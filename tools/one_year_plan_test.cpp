#include "tools/one_year_plan.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <utility>

namespace {

TEST(OneYearPlan, ReadsEveryChapterOnceInOrderOverTheYear) {
  int oldTestament = 0, newTestament = 0;
  for (int book = 1; book <= 66; ++book) {
    (book <= 39 ? oldTestament : newTestament) += one_year_plan::ChaptersOf(book);
  }
  EXPECT_EQ(oldTestament, 929);
  EXPECT_EQ(newTestament, 260);

  std::istringstream in(one_year_plan::Text(365));
  std::string line;
  std::getline(in, line);
  EXPECT_EQ(line, "lampwright-plan 1");
  int days = 0;
  std::pair<int, int> last{1, 0};  // the chapter read last, as book and chapter
  int chapters = 0;
  while (std::getline(in, line)) {
    if (line.rfind("day ", 0) != 0) continue;
    ++days;
    int today = 0;
    std::istringstream items(line.substr(4));
    std::string item;
    while (items >> item) {
      int book = 0, first = 0, end = 0;
      char colon = 0, dash = 0;
      std::istringstream parts(item);
      parts >> book >> colon >> first;
      end = (parts >> dash >> end) ? end : first;
      // Each run follows the one before: the next chapter, or the next book's first.
      const std::pair<int, int> next = last.second == one_year_plan::ChaptersOf(last.first)
                                           ? std::pair{last.first + 1, 1}
                                           : std::pair{last.first, last.second + 1};
      ASSERT_EQ(std::pair(book, first), next) << line;
      last = {book, end};
      today += end - first + 1;
    }
    EXPECT_TRUE(today == 3 || today == 4) << line;
    chapters += today;
  }
  EXPECT_EQ(days, 365);
  EXPECT_EQ(chapters, 1189);
  EXPECT_EQ(last, std::pair(66, 22));
}

}  // namespace
