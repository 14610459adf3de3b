#include "tools/book_index.h"

#include <gtest/gtest.h>

namespace books {
namespace {

TEST(IndexText, HeaderThenOneLinePerChapter) {
  std::vector<IndexedBook> index = {
      {31, {{1, 1, {{1, 2}, {2, 3}, {21, 30}}}}, "", {}},
      {19, {{1, 1, {{1, 2}}}, {2, 8, {{1, 9}}}}, "Salmos", {"SAL", "SALMOS"}},
  };
  EXPECT_EQ(IndexText("engWEB2015eb", "World\nEnglish Bible", "en", index),
            "lampwright-index 1\n"
            "module engWEB2015eb\n"
            "name World English Bible\n"
            "language en\n"
            "title 19 Salmos\n"
            "alias 19 SAL\n"
            "alias 19 SALMOS\n"
            "book 31\n"
            "1 1 1:2 2:3 21:30\n"
            "book 19\n"
            "1 1 1:2\n"
            "2 8 1:9\n");
}

}  // namespace
}  // namespace books
