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

// A full CALLINFO.BBS as a board writes it.
const Lines kCallinfo = {
    "JOHN Q PUBLIC",    // 1
    "3",                // 2  speed code: 9600
    "SPRINGFIELD, IL",  // 3
    "110",              // 4  security level
    "60",               // 5  minutes left
    "COLOR",            // 6
    "SECRET",           // 7
    "17",               // 8  user record
    "12",               // 9  minutes used
    "ten",              // 10
    "12:55 xx",         // 11 logon time
    "1,2,3",            // 12
    "100",              // 13
    "200",              // 14
    "-5",               // 15
    "2147483647",       // 16
    "217-555-1212",     // 17
    "06/10/93",         // 18 last call
    "N",                // 19
    "Z",                // 20
    "06-09-93",         // 21
    "42",               // 22
    "24",               // 23
    "twenty-four",      // 24
    "12",               // 25
    "345",              // 26
    "twenty-seven",     // 27
    "REMOTE",           // 28
    "COM2",             // 29
    "01-02-60",         // 30
    "38400",            // 31
    "thirty-two",       // 32
    "ARQ/MNP",          // 33
    "thirty-four",      // 34
    "3",                // 35 node
    "thirty-six",       // 36
};

struct CallinfoDoor : TextDropFileDoor {
  explicit CallinfoDoor(const Lines& lines)
      : TextDropFileDoor("CALLINFO.BBS", lines,
                         {.writer = WriteCallinfo, .minutesLeft = 60, .minutesUsed = 12}) {}
};

TEST(Callinfo, ReadsEveryLine) {
  CallinfoDoor door(kCallinfo);
  ReadCallinfo();
  const DoorSessionRecord& s = DoorSession;
  EXPECT_EQ(s.dropFileKind, kDropCallinfo);
  EXPECT_EQ(s.userName, "JOHN Q PUBLIC");
  EXPECT_EQ(s.connectSpeed, "9600");
  EXPECT_EQ(s.city, "SPRINGFIELD, IL");
  EXPECT_EQ(s.securityLevel, 110);
  EXPECT_EQ(s.minutesLeftAtStart, 60);
  EXPECT_EQ(s.graphicsMode, "COLOR");
  EXPECT_EQ(s.ansiColor, -1);
  EXPECT_EQ(s.password, "SECRET");
  EXPECT_EQ(s.userRecord, 17);
  EXPECT_EQ(s.isSysop, 0);
  EXPECT_EQ(s.logonTime, "12:55");
  EXPECT_EQ(s.logonMinute, 775);
  EXPECT_EQ(s.conferences, "1,2,3");
  EXPECT_EQ(s.homePhone, "217-555-1212");
  EXPECT_EQ(s.lastCallDate, "06-10-93");
  EXPECT_EQ(s.expertMode, "N");
  EXPECT_EQ(s.protocol, "Z");
  EXPECT_EQ(s.lastScanDate, "06-09-93");
  EXPECT_EQ(s.timesOn, 42);
  EXPECT_EQ(s.pageLength, 24);
  EXPECT_EQ(s.uploads, 12);
  EXPECT_EQ(s.downloads, 345);
  EXPECT_EQ(s.comPortName, "COM2");
  EXPECT_EQ(s.comPort, 2);
  EXPECT_EQ(s.localMode, 0);
  EXPECT_EQ(s.birthDate, "01-02-60");
  EXPECT_EQ(s.lockedSpeed, "38400");
  EXPECT_EQ(s.errorCorrected, -1);
  EXPECT_EQ(s.nodeNumber, 3);
  EXPECT_EQ(s.localDisplayOn, -1);
}

TEST(Callinfo, WritesEveryLineBackAsRead) {
  CallinfoDoor door(kCallinfo);
  ReadCallinfo();
  EXPECT_EQ(door.Written(), FileText(kCallinfo));
  // The time lines carry the session's figures at exit.
  door.exit.minutesLeft = 9;
  door.exit.minutesUsed = 51;
  EXPECT_EQ(door.Written(), FileText(Replaced(Replaced(kCallinfo, 5, "9"), 9, "51")));
}

TEST(Callinfo, SpeedCodes) {
  struct Case {
    const char* line2;
    const char* speed;
    int16_t localMode;
  };
  const Case cases[] = {
      {"0", "2400", 0},
      {"1", "300", 0},
      {"2", "1200", 0},
      {"3", "9600", 0},
      {"4", "19200", 0},
      {"5", "LOCAL", 1},
      {"14400", "14400", 0},  // not a code: the speed as it
                              // stands
      {"7", "7", 0},
  };
  for (const Case& c : cases) {
    CallinfoDoor door(Replaced(kCallinfo, 2, c.line2));
    ReadCallinfo();
    EXPECT_EQ(DoorSession.connectSpeed, c.speed) << c.line2;
    EXPECT_EQ(DoorSession.localMode, c.localMode) << c.line2;
    // Every code goes back as it came.
    EXPECT_EQ(door.Written(), FileText(Replaced(kCallinfo, 2, c.line2))) << c.line2;
  }
}

TEST(Callinfo, LocalFromLine28OrPortZero) {
  for (const Lines& lines :
       {Replaced(Replaced(kCallinfo, 2, "0"), 28, "local"), Replaced(kCallinfo, 29, "COM0")}) {
    CallinfoDoor door(lines);
    ReadCallinfo();
    EXPECT_EQ(DoorSession.connectSpeed, "LOCAL");
    EXPECT_EQ(DoorSession.localMode, 1);
    // Line 2 now says local; lines 28 and 29 go back as read.
    EXPECT_EQ(door.Written(), FileText(Replaced(lines, 2, "5")));
  }
}

TEST(Callinfo, LastCallDateFromTheFirstEightCharacters) {
  CallinfoDoor door(Replaced(kCallinfo, 18, "06/11/93 extra"));
  ReadCallinfo();
  EXPECT_EQ(DoorSession.lastCallDate, "06-11-93");
  EXPECT_EQ(door.Written(), FileText(Replaced(kCallinfo, 18, "06/11/93 extra")));
}

TEST(Callinfo, ErrorCorrectionOnlyForMnp) {
  CallinfoDoor door(Replaced(kCallinfo, 33, "V42BIS"));
  ReadCallinfo();
  EXPECT_EQ(DoorSession.errorCorrected, 0);
}

TEST(Callinfo, WithoutTheOptionalLinesNodeOneAnd36LinesBack) {
  const Lines thirty(kCallinfo.begin(), kCallinfo.begin() + 30);
  CallinfoDoor door(thirty);
  ReadCallinfo();
  EXPECT_EQ(DoorSession.nodeNumber, 1);
  EXPECT_EQ(DoorSession.lockedSpeed, "");
  EXPECT_EQ(DoorSession.errorCorrected, 0);
  Lines expected = thirty;
  for (const char* line : {"", "", "", "", "1", ""}) expected.push_back(line);
  EXPECT_EQ(door.Written(), FileText(expected));
}

TEST(Callinfo, NodeBelowOneBecomesOne) {
  CallinfoDoor door(Replaced(kCallinfo, 35, "0"));
  ReadCallinfo();
  EXPECT_EQ(DoorSession.nodeNumber, 1);
}

}  // namespace
