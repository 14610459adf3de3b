#include <gtest/gtest.h>

#include <string>

#include "dropfiles/format_testing.h"
#include "dropfiles/formats.h"
#include "session/session.h"
#include "startup/memory_door.h"

namespace {

using format_testing::FailureOf;
using format_testing::TextDropFileDoor;

// Level, first and last name, a field the door skips, speeds, emulation, last
// call, the two time limits, logon time.
const std::string kLine = "A JOHN DOE 123 2400,19200 ANSI 06/11/93 60 45 12:50";

struct GtuserDoor : TextDropFileDoor {
  explicit GtuserDoor(const std::string& line) : TextDropFileDoor("GTUSER.BBS", {line}) {}
};

TEST(Gtuser, ReadsTheFieldsBetweenTheBlanks) {
  GtuserDoor door(kLine);
  ReadGtuser();
  const DoorSessionRecord& s = DoorSession;
  EXPECT_EQ(s.dropFileKind, kDropGtuser);
  EXPECT_EQ(s.securityLevel, 52);
  EXPECT_EQ(s.firstName, "JOHN");
  EXPECT_EQ(s.lastName, "DOE");
  EXPECT_EQ(s.userName, "JOHN DOE");
  EXPECT_EQ(s.lockedSpeed, "2400");
  EXPECT_EQ(s.connectSpeed, "19200");
  EXPECT_EQ(s.localMode, 0);
  EXPECT_EQ(s.ansiColor, -1);
  EXPECT_EQ(s.lastCallDate, "06/11/93");
  EXPECT_EQ(s.logonTime, "12:50");
  EXPECT_EQ(s.logonMinute, 770);
  // The smaller limit, 45, less the 10 minutes since the logon.
  EXPECT_EQ(s.minutesLeftAtStart, 35);
  EXPECT_EQ(s.isSysop, 0);
  EXPECT_EQ(s.localDisplayOn, -1);
}

TEST(Gtuser, SecurityLevelFromTheFirstCharacter) {
  struct Case {
    char first;
    int32_t level;
  };
  const Case cases[] = {{'A', 52}, {'Z', 27}, {'a', 26}, {'z', 1},  {'0', 62},
                        {'9', 53}, {'#', 63}, {'~', 63}, {'@', 63}, {'[', 63}};
  for (const Case& c : cases) {
    GtuserDoor door(c.first + kLine.substr(1));
    ReadGtuser();
    EXPECT_EQ(DoorSession.securityLevel, c.level) << c.first;
  }
}

TEST(Gtuser, SpeedField) {
  struct Case {
    const char* field;
    const char* locked;
    const char* connect;
    int16_t localMode;
  };
  const Case cases[] = {
      {"2400,19200", "2400", "19200", 0},
      {"9600", "", "9600", 0},
      {"LOCAL", "", "LOCAL", 1},
      {"0,LOCAL", "0", "LOCAL", 1},
  };
  for (const Case& c : cases) {
    GtuserDoor door("A JOHN DOE 123 " + std::string(c.field) + " ANSI 06/11/93 60 45 12:50");
    ReadGtuser();
    EXPECT_EQ(DoorSession.lockedSpeed, c.locked) << c.field;
    EXPECT_EQ(DoorSession.connectSpeed, c.connect) << c.field;
    EXPECT_EQ(DoorSession.localMode, c.localMode) << c.field;
  }
}

TEST(Gtuser, SemicolonInTheLastNameIsABlank) {
  GtuserDoor door("A JOHN ; 123 2400 ANSI 06/11/93 60 45 12:50");
  ReadGtuser();
  EXPECT_EQ(DoorSession.lastName, " ");
  EXPECT_EQ(DoorSession.userName, "JOHN  ");
}

TEST(Gtuser, SysopMarkAndEmulation) {
  GtuserDoor door("A JOHN DOE SY 2400 TTY 06/11/93 60 45 12:50");
  DoorSession.ansiColor = 0;
  ReadGtuser();
  EXPECT_EQ(DoorSession.isSysop, 1);
  EXPECT_EQ(DoorSession.ansiColor, 0);  // only "ANSI" changes it
}

TEST(Gtuser, MinutesSinceLogonAcrossMidnight) {
  GtuserDoor door("A JOHN DOE 123 2400 ANSI 06/11/93 60 45 23:55");
  door.system.SetClock(1993, 6, 12, 0, 5, 0);
  ReadGtuser();
  EXPECT_EQ(DoorSession.minutesLeftAtStart, 35);
}

TEST(Gtuser, AShortOrEmptyLineGivesEmptyFields) {
  GtuserDoor short_("B JANE");
  ReadGtuser();
  EXPECT_EQ(DoorSession.firstName, "JANE");
  EXPECT_EQ(DoorSession.lastName, "");
  EXPECT_EQ(DoorSession.connectSpeed, "");

  GtuserDoor empty("");
  ReadGtuser();
  EXPECT_EQ(DoorSession.securityLevel, 63);
  EXPECT_EQ(DoorSession.userName, " ");
}

}  // namespace
