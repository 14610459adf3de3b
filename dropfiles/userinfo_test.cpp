#include <gtest/gtest.h>

#include <string>

#include "dropfiles/dropfiles.h"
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

// The DOOR.SYS beside USERINFO.DAT: 32 lines.
const Lines kDoorSys = {
    "COM2:",
    "2400",
    "8",
    "3",
    "38400",
    "Y",
    "N",
    "Y",
    "N",
    "OTHER NAME",
    "SPRINGFIELD",
    "217-555-1212",
    "217-555-3434",
    "SECRET",
    "110",
    "42",
    "06-10-93",
    "3600",
    "99",
    "GR",
    "24",
    "N",
    "1,2,3",
    "7",
    "12-31-99",
    "17",
    "Z",
    "12",
    "345",
    "100",
    "2000",
    "01-02-60",
};

const Lines kUserinfo = {
    "JOHN Q PUBLIC",       // 1
    "14400",               // 2  connect speed
    "three",               // 3
    "four",                // 4
    "Y",                   // 5  error-corrected
    "12:55 pm",            // 6  logon time
    "seven",               // 7
    "45",                  // 8  minutes left
    "nine",                // 9
    "10",                  // 10
    "-11",                 // 11
    "twelve",              // 12
    "13",                  // 13
    "fourteen",            // 14
    "JQP",                 // 15 alias
    "sixteen, as it was",  // 16
    "2147483647",          // 17
    "-18",                 // 18
    "06-09-93",            // 19 last new-files scan
};

struct UserinfoDoor : TextDropFileDoor {
  UserinfoDoor(const Lines& userinfo, const Lines& doorSys = kDoorSys)
      : TextDropFileDoor("USERINFO.DAT", userinfo, {.writer = WriteUserinfo, .minutesLeft = 45}) {
    WriteFile("DOOR.SYS", FileText(doorSys));
  }
  // The start-up path: both readers, then the common rules.
  void Read() {
    ReadDropFile();
    ApplyCommonRules();
  }
};

TEST(Userinfo, OverridesTheDoorSysValuesBothCarry) {
  UserinfoDoor door(kUserinfo);
  door.Read();
  const DoorSessionRecord& s = DoorSession;
  EXPECT_EQ(s.dropFileKind, kDropUserinfo);
  EXPECT_EQ(s.dropFilePath, "USERINFO.DAT");
  EXPECT_EQ(s.userName, "JOHN Q PUBLIC");
  EXPECT_EQ(s.connectSpeed, "14400");
  EXPECT_EQ(s.errorCorrected, 1);
  EXPECT_EQ(s.logonTime, "12:55");
  EXPECT_EQ(s.logonMinute, 775);
  EXPECT_EQ(s.minutesLeftAtStart, 45);
  EXPECT_EQ(s.aliasName, "JQP");
  EXPECT_EQ(s.lastScanDate, "06-09-93");
  // The rest comes from DOOR.SYS.
  EXPECT_EQ(s.comPort, 2);
  EXPECT_EQ(s.nodeNumber, 3);
  EXPECT_EQ(s.securityLevel, 110);
  EXPECT_EQ(s.city, "SPRINGFIELD");
  EXPECT_EQ(s.localMode, 0);
}

TEST(Userinfo, WritesItsOwnLinesBackAndLeavesDoorSysAlone) {
  UserinfoDoor door(kUserinfo);
  door.Read();
  EXPECT_EQ(door.Written(), FileText(kUserinfo));
  door.exit.minutesLeft = 3;
  DoorSession.errorCorrected = 0;
  EXPECT_EQ(door.Written(), FileText(Replaced(Replaced(kUserinfo, 8, "3"), 5, "N")));
  EXPECT_EQ(door.ReadFile("DOOR.SYS"), FileText(kDoorSys));
}

TEST(Userinfo, ItsSpeedDecidesLocalMode) {
  UserinfoDoor local(Replaced(kUserinfo, 2, "LOCAL"));
  local.Read();
  EXPECT_EQ(DoorSession.localMode, 1);

  UserinfoDoor remote(Replaced(kUserinfo, 2, "2400"), Replaced(kDoorSys, 1, "COM0:"));
  remote.Read();
  EXPECT_EQ(DoorSession.localMode, 0);
}

TEST(Userinfo, AShortFileIsWrittenBackWith19Lines) {
  const Lines ten(kUserinfo.begin(), kUserinfo.begin() + 10);
  UserinfoDoor door(ten);
  door.Read();
  Lines expected = ten;
  for (const char* line : {"0", "", "0", "", "", "", "0", "0", ""}) expected.push_back(line);
  EXPECT_EQ(door.Written(), FileText(expected));
}

TEST(Userinfo, AMissingUserinfoBesideItsDoorSysCarriesTag75) {
  MemoryDoor missing;
  missing.WriteFile("DOOR.SYS", FileText(kDoorSys));
  DoorSession.dropFilePath = "USERINFO.DAT";
  EXPECT_TRUE(missing.Run([] { ReadDropFile(); }));
  EXPECT_NE(missing.ReadFile("GHOUSE.ERR").find("ERROR #  53  in Line 75  ON "), std::string::npos);
}

}  // namespace
