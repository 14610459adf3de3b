// The real door when the world misbehaves: callers who hang up at any moment,
// the board's hang-up and termination signals, a broken pipe, a full disk or
// a read-only directory at the write-back, the clock passing midnight, and a
// caller who sends garbage. In every case the door ends with exit code 0, the
// board's drop file is whole, and no process is left behind.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/harness/caller_terminal.h"
#include "tests/harness/door_directory.h"
#include "tests/harness/door_process.h"
#include "tests/harness/door_run.h"
#include "tests/harness/drop_file_check.h"
#include "tests/harness/garbage.h"
#include "tests/harness/process_session.h"
#include "tests/harness/scratch_mount.h"
#include "tests/harness/socket_line.h"

namespace {

using e2e::CallerTerminal;
using e2e::DoorRun;
using e2e::DoorRunOptions;
using e2e::FixtureWriteBackFault;
using e2e::kMenuPrompt;
using e2e::kViewerPrompt;
using std::chrono::milliseconds;
using std::chrono::seconds;
using Clock = std::chrono::steady_clock;

// The door ends within a second of a lost carrier or a signal, drop file
// written back. The test's own part comes on top: a 10 ms poll for the exit,
// and a machine busy with other tests (the drop file's fsync then takes a
// while).
constexpr milliseconds kExitLimit{1000};
constexpr milliseconds kTestSlack{500};
// Minutes left in the fixture, and one less when a minute starts meanwhile.
const std::set<std::string> kFixtureMinutes = {"45", "44"};

// --- Run settings: the seed of the random choices, and the soak -------------

// LAMPWRIGHT_FAULT_SEED repeats a run; otherwise every run draws its own.
uint32_t RunSeed() {
  static const uint32_t seed = [] {
    const char* text = std::getenv("LAMPWRIGHT_FAULT_SEED");
    if (text != nullptr && *text != '\0') {
      return static_cast<uint32_t>(std::strtoul(text, nullptr, 0));
    }
    return static_cast<uint32_t>(std::random_device{}());
  }();
  return seed;
}

// LAMPWRIGHT_SOAK_SECONDS makes the hang-up and garbage tests run that long
// (scripts/soak.sh); without it they run a bounded few seconds.
double SoakSeconds() {
  const char* text = std::getenv("LAMPWRIGHT_SOAK_SECONDS");
  return text != nullptr ? std::atof(text) : 0.0;
}

// A line for the test's output and, under the soak script, for its results
// file (LAMPWRIGHT_SOAK_RESULTS).
void Report(const std::string& line) {
  std::cout << line << "\n";
  const char* path = std::getenv("LAMPWRIGHT_SOAK_RESULTS");
  if (path != nullptr && *path != '\0') std::ofstream(path, std::ios::app) << line << "\n";
}

std::string Milliseconds(milliseconds ms) { return std::to_string(ms.count()) + " ms"; }

// The minutes the fixture's caller may have left after `seconds` in the door:
// a minute boundary may fall inside the session, and the figure is that of
// the last half-minute refresh.
std::set<std::string> FixtureMinutesAfter(double seconds) {
  const int whole = static_cast<int>(seconds / 60);
  std::set<std::string> minutes;
  for (int used = std::max(0, whole - 1); used <= whole + 1; ++used) {
    minutes.insert(std::to_string(45 - used));
  }
  return minutes;
}

// The drop file checked after a run, and the run's leftovers.
std::string WriteBackFaults(DoorRun& run, const std::set<std::string>& minutes = kFixtureMinutes) {
  std::string faults = FixtureWriteBackFault(run.Dir().ReadFile("door.sys"), minutes);
  if (!faults.empty()) faults = "drop file: " + faults + "\n";
  return faults + run.AfterExitFaults();
}

// The session log's end line ("... node 1: end: <how>, N minutes used") in
// `directory`, or "" when there is none.
std::string EndLine(DoorRun& run, const std::string& directory = "") {
  const std::string log =
      run.Dir().ReadFile((directory.empty() ? "" : directory + "/") + "lampwright.log");
  const size_t at = log.rfind(": end: ");
  if (at == std::string::npos) return "";
  return log.substr(at + 2, log.find('\n', at) - at - 2);
}

// --- Callers who hang up at any moment ---------------------------------------

// Where a caller hangs up. Each returns once the moment has come; the cut
// follows at once.
struct CutPoint {
  const char* name;
  bool console;  // the sysop's console on a pty (for the chat)
  bool (*drive)(DoorRun& run, std::mt19937& rng, std::string* why);
};

int Uniform(std::mt19937& rng, int low, int high) { return e2e::RandomInt(rng, low, high); }

// Waits until `count` bytes have come from the door since the last clear, or
// until `done` holds (the drawing ended before that many came).
void WaitForBytes(CallerTerminal& caller, size_t count, const std::function<bool()>& done) {
  caller.WaitFor([&] { return caller.Received().size() >= count || done(); }, seconds(5));
}

bool WhileStarting(DoorRun& run, std::mt19937& rng, std::string*) {
  // From the terminal query through the whole catalogue.
  run.Launch();
  CallerTerminal& caller = run.Caller();
  WaitForBytes(caller, static_cast<size_t>(Uniform(rng, 1, 2500)),
               [&] { return DoorRun::PromptShown(caller, kMenuPrompt); });
  return true;
}

bool AtTheCatalogue(DoorRun& run, std::mt19937& rng, std::string* why) {
  if (!run.Start(why)) return false;
  // Idle, or with half an answer typed.
  if (Uniform(rng, 0, 1) == 1) run.Caller().Send(std::to_string(Uniform(rng, 1, 66)));
  run.Caller().Pump(milliseconds(Uniform(rng, 0, 300)));
  return true;
}

bool DuringAPage(DoorRun& run, std::mt19937& rng, std::string* why) {
  if (!run.Start(why)) return false;
  CallerTerminal& caller = run.Caller();
  caller.ClearReceived();
  caller.Send(std::to_string(Uniform(rng, 1, 66)) + "\r");
  WaitForBytes(caller, static_cast<size_t>(Uniform(rng, 1, 2500)),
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
  caller.Send(std::string(keys, static_cast<size_t>(Uniform(rng, 0, 7))));
  caller.Pump(milliseconds(Uniform(rng, 0, 200)));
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
  caller.Send(std::string("line 1", static_cast<size_t>(Uniform(rng, 0, 6))));
  caller.Pump(milliseconds(Uniform(rng, 0, 200)));
  return true;
}

bool AtTheHelpScreen(DoorRun& run, std::mt19937& rng, std::string* why) {
  if (!run.Start(why)) return false;
  CallerTerminal& caller = run.Caller();
  caller.ClearReceived();
  caller.Send("h\r");
  WaitForBytes(caller, static_cast<size_t>(Uniform(rng, 1, 1500)),
               [&] { return caller.ScreenHas("Press <ENTER> to Continue"); });
  return true;
}

bool DuringTheFarewell(DoorRun& run, std::mt19937& rng, std::string* why) {
  if (!run.Start(why)) return false;
  CallerTerminal& caller = run.Caller();
  caller.ClearReceived();
  caller.Send("E\r");
  // The farewell is short: cut after a few of its bytes, or once it is out.
  WaitForBytes(caller, static_cast<size_t>(Uniform(rng, 0, 160)),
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
  for (int i = Uniform(rng, 0, 4); i > 0; --i) {
    caller.Send("hello sysop ");
    console.Send("hello caller ");
    caller.Pump(milliseconds(Uniform(rng, 0, 60)));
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
  const int code = run.WaitForExit(seconds(10), &outcome.took);
  if (code != 0) outcome.faults += "exit code " + std::to_string(code) + "\n";
  if (outcome.took > kExitLimit + kTestSlack) {
    outcome.faults += "ended after " + Milliseconds(outcome.took) + "\n";
  }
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

// --- The board's signals -----------------------------------------------------

// Where the door is when the board signals.
enum class Moment { kCatalogue, kViewer, kHelp, kChat };

struct SignalCase {
  const char* name;
  int signal;
  Moment moment;
  // The board keeps signalling (SIGHUP and SIGTERM by turns) until the door
  // is gone: every system call of the write-back may be interrupted.
  bool storm = false;
};

class BoardSignal : public ::testing::TestWithParam<SignalCase> {};

// SIGHUP is what a board (or the kernel) sends when the caller hangs up, and
// SIGTERM follows it about five seconds later: both are a lost carrier. The
// line itself stays up here, so only the signal can end the door.
TEST_P(BoardSignal, EndsTheDoorQuietlyWithinASecondWithTheDropFileWritten) {
  const SignalCase& param = GetParam();
  DoorRunOptions options;
  options.console = param.moment == Moment::kChat;
  DoorRun run(options);
  std::string why;
  ASSERT_TRUE(run.Start(&why)) << why;
  CallerTerminal& caller = run.Caller();
  switch (param.moment) {
    case Moment::kCatalogue:
      caller.Send("4");  // half an answer
      break;
    case Moment::kViewer:
      caller.Send("40\r");
      ASSERT_TRUE(run.WaitForPrompt(kViewerPrompt)) << run.Diagnostics();
      break;
    case Moment::kHelp:
      caller.Send("h\r");
      ASSERT_TRUE(caller.WaitForText("Press <ENTER> to Continue")) << run.Diagnostics();
      break;
    case Moment::kChat:
      ASSERT_TRUE(run.Console().WaitForText("HOME=Help")) << run.Diagnostics();
      run.Console().Send("\x1b[21~");  // F10
      ASSERT_TRUE(caller.WaitForText("Sysop CHAT active")) << run.Diagnostics();
      break;
  }
  caller.WaitForQuiet(milliseconds(100));
  caller.ClearReceived();

  const Clock::time_point sent = Clock::now();
  ASSERT_EQ(kill(run.Pid(), param.signal), 0);
  if (param.storm) {
    for (int n = 0; run.Door().Running() && Clock::now() - sent < seconds(5); ++n) {
      kill(run.Pid(), n % 2 == 0 ? SIGTERM : SIGHUP);
      std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
  }
  EXPECT_EQ(run.WaitForExit(seconds(10)), 0) << run.Diagnostics();
  EXPECT_LE(std::chrono::duration_cast<milliseconds>(Clock::now() - sent), kExitLimit + kTestSlack);
  EXPECT_EQ(WriteBackFaults(run), "");
  const std::string name = param.storm ? "SIG" : param.signal == SIGHUP ? "SIGHUP" : "SIGTERM";
  EXPECT_EQ(EndLine(run).rfind("end: signal " + name, 0), 0u) << EndLine(run);
  // The quiet end: no farewell for a caller who is gone.
  caller.Pump();
  EXPECT_EQ(caller.Received().find("Thank you"), std::string::npos) << caller.Received();
}

INSTANTIATE_TEST_SUITE_P(
    AtEveryKindOfWait, BoardSignal,
    ::testing::Values(SignalCase{"HupAtTheCatalogue", SIGHUP, Moment::kCatalogue},
                      SignalCase{"TermAtTheCatalogue", SIGTERM, Moment::kCatalogue},
                      SignalCase{"HupInTheViewer", SIGHUP, Moment::kViewer},
                      SignalCase{"TermInTheViewer", SIGTERM, Moment::kViewer},
                      SignalCase{"HupAtTheHelpScreen", SIGHUP, Moment::kHelp},
                      SignalCase{"HupInAChat", SIGHUP, Moment::kChat},
                      SignalCase{"StormAtTheCatalogue", SIGHUP, Moment::kCatalogue, true},
                      SignalCase{"StormInTheViewer", SIGTERM, Moment::kViewer, true}),
    [](const ::testing::TestParamInfo<SignalCase>& info) { return info.param.name; });

// A LOCAL session (the sysop alone at the console) stopped by SIGTERM or a
// closed terminal's SIGHUP ends the orderly way too: "Returning you to DOS",
// exit code 0, and no drop file written.
TEST(LocalSessionSignal, EndsTheDoorWithinASecondWritingNothing) {
  for (int signal : {SIGTERM, SIGHUP}) {
    DoorRunOptions options;
    options.console = true;
    options.bookLines = 0;
    DoorRun run(options);
    const std::string before = run.Dir().ReadFile("door.sys");
    // The door's command line is "LOCAL" alone: no configuration, no line.
    e2e::DoorProcess door(e2e::DoorBinary(), {"LOCAL"}, run.Dir().Path(),
                          {{"LAMPWRIGHT_CONSOLE", run.Console().SlavePath()},
                           {"TERM", "xterm-256color"},
                           {"LANG", "C.UTF-8"},
                           {"LC_ALL", "C.UTF-8"}});
    e2e::SessionReaper reaper(door.Pid());
    CallerTerminal& console = run.Console();
    ASSERT_TRUE(
        console.WaitFor([&] { return DoorRun::PromptShown(console, kMenuPrompt); }, seconds(10)))
        << console.Screen();
    ASSERT_EQ(kill(door.Pid(), signal), 0);
    const Clock::time_point sent = Clock::now();
    int code = -1;
    console.WaitFor(
        [&] {
          if (door.Running()) return false;
          code = door.Wait(milliseconds(0));
          return true;
        },
        seconds(10));
    const auto took = std::chrono::duration_cast<milliseconds>(Clock::now() - sent);
    EXPECT_EQ(code, 0) << strsignal(signal) << "\n" << console.Screen();
    EXPECT_LE(took, kExitLimit + kTestSlack) << strsignal(signal);
    EXPECT_EQ(run.Dir().ReadFile("door.sys"), before);
    EXPECT_TRUE(e2e::SessionMembers(door.Pid()).empty()) << e2e::DescribeSession(door.Pid());
  }
}

// A board whose caller's terminal never answers the cursor-position query:
// the hang-up arrives while start-up still waits for the answer (two tries of
// two seconds each).
TEST(BoardSignalAtStart, EndsTheDoorWhileItWaitsForTheTerminal) {
  int master = -1, slave = -1;
  char name[128] = {};
  ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
  struct Closer {
    int a, b;
    ~Closer() {
      close(a);
      close(b);
    }
  } closer{master, slave};
  fcntl(master, F_SETFD, FD_CLOEXEC);
  fcntl(slave, F_SETFD, FD_CLOEXEC);
  // The door's line is this mute pty instead of the caller's terminal.
  DoorRunOptions mute;
  mute.environment["LAMPWRIGHT_COM1"] = name;
  DoorRun quiet(mute);
  quiet.Launch();
  std::string seen;
  const Clock::time_point deadline = Clock::now() + seconds(5);
  while (seen.find("[6n") == std::string::npos && Clock::now() < deadline) {
    pollfd p = {master, POLLIN, 0};
    if (poll(&p, 1, 100) > 0) {
      char buffer[256];
      ssize_t n = read(master, buffer, sizeof buffer);
      if (n > 0) seen.append(buffer, static_cast<size_t>(n));
    }
  }
  ASSERT_NE(seen.find("[6n"), std::string::npos) << quiet.Diagnostics();
  ASSERT_EQ(kill(quiet.Pid(), SIGHUP), 0);
  milliseconds took{0};
  EXPECT_EQ(quiet.WaitForExit(seconds(10), &took), 0) << quiet.Diagnostics();
  EXPECT_LE(took, kExitLimit + kTestSlack);
  EXPECT_EQ(WriteBackFaults(quiet), "");
}

// A sysop's terminal that stops reading (a remote session frozen on a dead
// network): once its buffer is full the door's drawing there waits. The
// board's SIGTERM must still end the door with the drop file written.
TEST(StalledConsole, TheBoardsSignalStillEndsTheDoor) {
  DoorRunOptions options;
  options.console = true;
  options.bookLines = 200;
  DoorRun run(options);
  std::string why;
  ASSERT_TRUE(run.Start(&why)) << why;
  CallerTerminal& caller = run.Caller();
  caller.Send("40\r");
  ASSERT_TRUE(run.WaitForPrompt(kViewerPrompt)) << run.Diagnostics();
  // Pages down and up, drawn on both sides; nobody reads the console.
  for (int i = 0; i < 300; ++i) {
    caller.Send(i % 2 == 0 ? "3" : "9");
    caller.Pump(milliseconds(5));  // each page reaches the console's screen
  }
  caller.WaitForQuiet(milliseconds(500));
  ASSERT_TRUE(run.Door().Running());

  const Clock::time_point sent = Clock::now();
  ASSERT_EQ(kill(run.Pid(), SIGTERM), 0);
  EXPECT_EQ(run.WaitForExit(seconds(5)), 0) << "-1: still running";
  EXPECT_LE(std::chrono::duration_cast<milliseconds>(Clock::now() - sent), kExitLimit + kTestSlack);
  EXPECT_EQ(WriteBackFaults(run), "");
}

// A board that runs the door on pipes (standard input and output) and stops
// reading: the door's next write would raise SIGPIPE, which must not kill it;
// the broken pipe is a lost carrier like any other.
TEST(BrokenPipe, NeverKillsTheDoor) {
  int toDoor[2], fromDoor[2];
  ASSERT_EQ(pipe(toDoor), 0);
  ASSERT_EQ(pipe(fromDoor), 0);
  fcntl(toDoor[1], F_SETFD, FD_CLOEXEC);
  fcntl(fromDoor[0], F_SETFD, FD_CLOEXEC);
  DoorRunOptions options;
  options.environment["LAMPWRIGHT_COM1"] = "stdio";
  options.shellWrapper =
      "exec \"$@\" <&" + std::to_string(toDoor[0]) + " >&" + std::to_string(fromDoor[1]);
  DoorRun run(options);
  run.Launch();
  close(toDoor[0]);
  close(fromDoor[1]);

  // Answer the terminal query, then read up to the catalogue's prompt.
  std::string seen;
  bool answered = false;
  const Clock::time_point deadline = Clock::now() + seconds(10);
  while (seen.find(kMenuPrompt) == std::string::npos && Clock::now() < deadline) {
    pollfd p = {fromDoor[0], POLLIN, 0};
    if (poll(&p, 1, 100) <= 0) continue;
    char buffer[4096];
    ssize_t n = read(fromDoor[0], buffer, sizeof buffer);
    if (n <= 0) break;
    seen.append(buffer, static_cast<size_t>(n));
    if (!answered && seen.find("[6n") != std::string::npos) {
      ASSERT_EQ(write(toDoor[1], "\x1b[1;1R", 6), 6);
      answered = true;
    }
  }
  ASSERT_NE(seen.find(kMenuPrompt), std::string::npos) << seen << run.Diagnostics();

  // The board stops reading; the caller's key makes the door write a page.
  close(fromDoor[0]);
  ASSERT_EQ(write(toDoor[1], "40\r", 3), 3);
  milliseconds took{0};
  EXPECT_EQ(run.WaitForExit(seconds(10), &took), 0) << "-2 is death by a signal\n"
                                                    << run.Diagnostics();
  EXPECT_LE(took, kExitLimit + kTestSlack);
  EXPECT_EQ(WriteBackFaults(run), "");
  close(toDoor[1]);
}

// --- A full disk or a read-only directory at the write-back -------------------

enum class Disk { kFull, kReadOnly };
enum class Leave { kFarewell, kHangUp };

struct DiskCase {
  const char* name;
  Disk disk;
  // The drop file in a directory of its own, the door's working directory
  // (and so its error log) elsewhere; else the door works in that directory.
  bool logElsewhere;
  Leave leave;
};

class WriteBack : public ::testing::TestWithParam<DiskCase> {};

std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The drop file is replaced whole or not at all: when the new one cannot be
// written, the board's old one stays as it was, the failure goes to the error
// log where that can be written, and the door still ends with exit code 0.
TEST_P(WriteBack, FailingLeavesTheOldDropFileWholeAndEndsTheDoor) {
  const DiskCase& param = GetParam();
  DoorRunOptions options;
  options.dropFileName = "board/door.sys";
  options.bookLines = 0;  // the catalogue is all this door shows
  if (!param.logElsewhere) options.shellWrapper = "cd board && exec \"$@\"";
  DoorRun run(options);
  const std::string board = run.Dir().PathOf("board");
  const std::string fixture = ReadWhole(std::string(LAMPWRIGHT_FIXTURES) + "/door.sys");

  std::string why;
  std::unique_ptr<e2e::ScratchMount> mount;
  if (param.disk == Disk::kFull) {
    mount = e2e::ScratchMount::Tmpfs(board, 64 * 1024, &why);
    if (!mount) GTEST_SKIP() << "no tmpfs for the full disk (" << why << ")";
    run.Dir().CopyFixture("door.sys", "board/door.sys");
    ASSERT_TRUE(e2e::FillUp(board, "filler")) << "the tmpfs did not fill up";
  } else {
    mount = e2e::ScratchMount::ReadOnlyBind(board, &why);
    if (!mount) GTEST_SKIP() << "no read-only bind mount (" << why << ")";
  }

  ASSERT_TRUE(run.Start(&why)) << why;
  if (param.leave == Leave::kFarewell) {
    run.Caller().Send("E\r");
    EXPECT_TRUE(run.Caller().WaitForText("Thank you for using Lampwright")) << run.Diagnostics();
  } else {
    run.Caller().HangUp();
  }
  // The error screen stays two seconds before the door ends.
  EXPECT_EQ(run.WaitForExit(seconds(10)), 0) << run.Diagnostics();

  EXPECT_EQ(ReadWhole(board + "/door.sys"), fixture) << "the board's drop file changed";
  EXPECT_EQ(e2e::TemporaryFilesIn(board), std::vector<std::string>{});
  EXPECT_EQ(run.AfterExitFaults(/*errorLogExpected=*/true), "");
  // Disk full or permission denied, in the DOOR.SYS writer (line 31).
  const std::string number =
      std::string(param.disk == Disk::kFull ? "ERROR #  61 " : "ERROR #  70 ") + " in Line 31 ";
  if (param.logElsewhere) {
    const std::string log = run.Dir().ReadFile("GHOUSE.ERR");
    EXPECT_NE(log.find(number), std::string::npos) << "error log: " << log;
    // The session log says how it ended, the error's number and message, the
    // file and the system's reason.
    const std::string how = param.leave == Leave::kFarewell ? "the caller chose E" : "carrier lost";
    const std::string error = param.disk == Disk::kFull
                                  ? "error 61 (Disk Full) at 31: " + board + "/"
                                  : "error 70 (Permission denied) at 31: " + board + "/";
    const std::string reason =
        param.disk == Disk::kFull ? "No space left on device" : "Read-only file system";
    const std::string end = EndLine(run);
    EXPECT_EQ(end.rfind("end: " + how + ", then " + error, 0), 0u) << end;
    EXPECT_NE(end.find(reason), std::string::npos) << end;
  } else {
    // Nowhere to report it: at most an empty log that could not take its line.
    EXPECT_EQ(ReadWhole(board + "/GHOUSE.ERR"), "");
  }
}

INSTANTIATE_TEST_SUITE_P(
    OnABrokenDisk, WriteBack,
    ::testing::Values(DiskCase{"FullDiskFarewell", Disk::kFull, true, Leave::kFarewell},
                      DiskCase{"FullDiskHangUp", Disk::kFull, true, Leave::kHangUp},
                      DiskCase{"FullDiskNoRoomForTheLog", Disk::kFull, false, Leave::kFarewell},
                      DiskCase{"ReadOnlyFarewell", Disk::kReadOnly, true, Leave::kFarewell},
                      DiskCase{"ReadOnlyHangUp", Disk::kReadOnly, true, Leave::kHangUp},
                      DiskCase{"ReadOnlyLogToo", Disk::kReadOnly, false, Leave::kHangUp}),
    [](const ::testing::TestParamInfo<DiskCase>& info) { return info.param.name; });

// --- The clock passing midnight ----------------------------------------------

// The door's clock under libfaketime, from `start` (local time) on, a hundred
// times as fast: a fake minute is 0.6 s, the five-minute inactivity limit 3 s.
constexpr int kClockSpeed = 100;

DoorRunOptions FakeClock(const std::string& start) {
  DoorRunOptions options;
  options.environment["LD_PRELOAD"] = e2e::FakeTimeLibrary();
  options.environment["FAKETIME"] = "@2026-12-24 " + start + " x" + std::to_string(kClockSpeed);
  // A door built with AddressSanitizer refuses a preloaded library before
  // its runtime unless told that this one is fine.
  const char* asan = std::getenv("ASAN_OPTIONS");
  options.environment["ASAN_OPTIONS"] =
      std::string(asan != nullptr && *asan != '\0' ? std::string(asan) + ":" : "") +
      "verify_asan_link_order=0";
  return options;
}

// Real seconds for `fakeSeconds` of the door's clock.
double RealSeconds(double fakeSeconds) { return fakeSeconds / kClockSpeed; }

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

#define REQUIRE_FAKETIME()                        \
  if (e2e::FakeTimeLibrary().empty())             \
  GTEST_SKIP() << "libfaketime is not installed " \
                  "(Debian package faketime)"

// Idle at the help screen from 23:59 on: the keyboard time-out comes five
// minutes later, after midnight, and the minutes left count the minutes in
// the door across it.
TEST(Midnight, TheInactivityTimeOutStillComesAndTheMinutesLeftAreRight) {
  REQUIRE_FAKETIME();
  DoorRun run(FakeClock("23:58:40"));
  std::string why;
  ASSERT_TRUE(run.Start(&why)) << why;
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
  EXPECT_EQ(EndLine(run).rfind("end: inactivity (no key for 300 seconds), ", 0), 0u) << EndLine(run);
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
  std::string why;
  const Clock::time_point started = Clock::now();
  ASSERT_TRUE(run.Start(&why)) << why;
  ASSERT_TRUE(run.Caller().WaitForText("Sorry, but your time has expired!",
                                       milliseconds(static_cast<int>(RealSeconds(600) * 1000))))
      << run.Diagnostics();
  EXPECT_GE(SecondsSince(started), RealSeconds(45));  // not before 00:00
  EXPECT_EQ(run.WaitForExit(seconds(10)), 0) << run.Diagnostics();
  EXPECT_EQ(EndLine(run).rfind("end: time limit, ", 0), 0u) << EndLine(run);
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
  std::string why;
  ASSERT_TRUE(run.Start(&why)) << why;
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
  EXPECT_EQ(run.WaitForExit(seconds(10)), 0) << run.Diagnostics();
  EXPECT_EQ(WriteBackFaults(run, {"45", "44", "43"}), "");
}

// --- A caller who sends garbage ----------------------------------------------

using e2e::Wire;

constexpr char kXon = 0x11;

struct GarbageFigures {
  int rounds = 0;
  size_t bytes = 0;
  int answers = 0;
  size_t negotiationsSent = 0;
  milliseconds slowestAnswer{0};
};

// The sysop's status lines as the console shows them, with each cell's
// background. Masked: the figures of time and minutes, which move on their
// own, and the terminal letter at the start of row 25, drawn before the
// terminal query ("A") and redrawn after it at the next refresh ("G").
std::string StatusLines(const CallerTerminal& console) {
  std::string text;
  for (int row = 24; row <= 25; ++row) {
    std::string line = console.Row(row);
    for (char& c : line) {
      if (c >= '0' && c <= '9') c = '#';
    }
    if (row == 25 && !line.empty()) line[0] = '?';
    text += line + "\n";
    for (int column = 1; column <= 80; ++column) {
      text += static_cast<char>('A' + console.Background(row, column) + 1);
    }
    text += "\n";
  }
  return text;
}

// Proof that the door still answers after the garbage: back to a freshly
// drawn catalogue (Enter ends whatever prompt the garbage left, Q leaves a
// book), then a book opens with its first line, and Q leads back again.
bool AnswersOnce(DoorRun& run, std::string& transcript, std::string* why) {
  CallerTerminal& caller = run.Caller();
  auto freshCatalogue = [&] {
    run.PumpConsole();
    return caller.Received().find("\x1b[2J") != std::string::npos &&
           DoorRun::PromptShown(caller, kMenuPrompt);
  };
  // Until the door has worked through the garbage.
  run.WaitUntilQuiet(milliseconds(150));
  transcript += caller.Received();
  if (!run.BackToCatalogue()) {
    *why = "no catalogue after the garbage\n";
    return false;
  }
  run.WaitUntilQuiet(milliseconds(50));
  caller.Send("40\r");
  if (!caller.WaitFor([&] {
        run.PumpConsole();
        return caller.Row(2) == e2e::DoorDirectory::FakeLine(40, 1) &&
               DoorRun::PromptShown(caller, kViewerPrompt);
      })) {
    *why = "book 40 did not open\n";
    return false;
  }
  transcript += caller.Received();
  caller.ClearReceived();
  caller.Send("q");
  if (!caller.WaitFor(freshCatalogue)) {
    *why = "Q did not lead back to the catalogue\n";
    return false;
  }
  return true;
}

// A few tries: a key of the garbage still on its way can spoil one.
bool StillAnswers(DoorRun& run, GarbageFigures& figures, std::string& transcript,
                  std::string* why) {
  const Clock::time_point start = Clock::now();
  std::string failures;
  for (int attempt = 0; attempt < 3; ++attempt) {
    if (AnswersOnce(run, transcript, why)) {
      ++figures.answers;
      figures.slowestAnswer = std::max(
          figures.slowestAnswer, std::chrono::duration_cast<milliseconds>(Clock::now() - start));
      return true;
    }
    failures += *why;
  }
  *why = failures;
  return false;
}

void SendGarbage(DoorRun& run, Wire wire, e2e::SocketLine* line, GarbageFigures& figures,
                 std::string& transcript, std::mt19937& rng, double duration) {
  CallerTerminal& caller = run.Caller();
  CallerTerminal& console = run.Console();
  const std::string status = StatusLines(console);
  auto send = [&](const std::string& bytes) {
    // In pieces of random size, so sequences and commands arrive split
    // across the door's reads.
    for (size_t at = 0; at < bytes.size();) {
      const size_t piece = std::min(bytes.size() - at, static_cast<size_t>(Uniform(rng, 1, 512)));
      const std::string part = bytes.substr(at, piece);
      if (wire == Wire::kTelnet) {
        line->SendRaw(part);
      } else {
        caller.Send(part);
      }
      at += piece;
      caller.Pump(milliseconds(Uniform(rng, 0, 1) == 0 ? 0 : Uniform(rng, 1, 5)));
      run.PumpConsole();
    }
    figures.bytes += bytes.size();
  };

  if (wire == Wire::kTelnet) send(e2e::EveryTelnetCommand(&figures.negotiationsSent));
  const Clock::time_point end = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                                   std::chrono::duration<double>(duration));
  while (Clock::now() < end) {
    std::string burst;
    switch (Uniform(rng, 0, wire == Wire::kTelnet ? 3 : 2)) {
      case 0:
        burst = e2e::RandomBytes(rng, static_cast<size_t>(Uniform(rng, 1, 64)), wire);
        break;
      case 1:
        burst = e2e::RandomBytes(rng, static_cast<size_t>(Uniform(rng, 1024, 8192)), wire);
        break;
      case 2:
        burst = e2e::RandomKeys(rng, Uniform(rng, 1, 20));
        break;
      default:
        burst = e2e::RandomTelnetCommands(rng, Uniform(rng, 1, 50), &figures.negotiationsSent);
    }
    // A terminal gives back the output that an XOFF in the garbage held.
    send(burst + kXon);
    ++figures.rounds;
    std::string why;
    if (!StillAnswers(run, figures, transcript, &why)) {
      ADD_FAILURE() << why << run.Diagnostics();
      return;
    }
    if (StatusLines(console) != status) {
      ADD_FAILURE() << "the status lines changed:\n"
                    << status << "now:\n"
                    << StatusLines(console) << run.Diagnostics();
      return;
    }
  }
}

void GarbageSession(Wire wire) {
  const uint32_t seed = RunSeed();
  std::mt19937 rng(seed);
  const double duration = SoakSeconds() > 0 ? SoakSeconds() : 3.0;
  DoorRunOptions options;
  options.console = true;
  DoorRun run(options);
  // A sysop's shell that only leaves a mark: F5 must never run it.
  run.Dir().WriteFile("sysop-shell", "#!/bin/sh\necho ran >> shell-ran\n");
  chmod(run.Dir().PathOf("sysop-shell").c_str(), 0755);
  run.Environment()["SHELL"] = run.Dir().PathOf("sysop-shell");
  std::unique_ptr<e2e::SocketLine> line;
  if (wire == Wire::kTelnet) {
    line = std::make_unique<e2e::SocketLine>(run.Caller(), /*telnet=*/true);
    run.Environment()["LAMPWRIGHT_COM1"] = line->LineSetting();
  }
  std::string why;
  const Clock::time_point started = Clock::now();
  ASSERT_TRUE(run.Start(&why)) << why;
  if (line) line->DoorStarted();
  ASSERT_TRUE(run.Console().WaitForText("HOME=Help")) << run.Diagnostics();

  GarbageFigures figures;
  std::string transcript;
  SendGarbage(run, wire, line.get(), figures, transcript, rng, duration);

  CallerTerminal& caller = run.Caller();
  caller.Send("E\r");
  EXPECT_EQ(run.WaitForExit(seconds(10)), 0) << run.Diagnostics();
  caller.Pump();
  transcript += caller.Received();
  // No sysop key took effect: the drop file carries every flag, the security
  // level and the minutes as read; no shell ran and no chat opened.
  EXPECT_EQ(WriteBackFaults(run, FixtureMinutesAfter(SecondsSince(started))), "");
  EXPECT_FALSE(run.Dir().Exists("shell-ran"));
  EXPECT_EQ(transcript.find("Sysop CHAT"), std::string::npos);
  EXPECT_EQ(transcript.find("Sysop has exited to DOS"), std::string::npos);
  if (line) {
    // The door offered echo and suppress-go-ahead first, and answered each
    // negotiation at most once (no negotiation loop).
    const std::vector<std::string> commands = line->Commands();
    ASSERT_GE(commands.size(), 2u);
    EXPECT_EQ(commands[0], e2e::TelnetCommand(e2e::kTelnetWill, 1));
    EXPECT_EQ(commands[1], e2e::TelnetCommand(e2e::kTelnetWill, 3));
    EXPECT_LE(commands.size(), 2 + figures.negotiationsSent);
  }
  Report(std::string(wire == Wire::kTelnet ? "garbage over telnet: " : "garbage on a pty: ") +
         std::to_string(figures.rounds) + " bursts, " + std::to_string(figures.bytes) + " bytes, " +
         std::to_string(figures.answers) + " answers checked, slowest answer " +
         Milliseconds(figures.slowestAnswer) + ", seed " + std::to_string(seed));
}

TEST(Garbage, OnAPtyTheDoorKeepsAnsweringAndNoSysopKeyActs) { GarbageSession(Wire::kPty); }

TEST(Garbage, OverTelnetTheDoorKeepsAnsweringAndNoSysopKeyActs) { GarbageSession(Wire::kTelnet); }

}  // namespace
