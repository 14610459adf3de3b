// What the board and the sysop hand over is read bounded: a drop file or
// configuration file that is a FIFO or a device ends the door through the
// error trap at once, a line far longer than any format holds is a failure,
// and a search of a very large book still answers the board's signal.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>

#include "tests/harness/caller_terminal.h"
#include "tests/harness/door_run.h"
#include "tests/harness/fault_run.h"
#include "tests/harness/process_session.h"
#include "tests/harness/started.h"

namespace {

using e2e::CallerTerminal;
using e2e::DoorRun;
using e2e::DoorRunOptions;
using e2e::kEndsAfterSignal;
using e2e::kViewerPrompt;
using e2e::Report;
using e2e::WriteBackFaults;
using std::chrono::milliseconds;
using std::chrono::seconds;
namespace fs = std::filesystem;

// The error screen stays a few seconds before the door ends; a door that
// blocks on the file never ends.
constexpr seconds kErrorScreenEnds{15};

struct HandedOver {
  const char* name;
  // Puts the bad file in place in the door's directory `dir`.
  void (*arrange)(const std::string& dir);
  // Run through "/bin/sh -c" before the door (for the configuration file,
  // which the harness writes at launch); empty for none.
  const char* wrapper;
  const char* number;  // the GHOUSE.ERR error number, as written there
};
void PrintTo(const HandedOver& c, std::ostream* out) { *out << c.name; }

void DropFileFifo(const std::string& dir) {
  fs::remove(dir + "/door.sys");
  mkfifo((dir + "/door.sys").c_str(), 0600);
}
void DropFileDevZero(const std::string& dir) {
  fs::remove(dir + "/door.sys");
  fs::create_symlink("/dev/zero", dir + "/door.sys");
}
// A socket where the drop file should be: refused at once like a FIFO (an
// open of a socket fails, so it must not count as a missing file).
void DropFileSocket(const std::string& dir) {
  fs::remove(dir + "/door.sys");
  const int s = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s/door.sys", dir.c_str());
  bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
  close(s);
}
void DropFileWithAHugeLine(const std::string& dir) {
  std::ofstream(dir + "/door.sys", std::ios::binary)
      << "COM1:\r\n38400\r\n8\r\n1\r\n38400\r\nY\r\nN\r\nN\r\nN\r\n"
      << std::string(100000, 'A') << "\r\n";
}
void Nothing(const std::string&) {}

class BadFileHandedOver : public ::testing::TestWithParam<HandedOver> {};

TEST_P(BadFileHandedOver, EndsTheDoorThroughTheErrorTrapWithoutWaitingOnIt) {
  const HandedOver& param = GetParam();
  DoorRunOptions options;
  options.bookLines = 0;
  if (param.wrapper[0] != '\0') options.shellWrapper = param.wrapper;
  DoorRun run(options);
  param.arrange(run.Dir().Path());
  run.Launch();
  long memory = 0;
  // Until the error is logged (the door still shows its error screen).
  run.Caller().WaitFor(
      [&] {
        memory = std::max(memory, e2e::PeakMemoryKb(run.Pid()));
        return run.Dir().Exists("GHOUSE.ERR");
      },
      kErrorScreenEnds);
  // 2: the session could not start.
  EXPECT_EQ(run.WaitForExit(kErrorScreenEnds), 2) << "-1: still running\n" << run.Diagnostics();
  const std::string log = run.Dir().ReadFile("GHOUSE.ERR");
  EXPECT_NE(log.find(std::string("ERROR # ") + param.number), std::string::npos) << log;
  Report(std::string("bad file handed over, ") + param.name + ": peak memory " +
         std::to_string(memory) + " kB");
}

INSTANTIATE_TEST_SUITE_P(
    ByTheBoardOrSysop, BadFileHandedOver,
    ::testing::Values(HandedOver{"DropFileIsAFifo", DropFileFifo, "", " 75 "},
                      HandedOver{"DropFileIsDevZero", DropFileDevZero, "", " 75 "},
                      HandedOver{"DropFileIsASocket", DropFileSocket, "", " 75 "},
                      HandedOver{"DropFileHasAHugeLine", DropFileWithAHugeLine, "", " 14 "},
                      HandedOver{"ConfigurationIsAFifo", Nothing,
                                 "rm -f READER.CFG && mkfifo READER.CFG && exec \"$@\"", " 75 "}),
    [](const ::testing::TestParamInfo<HandedOver>& p) { return p.param.name; });

// A book far larger than any (a sparse file of 64 GB, 800 million lines of
// NULs): the search for a text that is not there runs for many seconds, and
// the board's SIGHUP in the middle of it still ends the door with the drop
// file written.
TEST(HugeBookSearch, AnswersTheBoardsSignal) {
  DoorRun run;
  const std::string book = run.Dir().PathOf("40");
  {
    std::FILE* file = std::fopen(book.c_str(), "r+");
    ASSERT_NE(file, nullptr);
    const bool grown = ftruncate(fileno(file), 64LL << 30) == 0;
    std::fclose(file);
    if (!grown) GTEST_SKIP() << "no room for a sparse 64 GB file here";
  }
  ASSERT_TRUE(Started(run));
  CallerTerminal& caller = run.Caller();
  caller.Send("40\r");
  ASSERT_TRUE(run.WaitForPrompt(kViewerPrompt, seconds(10))) << run.Diagnostics();
  caller.Send("s");
  ASSERT_TRUE(caller.WaitFor([&] { return caller.Row(23).rfind("SEARCH FOR: ", 0) == 0; }))
      << run.Diagnostics();
  caller.Send("no such words\r");
  // The search has begun once the door stops answering for a while.
  run.WaitUntilQuiet(milliseconds(300));
  ASSERT_TRUE(run.Door().Running());
  ASSERT_EQ(kill(run.Pid(), SIGHUP), 0);
  milliseconds took{0};
  // -1: the door did not end within the generous wait.
  EXPECT_EQ(run.WaitForExit(kEndsAfterSignal, &took), 0) << run.Diagnostics();
  EXPECT_EQ(WriteBackFaults(run), "");
  Report("huge book search: SIGHUP to exit " + e2e::Milliseconds(took));
}

}  // namespace
