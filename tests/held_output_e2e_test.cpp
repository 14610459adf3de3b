// Output held by the caller: a caller whose terminal stops reading (the pty
// or socket full), a caller who types Ctrl-S, a connection that vanished. The
// door never waits in a send: the board's first signal ends it with the drop
// file written, and the time limit and the sysop's keys keep working.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <set>
#include <string>
#include <vector>

#include "tests/harness/caller_terminal.h"
#include "tests/harness/door_run.h"
#include "tests/harness/drop_file_check.h"
#include "tests/harness/fault_run.h"
#include "tests/harness/process_session.h"
#include "tests/harness/started.h"

namespace e2e {
namespace {

const char kF8[] = "\x1b[19~";  // as xterm (the console's TERM) sends it

// A pty holds a few kilobytes for a reader that does not come; once that much
// waits unread and nothing more arrives, the door's output is held.
constexpr size_t kPtyFull = 2048;

// The caller stops reading and keeps asking for the help screen and the
// catalogue, far more than the pty can hold; the door is left at the
// catalogue's prompt, where the time checks and the sysop's keys run. False
// (`why` said) when the line never filled.
bool HoldTheOutput(DoorRun& run, std::string* why) {
  CallerTerminal& caller = run.Caller();
  for (int i = 0; i < 60; ++i) caller.Send("h\r\r");
  if (!caller.WaitUntilHeld(kPtyFull)) {
    *why = "the caller's pty never filled (" + std::to_string(caller.Unread()) + " bytes)\n";
    return false;
  }
  return true;
}

class HeldOutputSignal : public ::testing::TestWithParam<int> {};

// The board's SIGHUP (or SIGTERM) while the caller's terminal reads nothing:
// the first signal ends the door, quietly, with the drop file written; no
// second signal is sent.
TEST_P(HeldOutputSignal, TheFirstSignalEndsTheDoorWithTheDropFileWritten) {
  DoorRun run;
  std::string why;
  ASSERT_TRUE(Started(run));
  ASSERT_TRUE(HoldTheOutput(run, &why)) << why;
  ASSERT_TRUE(run.Door().Running());
  const long memory = PeakMemoryKb(run.Pid());

  const Clock::time_point sent = Clock::now();
  ASSERT_EQ(kill(run.Pid(), GetParam()), 0);
  milliseconds took{0};
  // -1: the door did not end within the generous wait.
  EXPECT_EQ(run.WaitForExit(kEndsAfterSignal, &took), 0) << run.Diagnostics();
  took = std::chrono::duration_cast<milliseconds>(Clock::now() - sent);
  EXPECT_EQ(WriteBackFaults(run), "");
  Report(std::string("held output: ") + strsignal(GetParam()) + " to exit " + Milliseconds(took) +
         ", peak memory " + std::to_string(memory) + " kB");
}

INSTANTIATE_TEST_SUITE_P(ByTheBoard, HeldOutputSignal, ::testing::Values(SIGHUP, SIGTERM),
                         [](const ::testing::TestParamInfo<int>& p) {
                           return std::string(p.param == SIGHUP ? "Hup" : "Term");
                         });

// The sysop's F8 while the caller's output is held: the caller goes back to
// the board, the drop file written. The farewell gets a few seconds to leave
// the held line, so the wait allows for that.
TEST(HeldOutput, TheSysopsF8StillReturnsTheCallerToTheBoard) {
  DoorRunOptions options;
  options.console = true;
  DoorRun run(options);
  std::string why;
  ASSERT_TRUE(Started(run));
  ASSERT_TRUE(run.Console().WaitForText("HOME=Help")) << run.Diagnostics();
  ASSERT_TRUE(HoldTheOutput(run, &why)) << why;
  run.PumpConsole();
  run.Console().Send(kF8);
  int code = -1;
  // Until the door has ended, the console read meanwhile (a console nobody
  // reads would hold the door itself).
  run.Console().WaitFor(
      [&] {
        run.PumpConsole();
        if (run.Door().Running()) return false;
        code = run.Door().Wait(milliseconds(0));
        return true;
      },
      seconds(15));
  EXPECT_EQ(code, 0) << run.Diagnostics();
  EXPECT_EQ(WriteBackFaults(run), "");
}

// A caller with 3 minutes left whose terminal reads nothing: the time limit
// still ends the session (the door's clock a hundred times as fast).
TEST(HeldOutput, TheTimeLimitStillEndsTheSession) {
  REQUIRE_FAKETIME();
  constexpr int kSpeed = 100;
  DoorRunOptions options = e2e::FakeClock("12:00:10", kSpeed);
  std::vector<std::string> lines =
      e2e::SplitDropFile(e2e::ReadWhole(std::string(LAMPWRIGHT_FIXTURES) + "/door.sys")).lines;
  lines[18] = "3";
  for (const std::string& line : lines) options.dropFile += line + "\r\n";
  DoorRun run(options);
  std::string why;
  ASSERT_TRUE(Started(run));
  ASSERT_TRUE(HoldTheOutput(run, &why)) << why;
  // Three minutes of the door's clock are under two seconds; the farewell
  // then waits a few seconds for the held line.
  EXPECT_EQ(run.WaitForExit(seconds(20)), 0) << run.Diagnostics();
  EXPECT_EQ(WriteBackFaults(run, {"1", "0"}), "");
}

// A caller who never reads again while the door keeps drawing: past the
// bound of held output, a line that takes nothing for 90 seconds counts as
// lost, said in the session log, and the door ends with the drop file
// written. The door's clocks (the monotonic one too) run a hundred times as
// fast, but only from five seconds on, when start-up and its terminal
// detection are long done; the 90 seconds then pass at once.
TEST(HeldOutput, ALineThatNeverTakesOutputAgainCountsAsLost) {
  REQUIRE_FAKETIME();
  DoorRunOptions options;
  options.environment["LD_PRELOAD"] = e2e::FakeTimeLibrary();
  options.environment["FAKETIME"] = "+0 x100";
  options.environment["FAKETIME_START_AFTER_SECONDS"] = "5";
  options.environment["ASAN_OPTIONS"] = "verify_asan_link_order=0";
  DoorRun run(options);
  ASSERT_TRUE(Started(run));
  // Far more screens than the queue and the pty hold together.
  for (int i = 0; i < 300; ++i) run.Caller().Send("h\r\r");
  EXPECT_EQ(run.WaitForExit(seconds(30)), 0) << run.Diagnostics();
  const std::string end = e2e::EndLine(run);
  EXPECT_NE(end.find("carrier lost (the line took no output for 90 s"), std::string::npos) << end;
  // Written back whole; a few of the door's fast minutes have gone by.
  std::set<std::string> minutes;
  for (int left = 30; left <= 45; ++left) minutes.insert(std::to_string(left));
  EXPECT_EQ(e2e::FixtureWriteBackFault(run.Dir().ReadFile("door.sys"), minutes), "");
}

// A caller's Ctrl-S on a pty is a key like any other (telnet clients send it
// as one): it holds no output, and the door answers the next key.
TEST(CtrlS, OnAPtyHoldsNothingAndTheDoorAnswersTheNextKey) {
  DoorRun run;
  ASSERT_TRUE(Started(run));
  CallerTerminal& caller = run.Caller();
  caller.Send("\x13");
  caller.Send("h\r");
  EXPECT_TRUE(caller.WaitForText("Press <ENTER> to Continue")) << run.Diagnostics();
  caller.Send("\r");
  ASSERT_TRUE(run.WaitForPrompt(kMenuPrompt)) << run.Diagnostics();
  // In the viewer too: Ctrl-S and Ctrl-Q move nothing, the next page comes.
  caller.Send("40\r");
  ASSERT_TRUE(run.WaitForPrompt(kViewerPrompt)) << run.Diagnostics();
  const std::string firstPage = caller.Row(2);
  caller.Send("\x13\x11");
  run.WaitUntilQuiet(milliseconds(200));
  EXPECT_EQ(caller.Row(2), firstPage);
  caller.Send("3");
  EXPECT_TRUE(caller.WaitFor([&] { return caller.Row(2) != firstPage; })) << run.Diagnostics();
  caller.Send("q");
  ASSERT_TRUE(run.WaitForPrompt(kMenuPrompt)) << run.Diagnostics();
  caller.Send("E\r");
  EXPECT_EQ(run.WaitForExit(seconds(10)), 0) << run.Diagnostics();
  EXPECT_EQ(WriteBackFaults(run), "");
}

// A TCP connection handed over by the board gets keepalive, so a caller whose
// connection vanished without a FIN becomes a lost carrier.
TEST(TcpLine, TheInheritedSocketGetsKeepalive) {
  const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(listener, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(listen(listener, 1), 0);
  ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
  const int client = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_EQ(connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  const int board = accept(listener, nullptr, nullptr);  // inherited by the door
  ASSERT_GE(board, 0);

  DoorRunOptions options;
  options.environment["LAMPWRIGHT_COM1"] = "fd:" + std::to_string(board);
  DoorRun run(options);
  run.Launch();
  // The caller's client: answers the terminal query, reads to the catalogue.
  std::string seen;
  bool answered = false;
  const Clock::time_point deadline = Clock::now() + seconds(10);
  while (seen.find(kMenuPrompt) == std::string::npos && Clock::now() < deadline) {
    pollfd p = {client, POLLIN, 0};
    if (poll(&p, 1, 100) <= 0) continue;
    char buffer[4096];
    ssize_t n = read(client, buffer, sizeof buffer);
    if (n <= 0) break;
    seen.append(buffer, static_cast<size_t>(n));
    if (!answered && seen.find("[6n") != std::string::npos) {
      ASSERT_EQ(write(client, "\x1b[1;1R", 6), 6);
      answered = true;
    }
  }
  ASSERT_NE(seen.find(kMenuPrompt), std::string::npos) << seen << run.Diagnostics();

  // The socket is the same one the door holds: its options are the door's.
  int keepalive = 0;
  int idle = 0;
  length = sizeof keepalive;
  EXPECT_EQ(getsockopt(board, SOL_SOCKET, SO_KEEPALIVE, &keepalive, &length), 0);
  length = sizeof idle;
  EXPECT_EQ(getsockopt(board, IPPROTO_TCP, TCP_KEEPIDLE, &idle, &length), 0);
  EXPECT_EQ(keepalive, 1);
  EXPECT_GT(idle, 0);
  EXPECT_LE(idle, 120);

  ASSERT_EQ(write(client, "E\r", 2), 2);
  EXPECT_EQ(run.WaitForExit(seconds(10)), 0) << run.Diagnostics();
  EXPECT_EQ(WriteBackFaults(run), "");
  close(client);
  close(board);
  close(listener);
}

}  // namespace
}  // namespace e2e
