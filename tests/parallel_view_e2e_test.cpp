// Two translations side by side through the real binary on a pty: the King
// James and the World English Bible built by the book builder, paged through
// a chapter verse by verse, Go to, and the way back to one translation.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <regex>
#include <string>

#include "tests/harness/door_run.h"
#include "tests/harness/modern_prompts.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using std::chrono::seconds;

constexpr int kWhite = 15;
constexpr int kYellow = 14;  // the first translation's verse that Go to marks
constexpr int kCyan = 11;    // the second translation

// The verse number a row begins with, 0 for a row that goes on with a verse
// or holds none.
int VerseOf(const std::string& row) {
  static const std::regex verse("^ ?([0-9]{1,3}) [^ ]");
  std::smatch m;
  return std::regex_search(row, m, verse) ? std::stoi(m[1]) : 0;
}

// Whether rows 2 to 22 keep the two translations in step: every verse of the
// second (cyan) comes right after the same verse of the first (white), and
// the first's verses follow one another. `verses` counts the verses seen.
std::string OutOfStep(const CallerTerminal& c, int* verses) {
  int first = 0;   // the first translation's verse in progress
  int second = 0;  // the second's
  for (int row = 2; row <= 22; ++row) {
    const std::string text = c.Row(row);
    const int verse = VerseOf(text);
    if (text.find("Chapter ") != std::string::npos) {
      if (first != 0 && second != first) return "verse " + std::to_string(first) + " has no second";
      first = second = 0;  // the next chapter's verses count from 1
      continue;
    }
    if (verse == 0) continue;
    const int fg = c.Foreground(row, 2);
    if (fg == kWhite || fg == kYellow) {
      if (first != 0 && second != first) return "verse " + std::to_string(first) + " has no second";
      if (first != 0 && verse != first + 1) return "row " + std::to_string(row) + " skips a verse";
      first = verse;
      ++*verses;
    } else if (fg == kCyan) {
      // The page may start with the second translation's half of a verse.
      if (first != 0 && verse != first) return "row " + std::to_string(row) + " is out of step";
      second = verse;
    } else {
      return "row " + std::to_string(row) + " in colour " + std::to_string(fg);
    }
  }
  return "";
}

