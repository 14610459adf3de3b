// Callers who hang up at any moment of a session: starting, at the
// catalogue, during a page, in the viewer, at the search prompt, at the help
// screen, during the farewell, in a chat. Every door ends at once with exit
// code 0, the board's drop file whole, and no process left behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "tests/harness/caller_terminal.h"
#include "tests/harness/door_run.h"
#include "tests/harness/fault_run.h"
#include "tests/harness/garbage.h"

namespace e2e {
namespace {

// Where a caller hangs up. Each returns once the moment has come; the cut
// follows at once.
struct CutPoint {
  const char* name;
  bool console;  // the sysop's console on a pty (for the chat)
  bool (*drive)(DoorRun& run, std::mt19937& rng, std::string* why);
};

// Waits until `count` bytes have come from the door since the last clear, or
// until `done` holds (the drawing ended before that many came).
void WaitForBytes(CallerTerminal& caller, size_t count, const std::function<bool()>& done) {
  caller.WaitFor([&] { return caller.Received().size() >= count || done(); }, seconds(5));
}

bool WhileStarting(DoorRun& run, std::mt19937& rng, std::string*) {
  // From the terminal query through the whole catalogue.
  run.Launch();
  CallerTerminal& caller = run.Caller();
  WaitForBytes(caller, static_cast<size_t>(RandomInt(rng, 1, 2500)),
               [&] { return DoorRun::PromptShown(caller, kMenuPrompt); });
  return true;
}

bool AtTheCatalogue(DoorRun& run, std::mt19937& rng, std::string* why) {
  if (!run.Start(why)) return false;
  // Idle, or with half an answer typed.
  if (RandomInt(rng, 0, 1) == 1) run.Caller().Send(std::to_string(RandomInt(rng, 1, 66)));
  run.Caller().Pump(milliseconds(RandomInt(rng, 0, 300)));
  return true;
}

bool DuringAPage(DoorRun& run, std::mt19937& rng, std::string* why) {
  if (!run.Start(why)) return false;
  CallerTerminal& caller = run.Caller();
  caller.ClearReceived();
  caller.Send(std::to_string(RandomInt(rng, 1, 66)) + "\r");
  WaitForBytes(caller, static_cast<size_t>(RandomInt(rng, 1, 2500)),
               [&] { return DoorRun::PromptShown(caller, kViewerPrompt); });
  return true;
}

bool InTheViewer(DoorRun& run, std::mt19937& rng, std::string* why) {
  if (!run.Start(why)) return false;
  CallerTerminal& caller = run.Caller();
  caller.Send("40\r");
  if (!run.WaitForPrompt(kViewerPrompt)) {
    *why = "no viewer prompt\n" + run.Diagnostics();
    return false;
  }
  // Paging and scrolling, cut in the middle of it or idle afterwards.
  const char keys[] = "3398223";
  caller.Send(std::string(keys, static_cast<size_t>(RandomInt(rng, 0, 7))));
  caller.Pump(milliseconds(RandomInt(rng, 0, 200)));
  return true;
}

bool AtTheSearchPrompt(DoorRun& run, std::mt19937& rng, std::string* why) {
  if (!InTheViewer(run, rng, why)) return false;
  CallerTerminal& caller = run.Caller();
  caller.Send("s");
  if (!caller.WaitFor([&] { return caller.Row(23).rfind("SEARCH FOR: ", 0) == 0; })) {
    *why = "no search prompt\n" + run.Diagnostics();
    return false;
  }
  caller.Send(std::string("line 1", static_cast<size_t>(RandomInt(rng, 0, 6))));
  caller.Pump(milliseconds(RandomInt(rng, 0, 200)));
  return true;
}

bool AtTheHelpScreen(DoorRun& run, std::mt19937& rng, std::string* why) {
  if (!run.Start(why)) return false;
  CallerTerminal& caller = run.Caller();
  caller.ClearReceived();
  caller.Send("h\r");
  WaitForBytes(caller, static_cast<size_t>(RandomInt(rng, 1, 1500)),
               [&] { return caller.ScreenHas("Press <ENTER> to Continue"); });
  return true;
}

bool DuringTheFarewell(DoorRun& run, std::mt19937& rng, std::string* why) {
  if (!run.Start(why)) return false;
  CallerTerminal& caller = run.Caller();
  caller.ClearReceived();
  caller.Send("E\r");
  // The farewell is short: cut after a few of its bytes, or once it is out.
  WaitForBytes(caller, static_cast<size_t>(RandomInt(rng, 0, 160)),
               [&] { return !run.Door().Running(); });
  return true;
}

bool InAChat(DoorRun& run, std::mt19937& rng, std::string* why) {
  if (!run.Start(why)) return false;
  CallerTerminal& caller = run.Caller();
  CallerTerminal& console = run.Console();
  console.WaitForText("HOME=Help");
  console.Send("\x1b[21~");  // the sysop's F10
  if (!caller.WaitForText("Sysop CHAT active")) {
    *why = "no chat\n" + run.Diagnostics();
    return false;
  }
  // Both type; the line goes in the middle of it.
  for (int i = RandomInt(rng, 0, 4); i > 0; --i) {
    caller.Send("hello sysop ");
    console.Send("hello caller ");
    caller.Pump(milliseconds(RandomInt(rng, 0, 60)));
  }
  return true;
}

constexpr CutPoint kCutPoints[] = {
    {"while starting", false, WhileStarting},
    {"at the catalogue", false, AtTheCatalogue},
    {"during a page", false, DuringAPage},
    {"in the viewer", false, InTheViewer},
    {"at the search prompt", false, AtTheSearchPrompt},
    {"at the help screen", false, AtTheHelpScreen},
    {"during the farewell", false, DuringTheFarewell},
    {"in a chat", true, InAChat},
};

struct CutOutcome {
  std::string where;
  std::string faults;  // empty: the session ended as it should
  milliseconds took{0};
};

CutOutcome CutOneSession(const CutPoint& point, uint32_t seed) {
  CutOutcome outcome;
  outcome.where = point.name;
  std::mt19937 rng(seed);
  DoorRunOptions options;
  options.console = point.console;
  DoorRun run(options);
  std::string why;
  if (!point.drive(run, rng, &why)) {
    outcome.faults = why;
    return outcome;
  }
  run.Caller().HangUp();
  // -1: the door did not end within the generous wait.
  const int code = run.WaitForExit(kEndsAfterSignal, &outcome.took);
  if (code != 0) outcome.faults += "exit code " + std::to_string(code) + "\n";
  outcome.faults += WriteBackFaults(run);
  if (!outcome.faults.empty()) outcome.faults += run.Diagnostics();
  return outcome;
}

TEST(HangUp, AtAnyMomentEveryDoorEndsAtOnceWithTheDropFileWrittenBack) {
  const uint32_t seed = RunSeed();
  const double soak = SoakSeconds();
  constexpr int kCutsPerPoint = 3;
  constexpr int kParallel = 8;
  const int bounded = kCutsPerPoint * static_cast<int>(std::size(kCutPoints));
  const Clock::time_point end = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                                   std::chrono::duration<double>(soak));

