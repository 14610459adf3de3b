// Test fixtures for the PCBoard kinds, built byte by byte from the record
// tables: a PCBOARD.SYS, records of the BBS user file, and PCBOARD.DAT.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "dropfiles/format_testing.h"
#include "session/session.h"

namespace pcboard_testing {

using format_testing::RecordBuilder;

/// PCBOARD.SYS of a caller on node 3, port 2, user record 2; the bytes no
/// field names hold a pattern.
inline RecordBuilder PcboardSys() {
  RecordBuilder sys(128);
  sys.Pattern(11)
      .Text(0, "-1")  // display
      .Text(2, " 0")  // printer
      .Text(4, "-1")  // page bell
      .Text(6, " 0")  // caller alarm
      .Text(8, "N")   // sysop flag
      .Text(9, "-1")  // error-corrected
      .Text(11, "Y")  // graphics
      .Text(12, "K")  // kept
      .Field(13, 5, "38400")
      .Field(18, 5, "14400")
      .Int16(23, 2)  // user record
      .Field(25, 15, "JOHN")
      .Field(40, 12, "SECRET")
      .Int16(52, 775)  // logon minute, 12:55
      .Int16(54, 5)    // minutes used
      .Text(56, "12:55")
      .Int16(63, 2048)  // download allowance in K
      .Text(80, "AB  ")
      .Field(84, 25, "JOHN Q PUBLIC")
      .Int16(109, 60)  // minutes left
      .Byte(111, 3)    // node
      .Text(125, "2");
  return sys;
}

/// Record `number` of the user file; record 2 is the caller's.
inline RecordBuilder UserRecord(int number) {
  RecordBuilder user(400);
  user.Pattern(number * 5)
      .Field(25, 24, "SPRINGFIELD, IL")
      .Field(61, 13, "217-555-3434")
      .Field(74, 13, "217-555-1212")
      .Text(87, "930610")
      .Text(98, "N")
      .Text(99, "Z")
      .Text(101, "930609")
      .Byte(107, 110)  // security level
      .Int16(108, 42)  // times on
      .Byte(110, 24)   // page length
      .Int16(111, 12)  // uploads
      .Int16(113, 345)
      .Field(123, 30, "Reads the Psalms at night")
      .Text(185, "991231");
  return user;
}

/// A user file of `records` records.
inline std::string UserFile(int records = 3) {
  std::string file;
  for (int number = 1; number <= records; ++number) file += UserRecord(number).bytes();
  return file;
}

/// PCBOARD.DAT of `lines` lines whose line 29 names the user file.
inline std::string PcboardDat(const std::string& usersPath, int lines = 119) {
  std::string text;
  for (int line = 1; line <= lines; ++line) {
    text += (line == 29 ? usersPath : "line " + std::to_string(line)) + "\r\n";
  }
  return text;
}

/// The fields both PCBoard kinds take from PcboardSys().
inline void ExpectPcboardSysFields(const DoorSessionRecord& s) {
  EXPECT_EQ(s.localDisplayOn, -1);
  EXPECT_EQ(s.pageBell, -1);
  EXPECT_EQ(s.sysopFlag, "N");
  EXPECT_EQ(s.errorCorrected, 1);
  EXPECT_EQ(s.ansiColor, -1);
  EXPECT_EQ(s.lockedSpeed, "38400");
  EXPECT_EQ(s.connectSpeed, "14400");
  EXPECT_EQ(s.userRecord, 2);
  EXPECT_EQ(s.firstName, "JOHN");
  EXPECT_EQ(s.logonTime, "12:55");
  EXPECT_EQ(s.downloadLimitBytes, 2048 * 1024);
  EXPECT_EQ(s.minutesLeftAtStart, 60);
  EXPECT_EQ(s.nodeNumber, 3);
  EXPECT_EQ(s.comPort, 2);
}

/// The caller's figures both kinds read alike: from UserRecord(2), or the
/// same values from USERS.SYS (the dates always come from the user record).
inline void ExpectCallerFigures(const DoorSessionRecord& s) {
  EXPECT_EQ(s.dataPhone, "217-555-3434");
  EXPECT_EQ(s.homePhone, "217-555-1212");
  EXPECT_EQ(s.lastCallDate, "06-10-93");
  EXPECT_EQ(s.expertMode, "N");
  EXPECT_EQ(s.protocol, "Z");
  EXPECT_EQ(s.lastScanDate, "930609");
  EXPECT_EQ(s.securityLevel, 110);
  EXPECT_EQ(s.timesOn, 42);
  EXPECT_EQ(s.pageLength, 24);
  EXPECT_EQ(s.uploads, 12);
  EXPECT_EQ(s.downloads, 345);
  EXPECT_EQ(s.expirationDate, "991231");
}

}  // namespace pcboard_testing
