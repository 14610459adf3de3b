// The board's side of a held line: the real lampwright binary on a pty whose
// caller stops reading (the door's output held), and files handed over that
// are no drop file at all.
//   - the time from the board's first SIGHUP (or SIGTERM) to the door's exit,
//     drop file written, while the caller's output is held;
//   - the door's peak memory while output for a caller who never reads keeps
//     coming (several megabytes of pages asked for);
//   - the door's peak memory with /dev/zero as its drop file.
// Usage: held_output_bench [rounds].
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/harness/caller_terminal.h"
#include "tests/harness/door_run.h"
#include "tests/harness/drop_file_check.h"
#include "tests/harness/fault_run.h"
#include "tests/harness/process_session.h"

namespace {

using e2e::Clock;
using e2e::DoorRun;
using e2e::DoorRunOptions;
using std::chrono::milliseconds;
using std::chrono::seconds;

[[noreturn]] void Fail(const std::string& what, DoorRun& run) {
  std::fprintf(stderr, "benchmark failed: %s\n%s", what.c_str(), run.Diagnostics().c_str());
  std::exit(1);
}

struct Figures {
  std::vector<double> values;
  void Print(const char* name, const char* unit) const {
    std::vector<double> sorted = values;
    std::sort(sorted.begin(), sorted.end());
    std::printf("%-52s median %9.1f %s   min %9.1f   max %9.1f   (%zu rounds)\n", name,
                sorted[sorted.size() / 2], unit, sorted.front(), sorted.back(), sorted.size());
  }
};

// A session whose caller stops reading while asking for `screens` help
// screens and catalogues; the door is left with its output held.
void Hold(DoorRun& run, int screens) {
  std::string why;
  if (!run.Start(&why)) Fail(why, run);
  for (int i = 0; i < screens; ++i) run.Caller().Send("h\r\r");
  if (!run.Caller().WaitUntilHeld(2048)) Fail("the pty never filled", run);
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
  Figures signalToExit[2];
  Figures heldMemory;
  Figures zeroMemory;
  const int signals[2] = {SIGHUP, SIGTERM};
  for (int round = 0; round < rounds; ++round) {
    for (int which = 0; which < 2; ++which) {
      DoorRun run;
      Hold(run, 60);
      const Clock::time_point sent = Clock::now();
      kill(run.Pid(), signals[which]);
      if (run.WaitForExit(seconds(10)) != 0) Fail("the door did not end", run);
      signalToExit[which].values.push_back(
          std::chrono::duration<double, std::milli>(Clock::now() - sent).count());
      if (!e2e::FixtureWriteBackFault(run.Dir().ReadFile("door.sys"), e2e::FixtureMinutes())
               .empty()) {
        Fail("the drop file was not written back", run);
      }
    }
    {
      // About 2 MB of screens asked for by a caller who reads none.
      DoorRun run;
      Hold(run, 400);
      run.Caller().WaitUntilHeld(2048, milliseconds(500));
      heldMemory.values.push_back(static_cast<double>(e2e::PeakMemoryKb(run.Pid())));
      kill(run.Pid(), SIGHUP);
      run.WaitForExit(seconds(10));
    }
    {
      DoorRunOptions options;
      options.bookLines = 0;
      DoorRun run(options);
      std::filesystem::remove(run.Dir().PathOf("door.sys"));
      std::filesystem::create_symlink("/dev/zero", run.Dir().PathOf("door.sys"));
      run.Launch();
      long peak = 0;
      // Until the error is logged; the door then shows its error screen.
      run.Caller().WaitFor(
          [&] {
            peak = std::max(peak, e2e::PeakMemoryKb(run.Pid()));
            return run.Dir().Exists("GHOUSE.ERR");
          },
          seconds(10));
      peak = std::max(peak, e2e::PeakMemoryKb(run.Pid()));
      zeroMemory.values.push_back(static_cast<double>(peak));
      if (run.WaitForExit(seconds(15)) != 0) Fail("the door did not end on /dev/zero", run);
    }
  }
  signalToExit[0].Print("output held: first SIGHUP to exit", "ms");
  signalToExit[1].Print("output held: first SIGTERM to exit", "ms");
  heldMemory.Print("output held: peak memory, 2 MB of screens unread", "kB");
  zeroMemory.Print("/dev/zero as the drop file: peak memory", "kB");
  return 0;
}
