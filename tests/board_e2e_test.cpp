// The door as a sysop sets it up on a Linux board: its usage and version, a
// start-up that fails saying why on standard error, the drop file named on
// the command line (how Linux boards start doors), the session log's start
// and end lines with their node and caller, the farewell's board name and its
// time on the line, the guest's bookmarks, a board's logon time of 00:00.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <string>
#include <vector>

#include "tests/harness/caller_terminal.h"
#include "tests/harness/door_directory.h"
#include "tests/harness/door_process.h"
#include "tests/harness/door_run.h"
#include "tests/harness/drop_file_check.h"
#include "tests/harness/fault_run.h"
#include "tests/harness/process_session.h"
#include "tests/harness/started.h"
#include "tests/harness/tmux_terminal.h"

namespace {

using e2e::DoorDirectory;
using e2e::DoorProcess;
using e2e::DoorRun;
using e2e::DoorRunOptions;
using std::chrono::seconds;

// The door run with `arguments` in `dir` without a console or a line; its
// exit code, and what it wrote to standard output and error.
int RunQuickly(const DoorDirectory& dir, const std::vector<std::string>& arguments,
               std::string* output) {
  DoorProcess door(e2e::DoorBinary(), arguments, dir.Path(),
                   {{"LAMPWRIGHT_CONSOLE", "none"}, {"LAMPWRIGHT_COM1", "/dev/null"}});
  e2e::SessionReaper reaper(door.Pid());
  const int code = door.Wait(seconds(15));
  *output = dir.ReadFile("door.log");
  return code;
}

TEST(CommandLine, HelpAndVersionPrintAndEndWithoutALogLine) {
  struct Case {
    std::vector<std::string> arguments;
    const char* begins;
  };
  const Case cases[] = {
      {{"--help"},
       "Usage: lampwright CONFIG-FILE [/FD] [/n]\n"
       "       lampwright -D DROP-FILE [-N NODE] [/FD]\n"},
      {{"-h"}, "Usage: lampwright CONFIG-FILE"},
      {{"--version"}, "Lampwright 1.0\n"},
  };
  for (const Case& c : cases) {
    DoorDirectory dir;
    std::string output;
    EXPECT_EQ(RunQuickly(dir, c.arguments, &output), 0) << c.arguments[0];
    EXPECT_EQ(output.rfind(c.begins, 0), 0u) << output;
    EXPECT_FALSE(dir.Exists("GHOUSE.ERR")) << c.arguments[0];
    EXPECT_FALSE(dir.Exists("lampwright.log")) << c.arguments[0];
  }
  DoorDirectory dir;
  std::string output;
  RunQuickly(dir, {"--help"}, &output);
  for (const char* part : {"LAMPWRIGHT_COM<n>", "LAMPWRIGHT_CONSOLE", "lampwright.ini", "LOCAL"}) {
    EXPECT_NE(output.find(part), std::string::npos) << part;
  }
  RunQuickly(dir, {"--version"}, &output);
  EXPECT_EQ(output.substr(output.size() - 15), "Lampwright 1.0\n");
}

// A start-up that fails prints one line naming the file and the reason, the
// session log ends the session with the same words, and the exit code is 2.
TEST(StartUpFailure, SaysWhichFileAndWhyOnStandardError) {
  DoorDirectory dir;
  dir.WriteFile("NOTADROP.TXT", "");
  const std::string strange = dir.WriteConfig("notadrop.txt", "Board");
  dir.WriteFile("STRANGE.CFG", dir.ReadFile("READER.CFG"));
  struct Case {
    std::vector<std::string> arguments;
    std::string line;
  };
  const std::string upperDir = [&] {
    std::string upper = dir.Path();
    for (char& c : upper) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    return upper;
  }();
  const Case cases[] = {
      {{dir.PathOf("missing.cfg")},
       "error 53 (File not found) at 9: " + dir.PathOf("MISSING.CFG") +
           ": No such file or directory"},
      {{strange}, upperDir + "/NOTADROP.TXT: not a drop file this door reads"},
      {{"-D", dir.PathOf("nowhere/door.sys")},
       "error 53 (File not found) at 30: " + dir.PathOf("NOWHERE") +
           "/DOOR.SYS: cannot be opened for reading"},
  };
  for (const Case& c : cases) {
    std::string output;
    EXPECT_EQ(RunQuickly(dir, c.arguments, &output), 2);
    const std::string expected = "lampwright: the session could not start: " + c.line;
    EXPECT_NE(output.find(expected), std::string::npos) << output;
    EXPECT_NE(dir.ReadFile("lampwright.log").find("end: " + c.line), std::string::npos)
        << dir.ReadFile("lampwright.log");
  }
}

// A DOOR32.SYS with handle 0: the board runs the door on a pty it made, as
// standard input and output; the drop file and the node come on the command
// line, the board's and sysop's names from lampwright.ini.
TEST(DropFileOnTheCommandLine, Door32WithHandleZeroOnStandardInputAndOutput) {
  DoorRunOptions options;
  options.dropFileName = "temp/1/door32.sys";
  options.dropFile =
      "2\r\n0\r\n38400\r\nMystic 1.12\r\n7\r\nJane Roe\r\njane\r\n20\r\n30\r\n1\r\n5\r\n";
  options.arguments = {"-D", "{dir}/temp/1/door32.sys", "-N", "3"};
  options.environment["LAMPWRIGHT_COM1"] = "";
  options.shellWrapper = "exec \"$@\" 0<>\"$CALLER_TTY\" 1>&0";
  DoorRun run(options);
  run.Environment()["CALLER_TTY"] = run.Caller().SlavePath();
  run.Dir().WriteFile("lampwright.ini",
                      "[lampwright]\nboard_name = Linux Board\nsysop_first_name = Ada\n"
                      "sysop_last_name = Admin\n");
  ASSERT_TRUE(Started(run));
  run.Caller().Send("E\r");
  ASSERT_TRUE(run.Caller().WaitForText("Please wait while Linux Board reloads."))
      << run.Diagnostics();
  EXPECT_EQ(run.WaitForExit(seconds(10)), 0) << run.Diagnostics();
  const std::string log = run.Dir().ReadFile("lampwright.log");
  EXPECT_NE(log.find("node 3 (Jane Roe): start: DOOR32.SYS " +
                     run.Dir().PathOf("temp/1/door32.sys") + ", line COM1 (stdio)"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("node 3 (Jane Roe): end: the caller chose E, "), std::string::npos) << log;
  EXPECT_EQ(run.AfterExitFaults(), "");
}

TEST(SessionLog, TheSysopsF8IsTheEnd) {
  DoorRunOptions options;
  options.console = true;
  DoorRun run(options);
  ASSERT_TRUE(Started(run));
  ASSERT_TRUE(run.Console().WaitForText("HOME=Help")) << run.Diagnostics();
  run.Console().Send("\x1b[19~");  // F8
  EXPECT_EQ(run.WaitForExit(seconds(10)), 0) << run.Diagnostics();
  const std::string log = run.Dir().ReadFile("lampwright.log");
  EXPECT_NE(log.find("node 1 (JOHN DOE): end: the sysop pressed F8, "), std::string::npos) << log;
}

// The door leaves its last screen on the sysop's terminal: no alternate
// screen takes "Returning you to DOS" away when it ends.
TEST(LastScreen, StaysOnTheTerminalAfterTheDoorEnds) {
  DoorDirectory dir;
  dir.WriteFakeBooks(5);
  e2e::TmuxTerminal terminal(e2e::DoorBinary() + " LOCAL; echo The door has ended.", dir.Path(), 80,
                             30);
  if (!terminal.Started()) GTEST_SKIP() << "tmux is not installed";
  ASSERT_TRUE(terminal.WaitForText("HOME=Help")) << terminal.Screen();
  ASSERT_TRUE(terminal.WaitForText("Enter Number Of Book To Read")) << terminal.Screen();
  terminal.Type("E");
  terminal.Press("Enter");
  ASSERT_TRUE(terminal.WaitForText("The door has ended.")) << terminal.Screen();
  const std::string screen = terminal.Screen();
  EXPECT_NE(screen.find("Returning you to DOS"), std::string::npos) << screen;
  EXPECT_NE(screen.find("HOME=Help"), std::string::npos) << screen;  // the status lines too
}

// A door started where no book files are: the log says so at the start, the
// caller who picks a book is told, and no empty book file appears.
TEST(MissingBooks, AreSaidAtOnceAndNeverCreated) {
  DoorRunOptions options;
  options.bookLines = 0;
  DoorRun run(options);
  ASSERT_TRUE(Started(run));
  run.Caller().Send("40\r");
  ASSERT_TRUE(run.Caller().WaitForText("This book is not installed")) << run.Diagnostics();
  ASSERT_TRUE(run.Caller().WaitForText("Press <ENTER> to Continue")) << run.Diagnostics();
  run.Caller().Send("\r");
  ASSERT_TRUE(run.WaitForPrompt(e2e::kMenuPrompt)) << run.Diagnostics();
  run.Caller().Send("E\r");
  EXPECT_EQ(run.WaitForExit(seconds(10)), 0) << run.Diagnostics();
  EXPECT_FALSE(run.Dir().Exists("40"));
  const std::string log = run.Dir().ReadFile("lampwright.log");
  EXPECT_NE(log.find("66 book files are not installed in " + run.Dir().Path() + ": 1 2 3 "),
            std::string::npos)
      << log;
  EXPECT_NE(
      log.find("book 40 (Matthew) is not installed: " + run.Dir().PathOf("40") + " is missing"),
      std::string::npos)
      << log;
}

// Every line of a start that fails names the node of "-N", also before the
// drop file is read, and the caller once it was.
TEST(StartUpFailure, TheLogNamesTheNodeOfTheCommandLineAndTheCaller) {
  struct Case {
    const char* dropFile;
    const char* line;
    const char* begins;
  } cases[] = {
      {"nowhere/door.sys", "/dev/null", "node 4: end: error 53 (File not found)"},
      {"door.sys", "/nonexistent/tty", "node 4 (JOHN DOE): end: error 68 (Device unavailable)"},
  };
  for (const Case& c : cases) {
    DoorDirectory dir;
    dir.WriteFile("door.sys", e2e::ReadWhole(std::string(LAMPWRIGHT_FIXTURES) + "/door.sys"));
    DoorProcess door(e2e::DoorBinary(), {"-D", dir.PathOf(c.dropFile), "-N", "4"}, dir.Path(),
                     {{"LAMPWRIGHT_CONSOLE", "none"}, {"LAMPWRIGHT_COM1", c.line}});
    e2e::SessionReaper reaper(door.Pid());
    EXPECT_EQ(door.Wait(seconds(15)), 2) << c.dropFile;  // the session could not start
    const std::string log = dir.ReadFile("lampwright.log");
    EXPECT_NE(log.find(c.begins), std::string::npos) << log;
  }
}

// Without a board name from the sysop the farewell names the board from
// DOOR32.SYS's software line, and "the board" when that is empty too.
TEST(Farewell, NamesTheBoardFromDoor32SysElseTheBoard) {
  struct Case {
    const char* software;
    const char* farewell;
  } cases[] = {
      {"Mystic 1.12", "Please wait while Mystic 1.12 reloads."},
      {"", "Please wait while the board reloads."},
  };
  for (const Case& c : cases) {
    DoorRunOptions options;
    options.dropFileName = "door32.sys";
    options.dropFile = std::string("2\r\n0\r\n38400\r\n") + c.software +
                       "\r\n7\r\nJane Roe\r\njane\r\n20\r\n30\r\n1\r\n5\r\n";
    options.arguments = {"-D", "{dir}/door32.sys"};
    options.environment["LAMPWRIGHT_COM1"] = "";
    options.shellWrapper = "exec \"$@\" 0<>\"$CALLER_TTY\" 1>&0";
    DoorRun run(options);
    run.Environment()["CALLER_TTY"] = run.Caller().SlavePath();
    ASSERT_TRUE(Started(run));
    run.Caller().Send("E\r");
    EXPECT_TRUE(run.Caller().WaitForText(c.farewell)) << run.Diagnostics();
    EXPECT_EQ(run.WaitForExit(seconds(15)), 0) << run.Diagnostics();
  }
}

// A caller with one minute left is told at the catalogue that the time has
// expired, and the message and the farewell stay on the line for at least 3
// seconds before the door hands back (the board may clear the screen then).
TEST(Farewell, TimeRunningOutStaysReadableForThreeSeconds) {
  DoorRunOptions options;
  std::vector<std::string> lines =
      e2e::SplitDropFile(e2e::ReadWhole(std::string(LAMPWRIGHT_FIXTURES) + "/door.sys")).lines;
  lines[18] = "1";
  for (const std::string& line : lines) options.dropFile += line + "\r\n";
  DoorRun run(options);
  run.Launch();
  e2e::CallerTerminal& caller = run.Caller();
  ASSERT_TRUE(caller.WaitForText("Sorry, but your time has expired!")) << run.Diagnostics();
  const auto seen = std::chrono::steady_clock::now();
  ASSERT_TRUE(caller.WaitForText("Please wait while")) << run.Diagnostics();
  EXPECT_NE(caller.Received().find("Leviticus"), std::string::npos);  // the catalogue came
  EXPECT_EQ(run.WaitForExit(seconds(15)), 0) << run.Diagnostics();
  EXPECT_GE(e2e::SecondsSince(seen), 3.0);
  EXPECT_EQ(e2e::EndLine(run).rfind("end: time limit, ", 0), 0u) << e2e::EndLine(run);
}

// How many places the bookmarks database in `dir` keeps (none without one).
int BookmarksKept(const DoorDirectory& dir) {
  sqlite3* db = nullptr;
  int rows = 0;
  if (sqlite3_open_v2(dir.PathOf("lampwright.db").c_str(), &db, SQLITE_OPEN_READONLY, nullptr) ==
      SQLITE_OK) {
    sqlite3_stmt* count = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM bookmarks", -1, &count, nullptr) ==
            SQLITE_OK &&
        sqlite3_step(count) == SQLITE_ROW) {
      rows = sqlite3_column_int(count, 0);
    }
    sqlite3_finalize(count);
  }
  sqlite3_close(db);
  return rows;
}

// The public door's callers all come as the guest: a guest who reads a book
// leaves no place behind for the next stranger; a named caller does.
TEST(Guest, KeepsNoBookmark) {
  struct Case {
    const char* name;
    int kept;
  } cases[] = {{"JOHN DOE", 1}, {"guest", 0}};
  for (const Case& c : cases) {
    std::string doorSys = e2e::ReadWhole(std::string(LAMPWRIGHT_FIXTURES) + "/door.sys");
    doorSys.replace(doorSys.find("JOHN DOE"), 8, c.name);
    DoorRunOptions options;
    options.dropFile = doorSys;
    DoorRun run(options);
    ASSERT_TRUE(Started(run));
    run.Caller().Send("40\r");
    ASSERT_TRUE(run.WaitForPrompt(e2e::kViewerPrompt)) << run.Diagnostics();
    run.Caller().Send("3q");
    ASSERT_TRUE(run.WaitForPrompt(e2e::kMenuPrompt)) << run.Diagnostics();
    run.Caller().Send("E\r");
    EXPECT_EQ(run.WaitForExit(seconds(15)), 0) << run.Diagnostics();
    EXPECT_EQ(BookmarksKept(run.Dir()), c.kept) << c.name;
  }
}

// A board that writes "00:00" as the logon time (it keeps none): the
// status line counts the minutes used from the door's start, not from
// midnight.
TEST(LogonTime, MidnightFromABoardCountsFromTheDoorsStart) {
  REQUIRE_FAKETIME();
  DoorRunOptions options = e2e::FakeClock("19:45:10", 1);
  options.console = true;
  std::vector<std::string> lines =
      e2e::SplitDropFile(e2e::ReadWhole(std::string(LAMPWRIGHT_FIXTURES) + "/door.sys")).lines;
  lines[43] = "00:00";
  for (const std::string& line : lines) options.dropFile += line + "\r\n";
  DoorRun run(options);
  ASSERT_TRUE(Started(run));
  e2e::CallerTerminal& console = run.Console();
  ASSERT_TRUE(console.WaitFor([&] { return console.Row(24).find("00:00") != std::string::npos; }))
      << run.Diagnostics();
  // Columns 70 to 73: the minutes used; the door started a moment ago.
  const std::string used = console.Text(24, 70, 4);
  EXPECT_TRUE(used == "   0" || used == "   1") << console.Row(24);
  run.Caller().Send("E\r");
  EXPECT_EQ(run.WaitForExit(seconds(15)), 0) << run.Diagnostics();
}

}  // namespace
