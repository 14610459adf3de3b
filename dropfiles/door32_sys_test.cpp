#include "dropfiles/door32_sys.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "dropfiles/dropfiles.h"
#include "dropfiles/format_testing.h"
#include "dropfiles/formats.h"
#include "runtime/conversions.h"
#include "serial/linux_line.h"
#include "serial/port.h"
#include "session/session.h"
#include "startup/memory_door.h"

namespace {

using format_testing::FailureOf;
using format_testing::FileText;
using format_testing::Lines;
using format_testing::Replaced;

Lines Door32(int commType, int handle) {
  return {
      std::to_string(commType),  // 1  comm type
      std::to_string(handle),    // 2  handle
      "38400",                   // 3  baud rate
      "Mystic BBS 1.12 A48",     // 4  BBS software
      "5",                       // 5  user record
      "John Q Public",           // 6  real name
      "JQP",                     // 7  alias
      "110",                     // 8  security level
      "45",                      // 9  minutes left
      "1",                       // 10 emulation: ANSI
      "3",                       // 11 node
  };
}

// The in-memory machine, but the line a drop file names is opened for real
// (descriptor lines only), and the setting the port asked for is kept.
class LineSystem : public platform::MemorySystem {
 public:
  std::unique_ptr<platform::Line> OpenLine(int port, const std::string& fallbackSpec,
                                           std::string* error) override {
    setting = fallbackSpec;
    if (fallbackSpec.find("fd:") != std::string::npos) {
      return serial::OpenLinuxLine(port, fallbackSpec, error);
    }
    return MemorySystem::OpenLine(port, fallbackSpec, error);
  }
  std::string setting = "(not opened)";
};

struct Door32Door : MemoryDoor {
  explicit Door32Door(const Lines& lines) {
    platform::SetCurrent(&lines_);
    WriteFile("DOOR32.SYS", FileText(lines));
    DoorSession.dropFilePath = "DOOR32.SYS";
  }
  ~Door32Door() {
    PortClose(false);
    platform::SetCurrent(&system);
  }
  // Start-up's steps after the reader: the common rules, then the port in
  // FOSSIL mode (a line that cannot be opened is a status, not an end).
  std::string OpenedSpec() {
    ApplyCommonRules();
    int16_t status = 0;
    if (DoorSession.localMode != 1) PortOpen(DoorSession.comPort, status, 0, 0, 0, 0, 1);
    return lines_.setting;
  }
  LineSystem lines_;
};

// Bytes from `fd` until `count` have come or a second has passed.
std::string ReadFrom(int fd, size_t count) {
  std::string got;
  while (got.size() < count) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 1000) <= 0) break;
    char buffer[64];
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    got.append(buffer, static_cast<size_t>(n));
  }
  return got;
}

int ReadCharWithin(double seconds) {
  for (int i = 0; i < seconds * 100; ++i) {
    if (PortCharWaiting()) return PortReadChar();
    usleep(10 * 1000);
  }
  return -1;
}

TEST(Door32Sys, LineSpecByCommTypeAndHandle) {
  int sockets[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sockets), 0);
  int pipes[2];
  ASSERT_EQ(pipe(pipes), 0);
  int master = -1;
  int slave = -1;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  int own[2];  // the door's own descriptors are close-on-exec
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, own), 0);
  const std::string socket = std::to_string(sockets[0]);
  const std::string tty = std::to_string(slave);
  const std::string pipe = std::to_string(pipes[0]);
  struct Case {
    int commType;
    int handle;
    std::string setting;
  };
  const Case cases[] = {
      {2, sockets[0], "telnet-negotiated:fd:" + socket},
      {2, slave, "fd:" + tty},
      {2, pipes[0], "fd:" + pipe},
      {2, -1, "stdio"},
      {2, 1 << 20, "stdio"},
      {2, own[0], "stdio"},
      {1, slave, "fd:" + tty},
      {1, sockets[0], ""},  // not a serial line: the port's own
      {1, -1, ""},
      {0, sockets[0], ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Door32LineSpec(c.commType, c.handle), c.setting) << c.commType << " " << c.handle;
  }
  for (int fd : {sockets[0], sockets[1], pipes[0], pipes[1], master, slave, own[0], own[1]}) {
    close(fd);
  }
}