TEST(ParallelView, PagesThroughAChapterWithBothTranslationsInStep) {
  if (!fs::exists(fs::path(LAMPWRIGHT_BOOKS_DIR) / "lampwright.idx")) {
    GTEST_SKIP() << "King James book files missing";
  }
  DoorRunOptions options;
  options.bookLines = 0;
  DoorRun run(options);
  fs::copy(LAMPWRIGHT_BOOKS_DIR, run.Dir().PathOf("kjv"), fs::copy_options::recursive);
  const std::string why = run.Dir().BuildBooks("engWEB2015eb", "web");
  if (!why.empty()) GTEST_SKIP() << why << " (sword-text-web)";
  run.Dir().WriteFile("lampwright.ini", "[lampwright]\nstyle = modern\ntranslations = kjv, web\n");
  run.Launch();
  CallerTerminal& c = run.Caller();
  ASSERT_TRUE(run.WaitForPrompt("Book 1-66")) << run.Diagnostics();
  c.Send("43\r");
  ASSERT_TRUE(run.WaitForPrompt(kModernViewer)) << run.Diagnostics();
  // The row can reach the pty in more than one read: wait for the key itself.
  EXPECT_TRUE(c.WaitFor([&] { return c.Row(23).find("P=Both") != std::string::npos; }))
      << c.Row(23);
  auto title = [&](const std::string& text) {
    return c.WaitFor([&] { return c.Row(1).find(text) != std::string::npos; });
  };

  c.Send("p");
  ASSERT_TRUE(title("John 1  -  King James Version | World English Bible")) << run.Diagnostics();
  ASSERT_TRUE(c.WaitFor([&] { return c.Row(6).rfind("   God.", 0) == 0; })) << run.Diagnostics();
  EXPECT_EQ(c.Row(3).rfind(" 1 In the beginning was the Word", 0), 0u) << c.Screen();
  EXPECT_EQ(c.Foreground(3, 2), kWhite);
  EXPECT_EQ(c.Row(5).rfind(" 1 In the beginning was the Word", 0), 0u) << c.Screen();
  EXPECT_EQ(c.Foreground(5, 2), kCyan);
  EXPECT_EQ(c.Background(5, 2), 1);

  // Page by page to the next chapter: every page in step, no verse lost.
  run.WaitUntilQuiet(milliseconds(100));
  int verses = 0;
  std::string page;
  for (int pages = 0; c.Row(1).find("John 2") == std::string::npos; ++pages) {
    ASSERT_LT(pages, 20) << c.Screen();
    ASSERT_EQ(OutOfStep(c, &verses), "") << c.Screen();
    // The bar, drawn after the rows, names the new top verse: the page is whole.
    page = c.Row(1);
    c.Send("3");
    ASSERT_TRUE(c.WaitFor([&] { return c.Row(1) != page; })) << run.Diagnostics();
  }
  EXPECT_GE(verses, 51);  // John 1's 51, and chapter 2's first on the page they share

  // Up goes back a row, PgUp a page, as in the one-translation view.
  c.Send("9");
  ASSERT_TRUE(title("John 1:")) << run.Diagnostics();
  run.WaitUntilQuiet(milliseconds(100));
  EXPECT_EQ(OutOfStep(c, &verses), "") << c.Screen();

  // Go to a verse: the first translation's verse on row 2, the second's after it.
  c.Send("g");
  ASSERT_TRUE(c.WaitForText("GO TO CHAPTER OR CHAPTER:VERSE: ")) << run.Diagnostics();
  c.Send("3:16\r");
  ASSERT_TRUE(title("John 3:16  -  King James")) << run.Diagnostics();
  ASSERT_TRUE(c.WaitFor([&] { return c.Row(2).rfind("16 For God so loved the world", 0) == 0; }))
      << run.Diagnostics();
  run.WaitUntilQuiet(milliseconds(100));
  int row = 3;
  while (row < 22 && VerseOf(c.Row(row)) == 0) ++row;
  EXPECT_EQ(c.Row(row).rfind("16 For God so loved the world", 0), 0u) << c.Screen();
  EXPECT_EQ(c.Foreground(row, 2), kCyan);
  EXPECT_EQ(c.Foreground(2, 2), kYellow);  // the verse gone to is marked
  EXPECT_EQ(OutOfStep(c, &verses), "") << c.Screen();

  // P again: one translation, at the same verse.
  c.Send("p");
  ASSERT_TRUE(c.WaitFor([&] {
    return c.Row(1).find("World English") == std::string::npos &&
           c.Row(1).find("John 3:16") != std::string::npos;
  })) << run.Diagnostics();
  ASSERT_TRUE(c.WaitFor([&] {
    return c.Row(2).rfind("16 For God so loved", 0) == 0 &&
           c.Row(4).find("17 For God sent not his Son") != std::string::npos;
  })) << c.Screen();

  // Left in the parallel view, the bookmark is still the book's line.
  c.Send("p");
  ASSERT_TRUE(title("World English")) << run.Diagnostics();
  c.Send("q");
  ASSERT_TRUE(run.WaitForPrompt("Book 1-66")) << run.Diagnostics();
  c.Send("c\r");
  ASSERT_TRUE(title("John 3:16")) << run.Diagnostics();
  EXPECT_TRUE(c.WaitFor([&] { return c.Row(2).rfind("16 For God so loved", 0) == 0; }))
      << c.Screen();
  EXPECT_EQ(c.Row(1).find("World English"), std::string::npos) << c.Row(1);
  c.Send("q");
  ASSERT_TRUE(run.WaitForPrompt("Book 1-66")) << run.Diagnostics();
  c.Send("e\r");
  EXPECT_EQ(run.WaitForExit(seconds(10)), 0) << run.Diagnostics();
}

}  // namespace
}  // namespace e2e
