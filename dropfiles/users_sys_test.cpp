#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "dropfiles/format_testing.h"
#include "dropfiles/formats.h"
#include "dropfiles/pcboard_testing.h"
#include "session/session.h"
#include "startup/memory_door.h"

namespace {

using format_testing::DropFileDoor;
using format_testing::Failure;
using format_testing::FailureOf;
using format_testing::RecordBuilder;
using pcboard_testing::PcboardDat;
using pcboard_testing::PcboardSys;
using pcboard_testing::UserFile;
using pcboard_testing::UserRecord;

constexpr int kUserLength = 400;

// USERS.SYS of version `version` (layout B from 1500 on, with an alias when
// `aliasFlag` is not "0"); text fields NUL-padded, unnamed bytes a pattern.
RecordBuilder UsersSys(int version = 1400, const std::string& aliasFlag = "1") {
  RecordBuilder users(version >= 1500 ? 285 : 258);
  users.Pattern(3)
      .Int16(0, version)
      .Byte(39, 0)  // last byte of the header
      .Field(40, 26, "JOHN DOE", '\0')
      .Field(66, 25, "SHELBYVILLE", '\0')
      .Field(91, 13, "HIDDEN", '\0')
      .Field(104, 14, "217-555-3434", '\0')
      .Field(118, 14, "217-555-1212", '\0')
      .Int16(132, 34129)  // day of the last call
      .Text(134, "12:55 ")
      .Byte(140, 0)  // expert mode off
      .Text(141, "Z")
      .Int16(145, 110)  // security level
      .Int16(147, 42)   // times on
      .Byte(149, 24)    // page length
      .Int16(150, 12)
      .Int16(152, 345)
      .Int32(154, 123456)
      .Field(158, 31, "Reads the Psalms at night", '\0')
      .Int16(220, 30)     // minutes used today
      .Int16(222, 36524)  // expiration, 31 December 1999
      .Int16(226, 7)
      .Int32(228, 1)
      .Int32(232, -2)
      .Byte(236, 9)
      .Int32(250, 111)
      .Int32(254, 222);
  if (version >= 1500) users.Text(258, aliasFlag).Field(259, 26, "JQP", '\0');
  return users;
}

// USERS.SYS beside its PCBOARD.SYS and PCBOARD.DAT, and the user file.
struct UsersSysDoor : DropFileDoor {
  explicit UsersSysDoor(const std::string& users = UsersSys().bytes())
      : DropFileDoor("USERS.SYS", {.writer = WriteUsersSys, .minutesLeft = 60, .minutesUsed = 5}) {
    WriteFile("USERS.SYS", users);
    WriteFile("PCBOARD.SYS", PcboardSys().bytes());
    WriteFile("PCBOARD.DAT", PcboardDat("USERS"));
    WriteFile("USERS", UserFile());
  }
  std::string Record(int number) const {
    return ReadFile("USERS").substr((number - 1) * kUserLength, kUserLength);
  }
  std::string Screen() {
    std::string shown;
    for (int row = 1; row <= 25; ++row) shown += system.Screen().RowText(row) + "\n";
    return shown;
  }
};

TEST(UsersSys, EachFileGivesOnlyItsFields) {
  UsersSysDoor door;
  ReadUsersSys();
  const DoorSessionRecord& s = DoorSession;
  EXPECT_EQ(s.dropFileKind, kDropUsersSys);
  EXPECT_EQ(s.usersSysVersion, 1400);
  // From PCBOARD.SYS.
  pcboard_testing::ExpectPcboardSysFields(s);
  // From the user record the three dates, from USERS.SYS (NUL-cleaned) the
  // other figures, which the two fixtures give alike.
  pcboard_testing::ExpectCallerFigures(s);
  EXPECT_EQ(s.userName, "JOHN DOE");
  EXPECT_EQ(s.city, "SHELBYVILLE");
  EXPECT_EQ(s.password, "HIDDEN");
  EXPECT_EQ(s.comment, "Reads the Psalms at night");
  EXPECT_EQ(s.minutesUsedToday, 30);
  EXPECT_EQ(s.aliasName, "");  // layout A has none
}

TEST(UsersSys, ExpertModeIsTheByteOne) {
  UsersSysDoor door(UsersSys().Byte(140, 1).bytes());
  ReadUsersSys();
  EXPECT_EQ(DoorSession.expertMode, "Y");
}

TEST(UsersSys, LayoutBCarriesTheAliasUnlessItsFlagIsZero) {
  UsersSysDoor withAlias(UsersSys(1500, "1").bytes());
  ReadUsersSys();
  EXPECT_EQ(DoorSession.aliasName, "JQP");

  UsersSysDoor withoutAlias(UsersSys(1500, "0").bytes());
  ReadUsersSys();
  EXPECT_EQ(DoorSession.aliasName, "");
}

// What the exit at 14:05 writes into USERS.SYS when nothing else changed.
RecordBuilder UsersSysAtExit(RecordBuilder users) {
  users.Byte(39, 1).Text(134, "14:05 ").Int32(250, 0).Int32(254, 0);
  return users;
}

TEST(UsersSys, WritesTheExitFieldsAndKeepsEveryOtherByte) {
  for (const RecordBuilder& users : {UsersSys(1400), UsersSys(1500, "1"), UsersSys(1500, "0")}) {
    UsersSysDoor door(users.bytes());
    ReadUsersSys();
    door.system.SetClock(1993, 6, 11, 14, 5, 0);
    door.RunExit();
    EXPECT_EQ(door.ReadFile("USERS.SYS"), UsersSysAtExit(users).bytes());
    EXPECT_EQ(door.ReadFile("PCBOARD.SYS"), PcboardSys().bytes());
    // The user record takes the caller's values from USERS.SYS: here the city.
    EXPECT_EQ(door.Record(2), UserRecord(2).Field(25, 24, "SHELBYVILLE").bytes());
    EXPECT_EQ(door.Record(1), UserRecord(1).bytes());
    EXPECT_EQ(door.Record(3), UserRecord(3).bytes());
  }
}

TEST(UsersSys, WritesTheSessionsChanges) {
  UsersSysDoor door(UsersSys(1500, "1").bytes());
  ReadUsersSys();
  DoorSessionRecord& s = DoorSession;
  s.sysopTimeAdjust = 5;
  s.securityLevel = 120;
  s.pageLength = 25;
  s.uploads = -2;
  s.protocol = "X";
  s.aliasName = "JD";
  s.expirationDate = "930611";
  s.printerOn = -1;
  s.minutesLeft = 47;
  s.minutesUsed = 18;
  WriteUsersSys();

  RecordBuilder users = UsersSysAtExit(UsersSys(1500, "1"));
  users.Text(134, "13:00 ").Text(141, "X").Int16(145, 120).Byte(149, 25).Int16(150, -2);
  users.Int16(220, 35).Int16(222, 34130).Field(259, 26, "JD", '\0');
  EXPECT_EQ(door.ReadFile("USERS.SYS"), users.bytes());
  // Offset 80 of PCBOARD.SYS is not written in this kind.
  EXPECT_EQ(door.ReadFile("PCBOARD.SYS"),
            PcboardSys().Text(2, "-1").Int16(54, 18).Int16(109, 47).bytes());
  RecordBuilder user = UserRecord(2).Field(25, 24, "SHELBYVILLE").Text(99, "X");
  user.Byte(107, 120).Byte(110, 25).Int16(111, -2).Text(185, "930611");
  EXPECT_EQ(door.Record(2), user.bytes());
}

TEST(UsersSys, DayNumber) {
  struct Case {
    const char* yymmdd;
    int32_t day;
  };
  const Case cases[] = {
      {"930611", 34130}, {"991231", 36524}, {"000101", 1},     {"960229", 35123},
      {"960301", 35124}, {"930101", 33969}, {"921231", 33968}, {"", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(DayNumber(c.yymmdd), c.day) << c.yymmdd;
}

TEST(UsersSys, AMissingOrShortPcboardSysEndsWithItsOwnMessage) {
  for (bool missing : {true, false}) {
    UsersSysDoor door;
    if (missing) {
      std::filesystem::remove(door.Dir() + "/PCBOARD.SYS");
    } else {
      door.WriteFile("PCBOARD.SYS", PcboardSys().bytes().substr(0, 127));
    }
    EXPECT_TRUE(door.Run([] { ReadUsersSys(); }));
    EXPECT_NE(door.Screen().find("Error reading PCBOARD.SYS"), std::string::npos) << missing;
    EXPECT_EQ(door.system.Screen().Bells(), 1);
    EXPECT_GE(door.system.Elapsed(), 3.9);
    EXPECT_FALSE(door.FileThere("GHOUSE.ERR"));
    EXPECT_EQ(door.FileThere("PCBOARD.SYS"), !missing);  // nothing created
  }
}

TEST(UsersSys, AnEmptySpeedEndsSilently) {
  UsersSysDoor door;
  door.WriteFile("PCBOARD.SYS", PcboardSys().Field(18, 5, "").bytes());
  EXPECT_TRUE(door.Run([] { ReadUsersSys(); }));
  EXPECT_FALSE(door.FileThere("GHOUSE.ERR"));
  EXPECT_EQ(door.system.Screen().Bells(), 0);
  EXPECT_EQ(DoorSession.usersFilePath, "");
}

TEST(UsersSys, AMissingOrTruncatedUsersSysIsARunTimeErrorAtTag60) {
  struct Case {
    const char* what;
    std::function<void(UsersSysDoor&)> spoil;
    int number;
  };
  const Case cases[] = {
      {"missing", [](UsersSysDoor& d) { std::filesystem::remove(d.Dir() + "/USERS.SYS"); }, 53},
      {"200 bytes",
       [](UsersSysDoor& d) { d.WriteFile("USERS.SYS", UsersSys().bytes().substr(0, 200)); }, 62},
      {"layout B cut to A",
       [](UsersSysDoor& d) { d.WriteFile("USERS.SYS", UsersSys(1500).bytes().substr(0, 258)); },
       62},
      {"short PCBOARD.DAT",
       [](UsersSysDoor& d) { d.WriteFile("PCBOARD.DAT", PcboardDat("USERS", 28)); }, 62},
  };
  for (const Case& c : cases) {
    UsersSysDoor door;
    c.spoil(door);
    EXPECT_EQ(FailureOf([] { ReadUsersSys(); }), (Failure{c.number, 60})) << c.what;
  }
  UsersSysDoor door;
  std::filesystem::remove(door.Dir() + "/USERS.SYS");
  EXPECT_TRUE(door.Run([] { ReadUsersSys(); }));
  EXPECT_NE(door.ReadFile("GHOUSE.ERR").find("ERROR #  53  in Line 60  ON "), std::string::npos);
}

TEST(UsersSys, AValueThatCannotBeStoredLeavesAllThreeFilesAsTheyWere) {
  struct Case {
    const char* what;
    std::function<void()> change;
    int number;
  };
  const Case cases[] = {
      {"page length 256", [] { DoorSession.pageLength = 256; }, 5},
      {"security level 300 in the user record's byte", [] { DoorSession.securityLevel = 300; }, 5},
      {"minutes used today beyond 16 bits", [] { DoorSession.sysopTimeAdjust = 32767; }, 6},
  };
  for (const Case& c : cases) {
    UsersSysDoor door;
    const std::string users = door.ReadFile("USERS");
    ReadUsersSys();
    c.change();
    DoorSession.minutesLeft = 1;
    EXPECT_EQ(FailureOf([] { WriteUsersSys(); }), (Failure{c.number, 61})) << c.what;
    EXPECT_EQ(door.ReadFile("USERS.SYS"), UsersSys().bytes()) << c.what;
    EXPECT_EQ(door.ReadFile("PCBOARD.SYS"), PcboardSys().bytes()) << c.what;
    EXPECT_EQ(door.ReadFile("USERS"), users) << c.what;
  }
}

}  // namespace
