// The door on a telnet line: a caller's client that opens a subnegotiation
// and never ends it (IAC SB with no IAC SE) loses only that subnegotiation;
// the keys after it work.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "tests/harness/door_run.h"
#include "tests/harness/socket_line.h"
#include "tests/harness/started.h"

namespace {

using e2e::DoorRun;
using std::chrono::seconds;

TEST(Telnet, KeysAfterAnEndlessSubnegotiationWork) {
  DoorRun run;
  e2e::SocketLine line(run.Caller(), /*telnet=*/true);
  run.Environment()["LAMPWRIGHT_COM1"] = line.LineSetting();
  ASSERT_TRUE(Started(run));
  line.DoorStarted();
  // A terminal-type subnegotiation that runs on for 64 KiB and never ends.
  line.SendRaw("\xff\xfa\x18" + std::string(64 * 1024, 'x'));
  run.Caller().Send("\r");  // the catalogue again, past what the flood typed
  ASSERT_TRUE(run.BackToCatalogue()) << run.Diagnostics();
  run.Caller().Send("40\r");
  ASSERT_TRUE(run.WaitForPrompt(e2e::kViewerPrompt)) << run.Diagnostics();
  run.Caller().Send("q");
  ASSERT_TRUE(run.WaitForPrompt(e2e::kMenuPrompt)) << run.Diagnostics();
  run.Caller().Send("E\r");
  EXPECT_EQ(run.WaitForExit(seconds(10)), 0) << run.Diagnostics();
}

}  // namespace
