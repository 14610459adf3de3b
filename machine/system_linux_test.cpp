#include "machine/system_linux.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <regex>
#include <string>

#include "platform/caller_line.h"

namespace platform {
namespace {

class LinuxSystemTest : public ::testing::Test {
 protected:
  void SetUp() override { setenv("LAMPWRIGHT_CONSOLE", "none", 1); }
  void TearDown() override {
    unsetenv("LAMPWRIGHT_CONSOLE");
    unsetenv("LAMPWRIGHT_DOS_VERSION");
  }
  std::unique_ptr<System> Make(std::vector<const char*> args) {
    args.insert(args.begin(), "lampwright");
    // These tests open no line: the driver the program hands over is serial's.
    LineDriver noLines = {
        [](int, const std::string&, std::string*) -> std::unique_ptr<Line> { return nullptr; },
        [] { return -1; },
        [] {},
    };
    return MakeLinuxSystem(static_cast<int>(args.size()), const_cast<char**>(args.data()), noLines);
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

}  // namespace
}  // namespace platform
