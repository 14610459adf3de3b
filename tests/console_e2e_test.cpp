// Where the sysop's console goes: never on a terminal that carries the
// caller, however the board started the door; in a caller's session only
// where the sysop names a terminal; in a LOCAL session on the terminal the
// sysop started it from.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <ostream>
#include <string>

#include "tests/harness/caller_terminal.h"
#include "tests/harness/door_process.h"
#include "tests/harness/door_run.h"
#include "tests/harness/fault_run.h"
#include "tests/harness/process_session.h"
#include "tests/harness/started.h"

namespace {

using e2e::CallerTerminal;
using e2e::DoorRun;
using e2e::DoorRunOptions;
using e2e::kMenuPrompt;
using e2e::kViewerPrompt;
using e2e::WriteBackFaults;
using std::chrono::milliseconds;
using std::chrono::seconds;

const char kF5[] = "\x1b[15~";  // F5 (the sysop's shell) as xterm sends it
// Texts of the sysop's status lines.
const char kStatusHelp[] = "HOME=Help";

// How the board hands the caller over.
enum class Start {
  kCallerOnStdio,  // the caller's pty as standard input and output and as the
                   // controlling terminal (a Linux board, or socat's
                   // pty,setsid,ctty)
  kCallerByPath,   // the caller's pty named by LAMPWRIGHT_COM1; the sysop's
                   // pty is the door's standard input and controlling terminal
};

struct ConsoleCase {
  const char* name;
  Start start;
  // LAMPWRIGHT_COM1 and LAMPWRIGHT_CONSOLE; "CALLER" stands for the caller's
  // pty, "" leaves the setting unset.
  const char* line;
  const char* console;
};
void PrintTo(const ConsoleCase& c, std::ostream* out) { *out << c.name; }

class CallersConsole : public ::testing::TestWithParam<ConsoleCase> {};

std::string Setting(const char* value, const CallerTerminal& caller) {
  return std::string(value) == "CALLER" ? caller.SlavePath() : value;
}

// The caller reaches the catalogue and never sees the status lines; the
// caller's F5 runs no shell; the sysop's own terminal shows nothing unless
// named; the session ends as usual with the drop file written.
TEST_P(CallersConsole, NeverReachesTheCaller) {
  const ConsoleCase& param = GetParam();
  DoorRunOptions options;
  options.console = true;  // the sysop's pty, for kCallerByPath
  options.shellWrapper = param.start == Start::kCallerOnStdio
                             ? "exec \"$@\" 0<>\"$CALLER_TTY\" 1>&0"
                             : "exec \"$@\" 0<>\"$SYSOP_TTY\"";
  DoorRun run(options);
  run.UseMarkingShell();
  run.Environment()["CALLER_TTY"] = run.Caller().SlavePath();
  run.Environment()["SYSOP_TTY"] = run.Console().SlavePath();
  run.Environment()["LAMPWRIGHT_COM1"] = Setting(param.line, run.Caller());
  run.Environment()["LAMPWRIGHT_CONSOLE"] = Setting(param.console, run.Caller());
  ASSERT_TRUE(Started(run));
  CallerTerminal& caller = run.Caller();
  caller.Send(kF5);
  // The status lines come with the next half-minute refresh at the latest;
  // the door's first drawing of them happens before the catalogue.
  run.WaitUntilQuiet(milliseconds(300));
  EXPECT_EQ(caller.Received().find(kStatusHelp), std::string::npos) << run.Diagnostics();
  EXPECT_FALSE(caller.ScreenHas(kStatusHelp)) << run.Diagnostics();
  if (param.start == Start::kCallerByPath) {
    // Unnamed in a caller's session: not on the sysop's terminal either.
    EXPECT_FALSE(run.Console().ScreenHas(kStatusHelp)) << run.Diagnostics();
  }
  caller.Send("E\r");
  EXPECT_EQ(run.WaitForExit(seconds(10)), 0) << run.Diagnostics();
  EXPECT_FALSE(run.Dir().Exists("shell-ran"));
  EXPECT_EQ(WriteBackFaults(run), "");
}

INSTANTIATE_TEST_SUITE_P(
    HowTheBoardStartsTheDoor, CallersConsole,
    ::testing::Values(
        // DOOR.SYS says COM1: and nothing names a line: the caller is on
        // standard input and output.
        ConsoleCase{"OnStdioWithNoSettings", Start::kCallerOnStdio, "", ""},
        ConsoleCase{"OnStdioWithTheConsoleNamedDevTty", Start::kCallerOnStdio, "stdio", "/dev/tty"},
        ConsoleCase{"OnStdioWithTheConsoleNamingTheCallersPty", Start::kCallerOnStdio, "stdio",
                    "CALLER"},
        ConsoleCase{"ByPathWithTheConsoleNamingTheCallersPty", Start::kCallerByPath, "CALLER",
                    "CALLER"},
        // The sysop's terminal is the controlling one, but unnamed.
        ConsoleCase{"ByPathWithTheConsoleUnnamed", Start::kCallerByPath, "CALLER", ""}),
    [](const ::testing::TestParamInfo<ConsoleCase>& p) { return p.param.name; });

// A LOCAL session started from the sysop's terminal shows its console there
// without any setting.
TEST(LocalConsole, IsTheTerminalTheSysopStartedItFrom) {
  DoorRunOptions options;
  options.console = true;
  options.bookLines = 0;
  DoorRun run(options);
  CallerTerminal& console = run.Console();
  e2e::DoorProcess door("/bin/sh",
                        {"-c", "exec \"$@\" 0<>\"$SYSOP_TTY\"", "door", e2e::DoorBinary(), "LOCAL"},
                        run.Dir().Path(),
                        {{"SYSOP_TTY", console.SlavePath()},
                         {"LAMPWRIGHT_CONSOLE", ""},
                         {"TERM", "xterm-256color"},
                         {"LANG", "C.UTF-8"},
                         {"LC_ALL", "C.UTF-8"}});
  e2e::SessionReaper reaper(door.Pid());
  EXPECT_TRUE(
      console.WaitFor([&] { return DoorRun::PromptShown(console, kMenuPrompt); }, seconds(10)))
      << console.Screen() << run.Dir().ReadFile("door.log");
  EXPECT_TRUE(console.WaitForText(kStatusHelp)) << console.Screen();
  console.Send("E\r");
  EXPECT_EQ(door.Wait(seconds(10)), 0) << console.Screen();
}

// ncurses and SQLite are loaded at their first use. Where neither can be
// (here broken copies come first in the loader's path), the session goes on
// without a console and without bookmarks, and the log says so once each.
TEST(LibrariesLoadedWhenFirstNeeded, ASessionGoesOnWithoutThem) {
  DoorRunOptions options;
  options.console = true;
  DoorRun run(options);
  const std::string libraries = run.Dir().Path() + "/libraries";
  std::filesystem::create_directories(libraries);
  for (const char* name : {"libncursesw.so.6", "libsqlite3.so.0"}) {
    run.Dir().WriteFile(std::string("libraries/") + name, "not a library");
  }
  run.Environment()["LD_LIBRARY_PATH"] = libraries;
  run.Environment()["LAMPWRIGHT_CONSOLE"] = run.Console().SlavePath();
  ASSERT_TRUE(Started(run));
  CallerTerminal& caller = run.Caller();
  for (int round = 0; round < 2; ++round) {
    // Leaving a book saves its place: the bookmarks' first use.
    caller.Send("1\r");
    ASSERT_TRUE(run.WaitForPrompt(kViewerPrompt)) << run.Diagnostics();
    caller.Send("q");
    ASSERT_TRUE(run.WaitForPrompt(kMenuPrompt)) << run.Diagnostics();
  }
  caller.Send("E\r");
  EXPECT_EQ(run.WaitForExit(seconds(10)), 0) << run.Diagnostics();
  EXPECT_FALSE(run.Console().ScreenHas("Exit Door")) << run.Console().Screen();
  const std::string log = run.Dir().ReadFile("lampwright.log");
  auto count = [&log](const std::string& text) {
    int found = 0;
    for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++found;
    return found;
  };
  EXPECT_EQ(count("ncurses cannot be loaded"), 1) << log;
  EXPECT_EQ(count("SQLite cannot be loaded"), 1) << log;
  EXPECT_EQ(WriteBackFaults(run), "");
}

}  // namespace
