// The sysop's keys from an attached console (`lampwright console 1` in a real
// terminal) while the caller reads a book: Up gives five minutes at once and
// sends the caller nothing, F8 returns the caller to the board from the page,
// and after a chat the caller has the same page again.
#include <gtest/gtest.h>

#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "tests/harness/caller_terminal.h"
#include "tests/harness/console_session.h"
#include "tests/harness/door_directory.h"
#include "tests/harness/door_run.h"
#include "tests/harness/fault_run.h"
#include "tests/harness/started.h"
#include "tests/harness/tmux_terminal.h"

namespace e2e {
namespace {

// The minutes left on the second status line ("HOME=Help   45 10:55"), -1
// when it is not shown.
int StatusMinutes(const std::string& screen) {
  std::smatch found;
  static const std::regex kMinutes("HOME=Help +([0-9]+) [0-9][0-9]:[0-9][0-9]");
  return std::regex_search(screen, found, kMinutes) ? std::stoi(found[1]) : -1;
}

// Rows 1 to 23 of the caller's screen: the page, its title and prompt.
std::vector<std::string> Page(const CallerTerminal& caller) {
  std::vector<std::string> rows;
  for (int row = 1; row <= 23; ++row) rows.push_back(caller.Row(row));
  return rows;
}

// The caller in Matthew (book 40), the sysop attached in a real terminal.
class SysopInABook : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Started(run));
    caller.Send("40\r");
    ASSERT_TRUE(run.WaitForPrompt(kViewerPrompt)) << run.Diagnostics();
    sysop = std::make_unique<TmuxTerminal>(session.Command("1"), session.client.Path(), 80, 25);
    if (!sysop->Started()) GTEST_SKIP() << "tmux is not installed";
    ASSERT_TRUE(sysop->WaitForText("NUM LOCK Should Be On")) << sysop->Screen();
  }

  ConsoleSession session;
  DoorRun& run = session.run;
  CallerTerminal& caller = run.Caller();
  std::unique_ptr<TmuxTerminal> sysop;
};

TEST_F(SysopInABook, UpActsAtOnceWithoutAByteToTheCallerAndF8EndsTheSession) {
  ASSERT_TRUE(sysop->WaitFor([](const std::string& s) { return StatusMinutes(s) > 0; }))
      << sysop->Screen();
  const int before = StatusMinutes(sysop->Screen());

  caller.Pump();
  caller.ClearReceived();
  sysop->Press("Up");
  ASSERT_TRUE(sysop->WaitFor([&](const std::string& s) { return StatusMinutes(s) >= before + 4; }))
      << sysop->Screen();
  // Taken while the caller reads, and nothing of it went to the caller: the
  // door sends the caller's bytes of a pass before its console shows it.
  caller.Pump();
  EXPECT_EQ(caller.Received(), "");
  EXPECT_TRUE(DoorRun::PromptShown(caller, kViewerPrompt)) << run.Diagnostics();

  sysop->Press("F8");
  ASSERT_TRUE(caller.WaitForText("Thank you for using Lampwright")) << run.Diagnostics();
  EXPECT_EQ(run.WaitForExit(seconds(15)), 0) << run.Diagnostics();
  EXPECT_EQ(EndLine(run).rfind("end: the sysop pressed F8, ", 0), 0u) << EndLine(run);
  // The five minutes reached the drop file.
  const std::string minutes = DropFileLine(run.Dir().ReadFile("door.sys"), 19);
  EXPECT_TRUE(minutes == "50" || minutes == "49") << minutes;
}

TEST_F(SysopInABook, AChatGivesTheCallerTheSamePageBack) {
  const std::string firstRow = caller.Row(2);
  caller.Send("3");  // the next page, not the one a fresh book shows
  ASSERT_TRUE(caller.WaitFor([&] {
    return caller.Row(2) != firstRow && DoorRun::PromptShown(caller, kViewerPrompt);
  })) << run.Diagnostics();
  run.WaitUntilQuiet(milliseconds(200));
  const std::vector<std::string> page = Page(caller);

  sysop->Press("F10");
  ASSERT_TRUE(caller.WaitForText("Sysop CHAT active")) << run.Diagnostics();
  ASSERT_TRUE(sysop->WaitForText("Sysop CHAT active")) << sysop->Screen();
  sysop->Press("Escape");
  ASSERT_TRUE(caller.WaitForText("Sysop CHAT ended")) << run.Diagnostics();
  ASSERT_TRUE(caller.WaitForText("to Continue")) << run.Diagnostics();
  caller.Send("\r");
  ASSERT_TRUE(caller.WaitFor([&] { return Page(caller) == page; })) << run.Diagnostics();

  // Still in the book: Q leads back to the catalogue.
  caller.Send("q");
  ASSERT_TRUE(run.WaitForPrompt(kMenuPrompt)) << run.Diagnostics();
  caller.Send("E\r");
  EXPECT_EQ(run.WaitForExit(seconds(15)), 0) << run.Diagnostics();
}

}  // namespace
}  // namespace e2e
