// The caller's terminal end to end: the keys xterm, PuTTY and SyncTERM send,
// UTF-8 terminals, terminals without ANSI, and the viewer's time checks, on
// the real binary with the caller's screen read through libvterm.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include "tests/harness/caller_terminal.h"
#include "tests/harness/door_directory.h"
#include "tests/harness/door_run.h"
#include "tests/harness/fault_run.h"
#include "tests/harness/started.h"

namespace e2e {
namespace {

constexpr int kBookLines = 100;

bool AtViewerPrompt(const CallerTerminal& c) { return DoorRun::PromptShown(c, kViewerPrompt); }

// Q from the viewer to the catalogue, then E: the door ends with exit code 0.
::testing::AssertionResult LeaveFromTheViewer(DoorRun& run) {
  run.Caller().Send("q");
  if (!run.WaitForPrompt(kMenuPrompt)) {
    return ::testing::AssertionFailure() << "no catalogue after Q\n" << run.Diagnostics();
  }
  run.Caller().Send("e\r");
  const int code = run.WaitForExit(seconds(10));
  if (code != 0)
    return ::testing::AssertionFailure() << "exit code " << code << "\n" << run.Diagnostics();
  return ::testing::AssertionSuccess();
}

// Opens Matthew (book 40) from the catalogue.
::testing::AssertionResult OpenMatthew(DoorRun& run) {
  CallerTerminal& c = run.Caller();
  c.Send("40\r");
  if (!c.WaitFor([&] { return c.Text(1, 37, 7) == "Matthew" && AtViewerPrompt(c); })) {
    return ::testing::AssertionFailure() << run.Diagnostics();
  }
  return ::testing::AssertionSuccess();
}

TEST(TerminalKeys, TheAnswerTakesDelAsBackspaceAndIgnoresArrows) {
  DoorRun run(DoorRunOptions{.bookLines = kBookLines});
  ASSERT_TRUE(Started(run));
  CallerTerminal& c = run.Caller();
  // "41", DEL (xterm's and PuTTY's Backspace), "0": Matthew. Left and Up on
  // the way type nothing.
  c.Send("41");
  c.Send("\x7f");
  c.Send("\x1b[D\x1bOA");
  c.Send("0\r");
  ASSERT_TRUE(c.WaitFor([&] { return c.Text(1, 37, 7) == "Matthew" && AtViewerPrompt(c); }))
      << run.Diagnostics();
  EXPECT_EQ(c.Row(2), DoorDirectory::FakeLine(40, 1));
  c.Send("q");
  ASSERT_TRUE(run.WaitForPrompt(kMenuPrompt)) << run.Diagnostics();
  // A bare LF ends the answer as Enter does.
  c.Send("e\n");
  EXPECT_EQ(run.WaitForExit(seconds(10)), 0) << run.Diagnostics();
}

// Each key as the terminals send it, one after the other in one book; the
// top line each key leaves. A key that must do nothing is followed by "2"
// (one line down), which shows that the viewer is still in the book and
// that the key moved nothing.
TEST(TerminalKeys, TheViewerMovesWithEachTerminalsKeysAndNothingElseActs) {
  struct Step {
    const char* what;
    std::string bytes;
    int top;
  };
  const std::vector<Step> steps = {
      {"xterm Down", "\x1b[B", 2},
      {"xterm Up", "\x1b[A", 1},
      {"xterm Down (application mode)", "\x1bOB", 2},
      {"xterm Up (application mode)", "\x1bOA", 1},
      {"xterm PgDn", "\x1b[6~", 22},
      {"xterm PgUp", "\x1b[5~", 1},
      {"xterm End", "\x1b[F", 80},
      {"xterm Home", "\x1b[H", 1},
      {"xterm End (application mode)", "\x1bOF", 80},
      {"xterm Home (application mode)", "\x1bOH", 1},
      {"PuTTY End", "\x1b[4~", 80},
      {"PuTTY Home", "\x1b[1~", 1},
      {"SyncTERM PgDn", "\x1b[U", 22},
      {"SyncTERM PgUp", "\x1b[V", 1},
      {"SyncTERM End", "\x1b[K", 80},
      {"SyncTERM Home", "\x1b[H", 1},
      {"Space", " ", 22},
      {"keypad 1 (End)", "1", 80},
      {"keypad 7 (Home)", "7", 1},
      {"xterm F1, then 2",
       "\x1bOP"
       "2",
       2},
      {"xterm F2, then 2",
       "\x1bOQ"
       "2",
       3},
      {"xterm F4, then 2",
       "\x1bOS"
       "2",
       4},
      {"xterm F5, then 2",
       "\x1b[15~"
       "2",
       5},
      {"xterm F10, then 2",
       "\x1b[21~"
       "2",
       6},
      {"PuTTY F1, then 2",
       "\x1b[11~"
       "2",
       7},
      {"Insert, then 2",
       "\x1b[2~"
       "2",
       8},
      {"Delete, then 2",
       "\x1b[3~"
       "2",
       9},
      {"SyncTERM Insert, then 2",
       "\x1b[@"
       "2",
       10},
      {"Left and Right, then 2",
       "\x1b[D\x1b[C"
       "2",
       11},
      {"unknown CSI, then 2",
       "\x1b[38;9z"
       "2",
       12},
      {"Linux console F3, then 2",
       "\x1b[[C"
       "2",
       13},
  };
  DoorRun run(DoorRunOptions{.bookLines = kBookLines});
  ASSERT_TRUE(Started(run));
  ASSERT_TRUE(OpenMatthew(run));
  CallerTerminal& c = run.Caller();
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    c.Send(step.bytes);
    EXPECT_TRUE(c.WaitFor([&] {
      return c.Row(2) == DoorDirectory::FakeLine(40, step.top) && AtViewerPrompt(c);
    })) << run.Diagnostics();
  }
  // A sequence split across two writes (two telnet packets) is one key.
  c.Send("\x1b[");
  c.WaitFor([] { return false; }, milliseconds(60));
  c.Send("6~");
  EXPECT_TRUE(c.WaitFor([&] { return c.Row(2) == DoorDirectory::FakeLine(40, 34); }))
      << run.Diagnostics();
  EXPECT_TRUE(LeaveFromTheViewer(run));
}

// --- UTF-8 terminals ----------------------------------------------------------

bool StartsWith(const std::string& text, const std::string& start) {
  return text.rfind(start, 0) == 0;
}

// A terminal that decodes UTF-8 and answers the cursor-position requests from
// its real cursor (libvterm in UTF-8 mode) gets the door's texts in UTF-8 and
// types UTF-8 that the door takes as its code page 437.
TEST(Utf8Terminal, SeesTheArrowsAndTheLigatureAndSearchesWithIt) {
  DoorRunOptions options;
  options.bookLines = 0;
  options.utf8Caller = true;
  DoorRun run(options);
  if (!run.Dir().CopyKingJamesBooks()) GTEST_SKIP() << "King James book files missing";
  ASSERT_TRUE(Started(run));
  CallerTerminal& c = run.Caller();
  EXPECT_EQ(c.Text(1, 27, 14), "Lampwright 1.0");
  EXPECT_EQ(c.Text(15, 1, 11), "40. Matthew");
  // Mark 1:5 is on the first page: "...all the land of Judæa, ...".
  c.Send("41\r");
  ASSERT_TRUE(c.WaitFor([&] {
    return c.Row(1).find(" Mark ") != std::string::npos && AtViewerPrompt(c);
  })) << run.Diagnostics();
  EXPECT_TRUE(StartsWith(c.Row(23), "NUM LOCK Should Be On - Select (\u2191,\u2193,PgUp,PgDn,H,Q)"))
      << c.Row(23);
  EXPECT_NE(c.Row(10).find("all the land of Jud\u00e6a, and"), std::string::npos) << c.Row(10);
  // "Judæa" typed in UTF-8 is echoed as typed and found.
  c.Send("s");
  ASSERT_TRUE(c.WaitFor([&] { return StartsWith(c.Row(23), "SEARCH FOR: "); }));
  c.Send("Jud\u00e6a");
  EXPECT_TRUE(c.WaitFor([&] { return StartsWith(c.Row(23), "SEARCH FOR: Jud\u00e6a"); }))
      << c.Row(23);
  c.Send("\r");
  EXPECT_TRUE(c.WaitFor([&] {
    return StartsWith(c.Row(2), " 5 And there went out unto him all the land of Jud\u00e6a") &&
           AtViewerPrompt(c);
  })) << run.Diagnostics();
  EXPECT_TRUE(LeaveFromTheViewer(run));
  EXPECT_NE(run.Dir().ReadFile("lampwright.log").find(", charset UTF-8"), std::string::npos)
      << run.Dir().ReadFile("lampwright.log");
  // The files stay code page 437: the drop file and the log hold no UTF-8.
  EXPECT_EQ(run.Dir().ReadFile("door.sys").find('\xc3'), std::string::npos);
}

TEST(Utf8Terminal, SearchesTheSpanishBooksForEspiritu) {
  DoorRun run(DoorRunOptions{.bookLines = 0, .utf8Caller = true});
  const std::string why = run.Dir().BuildBooks("spaRV1909eb");
  if (!why.empty()) GTEST_SKIP() << why << " (sword-text-sparv)";
  ASSERT_TRUE(Started(run));
  CallerTerminal& c = run.Caller();
  c.Send("1\r");
  ASSERT_TRUE(c.WaitFor([&] { return AtViewerPrompt(c); })) << run.Diagnostics();
  // Rows hold UTF-8 here, so texts are found rather than cut out by column.
  EXPECT_NE(c.Row(2).find(std::string(35, ' ') + "Cap\u00edtulo 1 "), std::string::npos)
      << c.Row(2);
  c.Send("s");
  ASSERT_TRUE(c.WaitFor([&] { return StartsWith(c.Row(23), "SEARCH FOR: "); }));
  c.Send("esp\u00edritu\r");  // in lower case, typed in UTF-8
  EXPECT_TRUE(c.WaitFor([&] {
    return StartsWith(c.Row(2), "   del abismo, y el Esp\u00edritu de Dios se mov\u00eda") &&
           AtViewerPrompt(c);
  })) << run.Diagnostics();
  EXPECT_TRUE(LeaveFromTheViewer(run));
}

// The UTF-8 question leaves nothing on either kind of terminal: the board's
// text before the door stays as it was, the probe's cells are blank again and
// the cursor is back where the board left it. The exchange is replayed up to
// the door's first clear into a fresh terminal of the same kind.
TEST(Utf8Terminal, TheQuestionLeavesNothingOnEitherKindOfTerminal) {
  for (bool utf8 : {false, true}) {
    SCOPED_TRACE(utf8 ? "UTF-8 terminal" : "code page 437 terminal");
    DoorRunOptions options;
    options.utf8Caller = utf8;
    DoorRun run(options);
    const std::string board = "\x1b[5;1HOpening door ...";
    {
      std::ofstream slave(run.Caller().SlavePath(), std::ios::binary);
      slave << board;
    }
    ASSERT_TRUE(Started(run));
    const std::string& received = run.Caller().Received();
    const size_t clear = received.find("\x1b[2J");
    ASSERT_NE(clear, std::string::npos);
    ASSERT_EQ(received.rfind(board, 0), 0u);
    ASSERT_NE(received.substr(0, clear).find("\xc3\xa9"), std::string::npos);  // the probe
    CallerTerminal replay(25, 80, utf8);
    replay.SetAnswering(false);
    // The answers the door read came from the real terminal; the replay only
    // shows what the door sent up to its clear.
    replay.Feed(received.substr(0, clear));
    EXPECT_EQ(replay.Row(5), "Opening door ..." + std::string(64, ' '));
    for (int row : {1, 4, 6}) EXPECT_EQ(replay.Row(row), std::string(80, ' ')) << row;
    EXPECT_EQ(replay.CursorRow(), 5);
    EXPECT_EQ(replay.CursorColumn(), 17);
    run.Caller().Send("e\r");
    EXPECT_EQ(run.WaitForExit(seconds(10)), 0) << run.Diagnostics();
  }
}

// --- Terminals without ANSI --------------------------------------------------

// The lines of `bytes` from the last form feed (the door's clear for such a
// terminal) on, split at the line ends.
std::vector<std::string> LinesAfterLastClear(const std::string& bytes) {
  std::vector<std::string> lines;
  const size_t clear = bytes.rfind('\f');
  std::string rest = clear == std::string::npos ? bytes : bytes.substr(clear + 1);
  for (size_t at = 0;;) {
    const size_t end = rest.find("\r\n", at);
    lines.push_back(rest.substr(at, end == std::string::npos ? std::string::npos : end - at));
    if (end == std::string::npos) break;
    at = end + 2;
  }
  return lines;
}

std::string RightTrimmed(std::string text) { return text.erase(text.find_last_not_of(' ') + 1); }

// A terminal that answers nothing gets the catalogue as plain rows: the title
// on a line of its own, the headings centred on theirs, then the books.
TEST(PlainTerminal, TheCatalogueReadsAsItsRows) {
  DoorRun run(DoorRunOptions{.bookLines = kBookLines});
  CallerTerminal& c = run.Caller();
  c.SetAnswering(false);
  run.Launch();
  // Two unanswered cursor-position requests of two seconds each come first.
  ASSERT_TRUE(
      c.WaitFor([&] { return c.Received().find("Exit Door") != std::string::npos; }, seconds(15)))
      << run.Diagnostics();
  const std::vector<std::string> lines = LinesAfterLastClear(c.Received());
  ASSERT_GE(lines.size(), 23u) << c.Received();
  EXPECT_EQ(RightTrimmed(lines[0]), std::string(26, ' ') + "Lampwright 1.0");
  EXPECT_EQ(lines[1], std::string(32, ' ') + "OLD TESTAMENT");
  EXPECT_EQ(lines[2].rfind("1.  Genesis        11.  1 Kings", 0), 0u) << lines[2];
  EXPECT_EQ(lines[13], std::string(32, ' ') + "NEW TESTAMENT");
  EXPECT_EQ(lines[14].rfind("40. Matthew", 0), 0u) << lines[14];
  EXPECT_EQ(lines[22].rfind("Enter Number Of Book To Read", 0), 0u) << lines[22];
  EXPECT_EQ(c.Received().find("\x1b[2J"), std::string::npos);
  c.Send("e\r");
  EXPECT_EQ(run.WaitForExit(seconds(10)), 0) << run.Diagnostics();
}

// --- Time in the viewer ------------------------------------------------------

// The door's clock under libfaketime, a hundred times as fast (the five
// minutes of inactivity take 3 s), the monotonic clock left real.
constexpr int kClockSpeed = 100;

DoorRunOptions FastClock() {
  DoorRunOptions options = FakeClock("10:00:00", kClockSpeed);
  options.bookLines = kBookLines;
  return options;
}

TEST(ViewerTime, ACallerIdlingInABookIsTimedOut) {
  if (e2e::FakeTimeLibrary().empty()) GTEST_SKIP() << "libfaketime is not installed";
  DoorRun run(FastClock());
  ASSERT_TRUE(Started(run));
  ASSERT_TRUE(OpenMatthew(run));
  CallerTerminal& c = run.Caller();
  const auto idleFrom = std::chrono::steady_clock::now();
  ASSERT_TRUE(c.WaitForText("Keyboard timeout after 5.0 minutes . . .", seconds(20)))
      << run.Diagnostics();
  EXPECT_GE(std::chrono::steady_clock::now() - idleFrom, milliseconds(280 * 1000 / kClockSpeed));
  // The farewell of a prompt's time-out: the drop file back, exit code 0.
  EXPECT_EQ(run.WaitForExit(seconds(10)), 0) << run.Diagnostics();
  EXPECT_EQ(run.AfterExitFaults(), "");
}

}  // namespace
}  // namespace e2e
