// DOOR.SYS's newer cousin as Linux boards write it: the caller's socket
// handed over by number, a board that has negotiated telnet already (and may
// relay the socket as plain data), minutes beyond what the door holds for
// unlimited time, and an emulation number the door takes at its word.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "tests/harness/caller_terminal.h"
#include "tests/harness/door_run.h"
#include "tests/harness/fault_run.h"
#include "tests/harness/socket_line.h"

namespace {

using e2e::CallerTerminal;
using e2e::DoorRun;
using e2e::DoorRunOptions;
using e2e::kMenuPrompt;
using std::chrono::seconds;

std::string Door32Sys(const std::string& handle, const std::string& minutes) {
  const std::string lines[] = {
      "2",     handle, "38400", "Linux Board 1.0", "5", "John Q Public", "JQP", "110",
      minutes, "1",    "1"};
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// The socket relayed to the caller's terminal unchanged and a terminal that
// answers no cursor-position request; `minutes` in the file. The door has
// reached the catalogue when this returns true.
bool StartOnTheSocket(DoorRun& run, e2e::SocketLine& line, const std::string& minutes,
                      std::string* why) {
  CallerTerminal& caller = run.Caller();
  caller.SetAnswering(false);
  const std::string handle = line.LineSetting().substr(3);  // "fd:N"
  run.Dir().WriteFile("door32.sys", Door32Sys(handle, minutes));
  run.Launch();
  line.DoorStarted();
  // Two unanswered cursor-position requests of two seconds each come first.
  if (!caller.WaitFor([&] { return DoorRun::PromptShown(caller, kMenuPrompt); }, seconds(15))) {
    *why = "no catalogue\n" + run.Diagnostics();
    return false;
  }
  return true;
}

DoorRunOptions Door32Options() {
  DoorRunOptions options;
  options.dropFileName = "door32.sys";
  options.bookLines = 0;
  // No line setting: DOOR32.SYS names the line.
  options.environment["LAMPWRIGHT_COM1"] = "";
  return options;
}

// The door sends no telnet negotiation of its own (relayed as data it would
// show as "ÿû☺ÿû♥"), and draws in colour because the board said ANSI.
TEST(Door32Socket, NoNegotiationOfItsOwnAndColourAsTheBoardSays) {
  DoorRun run(Door32Options());
  e2e::SocketLine line(run.Caller(), /*telnet=*/false);
  std::string why;
  ASSERT_TRUE(StartOnTheSocket(run, line, "45", &why)) << why;
  CallerTerminal& caller = run.Caller();
  EXPECT_EQ(caller.Received().find('\xff'), std::string::npos)
      << "a telnet command reached the caller";
  // The catalogue's heading in its colour, not plain text.
  EXPECT_EQ(caller.Text(2, 33, 13), "OLD TESTAMENT") << run.Diagnostics();
  EXPECT_NE(caller.Foreground(2, 33), -1) << run.Diagnostics();
  caller.Send("E\r");
  EXPECT_EQ(run.WaitForExit(seconds(10)), 0) << run.Diagnostics();
  EXPECT_EQ(run.AfterExitFaults(), "");
}

// 99999 minutes, as boards write for unlimited time: the session starts (with
// the most minutes the door holds) instead of ending with an overflow.
TEST(Door32Socket, UnlimitedMinutesStartTheSession) {
  DoorRun run(Door32Options());
  e2e::SocketLine line(run.Caller(), /*telnet=*/false);
  std::string why;
  ASSERT_TRUE(StartOnTheSocket(run, line, "99999", &why)) << why;
  run.Caller().Send("E\r");
  EXPECT_EQ(run.WaitForExit(seconds(10)), 0) << run.Diagnostics();
  EXPECT_EQ(run.AfterExitFaults(), "");
}

}  // namespace
