#include "machine/system_linux.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <regex>
#include <string>

#include "platform/caller_line.h"
#include "platform/signals.h"
#include "serial/linux_line.h"

namespace platform {
namespace {

class LinuxSystemTest : public ::testing::Test {
 protected:
  void SetUp() override { setenv("LAMPWRIGHT_CONSOLE", "none", 1); }
  void TearDown() override {
    unsetenv("LAMPWRIGHT_CONSOLE");
    unsetenv("LAMPWRIGHT_DOS_VERSION");
    unsetenv("LAMPWRIGHT_COM1");
  }
  // Most tests open no line; the driver the program hands over is serial's.
  std::unique_ptr<System> Make(std::vector<const char*> args, bool serialLines = false) {
    args.insert(args.begin(), "lampwright");
    LineDriver noLines = {
        [](int, const std::string&, std::string*) -> std::unique_ptr<Line> { return nullptr; },
        [] { return -1; },
        [] {},
        [] {},
    };
    return MakeLinuxSystem(static_cast<int>(args.size()), const_cast<char**>(args.data()),
                           serialLines ? serial::LinuxLineDriver() : noLines);
  }
};

TEST_F(LinuxSystemTest, ClockTextHasTheDosForms) {
  auto system = Make({});
  EXPECT_TRUE(
      std::regex_match(system->TimeOfDay(), std::regex("[0-2][0-9]:[0-5][0-9]:[0-5][0-9]")));
  EXPECT_TRUE(std::regex_match(system->Date(), std::regex("[01][0-9]-[0-3][0-9]-[0-9]{4}")));
}

TEST_F(LinuxSystemTest, CommandTailJoinsTheArguments) {
  EXPECT_EQ(Make({})->CommandTail(), "");
  EXPECT_EQ(Make({"/srv/bbs/lw.cfg", "/FD", "LOCAL"})->CommandTail(), "/srv/bbs/lw.cfg /FD LOCAL");
}

TEST_F(LinuxSystemTest, DosVersionIsSixUnlessTheTestSaysOtherwise) {
  auto system = Make({});
  EXPECT_EQ(system->DosVersion(), 6);
  setenv("LAMPWRIGHT_DOS_VERSION", "2", 1);
  EXPECT_EQ(system->DosVersion(), 2);
  setenv("LAMPWRIGHT_DOS_VERSION", "two", 1);
  EXPECT_EQ(system->DosVersion(), 6);
}

TEST_F(LinuxSystemTest, HeadlessConsoleKeepsTheScreenAndHasNoKeys) {
  auto system = Make({});
  system->Screen().ConsoleWrite("hello");
  system->Present();
  EXPECT_FALSE(system->HasLocalTerminal());
  EXPECT_EQ(system->ReadKey(), "");
  EXPECT_FALSE(system->RunShell());
  EXPECT_EQ(system->Screen().RowText(1).substr(0, 5), "hello");
}

// A line that is the read end of a pipe.
class PipeLine : public Line {
 public:
  explicit PipeLine(int fd) : fd_(fd) {}
  int WaitFd() const override { return fd_; }
  bool Send(const std::string&) override { return true; }
  bool CharWaiting() override { return false; }  // only the wait may notice the byte
  int ReadChar() override { return -1; }
  void PurgeInput() override {}
  bool Carrier() override { return true; }
  void Close(bool) override {}

 private:
  int fd_;
};

TEST_F(LinuxSystemTest, WaitEndsForALineByteAndSleepsMoveTheTicks) {
  auto system = Make({});
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  ASSERT_EQ(write(fds[1], "x", 1), 1);
  PipeLine line(fds[0]);
  uint32_t before = system->Ticks();
  system->WaitForInput(&line, true);
  system->SleepTicks(2, false);
  EXPECT_GE(system->Ticks() - before, 1u);
  close(fds[0]);
  close(fds[1]);
}

// A line whose descriptor the wait asks for after it has looked at the
// hang-up flag: the board's signal comes between that look and the sleep.
class SignalAfterTheLook : public PipeLine {
 public:
  using PipeLine::PipeLine;
  int WaitFd() const override {
    std::raise(SIGTERM);
    return PipeLine::WaitFd();
  }
};

TEST_F(LinuxSystemTest, AHangUpSignalAfterTheLastLookEndsTheWaitAtOnce) {
  InstallSignalHandlers();
  ClearHangUp();
  auto system = Make({});
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  SignalAfterTheLook signalling(fds[0]);
  const auto start = std::chrono::steady_clock::now();
  system->WaitForInput(&signalling, false, -1, 60);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(15));
  EXPECT_TRUE(HangUpPending());
  // Nobody takes the flag: it ends the next wait, and no more after that one.
  PipeLine quiet(fds[0]);
  system->WaitForInput(&quiet, false, -1, 60);
  const uint32_t before = system->Ticks();
  system->WaitForInput(&quiet, false, 2);
  EXPECT_GE(system->Ticks() - before, 1u);
  ClearHangUp();
  close(fds[0]);
  close(fds[1]);
}

// The caller hangs up while the door handles a key, after the line was
// looked at for it: the next wait notices, and the line has no carrier then.
TEST_F(LinuxSystemTest, AHangUpWhileAKeyIsHandledIsNoticedByTheNextWait) {
  auto system = Make({}, true);
  int master = -1, slave = -1;
  char name[128];
  termios raw{};
  cfmakeraw(&raw);
  ASSERT_EQ(openpty(&master, &slave, name, &raw, nullptr), 0);
  setenv("LAMPWRIGHT_COM1", name, 1);
  std::string error;
  std::unique_ptr<Line> line = system->OpenLine(1, "", &error);
  ASSERT_TRUE(line) << error;
  line->GatherOutput();  // as the door's port does
  ASSERT_EQ(write(master, "3", 1), 1);
  pollfd arrived{slave, POLLIN, 0};
  ASSERT_EQ(poll(&arrived, 1, 15000), 1);
  system->WaitForInput(line.get(), false, -1, 30);  // the key is there: no wait
  ASSERT_EQ(line->ReadChar(), '3');
  EXPECT_TRUE(line->Carrier());
  close(master);
  line->Send("the next page");
  system->WaitForInput(line.get(), false, -1, 30);
  EXPECT_FALSE(line->Carrier());
  line->Close(false);
  close(slave);
}

}  // namespace
}  // namespace platform
