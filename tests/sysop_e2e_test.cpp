// The sysop's DOS shell end to end: F5 pressed on a real console pty, a real
// shell there, "exit", and the caller's screen and half-typed answer back; and
// the caller's own function keys, as terminals send them, never acting as the
// sysop's.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "tests/harness/caller_terminal.h"
#include "tests/harness/door_directory.h"
#include "tests/harness/door_run.h"
#include "tests/harness/drop_file_check.h"
#include "tests/harness/fault_run.h"
#include "tests/harness/key_sequences.h"
#include "tests/harness/process_session.h"
#include "tests/harness/started.h"

namespace {

using e2e::CallerTerminal;
using e2e::DoorDirectory;
using e2e::DoorRun;
using e2e::DoorRunOptions;
using e2e::kMenuPrompt;
using e2e::kViewerPrompt;
using std::chrono::milliseconds;
using std::chrono::seconds;

const char kF5[] = "\x1b[15~";  // as xterm (the console's TERM) sends it
const char kShellGone[] = "Sysop has exited to DOS ...";
const char kBack[] = "I'm back. Thanks for waiting!";

// The console as the door's controlling terminal (the usual sysop's set-up),
// or a second terminal named by LAMPWRIGHT_CONSOLE.
enum class Console { kNamed, kControllingTerminal };
void PrintTo(Console console, std::ostream* out) {
  *out << (console == Console::kNamed ? "named console" : "controlling terminal");
}

DoorRunOptions ShellOptions(Console console) {
  DoorRunOptions options;
  options.console = true;
  options.environment["SHELL"] = "/bin/sh";
  // The shell's prompt, plain, so the test can wait for it.
  options.environment["PS1"] = "sysop$ ";
  options.environment["ENV"] = "";
  if (console == Console::kControllingTerminal) {
    // Opened by the session leader without O_NOCTTY, the console becomes
    // the door's controlling terminal (and its standard input); named as
    // /dev/tty, the door draws there, and the shell gets job control there.
    options.shellWrapper = "exec \"$@\" 0<>\"$SYSOP_TTY\"";
  }
  return options;
}

// The door for `console`, its console ready to be named.
void PlaceConsole(DoorRun& run, Console console) {
  if (console == Console::kControllingTerminal) {
    run.Environment()["SYSOP_TTY"] = run.Console().SlavePath();
    run.Environment()["LAMPWRIGHT_CONSOLE"] = "/dev/tty";
  }
}

class DosShell : public ::testing::TestWithParam<Console> {};

// The sysop leaves to a shell while the caller has typed "4" at the
// catalogue; the caller waits, the sysop runs a command and types "exit";
// the caller is told, presses Enter, sees the catalogue again in its colours,
// and the "4" is still there: typing "0" opens book 40.
TEST_P(DosShell, F5RunsAShellOnTheConsoleAndTheCallerGetsTheScreenBack) {
  DoorRun run(ShellOptions(GetParam()));
  PlaceConsole(run, GetParam());
  ASSERT_TRUE(Started(run));
  CallerTerminal& caller = run.Caller();
  CallerTerminal& console = run.Console();
  ASSERT_TRUE(console.WaitForText("HOME=Help")) << run.Diagnostics();
  caller.Send("4");
  ASSERT_TRUE(console.WaitFor([&] {
    return console.Row(23).find("Exit Door  4") != std::string::npos;
  })) << run.Diagnostics();

  console.Send(kF5);
  EXPECT_TRUE(caller.WaitForText(kShellGone)) << run.Diagnostics();
  ASSERT_TRUE(console.WaitForText("sysop$")) << run.Diagnostics();
  // The shell starts on a cleared screen, not over the catalogue.
  EXPECT_FALSE(console.ScreenHas("OLD TESTAMENT")) << run.Diagnostics();
  if (GetParam() == Console::kControllingTerminal) {
    EXPECT_FALSE(console.ScreenHas("job control turned off")) << run.Diagnostics();
  }
  console.Send("echo shell-$((6*7))\r");
  EXPECT_TRUE(console.WaitForText("shell-42")) << run.Diagnostics();
  // A key the caller types meanwhile waits in the line; the press-Enter
  // prompt after the shell takes it, without showing it.
  caller.Send("x");
  console.Send("exit\r");

  ASSERT_TRUE(caller.WaitForText(kBack)) << run.Diagnostics();
  ASSERT_TRUE(caller.WaitForText("Press <ENTER> to Continue")) << run.Diagnostics();
  caller.Send("\r");
  // The repaint: rows 1 to 23 as they were, in their colours, on both sides.
  ASSERT_TRUE(caller.WaitFor([&] {
    run.PumpConsole();
    return caller.Text(15, 1, 11) == "40. Matthew" && DoorRun::PromptShown(caller, kMenuPrompt);
  })) << run.Diagnostics();
  EXPECT_EQ(caller.Text(2, 33, 13), "OLD TESTAMENT");
  EXPECT_EQ(caller.Foreground(3, 1), 15);  // book number
  EXPECT_EQ(caller.Foreground(3, 5), 14);  // book name, yellow
  EXPECT_TRUE(console.WaitFor([&] { return console.Text(15, 1, 11) == "40. Matthew"; }))
      << run.Diagnostics();

  // The half-typed "4" is back, and the sysop's keyboard works again (the
  // door has its terminal back from the shell): the sysop's "0" and the
  // caller's Enter open book 40.
  console.Send("0");
  ASSERT_TRUE(caller.WaitFor([&] {
    return caller.Row(23).find("Exit Door  40") != std::string::npos;
  })) << run.Diagnostics();
  caller.Send("\r");
  EXPECT_TRUE(caller.WaitFor([&] {
    run.PumpConsole();
    return caller.Row(2) == DoorDirectory::FakeLine(40, 1);
  })) << run.Diagnostics();
  caller.Send("q");
  ASSERT_TRUE(run.WaitForPrompt(kMenuPrompt)) << run.Diagnostics();
  caller.Send("E\r");
  EXPECT_EQ(run.WaitForExit(seconds(10)), 0) << run.Diagnostics();
  EXPECT_EQ(e2e::FixtureWriteBackFault(run.Dir().ReadFile("door.sys"), {"45", "44"}), "");
  // The shell, whatever process group it took, is gone with the door.
  EXPECT_EQ(run.AfterExitFaults(), "");
}

INSTANTIATE_TEST_SUITE_P(OnTheSysopsConsole, DosShell,
                         ::testing::Values(Console::kNamed, Console::kControllingTerminal),
                         [](const ::testing::TestParamInfo<Console>& p) {
                           return p.param == Console::kNamed ? "SecondTerminal"
                                                             : "ControllingTerminal";
                         });

// Every function, cursor and editing key as common terminals send it, typed
// by the caller at the catalogue and at the help screen: none starts the
// shell or a chat, ends the session or changes the caller's time, level or
// the sysop's toggles. The same F10 from the sysop's keyboard does open the
// chat.
TEST(CallersFunctionKeys, NeverActAsTheSysopsKeys) {
  DoorRunOptions options;
  options.console = true;
  DoorRun run(options);
  run.UseMarkingShell();
  ASSERT_TRUE(Started(run));
  CallerTerminal& caller = run.Caller();
  CallerTerminal& console = run.Console();
  ASSERT_TRUE(console.WaitForText("HOME=Help")) << run.Diagnostics();

  // The keys of one terminal go together, each sequence whole.
  std::vector<std::pair<std::string, std::string>> groups;
  for (const e2e::KeySequence& key : e2e::TerminalKeySequences()) {
    if (groups.empty() || groups.back().first != key.terminal) groups.push_back({key.terminal, ""});
    groups.back().second += key.bytes;
  }
  std::string transcript;
  for (bool atHelp : {false, true}) {
    for (const auto& [terminal, bytes] : groups) {
      const std::string where = terminal + (atHelp ? " keys at the help screen" : " keys");
      if (atHelp) {
        caller.Send("h\r");
        ASSERT_TRUE(caller.WaitForText("Press <ENTER> to Continue")) << where << run.Diagnostics();
      }
      caller.ClearReceived();
      caller.Send(bytes);
      run.WaitUntilQuiet(milliseconds(30));
      transcript += caller.Received();
      ASSERT_TRUE(run.BackToCatalogue()) << where << "\n" << run.Diagnostics();
      transcript += caller.Received();
      ASSERT_TRUE(run.Door().Running()) << where;
      EXPECT_EQ(transcript.find(kShellGone), std::string::npos) << where;
      EXPECT_EQ(transcript.find("Sysop CHAT"), std::string::npos) << where;
    }
  }
  EXPECT_FALSE(run.Dir().Exists("shell-ran"));
  // The local display is still on, its status lines drawn.
  EXPECT_NE(console.Row(24).find("JOHN DOE"), std::string::npos) << run.Diagnostics();
  EXPECT_NE(console.Row(25).find("HOME=Help"), std::string::npos) << run.Diagnostics();

  // The sysop's F10 is the chat key; Esc ends the chat.
  console.Send("\x1b[21~");
  EXPECT_TRUE(caller.WaitForText("Sysop CHAT active")) << run.Diagnostics();
  console.Send("\x1b");
  EXPECT_TRUE(caller.WaitForText("Sysop CHAT ended")) << run.Diagnostics();
  ASSERT_TRUE(run.BackToCatalogue()) << run.Diagnostics();

  caller.Send("E\r");
  EXPECT_EQ(run.WaitForExit(seconds(10)), 0) << run.Diagnostics();
  // Flags, level and time as read (the chat gives back the minute it may
  // have run into).
  EXPECT_EQ(e2e::FixtureWriteBackFault(run.Dir().ReadFile("door.sys"), {"46", "45", "44"}), "");
  EXPECT_EQ(run.AfterExitFaults(), "");
}

// The caller hangs up, and the board sends SIGHUP (or, later, SIGTERM),
// while the sysop is in the shell: the door does not wait for the sysop. The
// shell is ended with it, the drop file written back, within a second.
struct ShellSignal {
  const char* name;
  bool lineDrops;
  int signal;
};
void PrintTo(const ShellSignal& c, std::ostream* out) { *out << c.name; }

class DosShellHangUp : public ::testing::TestWithParam<ShellSignal> {};

TEST_P(DosShellHangUp, EndsTheDoorAndTheShellWithTheDropFileWritten) {
  DoorRun run(ShellOptions(Console::kNamed));
  ASSERT_TRUE(Started(run));
  CallerTerminal& console = run.Console();
  ASSERT_TRUE(console.WaitForText("HOME=Help")) << run.Diagnostics();
  console.Send(kF5);
  ASSERT_TRUE(console.WaitForText("sysop$")) << run.Diagnostics();
  ASSERT_EQ(e2e::SessionMembers(run.Pid()).size(), 2u) << e2e::DescribeSession(run.Pid());

  if (GetParam().lineDrops) run.Caller().HangUp();
  ASSERT_EQ(kill(run.Pid(), GetParam().signal), 0);
  // -1: the door did not end within the generous wait (it ends within a
  // second; bench/held_output_bench measures the end after a signal).
  EXPECT_EQ(run.WaitForExit(e2e::kEndsAfterSignal), 0) << run.Diagnostics();
  EXPECT_EQ(e2e::FixtureWriteBackFault(run.Dir().ReadFile("door.sys"), {"45", "44"}), "");
  EXPECT_EQ(run.AfterExitFaults(), "");
}

INSTANTIATE_TEST_SUITE_P(WhileTheSysopIsAway, DosShellHangUp,
                         ::testing::Values(ShellSignal{"LineDropsAndHup", true, SIGHUP},
                                           ShellSignal{"Term", false, SIGTERM}),
                         [](const ::testing::TestParamInfo<ShellSignal>& p) {
                           return p.param.name;
                         });

}  // namespace
