// References and the whole-Bible search through the real binary on a pty,
// on the King James and the Spanish sets the builder writes: a reference
// typed at the catalogue opens its verse on row 2, the search finds whole
// words, phrases and scopes through the set's search file, and the hit list
// shows each hit in its verse.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "tests/harness/door_run.h"
#include "tests/harness/modern_prompts.h"

namespace {

namespace fs = std::filesystem;
using e2e::CallerTerminal;
using e2e::DoorRun;
using e2e::DoorRunOptions;
using e2e::kModernMenu;
using e2e::kModernViewer;
using std::chrono::seconds;

const char kHitPrompt[] = "Hit number to read it, ";

std::string Trimmed(const std::string& row) {
  const size_t first = row.find_first_not_of(' ');
  return first == std::string::npos ? "" : row.substr(first);
}

// A modern session on the King James set with its index and search file
// (without the search file when `searchFile` is false).
std::unique_ptr<DoorRun> KingJames(bool searchFile = true) {
  const fs::path books = LAMPWRIGHT_BOOKS_DIR;
  if (!fs::exists(books / "lampwright.sdx")) return nullptr;
  DoorRunOptions options;
  options.bookLines = 0;
  auto run = std::make_unique<DoorRun>(options);
  for (int n = 1; n <= 66; ++n) {
    fs::copy_file(books / std::to_string(n), run->Dir().PathOf(std::to_string(n)));
  }
  fs::copy_file(books / "lampwright.idx", run->Dir().PathOf("lampwright.idx"));
  if (searchFile) fs::copy_file(books / "lampwright.sdx", run->Dir().PathOf("lampwright.sdx"));
  run->Dir().WriteFile("lampwright.ini", "[lampwright]\nstyle = modern\n");
  return run;
}

// Types `text` at the catalogue and waits for the viewer.
bool Open(DoorRun& run, const std::string& text) {
  run.Caller().Send(text + "\r");
  return run.WaitForPrompt(kModernViewer);
}

bool BackToTheCatalogue(DoorRun& run) {
  run.Caller().Send("q");
  return run.WaitForPrompt(kModernMenu);
}

// Runs a whole-Bible search from the catalogue; true at the hit list.
bool Search(DoorRun& run, const std::string& text) {
  CallerTerminal& c = run.Caller();
  c.Send("s\r");
  if (!c.WaitForText("SEARCH THE WHOLE BIBLE FOR: ")) return false;
  c.Send(text + "\r");
  return c.WaitForText(kHitPrompt);
}

TEST(StudySearch, ReferencesTypedAtTheCatalogueOpenTheirVerseOnRow2) {
  auto run = KingJames();
  if (!run) GTEST_SKIP() << "King James book files missing";
  ASSERT_TRUE((run->Launch(), run->WaitForPrompt(kModernMenu))) << run->Diagnostics();
  CallerTerminal& c = run->Caller();
  // The modern catalogue names the translation in use.
  EXPECT_NE(c.Row(1).find("King James Version"), std::string::npos) << c.Row(1);
  struct Case {
    const char* typed;
    const char* title;
    const char* row2;
  };
  const Case cases[] = {
      {"John 3:16", "John 3:16", "16 For God so loved the world"},
      {"jn 3:16", "John 3:16", "16 For God so loved the world"},
      {"Ps 23:1-3", "Psalms 23:1", "1 The LORD is my shepherd"},
      {"1 Cor 13", "1 Corinthians 13:1", "1 Though I speak with the tongues"},
      {"Matt 1:7-2:6", "Matthew 1:7", "7 And Solomon begat Roboam"},
      {"Jude 5", "Jude 1:5", "5 I will therefore put you in remembrance"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.typed);
    ASSERT_TRUE(Open(*run, k.typed)) << run->Diagnostics();
    EXPECT_TRUE(c.WaitFor([&] { return c.Row(1).find(k.title) != std::string::npos; })) << c.Row(1);
    EXPECT_EQ(Trimmed(c.Row(2)).rfind(k.row2, 0), 0u) << c.Screen();
    ASSERT_TRUE(BackToTheCatalogue(*run)) << run->Diagnostics();
  }
  // A range is marked: Matthew 1:7 to 2:6 in yellow, the line after it not.
  ASSERT_TRUE(Open(*run, "Ps 23:1-3")) << run->Diagnostics();
  EXPECT_EQ(c.Foreground(2, 3), 14) << c.Screen();
  int after = 2;
  while (after < 22 && Trimmed(c.Row(after)).rfind("4 Yea", 0) != 0) ++after;
  ASSERT_LT(after, 22) << c.Screen();
  EXPECT_NE(c.Foreground(after, 3), 14);
  // G takes the same grammar, and a message covers the prompt's row whole.
  c.Send("g");
  ASSERT_TRUE(c.WaitForText("GO TO CHAPTER OR CHAPTER:VERSE: ")) << run->Diagnostics();
  c.Send("200\r");
  ASSERT_TRUE(c.WaitForText("Psalms HAS NO 200")) << run->Diagnostics();
  EXPECT_EQ(c.Row(23).find("CHAPTER:VERSE"), std::string::npos) << c.Row(23);
  ASSERT_TRUE(run->WaitForPrompt(kModernViewer)) << run->Diagnostics();
  c.Send("g");
  ASSERT_TRUE(c.WaitForText("GO TO CHAPTER OR CHAPTER:VERSE: ")) << run->Diagnostics();
  c.Send("Rev 22:21\r");
  ASSERT_TRUE(c.WaitFor([&] { return c.Row(1).find("The Revelation 22:21") != std::string::npos; }))
      << c.Screen();
  ASSERT_TRUE(BackToTheCatalogue(*run)) << run->Diagnostics();
  // Neither a number, a key nor a reference: one line, the catalogue stays.
  c.Send("Hezekiah 3\r");
  ASSERT_TRUE(c.WaitForText("No book called Hezekiah")) << run->Diagnostics();
  EXPECT_NE(c.Row(2).find("OLD TESTAMENT"), std::string::npos) << c.Screen();
  ASSERT_TRUE(run->WaitForPrompt(kModernMenu)) << run->Diagnostics();
  c.Send("e\r");
  EXPECT_EQ(run->WaitForExit(seconds(15)), 0) << run->Diagnostics();
}

TEST(StudySearch, WholeWordsPhrasesAndScopesEachHitShownInItsVerse) {
  auto run = KingJames();
  if (!run) GTEST_SKIP() << "King James book files missing";
  ASSERT_TRUE((run->Launch(), run->WaitForPrompt(kModernMenu))) << run->Diagnostics();
  CallerTerminal& c = run->Caller();
  // "love" is a whole word: 281 verses (a substring search gave 547, with
  // Leviticus 11:3, 7 and 26's "clovenfooted").
  ASSERT_TRUE(Search(*run, "love")) << run->Diagnostics();
  EXPECT_TRUE(c.ScreenHas("281 verses hold \"love\"")) << c.Screen();
  EXPECT_EQ(c.Row(2).rfind("Hits 1-19 of 281", 0), 0u) << c.Row(2);
  c.Send("\r");
  ASSERT_TRUE(c.WaitFor([&] {
    return c.Row(2).rfind("Hits 20-38 of 281", 0) == 0 && c.Row(23).rfind(kHitPrompt, 0) == 0;
  })) << c.Screen();
  // Every row shows its hit, highlighted.
  for (int row = 3; row <= 21; ++row) {
    const std::string text = c.Row(row);
    size_t at = text.find("love");
    if (at == std::string::npos) at = text.find("Love");
    ASSERT_NE(at, std::string::npos) << row << ": " << text;
    EXPECT_EQ(c.Background(row, static_cast<int>(at) + 1), 3) << row << ": " << text;
  }
  c.Send("q\r");
  ASSERT_TRUE(run->WaitForPrompt(kModernMenu)) << run->Diagnostics();
  ASSERT_TRUE(Search(*run, "in Lev 11: *love")) << run->Diagnostics();
  EXPECT_TRUE(c.ScreenHas("3 verses hold")) << c.Screen();
  EXPECT_EQ(c.Row(3).rfind("1. Leviticus 11:3  ", 0), 0u) << c.Screen();
  c.Send("q\r");
  ASSERT_TRUE(run->WaitForPrompt(kModernMenu)) << run->Diagnostics();
  // Two words in any order (Job 12:5 holds both too); the phrase exactly
  // (the one verse of the text that holds "lamp unto").
  struct Case {
    const char* query;
    const char* count;
    int row;
  };
  for (const Case& k :
       {Case{"lamp feet", "2 verses hold", 4}, Case{"feet LAMP", "2 verses hold", 4},
        Case{"\"lamp unto\"", "1 verse holds", 3}}) {
    SCOPED_TRACE(k.query);
    ASSERT_TRUE(Search(*run, k.query)) << run->Diagnostics();
    EXPECT_TRUE(c.ScreenHas(k.count)) << c.Screen();
    EXPECT_NE(c.Row(k.row).find("Psalms 119:105  Thy word is a lamp unto my feet"),
              std::string::npos)
        << c.Screen();
    c.Send("q\r");
    ASSERT_TRUE(run->WaitForPrompt(kModernMenu)) << run->Diagnostics();
  }
  ASSERT_TRUE(Search(*run, "\"unto the lord\"")) << run->Diagnostics();
  EXPECT_TRUE(c.ScreenHas("484 verses hold")) << c.Screen();
  c.Send("q\r");
  ASSERT_TRUE(run->WaitForPrompt(kModernMenu)) << run->Diagnostics();
  // A scope: only verses of it.
  ASSERT_TRUE(Search(*run, "in John: lamb")) << run->Diagnostics();
  EXPECT_TRUE(c.ScreenHas("2 verses hold")) << c.Screen();
  EXPECT_EQ(c.Row(3).rfind("1. John 1:29  ", 0), 0u) << c.Screen();
  EXPECT_EQ(c.Row(4).rfind("2. John 1:36  ", 0), 0u) << c.Screen();
  c.Send("q\r");
  ASSERT_TRUE(run->WaitForPrompt(kModernMenu)) << run->Diagnostics();
  // Shinar is named in the Old Testament only; a search without hits says
  // so in one line and asks again.
  c.Send("s\r");
  ASSERT_TRUE(c.WaitForText("SEARCH THE WHOLE BIBLE FOR: ")) << run->Diagnostics();
  c.Send("NT: shinar*\r");
  ASSERT_TRUE(c.WaitForText("No verse holds NT: shinar*")) << run->Diagnostics();
  ASSERT_TRUE(c.WaitForText("SEARCH THE WHOLE BIBLE FOR: ")) << run->Diagnostics();
  // Opening a hit shows its verse from the first line, the hit highlighted.
  c.Send("shinar\r");
  ASSERT_TRUE(c.WaitForText(kHitPrompt)) << run->Diagnostics();
  for (int row = 3; row <= 9; ++row) {
    EXPECT_NE(c.Row(row).find("Shinar"), std::string::npos) << row << ": " << c.Row(row);
  }
  c.Send("5\r");
  ASSERT_TRUE(run->WaitForPrompt(kModernViewer)) << run->Diagnostics();
  EXPECT_EQ(Trimmed(c.Row(2)).rfind("11 And it shall come to pass", 0), 0u) << c.Screen();
  const std::string verse = c.Row(2) + c.Row(3) + c.Row(4) + c.Row(5);
  const size_t at = verse.find("Shinar");
  ASSERT_NE(at, std::string::npos) << c.Screen();
  EXPECT_EQ(c.Background(2 + static_cast<int>(at / 80), static_cast<int>(at % 80) + 1), 3);
  c.Send("n");
  // The title and the page may reach the pty in more than one read: wait
  // for the page itself.
  ASSERT_TRUE(c.WaitFor([&] {
    return c.Row(1).find("Daniel 1:2") != std::string::npos &&
           Trimmed(c.Row(2)).rfind("2 And the Lord gave Jehoiakim", 0) == 0;
  })) << c.Screen();
  // The in-book search of the modern style shows its hit's verse from the
  // verse's first line too.
  c.Send("\x1b[H");
  ASSERT_TRUE(c.WaitFor([&] { return c.Row(1).find("Daniel 1 ") != std::string::npos; }))
      << c.Screen();
  c.Send("s");
  ASSERT_TRUE(c.WaitForText("SEARCH FOR: ")) << run->Diagnostics();
  c.Send("shinar\r");
  ASSERT_TRUE(c.WaitFor([&] {
    return c.Row(1).find("Daniel 1:2") != std::string::npos &&
           Trimmed(c.Row(2)).rfind("2 And the Lord gave Jehoiakim", 0) == 0;
  })) << c.Screen();
  ASSERT_TRUE(BackToTheCatalogue(*run)) << run->Diagnostics();
  c.Send("e\r");
  EXPECT_EQ(run->WaitForExit(seconds(15)), 0) << run->Diagnostics();
}

// The number of verses diatheke (the SWORD project's own command-line tool)
// finds for `phrase` in the King James module; -1 when it cannot say.
int DiathekePhraseCount(const std::string& phrase) {
  const std::string command = "diatheke -b engKJV2006eb -s phrase -k '" + phrase + "' 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return -1;
  std::string out;
  char chunk[4096];
  size_t got = 0;
  while ((got = fread(chunk, 1, sizeof chunk, pipe)) > 0) out.append(chunk, got);
  if (pclose(pipe) != 0) return -1;
  const size_t at = out.rfind(" matches total");
  if (at == std::string::npos) return -1;
  size_t from = at;
  while (from > 0 && out[from - 1] >= '0' && out[from - 1] <= '9') --from;
  return from == at ? -1 : std::atoi(out.c_str() + from);
}

// A phrase's hits are the verses that hold its words in order, as SWORD's
// own phrase search counts them. Its phrase is a substring ("living water"
// finds "living waters" too), the door's whole words, so the phrases here
// are ones no longer word of the text begins or ends with.
TEST(StudySearch, PhraseCountsAgreeWithDiatheke) {
  if (DiathekePhraseCount("lamp unto") < 0) GTEST_SKIP() << "diatheke or engKJV2006eb missing";
  auto run = KingJames();
  if (!run) GTEST_SKIP() << "King James book files missing";
  ASSERT_TRUE((run->Launch(), run->WaitForPrompt(kModernMenu))) << run->Diagnostics();
  CallerTerminal& c = run->Caller();
  for (const char* phrase :
       {"lamp unto", "unto the lord", "born again", "grace and peace", "the word of god"}) {
    SCOPED_TRACE(phrase);
    const int expected = DiathekePhraseCount(phrase);
    ASSERT_GT(expected, 0);
    ASSERT_TRUE(Search(*run, std::string("\"") + phrase + "\"")) << run->Diagnostics();
    const std::string count =
        expected == 1 ? "1 verse holds" : std::to_string(expected) + " verses hold";
    EXPECT_TRUE(c.ScreenHas(count)) << c.Screen();
    c.Send("q\r");
    ASSERT_TRUE(run->WaitForPrompt(kModernMenu)) << run->Diagnostics();
  }
  c.Send("e\r");
  EXPECT_EQ(run->WaitForExit(seconds(15)), 0) << run->Diagnostics();
}

TEST(StudySearch, ASetWithoutItsSearchFileFindsTheSameAndLogsItOnce) {
  auto run = KingJames(false);
  if (!run) GTEST_SKIP() << "King James book files missing";
  ASSERT_TRUE((run->Launch(), run->WaitForPrompt(kModernMenu))) << run->Diagnostics();
  CallerTerminal& c = run->Caller();
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(Search(*run, "\"unto the lord\"")) << run->Diagnostics();
    EXPECT_TRUE(c.ScreenHas("484 verses hold")) << c.Screen();
    c.Send("q\r");
    ASSERT_TRUE(run->WaitForPrompt(kModernMenu)) << run->Diagnostics();
  }
  c.Send("e\r");
  EXPECT_EQ(run->WaitForExit(seconds(15)), 0) << run->Diagnostics();
  const std::string log = run->Dir().ReadFile("lampwright.log");
  const size_t first = log.find("lampwright.sdx is missing");
  EXPECT_NE(first, std::string::npos) << log;
  EXPECT_EQ(log.find("lampwright.sdx is missing", first + 1), std::string::npos) << log;
}

