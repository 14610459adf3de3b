#include <gtest/gtest.h>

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

// A full SFDOORS.DAT as a board writes it.
const Lines kSfdoors = {
    "17",               // 1  user record
    "JOHN Q PUBLIC",    // 2
    "SECRET",           // 3
    "JOHN",             // 4
    "14400",            // 5  connect speed
    "2",                // 6  port
    "60",               // 7  minutes left
    "3600",             // 8
    "C:\\SF\\",         // 9
    "TRUE",             // 10 ANSI
    "110",              // 11 security level
    "12",               // 12 uploads
    "345",              // 13 downloads
    "30",               // 14
    "52200",            // 15 logon time in seconds: 14:30
    "3600",             // 16
    "FALSE",            // 17
    "FALSE",            // 18
    "TRUE",             // 19
    "C:\\SF\\UP\\",     // 20
    "TRUE",             // 21 error-corrected
    "FALSE",            // 22
    "N",                // 23
    "3",                // 24 node
    "1",                // 25
    "2",                // 26
    "3",                // 27
    "4",                // 28
    "5",                // 29
    "-6",               // 30
    "217-555-1212",     // 31 phone
    "SPRINGFIELD, IL",  // 32 city
    "extra",            // 33
};

struct SfdoorsDoor : TextDropFileDoor {
  explicit SfdoorsDoor(const Lines& lines)
      : TextDropFileDoor("SFDOORS.DAT", lines, {.writer = WriteSfdoors, .minutesLeft = 60}) {}
};

TEST(Sfdoors, ReadsEveryLine) {
  SfdoorsDoor door(kSfdoors);
  ReadSfdoors();
  const DoorSessionRecord& s = DoorSession;
  EXPECT_EQ(s.dropFileKind, kDropSfdoors);
  EXPECT_EQ(s.userRecord, 17);
  EXPECT_EQ(s.userName, "JOHN Q PUBLIC");
  EXPECT_EQ(s.password, "SECRET");
  EXPECT_EQ(s.firstName, "JOHN");
  EXPECT_EQ(s.connectSpeed, "14400");
  EXPECT_EQ(s.comPort, 2);
  EXPECT_EQ(s.minutesLeftAtStart, 60);
  EXPECT_EQ(s.ansiTerminal, -1);
  EXPECT_EQ(s.ansiColor, -1);
  EXPECT_EQ(s.securityLevel, 110);
  EXPECT_EQ(s.uploads, 12);
  EXPECT_EQ(s.downloads, 345);
  EXPECT_EQ(s.errorCorrected, 1);
  EXPECT_EQ(s.nodeNumber, 3);
  EXPECT_EQ(s.homePhone, "217-555-1212");
  EXPECT_EQ(s.city, "SPRINGFIELD, IL");
  // The logon time is the file's; the minute stays the door's start.
  EXPECT_EQ(s.logonTime, "14:30");
  EXPECT_EQ(s.logonMinute, 780);
  EXPECT_EQ(s.lastCallDate, "06-11-93");  // today on the memory clock
  EXPECT_EQ(s.timesOn, 1);
  EXPECT_EQ(s.localDisplayOn, -1);
}

TEST(Sfdoors, WritesEveryLineBackAsRead) {
  SfdoorsDoor door(kSfdoors);
  ReadSfdoors();
  EXPECT_EQ(door.Written(), FileText(kSfdoors));
  door.exit.minutesLeft = 0;
  DoorSession.errorCorrected = -1;  // only 1 is "TRUE"
  EXPECT_EQ(door.Written(), FileText(Replaced(Replaced(kSfdoors, 7, "0"), 21, "FALSE")));
}

TEST(Sfdoors, SpeedZeroIsLocalAndGoesBackAsZero) {
  SfdoorsDoor door(Replaced(kSfdoors, 5, "0"));
  ReadSfdoors();
  EXPECT_EQ(DoorSession.connectSpeed, "LOCAL");
  EXPECT_EQ(door.Written(), FileText(Replaced(kSfdoors, 5, "0")));
}

TEST(Sfdoors, AnsiOnlyForTrue) {
  struct Case {
    const char* line10;
    int16_t flags;
  };
  const Case cases[] = {{"true", -1}, {"TRUE", -1}, {"FALSE", 0}, {"", 0}};
  for (const Case& c : cases) {
    SfdoorsDoor door(Replaced(kSfdoors, 10, c.line10));
    ReadSfdoors();
    EXPECT_EQ(DoorSession.ansiTerminal, c.flags) << c.line10;
    EXPECT_EQ(DoorSession.ansiColor, c.flags) << c.line10;
    EXPECT_EQ(door.Written(), FileText(Replaced(kSfdoors, 10, c.line10))) << c.line10;
  }
  // "FALSE" keeps what was there before.
  SfdoorsDoor door(Replaced(kSfdoors, 10, "FALSE"));
  DoorSession.ansiColor = -1;
  ReadSfdoors();
  EXPECT_EQ(DoorSession.ansiColor, -1);
}

TEST(Sfdoors, LogonTimeWithoutLeadingZeros) {
  struct Case {
    const char* seconds;
    const char* time;
  };
  const Case cases[] = {{"52200", "14:30"}, {"32700", "9:5"}, {"0", "0:0"}, {"86399", "23:59"}};
  for (const Case& c : cases) {
    SfdoorsDoor door(Replaced(kSfdoors, 15, c.seconds));
    ReadSfdoors();
    EXPECT_EQ(DoorSession.logonTime, c.time) << c.seconds;
  }
}

TEST(Sfdoors, TheLastLineOnlyWhenItWasThere) {
  const Lines short32(kSfdoors.begin(), kSfdoors.begin() + 32);
  SfdoorsDoor door(short32);
  ReadSfdoors();
  EXPECT_EQ(door.Written(), FileText(short32));
}

}  // namespace
