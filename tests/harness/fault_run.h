// What the fault tests share: the seed of their random choices, the soak
// settings, the report of their figures, the check of the drop file a run
// leaves, and the door's clock under libfaketime.
#pragma once

#include <chrono>
#include <cstdint>
#include <set>
#include <string>

#include "tests/harness/door_run.h"

namespace e2e {

// The units the fault tests wait in.
using std::chrono::milliseconds;
using std::chrono::seconds;

/// How long a test waits for the door to end after a hang-up or the board's
/// signal. The door ends within a second (bench/signal_exit_bench measures
/// it); this is only the deadline of the wait, generous for a test pinned to
/// one core of a loaded machine. How fast the door ends is the bench's
/// figure, not this wait's.
constexpr std::chrono::seconds kEndsAfterSignal{15};

/// Minutes left in the DOOR.SYS fixture, and one less when a minute starts
/// meanwhile.
const std::set<std::string>& FixtureMinutes();

/// LAMPWRIGHT_FAULT_SEED repeats a run; otherwise every run draws its own.
uint32_t RunSeed();
/// LAMPWRIGHT_SOAK_SECONDS makes the hang-up and garbage tests run that long
/// (scripts/soak.sh); without it they run a bounded few seconds.
double SoakSeconds();
/// A line for the test's output and, under the soak script, for its results
/// file (LAMPWRIGHT_SOAK_RESULTS).
void Report(const std::string& line);
std::string Milliseconds(std::chrono::milliseconds ms);

/// The minutes the fixture's caller may have left after `seconds` in the
/// door: a minute boundary may fall inside the session, and the figure is
/// that of the last half-minute refresh.
std::set<std::string> FixtureMinutesAfter(double seconds);
/// The drop file checked after a run, and the run's leftovers; empty when
/// nothing is wrong.
std::string WriteBackFaults(DoorRun& run, const std::set<std::string>& minutes = FixtureMinutes());

/// The session log's end line ("end: <how>, N minutes used") in
/// `directory` (the door's own when empty), or "" when there is none.
std::string EndLine(DoorRun& run, const std::string& directory = "");

/// A whole file's bytes (empty when it cannot be read).
std::string ReadWhole(const std::string& path);

/// The door's clock under libfaketime from `start` (local time on
/// 2026-12-24), `speed` times as fast. The monotonic clock stays real, so
/// the terminal detection and the door's own timers keep their real length.
DoorRunOptions FakeClock(const std::string& start, int speed);

double SecondsSince(std::chrono::steady_clock::time_point start);

}  // namespace e2e

#define REQUIRE_FAKETIME()                        \
  if (e2e::FakeTimeLibrary().empty())             \
  GTEST_SKIP() << "libfaketime is not installed " \
                  "(Debian package faketime)"
