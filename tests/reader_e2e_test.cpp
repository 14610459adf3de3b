// The real lampwright binary on a pty, driven by a caller whose terminal is
// libvterm: what the tests check is the screen a person would see.
#include <gtest/gtest.h>

#include <chrono>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tests/harness/caller_terminal.h"
#include "tests/harness/door_directory.h"
#include "tests/harness/door_run.h"
#include "tests/harness/started.h"

namespace {

using e2e::CallerTerminal;
using e2e::DoorDirectory;
using e2e::DoorRun;
using e2e::DoorRunOptions;
using e2e::DropFileLine;
using std::chrono::seconds;

const std::string kMenuPrompt = e2e::kMenuPrompt;
// The arrows (characters 24 and 25) are control codes to an ANSI terminal.
const std::string kViewerPrompt = e2e::kViewerPrompt;

// Upper case of a to z, for finding a search hit in the book file.
std::string Upper(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

// A caller on COM1 (the pty) with the DOOR.SYS fixture and the King James
// books (stand-ins when the build has none), optionally the sysop's console.
class CallerSession : public ::testing::Test {
 protected:
  void Start(bool console = false) {
    DoorRunOptions options;
    options.kingJames = true;
    options.bookLines = 100;
    options.console = console;
    run_ = std::make_unique<DoorRun>(options);
    kingJames_ = run_->KingJames();
    ASSERT_TRUE(Started(*run_));
  }

  /// Record `line` of book `book` as stored in the door's directory.
  std::string Record(int book, int line) const {
    return run_->Dir()
        .ReadFile(std::to_string(book))
        .substr(static_cast<size_t>(line - 1) * 80, 80);
  }
  /// The first line after `after` of book `book` that holds `text`.
  int FirstLineWith(int book, const std::string& text, int after) const {
    const std::string bytes = run_->Dir().ReadFile(std::to_string(book));
    for (size_t line = static_cast<size_t>(after) + 1; line * 80 <= bytes.size(); ++line) {
      if (Upper(bytes.substr((line - 1) * 80, 80)).find(Upper(text)) != std::string::npos) {
        return static_cast<int>(line);
      }
    }
    return 0;
  }
  bool WaitForRow(int row, const std::string& text) {
    CallerTerminal& caller = run_->Caller();
    return caller.WaitFor([&] { return caller.Row(row) == text; });
  }
  std::string Diagnostics() const { return run_->Diagnostics(); }
  CallerTerminal& Caller() { return run_->Caller(); }
  const DoorDirectory& Dir() const { return run_->Dir(); }
  int WaitForExit() { return run_->Door().Wait(seconds(10)); }

  std::unique_ptr<DoorRun> run_;
  bool kingJames_ = false;
};

TEST_F(CallerSession, ReadsMatthewSearchesAsksForHelpAndLeaves) {
  ASSERT_NO_FATAL_FAILURE(Start());
  CallerTerminal& c = Caller();

  // The catalogue.
  EXPECT_EQ(c.Text(1, 27, 14), "Lampwright 1.0");
  for (int column : {1, 40, 78}) {
    EXPECT_EQ(c.Background(1, column), 4) << column;
    EXPECT_EQ(c.Foreground(1, column), 15) << column;
  }
  EXPECT_NE(c.Background(1, 79), 4);
  EXPECT_EQ(c.Text(2, 33, 13), "OLD TESTAMENT");
  EXPECT_EQ(c.Text(3, 1, 31), "1.  Genesis        11.  1 Kings");
  EXPECT_EQ(c.Foreground(3, 1), 15);  // the book number
  EXPECT_EQ(c.Foreground(3, 5), 14);  // the name, yellow
  EXPECT_EQ(c.Text(14, 33, 13), "NEW TESTAMENT");
  EXPECT_EQ(c.Text(15, 1, 11), "40. Matthew");
  EXPECT_EQ(c.Foreground(23, 1), 4);

  // Book 40 opens on its first page.
  c.Send("40\r");
  ASSERT_TRUE(c.WaitFor([&] {
    return c.Text(1, 37, 7) == "Matthew" && c.Row(23).rfind(kViewerPrompt, 0) == 0;
  })) << Diagnostics();
  EXPECT_EQ(c.Background(1, 1), 4);
  EXPECT_EQ(c.Row(2), Record(40, 1));
  EXPECT_EQ(c.Row(22), Record(40, 21));
  EXPECT_EQ(c.Background(2, 1), 1);
  if (kingJames_) {
    EXPECT_NE(c.Row(2).find("Chapter 1"), std::string::npos);
    EXPECT_EQ(c.Row(3).rfind(" 1 The book of the generation of Jesus Christ, the son of David", 0),
              0u);
  } else {
    std::cout << "King James book files missing: Matthew's text not checked\n";
  }

  // Page down and back up.
  c.Send("3");
  EXPECT_TRUE(WaitForRow(22, Record(40, 42))) << Diagnostics();
  EXPECT_EQ(c.Row(2), Record(40, 22));
  c.Send("9");
  EXPECT_TRUE(WaitForRow(2, Record(40, 1))) << Diagnostics();

  // A search that hits puts the line on row 2.
  const std::string found = kingJames_ ? "zorobabel" : "line 30";
  const int hit = FirstLineWith(40, found, 1);
  ASSERT_GT(hit, 1);
  c.Send("s");
  ASSERT_TRUE(c.WaitFor([&] { return c.Row(23).rfind("SEARCH FOR: ", 0) == 0; })) << Diagnostics();
  c.Send(found + "\r");
  EXPECT_TRUE(WaitForRow(2, Record(40, hit))) << Diagnostics();
  EXPECT_TRUE(c.WaitFor([&] { return c.Row(23).rfind(kViewerPrompt, 0) == 0; }));

  // One that fails says so, then the prompt comes back with row 22 cleared.
  c.Send("s");
  ASSERT_TRUE(c.WaitFor([&] { return c.Row(23).rfind("SEARCH FOR: ", 0) == 0; }));
  c.Send("nowhere in this book\r");
  EXPECT_TRUE(c.WaitForText("SEARCH FOR nowhere in this book FAILED")) << Diagnostics();
  EXPECT_EQ(c.Background(23, 1), 4);
  EXPECT_TRUE(c.WaitFor([&] { return c.Row(23).rfind(kViewerPrompt, 0) == 0; }));
  EXPECT_EQ(c.Row(22), std::string(80, ' '));
  EXPECT_EQ(c.Row(2), Record(40, hit));

  // Help, and back to the catalogue.
  c.Send("h");
  ASSERT_TRUE(c.WaitForText("Press <ENTER> to Continue")) << Diagnostics();
  EXPECT_EQ(c.Text(1, 13, 55), "Num Lock MUST be ON for Lampwright to operate properly!");
  EXPECT_TRUE(c.Blink(1, 13));
  EXPECT_EQ(c.Background(1, 13), 1);
  EXPECT_EQ(c.Text(14, 8, 30), "You may select a book of the b");
  c.Send("\r");
  ASSERT_TRUE(c.WaitFor([&] { return c.Row(23).rfind(kMenuPrompt, 0) == 0; })) << Diagnostics();
  EXPECT_EQ(c.Text(2, 33, 13), "OLD TESTAMENT");

  // "E": the farewell, the drop file back with the minutes left, exit code 0.
  c.Send("E\r");
  EXPECT_TRUE(c.WaitForText("Thank you for using Lampwright")) << Diagnostics();
  EXPECT_TRUE(c.WaitForText("Please wait while Test Board reloads.")) << Diagnostics();
  EXPECT_EQ(WaitForExit(), 0) << Diagnostics();
  const std::string written = Dir().ReadFile("door.sys");
  const std::string minutesLeft = DropFileLine(written, 19);
  EXPECT_TRUE(minutesLeft == "45" || minutesLeft == "44") << written;
  EXPECT_EQ(DropFileLine(written, 17), "06-11-93");  // rewritten, not the original
  EXPECT_FALSE(Dir().Exists("GHOUSE.ERR")) << Dir().ReadFile("GHOUSE.ERR");
}

TEST_F(CallerSession, HangingUpAtTheCatalogueEndsQuietlyWithTheDropFileWritten) {
  ASSERT_NO_FATAL_FAILURE(Start());
  Caller().HangUp();
  EXPECT_EQ(WaitForExit(), 0) << Diagnostics();
  const std::string written = Dir().ReadFile("door.sys");
  EXPECT_EQ(DropFileLine(written, 17), "06-11-93") << written;
  EXPECT_EQ(DropFileLine(written, 10), "JOHN DOE");
  EXPECT_FALSE(Dir().Exists("GHOUSE.ERR")) << Dir().ReadFile("GHOUSE.ERR");
  // The session log: its start and its end.
  const std::string log = Dir().ReadFile("lampwright.log");
  EXPECT_NE(
      log.find("node 1 (JOHN DOE): start: DOOR.SYS " + Dir().PathOf("door.sys") + ", line COM1 ("),
      std::string::npos)
      << log;
  EXPECT_NE(log.find(", terminal ANSI, charset CP437\n"), std::string::npos) << log;
  // No minute or one, when one began meanwhile.
  EXPECT_TRUE(
      log.find("node 1 (JOHN DOE): end: carrier lost, 0 minutes used\n") != std::string::npos ||
      log.find("node 1 (JOHN DOE): end: carrier lost, 1 minute used\n") != std::string::npos)
      << log;
}

TEST_F(CallerSession, RefusedChoicesRedrawTheCatalogue) {
  ASSERT_NO_FATAL_FAILURE(Start());
  for (const char* choice : {"67\r", "07\r", "x\r"}) {
    Caller().ClearReceived();
    Caller().Send(choice);
    // The whole screen is drawn again: the clear, then the title bar.
    EXPECT_TRUE(Caller().WaitFor([&] {
      return Caller().Received().find("[2J") != std::string::npos &&
             Caller().Row(23).rfind(kMenuPrompt, 0) == 0;
    })) << choice
        << Diagnostics();
  }
  EXPECT_FALSE(Dir().Exists("67"));
  Caller().Send("e\r");
  EXPECT_EQ(WaitForExit(), 0) << Diagnostics();
}

// A remote session with the sysop's console on a second pty. The viewer takes
// the sysop's keys as the prompts do: an ordinary character typed there does
// nothing, costs nothing and is gone, not waiting for the next prompt.
TEST_F(CallerSession, ASysopKeyWhileTheCallerReadsCostsNoCpu) {
  ASSERT_NO_FATAL_FAILURE(Start(/*console=*/true));
  CallerTerminal& console = run_->Console();
  Caller().Send("40\r");
  ASSERT_TRUE(Caller().WaitFor([&] { return Caller().Row(23).rfind(kViewerPrompt, 0) == 0; }))
      << Diagnostics();
  console.Send("x");
  console.WaitForQuiet(std::chrono::milliseconds(200));
  // A door spinning on the key would burn most of these five seconds; an idle
  // one wakes once a second (its CPU figures are in bench/reader_pty_bench).
  // The bound is a fifth of the time, so a loaded machine cannot trip it.
  constexpr double kSpinningCpuSeconds = 1.0;
  const double before = run_->Door().CpuSeconds();
  console.WaitFor([] { return false; }, seconds(5));
  EXPECT_LT(run_->Door().CpuSeconds() - before, kSpinningCpuSeconds);

  Caller().Send("3");  // the caller is still served
  EXPECT_TRUE(WaitForRow(22, Record(40, 42))) << Diagnostics();
  Caller().Send("q");
  ASSERT_TRUE(Caller().WaitFor([&] { return Caller().Row(23).rfind(kMenuPrompt, 0) == 0; }));
  // The catalogue's answer starts empty: the "x" was the viewer's.
  run_->WaitUntilQuiet(std::chrono::milliseconds(200));
  EXPECT_EQ(Caller().Row(23).rfind(kMenuPrompt + "   ", 0), 0u) << Diagnostics();
  Caller().Send("e\r");
  EXPECT_EQ(WaitForExit(), 0) << Diagnostics();
}

// The sysop's console on a second pty: a LOCAL session draws the catalogue
// and the two status lines there and reads the keys typed there.
TEST(LocalSession, ShowsTheCatalogueAndTheStatusLinesOnTheConsole) {
  DoorRunOptions options;
  options.console = true;
  options.bookLines = 30;
  options.arguments = {"LOCAL"};
  DoorRun run(options);
  run.Launch();
  CallerTerminal& console = run.Console();
  auto diagnostics = [&] { return run.Diagnostics(); };
  ASSERT_TRUE(
      console.WaitFor([&] { return console.Row(23).rfind(kMenuPrompt, 0) == 0; }, seconds(10)))
      << diagnostics();
  // The status lines are drawn once the screen above them is.
  EXPECT_TRUE(console.WaitFor([&] {
    return console.Row(25).find("HOME=Help") != std::string::npos;
  })) << diagnostics();
  EXPECT_EQ(console.Text(1, 27, 14), "Lampwright 1.0");
  EXPECT_EQ(console.Text(2, 33, 13), "OLD TESTAMENT");
  EXPECT_EQ(console.Text(15, 1, 11), "40. Matthew");
  // Row 24: node, connection and user; row 25: the help hint and the time.
  EXPECT_NE(console.Row(24).find("(LOCAL) SysOp"), std::string::npos) << diagnostics();
  EXPECT_NE(console.Row(24).find("Lampwright1.0"), std::string::npos) << diagnostics();
  EXPECT_NE(console.Row(25).find("HOME=Help"), std::string::npos) << diagnostics();
  EXPECT_EQ(console.Background(24, 1), 4);  // the node number, yellow on red
  EXPECT_EQ(console.Foreground(24, 1), 14);
  EXPECT_EQ(console.Background(24, 5), 7);  // the rest black on light grey
  EXPECT_EQ(console.Background(25, 70), 7);

  console.Send("40\r");
  EXPECT_TRUE(console.WaitFor([&] { return console.Row(2) == DoorDirectory::FakeLine(40, 1); }))
      << diagnostics();
  console.Send("q");
  EXPECT_TRUE(console.WaitFor([&] { return console.Row(23).rfind(kMenuPrompt, 0) == 0; }))
      << diagnostics();
  console.Send("e\r");
  EXPECT_EQ(run.Door().Wait(seconds(10)), 0) << diagnostics();
  EXPECT_FALSE(run.Dir().Exists("GHOUSE.ERR")) << run.Dir().ReadFile("GHOUSE.ERR");
}

}  // namespace
