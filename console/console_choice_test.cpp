// The placement of the sysop's console, on real ptys.
#include "console/console_choice.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace {

using platform::CallerConnection;
using platform::ChooseConsoleTerminal;
using platform::ConsoleMayUse;
using platform::TerminalDeviceOfFd;
using platform::TerminalDeviceOfPath;

struct Pty {
  Pty() {
    char name[128];
    if (openpty(&master, &slave, name, nullptr, nullptr) != 0) ADD_FAILURE() << "no pty";
    fcntl(master, F_SETFD, FD_CLOEXEC);
    fcntl(slave, F_SETFD, FD_CLOEXEC);
    path = name;
    struct stat st {};
    fstat(slave, &st);
    device = st.st_rdev;
  }
  ~Pty() {
    close(master);
    close(slave);
  }
  int master = -1;
  int slave = -1;
  std::string path;
  unsigned long device = 0;
};

TEST(TerminalDevice, IsTheTerminalItselfAndNothingForOtherFiles) {
  Pty pty;
  EXPECT_EQ(TerminalDeviceOfPath(pty.path), pty.device);
  EXPECT_EQ(TerminalDeviceOfFd(pty.slave), pty.device);
  EXPECT_EQ(TerminalDeviceOfPath("/dev/null"), 0u);
  EXPECT_EQ(TerminalDeviceOfPath("/nonexistent/tty"), 0u);
  EXPECT_EQ(TerminalDeviceOfFd(-1), 0u);
}

TEST(ChooseConsoleTerminal, OnlyWhereTheSysopNamesOneInACallersSession) {
  Pty caller;
  Pty sysop;
  CallerConnection onPty;
  onPty.lineOpen = true;
  onPty.lineTerminal = caller.device;
  CallerConnection local;
  local.local = true;
  struct Case {
    std::string named;
    CallerConnection connection;
    std::string expected;
  };
  const Case cases[] = {
      {"", onPty, ""},                  // unnamed: nowhere
      {"none", onPty, ""},              //
      {"none", local, ""},              //
      {"", local, "/dev/tty"},          // LOCAL: where the sysop started it
      {sysop.path, onPty, sysop.path},  // the sysop's own terminal
      {caller.path, onPty, ""},         // the caller's line, by its name
      {sysop.path, local, sysop.path},  //
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ChooseConsoleTerminal(c.named, c.connection), c.expected)
        << "named '" << c.named << "' local " << c.connection.local;
  }
}

// In a session of its own whose controlling terminal, standard input and
// output are the caller's pty (a board's door on a pty it made): /dev/tty is
// that pty, and neither it nor the pty's own name may carry the console while
// the line is (or may yet be) standard input and output.
TEST(ConsoleMayUse, NeverTheControllingTerminalOrStdioOfAStdioSession) {
  Pty caller;
  Pty sysop;
  pid_t child = fork();
  if (child == 0) {
    setsid();
    int fd = open(caller.path.c_str(), O_RDWR);  // becomes the controlling terminal
    dup2(fd, 0);
    dup2(fd, 1);
    if (TerminalDeviceOfPath("/dev/tty") != caller.device) _exit(1);
    CallerConnection unknown;  // the line not yet open
    CallerConnection stdio;
    stdio.lineOpen = true;
    stdio.lineIsStdio = true;
    stdio.lineTerminal = caller.device;
    CallerConnection elsewhere;  // the line is another terminal
    elsewhere.lineOpen = true;
    elsewhere.lineTerminal = sysop.device + 1000;
    for (const CallerConnection& c : {unknown, stdio}) {
      if (ConsoleMayUse(TerminalDeviceOfPath("/dev/tty"), c)) _exit(2);
      if (ConsoleMayUse(caller.device, c)) _exit(3);
      if (!ConsoleMayUse(sysop.device, c)) _exit(4);
      if (!ChooseConsoleTerminal("/dev/tty", c).empty()) _exit(5);
    }
    // Standard input and output carry no caller: the sysop may name them.
    if (ChooseConsoleTerminal("/dev/tty", elsewhere) != "/dev/tty") _exit(6);
    _exit(0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
