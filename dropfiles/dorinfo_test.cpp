#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "dropfiles/format_testing.h"
#include "dropfiles/formats.h"
#include "session/session.h"
#include "startup/memory_door.h"

namespace {

using format_testing::FailureOf;
using format_testing::FileText;
using format_testing::Lines;
using format_testing::Replaced;
using format_testing::TextDropFileDoor;

// A DORINFO3.DEF as a board writes it, in the form the door writes back
// (numbers with their leading blank), so only the minutes left change.
const Lines kDorinfo = {
    "THE LAMP BBS",     // 1  BBS name
    "JANE",             // 2  sysop's first name
    "SMITH",            // 3  sysop's last name
    "COM2",             // 4
    "9600 BAUD,N,8,1",  // 5
    "0",                // 6
    "JOHN",             // 7
    "PUBLIC",           // 8
    "SPRINGFIELD, IL",  // 9
    "1",                // 10 graphics
    " 30",              // 11 security level
    " 45",              // 12 minutes left
    "-1",               // 13
};

struct DorinfoDoor : TextDropFileDoor {
  explicit DorinfoDoor(const Lines& lines, const std::string& name = "DORINFO3.DEF")
      : TextDropFileDoor(name, lines, {.writer = WriteDorinfo, .minutesLeft = 45}) {}
};

TEST(Dorinfo, ReadsTheLinesAndSuppliesWhatTheFileLacks) {
  DorinfoDoor door(kDorinfo);
  ReadDorinfo();
  const DoorSessionRecord& s = DoorSession;
  EXPECT_EQ(s.dropFileKind, kDropDorinfo);
  EXPECT_EQ(s.dropFileBbsName, "THE LAMP BBS");
  EXPECT_EQ(s.comPortName, "COM2");
  EXPECT_EQ(s.comPort, 2);
  EXPECT_EQ(s.localMode, 0);
  EXPECT_EQ(s.connectSpeed, "9600");
  EXPECT_EQ(s.lockedSpeed, "9600");
  EXPECT_EQ(s.firstName, "JOHN");
  EXPECT_EQ(s.lastName, "PUBLIC");
  EXPECT_EQ(s.userName, "JOHN PUBLIC");
  EXPECT_EQ(s.city, "SPRINGFIELD, IL");
  EXPECT_EQ(s.graphicsMode, "1");
  EXPECT_EQ(s.ansiColor, -1);
  EXPECT_EQ(s.securityLevel, 30);
  EXPECT_EQ(s.minutesLeftAtStart, 45);
  EXPECT_EQ(s.nodeNumber, 3);
  EXPECT_EQ(s.isSysop, 0);
  EXPECT_EQ(s.localDisplayOn, -1);
  EXPECT_EQ(s.logonTime, "13:00");  // the memory clock's start
  EXPECT_EQ(s.logonMinute, 780);
  EXPECT_EQ(s.timesOn, 1);
  EXPECT_EQ(s.lastCallDate, "01-01-80");
}

TEST(Dorinfo, WritesBackWithLeadingBlanksAndOnlyTheChangedValues) {
  DorinfoDoor door(kDorinfo);
  ReadDorinfo();
  EXPECT_EQ(door.Written(), FileText(kDorinfo));

  door.exit.minutesLeft = 7;
  DoorSession.securityLevel = 31;
  EXPECT_EQ(door.Written(), FileText(Replaced(Replaced(kDorinfo, 11, " 31"), 12, " 7")));
}

TEST(Dorinfo, TheThirteenthLineIsWrittenOnlyWhenItWasThere) {
  const Lines twelve(kDorinfo.begin(), kDorinfo.begin() + 12);
  DorinfoDoor door(twelve);
  ReadDorinfo();
  EXPECT_EQ(door.Written(), FileText(twelve));
}

TEST(Dorinfo, PortZeroIsALocalSysopSession) {
  DorinfoDoor door(Replaced(kDorinfo, 4, "COM0"));
  ReadDorinfo();
  EXPECT_EQ(DoorSession.comPort, 0);
  EXPECT_EQ(DoorSession.localMode, 1);
  EXPECT_EQ(DoorSession.isSysop, 1);
  EXPECT_EQ(DoorSession.connectSpeed, "LOCAL");
  EXPECT_EQ(DoorSession.lockedSpeed, "LOCAL");
  EXPECT_EQ(door.Written(), FileText(Replaced(kDorinfo, 4, "COM0")));
}

TEST(Dorinfo, ASpeedWithoutABlankLeavesTheSpeedEmpty) {
  DorinfoDoor door(Replaced(kDorinfo, 5, "LOCAL"));
  ReadDorinfo();
  // A valid port: a remote session with an empty speed.
  EXPECT_EQ(DoorSession.connectSpeed, "");
  EXPECT_EQ(DoorSession.localMode, 0);
  EXPECT_EQ(door.Written(), FileText(Replaced(kDorinfo, 5, "LOCAL")));
}

TEST(Dorinfo, NodeFromTheName) {
  struct Case {
    const char* name;
    int16_t node;
  };
  const Case cases[] = {
      {"DORINFO3.DEF", 3},       {"DORINFO.DEF", 1},  {"DORINFOA.DEF", 1},
      {"DOORS/DORINFO9.DEF", 9}, {"dorinfo0.def", 1},
  };
  for (const Case& c : cases) {
    MemoryDoor door;
    std::filesystem::create_directory(door.Dir() + "/DOORS");
    door.WriteFile(c.name, FileText(kDorinfo));
    DoorSession.dropFilePath = c.name;
    ReadDorinfo();
    EXPECT_EQ(DoorSession.nodeNumber, c.node) << c.name;
  }
}

TEST(Dorinfo, GraphicsZeroMeansNoColour) {
  DorinfoDoor door(Replaced(kDorinfo, 10, "0"));
  ReadDorinfo();
  EXPECT_EQ(DoorSession.ansiColor, 0);
}

TEST(Dorinfo, AFailedWriteCarriesTag41) {
  DorinfoDoor written(kDorinfo);
  ReadDorinfo();
  std::filesystem::remove(written.Dir() + "/DORINFO3.DEF");
  std::filesystem::create_directory(written.Dir() + "/DORINFO3.DEF");
  EXPECT_EQ(FailureOf([] { WriteDorinfo(); }).location, 41);
}

}  // namespace
