// The board's hang-up and termination signals at every kind of wait (and in
// a storm during the write-back), in a LOCAL session, during the terminal
// detection, with a stalled sysop's console, and a broken pipe: the door
// ends with exit code 0 and the drop file written back.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <ostream>
#include <string>

#include "tests/harness/caller_terminal.h"
#include "tests/harness/door_process.h"
#include "tests/harness/door_run.h"
#include "tests/harness/drop_file_check.h"
#include "tests/harness/fault_run.h"
#include "tests/harness/process_session.h"
#include "tests/harness/started.h"

namespace e2e {
namespace {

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
void PrintTo(const SignalCase& c, std::ostream* out) { *out << c.name; }

class BoardSignal : public ::testing::TestWithParam<SignalCase> {};

// SIGHUP is what a board (or the kernel) sends when the caller hangs up, and
// SIGTERM follows it about five seconds later: both are a lost carrier. The
// line itself stays up here, so only the signal can end the door.
TEST_P(BoardSignal, EndsTheDoorQuietlyWithinASecondWithTheDropFileWritten) {
  const SignalCase& param = GetParam();
  DoorRunOptions options;
  options.console = param.moment == Moment::kChat;
  DoorRun run(options);
  ASSERT_TRUE(Started(run));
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
  // -1: the door did not end within the generous wait.
  EXPECT_EQ(run.WaitForExit(kEndsAfterSignal), 0) << run.Diagnostics();
  EXPECT_EQ(WriteBackFaults(run), "");
  const std::string name = param.storm ? "SIG" : param.signal == SIGHUP ? "SIGHUP" : "SIGTERM";
  EXPECT_EQ(e2e::EndLine(run).rfind("end: signal " + name, 0), 0u) << e2e::EndLine(run);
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
    [](const ::testing::TestParamInfo<SignalCase>& p) { return p.param.name; });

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
    int code = -1;
    // Until the door has ended, within the generous wait.
    console.WaitFor(
        [&] {
          if (door.Running()) return false;
          code = door.Wait(milliseconds(0));
          return true;
        },
        kEndsAfterSignal);
    EXPECT_EQ(code, 0) << strsignal(signal) << "\n" << console.Screen();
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
  EXPECT_EQ(quiet.WaitForExit(kEndsAfterSignal), 0) << quiet.Diagnostics();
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
  ASSERT_TRUE(Started(run));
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

  ASSERT_EQ(kill(run.Pid(), SIGTERM), 0);
  EXPECT_EQ(run.WaitForExit(kEndsAfterSignal), 0) << "-1: still running";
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
  EXPECT_EQ(run.WaitForExit(kEndsAfterSignal), 0) << "-2 is death by a signal\n"
                                                  << run.Diagnostics();
  EXPECT_EQ(WriteBackFaults(run), "");
  close(toDoor[1]);
}

}  // namespace
}  // namespace e2e