TEST(Door32Sys, TelnetSessionOnAnInheritedSocket) {
  int sockets[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sockets), 0);
  const int caller = sockets[1];
  {
    Door32Door door(Door32(2, sockets[0]));
    ReadDoor32Sys();
    const DoorSessionRecord& s = DoorSession;
    EXPECT_EQ(s.dropFileKind, kDropDoor32);
    EXPECT_EQ(s.comPort, 1);
    EXPECT_EQ(s.connectSpeed, "38400");
    EXPECT_EQ(s.lockedSpeed, "38400");
    EXPECT_EQ(s.dropFileBbsName, "Mystic BBS 1.12 A48");
    EXPECT_EQ(s.userRecord, 5);
    EXPECT_EQ(s.isSysop, 0);
    EXPECT_EQ(s.userName, "John Q Public");
    EXPECT_EQ(s.aliasName, "JQP");
    EXPECT_EQ(s.securityLevel, 110);
    EXPECT_EQ(s.minutesLeftAtStart, 45);
    EXPECT_EQ(s.graphicsMode, "1");
    EXPECT_EQ(s.ansiColor, -1);
    EXPECT_EQ(s.ansiTerminal, -1);  // emulation 1: ANSI, whatever the terminal answers
    EXPECT_EQ(s.nodeNumber, 3);
    EXPECT_EQ(s.localDisplayOn, -1);
    EXPECT_EQ(s.logonTime, "13:00");
    EXPECT_EQ(s.logonMinute, 780);
    EXPECT_EQ(s.timesOn, 1);
    EXPECT_EQ(s.lastCallDate, "06-11-93");

    EXPECT_EQ(door.OpenedSpec(), "telnet-negotiated:fd:" + std::to_string(sockets[0]));
    EXPECT_EQ(DoorSession.localMode, 0);
    EXPECT_EQ(DoorSession.firstName, "John");
    // The board negotiated already: the door offers nothing, but still takes
    // telnet commands out of the input and doubles 0xFF.
    PortSend("Hi\xFF");
    PortFlush();  // as the next wait would
    EXPECT_EQ(ReadFrom(caller, 4), "Hi\xFF\xFF");
    ASSERT_EQ(write(caller,
                    "\xFF\xF1"
                    "A",
                    3),
              3);  // IAC NOP, then a key
    EXPECT_EQ(ReadCharWithin(1), 'A');
  }
  // The descriptor is the board's: the door leaves it open.
  EXPECT_EQ(fcntl(sockets[0], F_GETFD), 0);
  close(sockets[0]);
  close(caller);
}

TEST(Door32Sys, SerialSession) {
  int master = -1;
  int slave = -1;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  {
    Door32Door door(Door32(1, slave));
    ReadDoor32Sys();
    EXPECT_EQ(door.OpenedSpec(), "fd:" + std::to_string(slave));
    EXPECT_EQ(DoorSession.comPort, 1);
    PortSend("Hi");
    PortFlush();
    EXPECT_EQ(ReadFrom(master, 2), "Hi");
  }
  {
    // A Windows board's COM handle means nothing here: the port's own line.
    Door32Door door(Door32(1, 1234567));
    ReadDoor32Sys();
    EXPECT_EQ(door.OpenedSpec(), "");
    EXPECT_EQ(DoorSession.comPort, 1);
  }
  close(master);
  close(slave);
}

TEST(Door32Sys, StandardInputAndOutputWhenTheHandleIsNoInheritedDescriptor) {
  for (const char* handle : {"-1", "99999", "99999999999", "", "x"}) {
    Door32Door door(Replaced(Door32(2, 0), 2, handle));
    ReadDoor32Sys();
    EXPECT_EQ(door.OpenedSpec(), "stdio") << handle;
  }
}

