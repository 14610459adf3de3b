#include "app/translations.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/reader_test_fixture.h"
#include "session/settings.h"

namespace {

using reader_test::ReaderTest;

const char kIndex[] =
    "lampwright-index 1\n"
    "module engWEB2015eb\n"
    "name World English Bible\n"
    "language en\n"
    "book 19\n"
    "1 1 1:2 2:4 3:5\n"
    "2 8 1:9 2:11\n"
    "book 31\n"
    "1 1 1:2 2:3 21:30\n";

TEST(BookIndexFile, ParsesTheHeaderAndTheBooks) {
  translations::Translation about;
  std::vector<translations::BookIndex> books;
  ASSERT_TRUE(translations::ParseIndex(kIndex, &about, &books));
  EXPECT_EQ(about.module, "engWEB2015eb");
  EXPECT_EQ(about.name, "World English Bible");
  EXPECT_EQ(about.language, "en");
  ASSERT_EQ(books.size(), 67u);
  const translations::BookIndex& psalms = books[19];
  EXPECT_EQ(psalms.Chapters(), 2);
  EXPECT_TRUE(books[1].Empty());

  struct Case {
    int chapter, verse;
    int32_t line;
  };
  for (const Case& c : {Case{1, 0, 1}, Case{1, 1, 2}, Case{1, 3, 5}, Case{2, 0, 8}, Case{2, 2, 11},
                        Case{2, 3, 0}, Case{3, 0, 0}}) {
    EXPECT_EQ(psalms.LineOf(c.chapter, c.verse), c.line) << c.chapter << ":" << c.verse;
  }
  // Each line belongs to the last place at or above it; a wrapped verse's
  // second line to that verse, the blank before a heading to the verse above.
  struct At {
    int32_t line;
    int chapter, verse;
  };
  for (const At& a : {At{1, 1, 0}, At{3, 1, 1}, At{7, 1, 3}, At{8, 2, 0}, At{40, 2, 2}}) {
    const translations::VersePlace* p = psalms.At(a.line);
    ASSERT_NE(p, nullptr) << a.line;
    EXPECT_EQ(p->chapter, a.chapter) << a.line;
    EXPECT_EQ(p->verse, a.verse) << a.line;
  }
  EXPECT_EQ(psalms.At(0), nullptr);
  EXPECT_EQ(books[31].LineOf(1, 21), 30);
}

TEST(BookIndexFile, RefusesOtherTextsAndSkipsBadLines) {
  std::vector<translations::BookIndex> books;
  EXPECT_FALSE(translations::ParseIndex("", nullptr, &books));
  EXPECT_FALSE(translations::ParseIndex("Chapter 1\n", nullptr, &books));
  ASSERT_TRUE(translations::ParseIndex(
      "lampwright-index 1\nbook 99\n1 1 1:2\nbook 2\nx y\n1 1 1:2 bad 3: :4 2:3\n-1 5\n", nullptr,
      &books));
  ASSERT_EQ(books[2].places.size(), 3u);
  EXPECT_EQ(books[2].LineOf(1, 2), 3);
}

class TranslationsTest : public ReaderTest {
 protected:
  void Offer(std::vector<std::string> folders) {
    settings::Settings s;
    s.translations = std::move(folders);
    settings::Install(s);
    translations::Reset();
  }
};

TEST_F(TranslationsTest, WithoutTranslationsTheBooksAreInTheDoorsDirectory) {
  ASSERT_EQ(translations::Offered().size(), 1u);
  EXPECT_EQ(translations::Offered()[0].folder, "");
  EXPECT_EQ(translations::BookFilePath("19"), "19");
  EXPECT_TRUE(translations::IndexOf(19).Empty());
  door.WriteFile(translations::kIndexFileName, kIndex);
  translations::Reset();
  EXPECT_EQ(translations::IndexOf(19).Chapters(), 2);
  EXPECT_EQ(translations::Offered()[0].name, "World English Bible");
}

TEST_F(TranslationsTest, TheChosenTranslationsFolderHoldsTheBooks) {
  std::filesystem::create_directories(door.Dir() + "/web");
  std::filesystem::create_directories(door.Dir() + "/kjv");
  door.WriteFile("web/" + std::string(translations::kIndexFileName), kIndex);
  door.WriteFile("web/19", std::string(80, ' '));
  door.WriteFile("kjv/1", std::string(80, ' '));
  Offer({"kjv", "web"});
  ASSERT_EQ(translations::Offered().size(), 2u);
  EXPECT_EQ(translations::Offered()[0].name, "kjv");  // no index: its folder's name
  EXPECT_EQ(translations::Offered()[1].name, "World English Bible");
  EXPECT_EQ(translations::Chosen(), 0);
  EXPECT_EQ(translations::BookFilePath("1"), "kjv/1");
  EXPECT_TRUE(translations::IndexOf(19).Empty());
  EXPECT_TRUE(translations::Choose(1));
  EXPECT_EQ(translations::BookFilePath("66"), "web/66");
  EXPECT_EQ(translations::IndexOf(19).Chapters(), 2);
  EXPECT_FALSE(translations::Choose(2));
  EXPECT_FALSE(translations::Choose(-1));
  EXPECT_EQ(translations::Chosen(), 1);
  EXPECT_EQ(translations::Find("engWEB2015eb"), 1);
  EXPECT_EQ(translations::Find("kjv"), 0);
  EXPECT_EQ(translations::Find("spa"), -1);
}

// A translation whose folder is missing or holds no book file is logged and
// not offered; with none left the door reads its own directory.
TEST_F(TranslationsTest, TranslationsWithoutTheirBooksAreNotOffered) {
  std::filesystem::create_directories(door.Dir() + "/empty");
  door.WriteFile("empty/" + std::string(translations::kIndexFileName), kIndex);
  std::filesystem::create_directories(door.Dir() + "/kjv");
  door.WriteFile("kjv/66", std::string(80, ' '));
  Offer({"gone", "empty", "kjv"});
  ASSERT_EQ(translations::Offered().size(), 1u);
  EXPECT_EQ(translations::Offered()[0].folder, "kjv");
  const std::string log = door.ReadFile("lampwright.log");
  EXPECT_NE(
      log.find("translation gone is not offered: its folder " + door.Dir() + "/gone is missing"),
      std::string::npos)
      << log;
  EXPECT_NE(log.find("translation empty is not offered: its folder " + door.Dir() +
                     "/empty holds no book files"),
            std::string::npos)
      << log;

  Offer({"gone", "empty"});
  ASSERT_EQ(translations::Offered().size(), 1u);
  EXPECT_EQ(translations::Offered()[0].folder, "");
}

}  // namespace
