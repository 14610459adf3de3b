#include "session/settings.h"

#include <gtest/gtest.h>

#include <fstream>

#include "startup/memory_door.h"

namespace {

using settings::Charset;
using settings::Style;

TEST(Settings, ReadsEveryKey) {
  const settings::Settings s = settings::Parse(
      "; a comment\n"
      "[lampwright]\n"
      "style = Modern\n"
      "charset = utf8\n"
      "translations = engKJV2006eb, engWEB2015eb ,, /srv/books/spa\n"
      "bookmarks = data/marks.db\n"
      "log = /var/log/lampwright/lampwright.log\n"
      "plan = lent.plan\n"
      "board_name = The Lamp Room\n"
      "sysop_first_name = Ada\n"
      "sysop_last_name = Lovelace\n"
      "runtime = /run/lampwright\n");
  EXPECT_EQ(s.style, Style::kModern);
  EXPECT_EQ(s.charset, Charset::kUtf8);
  EXPECT_EQ(s.translations,
            (std::vector<std::string>{"engKJV2006eb", "engWEB2015eb", "/srv/books/spa"}));
  EXPECT_EQ(s.bookmarks, "data/marks.db");
  EXPECT_EQ(s.log, "/var/log/lampwright/lampwright.log");
  EXPECT_EQ(s.plan, "lent.plan");
  EXPECT_EQ(s.boardName, "The Lamp Room");
  EXPECT_EQ(s.sysopFirstName, "Ada");
  EXPECT_EQ(s.sysopLastName, "Lovelace");
  EXPECT_EQ(s.runtime, "/run/lampwright");
  EXPECT_TRUE(s.problems.empty());
}

// The guest name, case-blind; an empty setting makes no caller a guest.
TEST(Settings, TheGuestName) {
  struct Case {
    const char* text;
    const char* name;
    bool guest;
  } cases[] = {
      {"", "Guest", true},
      {"", "GUEST", true},
      {"", " guest ", true},
      {"", "Guest User", false},
      {"", "", false},
      {"[lampwright]\nguest = Visitor\n", "visitor", true},
      {"[lampwright]\nguest = Visitor\n", "Guest", false},
      {"[lampwright]\nguest =\n", "Guest", false},
      {"[lampwright]\nguest =\n", "", false},
  };
  for (const Case& c : cases) {
    settings::Install(settings::Parse(c.text));
    EXPECT_EQ(settings::IsGuest(c.name), c.guest) << c.text << " / " << c.name;
  }
  settings::Install({});
}

TEST(Settings, ProblemsAreOneLineEachAndKeepTheDefault) {
  struct Case {
    const char* text;
    const char* problem;  // a part of the one problem line
  };
  const Case cases[] = {
      {"[lampwright]\nstyle = fancy\n", "bad value \"fancy\" for style"},
      {"[lampwright]\ncharset = latin1\n", "bad value \"latin1\" for charset"},
      {"[lampwright]\nbookmarks =\n", "bad value \"\" for bookmarks"},
      {"[lampwright]\nlog =\n", "bad value \"\" for log"},
      {"[lampwright]\nplan =\n", "bad value \"\" for plan"},
      {"[lampwright]\ncolour = blue\n", "unknown key \"colour\""},
      {"[other]\nstyle = modern\n", "[other] style ignored"},
      {"[lampwright]\nthis line has no equals sign\n", "line 2 is not a setting"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const settings::Settings s = settings::Parse(c.text);
    EXPECT_EQ(s.style, Style::kClassic);
    EXPECT_EQ(s.charset, Charset::kAuto);
    EXPECT_EQ(s.bookmarks, "lampwright.db");
    ASSERT_EQ(s.problems.size(), 1u);
    EXPECT_NE(s.problems[0].find(c.problem), std::string::npos) << s.problems[0];
    EXPECT_EQ(s.problems[0].find('\n'), std::string::npos);
  }
}

TEST(Settings, LoadFindsTheFileInAnyCaseAndMissingMeansDefaults) {
  MemoryDoor door;
  settings::Settings missing = settings::Load();
  EXPECT_EQ(missing.style, Style::kClassic);
  EXPECT_TRUE(missing.problems.empty());

  std::ofstream("LampWright.INI") << "[LAMPWRIGHT]\nSTYLE=modern\n";
  EXPECT_EQ(settings::Load().style, Style::kModern);
}

}  // namespace
