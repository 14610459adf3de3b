// The clock passing midnight under libfaketime: the inactivity time-out, the
// time limit and the catalogue's own prompt time-out still come, and the
// minutes left are counted across it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/harness/caller_terminal.h"
#include "tests/harness/door_directory.h"
#include "tests/harness/door_run.h"
#include "tests/harness/drop_file_check.h"
#include "tests/harness/fault_run.h"
#include "tests/harness/process_session.h"
#include "tests/harness/started.h"

namespace e2e {
namespace {

// The door's clock under libfaketime, from `start` (local time) on, a hundred
// times as fast: a fake minute is 0.6 s, the five-minute inactivity limit 3 s.
constexpr int kClockSpeed = 100;

DoorRunOptions FakeClock(const std::string& start) { return e2e::FakeClock(start, kClockSpeed); }

// Real seconds for `fakeSeconds` of the door's clock.
double RealSeconds(double fakeSeconds) { return fakeSeconds / kClockSpeed; }

// Idle at the help screen from 23:59 on: the keyboard time-out comes five
// minutes later, after midnight, and the minutes left count the minutes in
// the door across it.
TEST(Midnight, TheInactivityTimeOutStillComesAndTheMinutesLeftAreRight) {
  REQUIRE_FAKETIME();
  DoorRun run(FakeClock("23:58:40"));
  ASSERT_TRUE(Started(run));
  CallerTerminal& caller = run.Caller();
  caller.Send("h\r");
  ASSERT_TRUE(caller.WaitForText("Press <ENTER> to Continue")) << run.Diagnostics();
  const Clock::time_point idleFrom = Clock::now();
  ASSERT_TRUE(caller.WaitForText("Keyboard timeout after 5.0 minutes . . .",
                                 milliseconds(static_cast<int>(RealSeconds(600) * 1000))))
      << run.Diagnostics();
  // Not at midnight, not before the five minutes.
  EXPECT_GE(SecondsSince(idleFrom), RealSeconds(280));
  EXPECT_EQ(run.WaitForExit(seconds(10)), 0) << run.Diagnostics();
  EXPECT_EQ(e2e::EndLine(run).rfind("end: inactivity (no key for 300 seconds), ", 0), 0u)
      << e2e::EndLine(run);
  // Started at 23:58, timed out at about 00:04 with 45 minutes at the start
  // (a refresh or two late on a busy machine).
  EXPECT_EQ(WriteBackFaults(run, {"39", "40", "41", "42"}), "");
}

// A caller with 3 minutes left from 23:59: at 00:01 one minute is left and
// the door ends with "time expired", one minute still on the caller's clock.
TEST(Midnight, TheTimeLimitStillEndsTheSession) {
  REQUIRE_FAKETIME();
  DoorRunOptions options = FakeClock("23:59:10");
  std::vector<std::string> lines =
      e2e::SplitDropFile(ReadWhole(std::string(LAMPWRIGHT_FIXTURES) + "/door.sys")).lines;
  lines[18] = "3";
  for (const std::string& line : lines) options.dropFile += line + "\r\n";
  DoorRun run(options);
  const Clock::time_point started = Clock::now();
  ASSERT_TRUE(Started(run));
  ASSERT_TRUE(run.Caller().WaitForText("Sorry, but your time has expired!",
                                       milliseconds(static_cast<int>(RealSeconds(600) * 1000))))
      << run.Diagnostics();
  EXPECT_GE(SecondsSince(started), RealSeconds(45));  // not before 00:00
  EXPECT_EQ(run.WaitForExit(seconds(10)), 0) << run.Diagnostics();
  EXPECT_EQ(e2e::EndLine(run).rfind("end: time limit, ", 0), 0u) << e2e::EndLine(run);
  // Every other line as the fixture has it; line 19 the minute left.
  // Line 19 the minute left, or none when the door's clock ran on past a
  // half-minute refresh (it runs a hundred times as fast).
  EXPECT_EQ(WriteBackFaults(run, {"1", "0"}), "");
}

// The catalogue's own 90-second time-out redraws it, also when the 90 seconds
// run across midnight, and the door goes on answering.
TEST(Midnight, ThePromptTimeOutStillRedrawsTheCatalogue) {
  REQUIRE_FAKETIME();
  DoorRun run(FakeClock("23:59:20"));
  const Clock::time_point started = Clock::now();
  ASSERT_TRUE(Started(run));
  CallerTerminal& caller = run.Caller();
  caller.WaitForQuiet(milliseconds(20));
  caller.ClearReceived();
  const Clock::time_point shown = Clock::now();
  ASSERT_TRUE(caller.WaitFor(
      [&] {
        return caller.Received().find("\x1b[2J") != std::string::npos &&
               DoorRun::PromptShown(caller, kMenuPrompt);
      },
      milliseconds(static_cast<int>(RealSeconds(600) * 1000))))
      << run.Diagnostics();
  EXPECT_GE(SecondsSince(shown), RealSeconds(80));
  caller.Send("40\r");
  EXPECT_TRUE(caller.WaitFor([&] { return caller.Row(2) == e2e::DoorDirectory::FakeLine(40, 1); }))
      << run.Diagnostics();
  caller.Send("q");
  ASSERT_TRUE(run.WaitForPrompt(kMenuPrompt)) << run.Diagnostics();
  caller.Send("E\r");
  ASSERT_TRUE(caller.WaitForText("reloads.")) << run.Diagnostics();
  // The drop file is written as the farewell goes out, before the line is
  // held for it: its minutes are those up to here, at the clock's speed.
  const double inDoor = SecondsSince(started);
  EXPECT_EQ(run.WaitForExit(seconds(10)), 0) << run.Diagnostics();
  EXPECT_EQ(WriteBackFaults(run, e2e::FixtureMinutesAfter(inDoor * kClockSpeed)), "");
}

}  // namespace
}  // namespace e2e
