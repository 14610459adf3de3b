#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dropfiles/dropfiles.h"
#include "dropfiles/format_testing.h"
#include "dropfiles/formats.h"
#include "runtime/run_time_error.h"
#include "session/session.h"
#include "startup/memory_door.h"

namespace {

using format_testing::Failure;
using format_testing::FailureOf;
using format_testing::FileText;
using format_testing::Lines;
using format_testing::Replaced;
using format_testing::TextDropFileDoor;

// A full DOOR.SYS as a board writes it, in the form the door writes back
// (dates with dashes, graphics in upper case), so that only line 19 changes.
const Lines kFullDoorSys = {
    "COM2:",                   // 1
    "14400",                   // 2
    "8",                       // 3
    "3",                       // 4
    "38400",                   // 5
    "Y",                       // 6
    "N",                       // 7
    "Y",                       // 8
    "N",                       // 9
    "JOHN Q PUBLIC",           // 10
    "SPRINGFIELD, IL",         // 11
    "217-555-1212",            // 12
    "217-555-3434",            // 13
    "SECRET",                  // 14
    "110",                     // 15
    "42",                      // 16
    "06-10-93",                // 17
    "3600",                    // 18
    "60",                      // 19
    "GR",                      // 20
    "24",                      // 21
    "N",                       // 22
    "1,2,3",                   // 23
    "7",                       // 24
    "12-31-99",                // 25
    "17",                      // 26
    "Z",                       // 27
    "12",                      // 28
    "345",                     // 29
    "100",                     // 30
    "2000",                    // 31
    "01-02-60",                // 32
    "C:\\PCB\\MAIN\\",         // 33
    "C:\\PCB\\GEN\\",          // 34
    "SYSOP NAME",              // 35
    "JQP",                     // 36
    "02:30",                   // 37
    "Y",                       // 38
    "Y",                       // 39
    "Y",                       // 40
    "7",                       // 41
    "-5",                      // 42
    "06-09-93",                // 43
    "12:55",                   // 44
    "18:20",                   // 45
    "32767",                   // 46
    "4",                       // 47
    "2147483647",              // 48
    "-2147483648",             // 49
    "A comment, with commas",  // 50
    "9",                       // 51
    "1234567",                 // 52
};

// A door with DOOR.SYS written from `lines` and named by the session.
struct DoorSysDoor : TextDropFileDoor {
  explicit DoorSysDoor(const Lines& lines)
      : TextDropFileDoor("DOOR.SYS", lines, {.writer = WriteDoorSys, .minutesLeft = 60}) {}
};

TEST(DoorSys, ReadsEveryLineOfAFullFile) {
  DoorSysDoor door(kFullDoorSys);
  ReadDoorSys();
  const DoorSessionRecord& s = DoorSession;
  EXPECT_EQ(s.dropFileKind, kDropDoorSys);
  EXPECT_EQ(s.comPortName, "COM2:");
  EXPECT_EQ(s.comPort, 2);
  EXPECT_EQ(s.connectSpeed, "14400");
  EXPECT_EQ(s.nodeNumber, 3);
  EXPECT_EQ(s.lockedSpeed, "38400");
  EXPECT_EQ(s.localDisplayOn, -1);
  EXPECT_EQ(s.printerOn, 0);
  EXPECT_EQ(s.pageBell, -1);
  EXPECT_EQ(s.callerAlarm, 0);
  EXPECT_EQ(s.userName, "JOHN Q PUBLIC");
  EXPECT_EQ(s.city, "SPRINGFIELD, IL");
  EXPECT_EQ(s.homePhone, "217-555-1212");
  EXPECT_EQ(s.dataPhone, "217-555-3434");
  EXPECT_EQ(s.password, "SECRET");
  EXPECT_EQ(s.securityLevel, 110);
  EXPECT_EQ(s.timesOn, 42);
  EXPECT_EQ(s.lastCallDate, "06-10-93");
  EXPECT_EQ(s.minutesLeftAtStart, 60);
  EXPECT_EQ(s.graphicsMode, "GR");
  EXPECT_EQ(s.ansiColor, -1);
  EXPECT_EQ(s.pageLength, 24);
  EXPECT_EQ(s.expertMode, "N");
  EXPECT_EQ(s.conferences, "1,2,3");
  EXPECT_EQ(s.expirationDate, "12-31-99");
  EXPECT_EQ(s.userRecord, 17);
  EXPECT_EQ(s.isSysop, 0);
  EXPECT_EQ(s.protocol, "Z");
  EXPECT_EQ(s.uploads, 12);
  EXPECT_EQ(s.downloads, 345);
  EXPECT_EQ(s.birthDate, "01-02-60");
  EXPECT_EQ(s.aliasName, "JQP");
  EXPECT_EQ(s.errorCorrected, 1);
  EXPECT_EQ(s.lastScanDate, "06-09-93");
  EXPECT_EQ(s.logonTime, "12:55");
  EXPECT_EQ(s.logonMinute, 775);
  EXPECT_EQ(s.comment, "A comment, with commas");
  EXPECT_EQ(s.localMode, 0);
  EXPECT_EQ(s.ansiTerminal, 0);  // never set by this reader
  EXPECT_EQ(s.kept.number.at(3), 8);
  EXPECT_EQ(s.kept.number.at(49), -2147483647 - 1);
  EXPECT_EQ(s.kept.text.at(18), "3600");
  EXPECT_EQ(s.kept.text.at(35), "SYSOP NAME");
}

TEST(DoorSys, WritesAFullFileBackWithOnlyTheMinutesLeftChanged) {
  DoorSysDoor door(kFullDoorSys);
  ReadDoorSys();
  door.exit.minutesLeft = 47;
  // Line 18 (seconds left at start) stays as the board wrote it.
  EXPECT_EQ(door.Written(), FileText(Replaced(kFullDoorSys, 19, "47")));
}

TEST(DoorSys, WritesBackTheLengthItRead) {
  const Lines thirtyTwo(kFullDoorSys.begin(), kFullDoorSys.begin() + 32);
  const Lines thirtyThree(kFullDoorSys.begin(), kFullDoorSys.begin() + 33);
  for (const Lines& lines : {thirtyTwo, thirtyThree}) {
    DoorSysDoor door(lines);
    ReadDoorSys();
    EXPECT_EQ(door.Written(), FileText(lines)) << lines.size();
  }
}

TEST(DoorSys, ATwentyLineFileReadsTheRestAsEmptyAndIsWrittenAs32Lines) {
  DoorSysDoor door(Lines(kFullDoorSys.begin(), kFullDoorSys.begin() + 20));
  ReadDoorSys();
  EXPECT_EQ(DoorSession.pageLength, 0);
  EXPECT_EQ(DoorSession.userRecord, 0);
  EXPECT_EQ(DoorSession.errorCorrected, 0);
  EXPECT_EQ(DoorSession.birthDate, "");
  // No logon time: the time of day (the memory clock starts at 13:00:00).
  EXPECT_EQ(DoorSession.logonTime, "13:00");
  EXPECT_EQ(DoorSession.logonMinute, 780);
  door.exit.minutesLeft = 59;
  Lines expected(kFullDoorSys.begin(), kFullDoorSys.begin() + 32);
  expected[18] = "59";
  for (int line = 21; line <= 32; ++line) expected[line - 1] = "";
  for (int line : {21, 26, 28, 29, 30, 31}) expected[line - 1] = "0";
  EXPECT_EQ(door.Written(), FileText(expected));
}

TEST(DoorSys, LocalPortNames) {
  struct Case {
    const char* line1;
    const char* writtenLine1;
  };
  const Case cases[] = {
      {"COM0:", "COM0:"}, {"LOCAL", "COM0:"}, {"local", "COM0:"}, {"COM16:", "COM16:"}, {"", ""}};
  for (const Case& c : cases) {
    DoorSysDoor door(Replaced(kFullDoorSys, 1, c.line1));
    ReadDoorSys();
    EXPECT_EQ(DoorSession.comPort, 0) << c.line1;
    EXPECT_EQ(DoorSession.connectSpeed, "LOCAL") << c.line1;
    EXPECT_EQ(DoorSession.localMode, 1) << c.line1;
    // Line 2 goes back as it was read, not as "LOCAL".
    EXPECT_EQ(door.Written(), FileText(Replaced(kFullDoorSys, 1, c.writtenLine1))) << c.line1;
  }
}

TEST(DoorSys, DatesAndGraphicsAreNormalised) {
  struct Case {
    int line;
    const char* read;
    const char* written;
  };
  const Case cases[] = {
      {17, "12/31/93", "12-31-93"},
      {17, "12-31-1993", "12-31-93"},
      {20, "gr", "GR"},
      {20, "rip", "RIP"},
      {20, "NG", "NG"},
      {20, "7e", "7E"},
      {24, "  7", "7"},  // trimmed like every line
  };
  for (const Case& c : cases) {
    DoorSysDoor door(Replaced(kFullDoorSys, c.line, c.read));
    ReadDoorSys();
    if (c.line == 20) {
      const bool colour = std::string(c.written) == "GR" || std::string(c.written) == "RIP";
      EXPECT_EQ(DoorSession.ansiColor, colour ? -1 : 0) << c.read;
    }
    EXPECT_EQ(door.Written(), FileText(Replaced(kFullDoorSys, c.line, c.written))) << c.read;
  }
}

TEST(DoorSys, RecordOneIsTheSysop) {
  DoorSysDoor door(Replaced(kFullDoorSys, 26, "1"));
  ReadDoorSys();
  EXPECT_EQ(DoorSession.isSysop, 1);
}

TEST(DoorSys, SessionChangesAreWrittenBack) {
  DoorSysDoor door(kFullDoorSys);
  ReadDoorSys();
  DoorSession.localDisplayOn = 0;
  DoorSession.printerOn = -1;
  DoorSession.securityLevel = 111;
  DoorSession.errorCorrected = -1;  // only 1 is written as "Y"
  door.exit.minutesLeft = 0;
  Lines expected = kFullDoorSys;
  expected[5] = "N";
  expected[6] = "Y";
  expected[14] = "111";
  expected[18] = "0";
  expected[37] = "N";
  EXPECT_EQ(door.Written(), FileText(expected));
}

TEST(DoorSys, ANumberTooWideForItsFieldIsAnOverflowAtTag30) {
  struct Case {
    int line;
    const char* text;
  };
  const Case cases[] = {{4, "32768"}, {19, "40000"}, {3, "-32769"}, {15, "2147483648"}};
  for (const Case& c : cases) {
    DoorSysDoor door(Replaced(kFullDoorSys, c.line, c.text));
    EXPECT_EQ(FailureOf([] { ReadDoorSys(); }), (Failure{6, 30})) << c.line;
  }
}

TEST(DoorSys, LowerCaseFileOfABoardOnLinux) {
  MemoryDoor door;
  door.WriteFile("door.sys", FileText(kFullDoorSys));
  DoorSession.dropFilePath = "DOOR.SYS";
  ReadDoorSys();
  EXPECT_EQ(DoorSession.userName, "JOHN Q PUBLIC");
  DoorSession.minutesLeft = 60;
  WriteDoorSys();
  EXPECT_EQ(door.ReadFile("door.sys"), FileText(kFullDoorSys));
  EXPECT_FALSE(door.FileThere("DOOR.SYS"));
}

}  // namespace