TEST(StudySearch, TheSpanishSetTakesItsOwnBookNamesAndFindsWithoutAccents) {
  DoorRun run(DoorRunOptions{.bookLines = 0, .utf8Caller = true});
  const std::string why = run.Dir().BuildBooks("spaRV1909eb");
  if (!why.empty()) GTEST_SKIP() << why << " (sword-text-sparv)";
  ASSERT_TRUE(run.Dir().Exists("lampwright.sdx"));
  run.Dir().WriteFile("lampwright.ini", "[lampwright]\nstyle = modern\n");
  ASSERT_TRUE((run.Launch(), run.WaitForPrompt(kModernMenu))) << run.Diagnostics();
  CallerTerminal& c = run.Caller();
  EXPECT_TRUE(c.ScreenHas("G\u00e9nesis")) << c.Screen();
  EXPECT_TRUE(c.ScreenHas("Salmos")) << c.Screen();
  EXPECT_TRUE(c.ScreenHas("Reina")) << c.Row(1);
  for (const char* typed : {"Juan 3:16", "John 3:16", "jn 3:16"}) {
    SCOPED_TRACE(typed);
    ASSERT_TRUE(Open(run, typed)) << run.Diagnostics();
    EXPECT_TRUE(c.WaitFor([&] { return c.Row(1).find("Juan 3:16") != std::string::npos; }))
        << c.Row(1);
    EXPECT_EQ(Trimmed(c.Row(2)).rfind("16 Porque de tal manera am\u00f3 Dios al mundo", 0), 0u)
        << c.Screen();
    ASSERT_TRUE(BackToTheCatalogue(run)) << run.Diagnostics();
  }
  ASSERT_TRUE(Open(run, "Salmos 23:1-3")) << run.Diagnostics();
  EXPECT_TRUE(c.WaitFor([&] { return c.Row(1).find("Salmos 23:1") != std::string::npos; }))
      << c.Row(1);
  ASSERT_TRUE(BackToTheCatalogue(run)) << run.Diagnostics();
  ASSERT_TRUE(Search(run, "corazon")) << run.Diagnostics();
  for (int row = 3; row <= 21; ++row) {
    EXPECT_NE(c.Row(row).find("coraz\u00f3n"), std::string::npos) << row << ": " << c.Row(row);
  }
  const std::string count = c.Row(1).substr(0, c.Row(1).find("\""));
  c.Send("q\r");
  ASSERT_TRUE(run.WaitForPrompt(kModernMenu)) << run.Diagnostics();
  // Typed with its accent, in UTF-8: the same verses.
  ASSERT_TRUE(Search(run, "Coraz\u00f3n")) << run.Diagnostics();
  EXPECT_EQ(c.Row(1).substr(0, c.Row(1).find("\"")), count) << c.Row(1);
  c.Send("q\r");
  ASSERT_TRUE(run.WaitForPrompt(kModernMenu)) << run.Diagnostics();
  c.Send("e\r");
  EXPECT_EQ(run.WaitForExit(seconds(15)), 0) << run.Diagnostics();
}

}  // namespace
