// A session between keys under libfaketime: nobody typing at the catalogue
// ends by inactivity, and a caller reading one page long in the viewer gets
// the next page without the idle port reset of the prompts.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "tests/harness/caller_terminal.h"
#include "tests/harness/door_directory.h"
#include "tests/harness/door_run.h"
#include "tests/harness/fault_run.h"
#include "tests/harness/process_session.h"

namespace e2e {
namespace {

// The door's clock a hundred times as fast: the five-minute inactivity limit
// takes 3 s, a minute 0.6 s.
constexpr int kClockSpeed = 100;

double RealSeconds(double fakeSeconds) { return fakeSeconds / kClockSpeed; }

// The catalogue's question times out every 90 seconds and is asked again;
// asking is not a key, so the session still ends five minutes after the last
// one, with the time-out's message and the farewell.
TEST(Idle, AtTheCatalogueNobodyTypingEndsByInactivity) {
  REQUIRE_FAKETIME();
  DoorRun run(FakeClock("10:00:05", kClockSpeed));
  std::string why;
  ASSERT_TRUE(run.Start(&why)) << why;
  const Clock::time_point idleFrom = Clock::now();
  ASSERT_TRUE(run.Caller().WaitForText("Keyboard timeout after 5.0 minutes . . .", seconds(15)))
      << run.Diagnostics();
  EXPECT_GE(SecondsSince(idleFrom), RealSeconds(280));
  EXPECT_EQ(run.WaitForExit(seconds(15)), 0) << run.Diagnostics();
  EXPECT_EQ(EndLine(run).rfind("end: inactivity (no key for 300 seconds), ", 0), 0u)
      << EndLine(run);
}

// The idle port reset belongs to the prompts. Under the fast clock its
// two-second pause alone would put the door to sleep hundreds of times (each
// sleep is cut to a hundredth while the pause is counted on the real clock),
// so a page that comes after a reset shows in the door's count of sleeps;
// after 80 seconds of reading the count is that of a page after none.
TEST(Idle, AViewerPageAfterAMinuteOfReadingComesWithoutThePortReset) {
  REQUIRE_FAKETIME();
  DoorRunOptions options = FakeClock("10:00:05", kClockSpeed);
  options.bookLines = 100;
  DoorRun run(options);
  std::string why;
  ASSERT_TRUE(run.Start(&why)) << why;
  CallerTerminal& c = run.Caller();
  c.Send("40\r");
  ASSERT_TRUE(c.WaitFor([&] { return c.Text(1, 37, 7) == "Matthew"; }, seconds(15)))
      << run.Diagnostics();
  auto page = [&](int topLine) {
    c.Send("3");
    ASSERT_TRUE(
        c.WaitFor([&] { return c.Row(2) == DoorDirectory::FakeLine(40, topLine); }, seconds(15)))
        << run.Diagnostics();
  };
  page(22);
  const long before = VoluntarySwitches(run.Pid());
  // The caller reads for 80 seconds of the door's clock: past the reset's
  // first moments (50 to 55 seconds idle), short of its second (110).
  std::this_thread::sleep_for(milliseconds(static_cast<int>(RealSeconds(80) * 1000)));
  page(43);
  const long sleeps = VoluntarySwitches(run.Pid()) - before;
  EXPECT_LT(sleeps, 50) << "the door slept " << sleeps << " times while the caller read a page";
  c.Send("q");
  ASSERT_TRUE(run.WaitForPrompt(kMenuPrompt)) << run.Diagnostics();
  c.Send("e\r");
  EXPECT_EQ(run.WaitForExit(seconds(15)), 0) << run.Diagnostics();
}

}  // namespace
}  // namespace e2e
