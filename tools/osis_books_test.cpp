#include "tools/osis_books.h"

#include <gtest/gtest.h>

namespace books {
namespace {

TEST(OsisBooks, NumbersFollowTheCatalogue) {
  for (size_t i = 0; i < kOsisBooks.size(); ++i) {
    EXPECT_EQ(kOsisBooks[i].number, static_cast<int>(i) + 1);
    EXPECT_EQ(BookNumberOfOsis(kOsisBooks[i].osis), kOsisBooks[i].number);
  }
  EXPECT_EQ(kOsisBooks[21].name, "Song Of Solomon");
  EXPECT_EQ(kOsisBooks[65].name, "The Revelation");
}

TEST(OsisBooks, BooksWithoutANumber) {
  for (const char* osis : {"Tob", "Sir", "1Macc", "EsthGr", "AddPs", "", "gen", "Psa"}) {
    EXPECT_EQ(BookNumberOfOsis(osis), 0) << osis;
  }
}

TEST(OsisBooks, OnlyThePsalmsArePsalms) {
  for (const OsisBook& book : kOsisBooks) EXPECT_EQ(book.psalter, book.number == 19) << book.osis;
}

}  // namespace
}  // namespace books
