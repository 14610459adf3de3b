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

// A TRIBBS.SYS as a board writes it.
const Lines kTribbs = {
    "17",               // 1  user record
    "JOHN Q PUBLIC",    // 2
    "SECRET",           // 3
    "110",              // 4  security level
    "N",                // 5  expert mode
    "Y",                // 6  ANSI
    "60",               // 7  minutes left
    "217-555-1212",     // 8
    "SPRINGFIELD, IL",  // 9
    "01/02/60",         // 10 birth date
    "3",                // 11 node
    "2",                // 12 port
    "14400",            // 13 connect speed
    "38400",            // 14 locked speed
    "Y",                // 15
    "Y",                // 16 error-corrected
    "THE LAMP BBS",     // 17
    "JANE SMITH",       // 18 sysop
};

struct TribbsDoor : TextDropFileDoor {
  explicit TribbsDoor(const Lines& lines)
      : TextDropFileDoor("TRIBBS.SYS", lines, {.writer = WriteTribbs, .minutesLeft = 60}) {}
};

TEST(Tribbs, ReadsEveryLine) {
  TribbsDoor door(kTribbs);
  ReadTribbs();
  const DoorSessionRecord& s = DoorSession;
  EXPECT_EQ(s.dropFileKind, kDropTribbs);
  EXPECT_EQ(s.userRecord, 17);
  EXPECT_EQ(s.isSysop, 0);
  EXPECT_EQ(s.userName, "JOHN Q PUBLIC");
  EXPECT_EQ(s.firstName, "JOHN");
  EXPECT_EQ(s.password, "SECRET");
  EXPECT_EQ(s.securityLevel, 110);
  EXPECT_EQ(s.expertMode, "N");
  EXPECT_EQ(s.ansiTerminal, -1);
  EXPECT_EQ(s.minutesLeftAtStart, 60);
  EXPECT_EQ(s.homePhone, "217-555-1212");
  EXPECT_EQ(s.city, "SPRINGFIELD, IL");
  EXPECT_EQ(s.birthDate, "01/02/60");
  EXPECT_EQ(s.nodeNumber, 3);
  EXPECT_EQ(s.comPort, 2);
  EXPECT_EQ(s.connectSpeed, "14400");
  EXPECT_EQ(s.lockedSpeed, "38400");
  EXPECT_EQ(s.errorCorrected, -1);
  EXPECT_EQ(s.dropFileBbsName, "THE LAMP BBS");
  EXPECT_EQ(s.sysopName, "JANE SMITH");
  EXPECT_EQ(s.sysopFirstName, "JANE");
  EXPECT_EQ(s.sysopLastName, "SMITH");
  EXPECT_EQ(s.localDisplayOn, -1);
  EXPECT_EQ(s.logonTime, "13:00");
  EXPECT_EQ(s.timesOn, 1);
  EXPECT_EQ(s.lastCallDate, "01-01-80");
}

TEST(Tribbs, WritesEveryLineBackAsRead) {
  TribbsDoor door(kTribbs);
  ReadTribbs();
  EXPECT_EQ(door.Written(), FileText(kTribbs));
}

TEST(Tribbs, LinesAreUsedAsTheyStandExceptTheFlags) {
  Lines lines = Replaced(Replaced(kTribbs, 2, " JOHN DOE"), 6, " Y ");
  lines = Replaced(Replaced(lines, 16, "Y "), 9, "  SPRINGFIELD  ");
  TribbsDoor door(lines);
  ReadTribbs();
  EXPECT_EQ(DoorSession.userName, " JOHN DOE");
  EXPECT_EQ(DoorSession.firstName, "");
  EXPECT_EQ(DoorSession.city, "  SPRINGFIELD  ");
  EXPECT_EQ(DoorSession.ansiTerminal, -1);
  EXPECT_EQ(DoorSession.errorCorrected, -1);
  // The flags go back as "Y"; every other line as it was.
  EXPECT_EQ(door.Written(), FileText(Replaced(Replaced(lines, 6, "Y"), 16, "Y")));
}

TEST(Tribbs, SpeedZeroIsLocal) {
  struct Case {
    const char* line13;
    const char* line14;
    const char* connect;
    const char* locked;
  };
  const Case cases[] = {{"0", "0", "LOCAL", "LOCAL"}, {"2400", "0", "2400", "2400"}};
  for (const Case& c : cases) {
    TribbsDoor door(Replaced(Replaced(kTribbs, 13, c.line13), 14, c.line14));
    ReadTribbs();
    EXPECT_EQ(DoorSession.connectSpeed, c.connect) << c.line13;
    EXPECT_EQ(DoorSession.lockedSpeed, c.locked) << c.line13;
    const std::string lockedBack = std::string(c.locked) == "LOCAL" ? "0" : c.locked;
    EXPECT_EQ(door.Written(), FileText(Replaced(Replaced(kTribbs, 13, c.line13), 14, lockedBack)))
        << c.line13;
  }
}

TEST(Tribbs, AOneWordSysopNameLeavesTheSysopsNames) {
  TribbsDoor door(Replaced(kTribbs, 18, " SYSOP "));
  DoorSession.sysopFirstName = "FROM";
  DoorSession.sysopLastName = "CONFIG";
  ReadTribbs();
  EXPECT_EQ(DoorSession.sysopName, "SYSOP");
  EXPECT_EQ(DoorSession.sysopFirstName, "FROM");
  EXPECT_EQ(DoorSession.sysopLastName, "CONFIG");
}

TEST(Tribbs, RecordOneIsTheSysop) {
  TribbsDoor door(Replaced(kTribbs, 1, "1"));
  ReadTribbs();
  EXPECT_EQ(DoorSession.isSysop, 1);
}

}  // namespace