  std::atomic<int> next{0};
  std::mutex mutex;
  std::vector<CutOutcome> outcomes;
  std::vector<std::thread> workers;
  for (int w = 0; w < kParallel; ++w) {
    workers.emplace_back([&] {
      for (;;) {
        const int i = next++;
        if (i >= bounded && (soak <= 0 || Clock::now() >= end)) return;
        const CutPoint& point = kCutPoints[static_cast<size_t>(i) % std::size(kCutPoints)];
        CutOutcome outcome = CutOneSession(point, seed + static_cast<uint32_t>(i));
        std::lock_guard<std::mutex> lock(mutex);
        outcomes.push_back(std::move(outcome));
      }
    });
  }
  for (std::thread& worker : workers) worker.join();

  std::map<std::string, milliseconds> slowest;
  int failed = 0;
  for (const CutOutcome& outcome : outcomes) {
    slowest[outcome.where] = std::max(slowest[outcome.where], outcome.took);
    if (!outcome.faults.empty()) {
      ++failed;
      ADD_FAILURE() << "hung up " << outcome.where << " (seed " << seed << "):\n" << outcome.faults;
    }
  }
  Report("hang-up: " + std::to_string(outcomes.size()) + " sessions cut, " +
         std::to_string(failed) + " failed, seed " + std::to_string(seed));
  for (const auto& [where, took] : slowest) {
    Report("hang-up: slowest end after a cut " + where + ": " + Milliseconds(took));
  }
}

}  // namespace
}  // namespace e2e