TEST(Door32Sys, LocalSession) {
  Door32Door door(Replaced(Door32(0, 0), 10, "0"));
  ReadDoor32Sys();
  EXPECT_EQ(DoorSession.comPort, 0);
  EXPECT_EQ(DoorSession.connectSpeed, "LOCAL");
  EXPECT_EQ(DoorSession.ansiColor, 0);
  EXPECT_EQ(door.OpenedSpec(), "(not opened)");
  EXPECT_EQ(DoorSession.localMode, 1);
}

TEST(Door32Sys, LowerCaseFileOfABoardOnLinux) {
  MemoryDoor door;
  std::filesystem::create_directories(door.Dir() + "/srv/bbs/node3");
  door.WriteFile("srv/bbs/node3/door32.sys", FileText(Door32(0, 0)));
  // Start-up hands over the path in upper case.
  DoorSession.dropFilePath = "SRV/BBS/NODE3/DOOR32.SYS";
  ReadDropFile();
  EXPECT_EQ(DoorSession.dropFileKind, kDropDoor32);
  EXPECT_EQ(DoorSession.userName, "John Q Public");
  // Nothing is written back.
  WriteDropFile();
  EXPECT_EQ(door.ReadFile("srv/bbs/node3/door32.sys"), FileText(Door32(0, 0)));
  EXPECT_FALSE(door.FileThere("srv/bbs/node3/DOOR32.SYS"));
}

TEST(Door32Sys, EmulationsThatUnderstandAnsiColour) {
  // ANSI, Avatar, RIP and Max Graphics: colour, and an ANSI terminal even
  // when it answers no cursor-position request.
  const int16_t colour[] = {0, -1, -1, -1, -1, 0};
  for (int emulation = 0; emulation <= 5; ++emulation) {
    Door32Door door(Replaced(Door32(0, 0), 10, std::to_string(emulation)));
    ReadDoor32Sys();
    EXPECT_EQ(DoorSession.ansiColor, colour[emulation]) << emulation;
    EXPECT_EQ(DoorSession.ansiTerminal, colour[emulation]) << emulation;
  }
}

// Boards write large numbers for unlimited time: the door starts with the
// most minutes it holds.
TEST(Door32Sys, MinutesBeyondWhatTheDoorHoldsAreTheMost) {
  const std::pair<const char*, int16_t> cases[] = {
      {"32767", 32767}, {"32768", 32767}, {"99999", 32767}, {"2147483647", 32767}, {"45", 45},
  };
  for (const auto& [text, minutes] : cases) {
    Door32Door door(Replaced(Door32(0, 0), 9, text));
    ReadDoor32Sys();
    EXPECT_EQ(DoorSession.minutesLeftAtStart, minutes) << text;
  }
}

TEST(Door32Sys, RecordOneIsTheSysopAndNodeAtLeastOne) {
  Door32Door door(Replaced(Replaced(Door32(0, 0), 5, "1"), 11, "0"));
  ReadDoor32Sys();
  EXPECT_EQ(DoorSession.isSysop, 1);
  EXPECT_EQ(DoorSession.nodeNumber, 1);
}

TEST(Door32Sys, OnlyAnAliasStillNamesTheCaller) {
  Door32Door door(Replaced(Door32(0, 0), 6, ""));
  ReadDoor32Sys();
  EXPECT_EQ(DoorSession.userName, "JQP");
}

// The board's line names the board where the sysop named none; a name the
// sysop gave stands.
TEST(Door32Sys, TheBoardsLineNamesTheBoardWhereNoneWasGiven) {
  struct Case {
    const char* given;
    const char* line4;
    const char* named;
  } cases[] = {
      {"", "Mystic BBS 1.12 A48", "Mystic BBS 1.12 A48"},
      {"  ", " The Lamp Room ", "The Lamp Room"},
      {"Linux Board", "Mystic BBS 1.12 A48", "Linux Board"},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    Door32Door door(Replaced(Door32(0, 0), 4, c.line4));
    DoorSession.bbsName = c.given;
    ReadDoor32Sys();
    EXPECT_EQ(Trim(DoorSession.bbsName), c.named) << c.line4;
  }
}

}  // namespace
