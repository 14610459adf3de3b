#include "dropfiles/dropfiles.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/error_testing.h"
#include "runtime/files.h"
#include "session/session.h"
#include "startup/memory_door.h"

namespace {

TEST(DropFileSelection, ByTheEndOfThePath) {
  struct Case {
    const char* path;
    int16_t kind;
  };
  const Case cases[] = {
      {"C:\\BBS\\PCBOARD.SYS", kDropPcboardSys},
      {"C:\\BBS\\USERS.SYS", kDropUsersSys},
      {"C:\\BBS\\XUSERS.SYS", kDropUsersSys},  // only the last 9 characters count
      {"/SRV/BBS/NODE1/DOOR.SYS", kDropDoorSys},
      {"DOOR.SYS", kDropDoorSys},
      {"C:\\BBS\\CALLINFO.BBS", kDropCallinfo},
      {"C:\\DOORS\\DORINFO3.DEF", kDropDorinfo},
      {"C:\\DOORS\\DORINFO.DEF", kDropDorinfo},
      {"C:\\DOORS\\DORINFOA.DEF", kDropDorinfo},
      {"C:\\DOORS\\DORINFO.TXT", kDropDorinfo},  // the word within the last 12
      {"DORINFO1.DEF", kDropDorinfo},            // shorter than 12 characters
      {"C:\\DORINFO\\CHAIN.TXT", kDropNone},     // the word outside the last 12
      {"C:\\BBS\\SFDOORS.DAT", kDropSfdoors},
      {"C:\\BBS\\USERINFO.DAT", kDropUserinfo},
      {"C:\\BBS\\GTUSER.BBS", kDropGtuser},
      {"C:\\BBS\\TRIBBS.SYS", kDropTribbs},
      {"/SRV/BBS/DOOR32.SYS", kDropDoor32},
      {"C:\\BBS\\CHAIN.TXT", kDropNone},
      {"", kDropNone},
      {"SYS", kDropNone},
  };
  for (const Case& c : cases) EXPECT_EQ(DropFileKindForPath(c.path), c.kind) << c.path;
}

TEST(DropFileSelection, UnknownNameEndsWithTheConfigurationErrorOnTheLocalScreen) {
  MemoryDoor door;
  DoorSession.dropFilePath = "C:\\BBS\\CHAIN.TXT";
  EXPECT_TRUE(door.Run([] { ReadDropFile(); }));
  const platform::LocalScreen& screen = door.system.Screen();
  std::string shown;
  for (int row = 1; row <= 23; ++row) shown += screen.RowText(row) + "\n";
  EXPECT_NE(shown.find("Configuration error!  You must specify the path to one of the following:"),
            std::string::npos);
  EXPECT_NE(shown.find("USERS.SYS, PCBOARD.SYS, DOOR.SYS, CALLINFO.BBS, USERINFO.DAT,"),
            std::string::npos);
  EXPECT_NE(shown.find("DORINFOx.DEF, SFDOORS.DAT, GTUSER.BBS or TRIBBS.SYS"), std::string::npos);
  EXPECT_EQ(screen.Bells(), 1);
  EXPECT_GE(door.system.Elapsed(), 2.9);
  EXPECT_EQ(DoorSession.dropFileKind, kDropNone);
  EXPECT_TRUE(door.system.CallerReceived().empty());
  EXPECT_FALSE(door.FileThere("GHOUSE.ERR"));
}

TEST(DropFileSelection, UserinfoWithoutItsDoorSysEndsWithTag30) {
  MemoryDoor door;
  door.WriteFile("USERINFO.DAT", "x\r\n");
  DoorSession.dropFilePath = "USERINFO.DAT";
  EXPECT_TRUE(door.Run([] { ReadDropFile(); }));
  EXPECT_NE(door.ReadFile("GHOUSE.ERR").find("ERROR #  53  in Line 30  ON "), std::string::npos);
}

TEST(GtuserConfigurationLines, PortAndNodeAtLeastOne) {
  struct Case {
    const char* rest;  // configuration text after line 4
    int16_t port;
    int16_t node;
  };
  const Case cases[] = {
      {"", 1, 1},       {"0\r\n0\r\n", 1, 1},    {" 2 \r\n", 2, 1},
      {"3\r\n7", 3, 7}, {"-4\r\n12\r\n", 1, 12},
  };
  for (const Case& c : cases) {
    MemoryDoor door;
    door.WriteFile("READER.CFG", std::string("GTUSER.BBS\r\nBBS\r\nA\r\nB\r\n") + c.rest);
    const int number = platform::files::FreeFile();
    platform::files::OpenInput(number, "READER.CFG");
    for (int line = 1; line <= 4; ++line) platform::files::LineInput(number);
    ReadGtuserPortAndNode(number);
    EXPECT_EQ(DoorSession.comPort, c.port) << c.rest;
    EXPECT_EQ(DoorSession.nodeNumber, c.node) << c.rest;
  }
}

TEST(DropFileWriter, KindsWithoutAWriterWriteNothingQuietly) {
  for (int16_t kind : {kDropUnused5, kDropGtuser, kDropDoor32}) {
    MemoryDoor door;
    DoorSession.dropFileKind = kind;
    EXPECT_FALSE(door.Run([] { WriteDropFile(); }));
    EXPECT_EQ(door.system.Screen().Bells(), 0) << kind;
    EXPECT_EQ(door.system.Elapsed(), 0) << kind;
  }
}

TEST(DropFileWriter, NoKindShowsTheErrorScreenAndCarriesOn) {
  for (int16_t kind : {int16_t{kDropNone}, int16_t{12}, int16_t{-1}}) {
    MemoryDoor door;
    DoorSession.dropFileKind = kind;
    EXPECT_FALSE(door.Run([] { WriteDropFile(); })) << kind;
    const platform::LocalScreen& screen = door.system.Screen();
    EXPECT_EQ(screen.RowText(20).substr(19, 27), "Error writing System File!!");
    // The big "ERROR!" covers rows 8 to 15 from column 20, in attribute 207.
    bool banner = false;
    for (int row = 8; row <= 15; ++row) {
      for (int column = 20; column <= 67; ++column) {
        if (screen.CharAt(row, column) == '#') {
          banner = true;
          EXPECT_EQ(screen.AttrAt(row, column), 207);
        }
      }
    }
    EXPECT_TRUE(banner);
    EXPECT_EQ(screen.Bells(), 1);
    EXPECT_GE(door.system.Elapsed(), 3.9);
    EXPECT_TRUE(door.system.CallerReceived().empty());
  }
}

TEST(FileExists, TestsTheWholeName) {
  MemoryDoor door;
  EXPECT_EQ(FileExists(""), 0);
  door.WriteFile("DOOR.SYS", "x");
  EXPECT_EQ(FileExists("DOOR.SYS"), -1);
  EXPECT_EQ(FileExists("door.sys"), -1);  // boards on Linux write lower case
  EXPECT_EQ(FileExists("MISSING.SYS"), 0);

  // A 79-character name exists; one character more names another file, which
  // a DOS 80-byte buffer would have confused with it.
  const std::string seventyNine(79, 'N');
  door.WriteFile(seventyNine, "x");
  EXPECT_EQ(FileExists(seventyNine), -1);
  EXPECT_EQ(FileExists(seventyNine + "X"), 0);

  // A long Linux path to a file that exists.
  std::string dir = door.Dir();
  for (int i = 0; i < 4; ++i) {
    dir += "/" + std::string(40, static_cast<char>('a' + i));
    std::filesystem::create_directory(dir);
  }
  std::ofstream(dir + "/door.sys") << "x";
  ASSERT_GT(dir.size(), 160u);
  EXPECT_EQ(FileExists(dir + "/DOOR.SYS"), -1);
  EXPECT_EQ(FileExists(dir + "/DOOR32.SYS"), 0);
}

TEST(RequireDropFile, MissingFileShowsTheMessageThenLogsTheTag) {
  MemoryDoor door;
  EXPECT_TRUE(door.Run([] { RequireDropFile("NOWHERE.SYS", 73); }));
  // The message was on screen before the error screen replaced it; the log
  // line carries the reader's tag.
  EXPECT_NE(door.ReadFile("GHOUSE.ERR").find("ERROR #  53  in Line 73  ON 06-11-1993"),
            std::string::npos);
  EXPECT_GE(door.system.Elapsed(), 3.9);

  MemoryDoor present;
  present.WriteFile("HERE.SYS", "");
  EXPECT_FALSE(present.Run([] { RequireDropFile("HERE.SYS", 73); }));
  EXPECT_FALSE(present.FileThere("GHOUSE.ERR"));
}

TEST(CommonRules, FirstNameAndLocalMode) {
  struct Case {
    const char* userName;
    const char* firstName;
    const char* speed;
    int16_t localModeBefore;
    const char* firstNameAfter;
    int16_t localModeAfter;
  };
  const Case cases[] = {
      {"JOHN Q PUBLIC", "", "2400", 1, "JOHN", 0},  // the speed alone decides
      {"SYSOP", "", "LOCAL", 0, "", 1},
      {"JOHN PUBLIC", "JACK", "14400", 0, "JACK", 0},
      {"", "", "local", 0, "", 0},  // exactly "LOCAL"
      {" LEADING", "", "LOCAL", 1, "", 1},
  };
  for (const Case& c : cases) {
    ResetDoorSession();
    DoorSession.userName = c.userName;
    DoorSession.firstName = c.firstName;
    DoorSession.connectSpeed = c.speed;
    DoorSession.localMode = c.localModeBefore;
    ApplyCommonRules();
    EXPECT_EQ(DoorSession.firstName, c.firstNameAfter) << c.userName;
    EXPECT_EQ(DoorSession.localMode, c.localModeAfter) << c.userName;
  }
}

TEST(SharedReaderRules, PortFromName) {
  struct Case {
    const char* name;
    bool port;
    int16_t comPort;
  };
  const Case cases[] = {
      {"COM1:", true, 1},        {"COM2", true, 2},    {"COM15:", true, 15},
      {"COM0:", false, 0},       {"COM16:", false, 0}, {"", false, 0},
      {"COM", false, 0},         {"COM-1", false, 0},  {"com3:", true, 3},
      {"COM99999999", false, 0},
  };
  for (const Case& c : cases) {
    ResetDoorSession();
    DoorSession.comPort = 9;
    DoorSession.connectSpeed = "2400";
    EXPECT_EQ(PortFromName(c.name), c.port) << c.name;
    EXPECT_EQ(DoorSession.comPort, c.comPort) << c.name;
    EXPECT_EQ(DoorSession.connectSpeed, c.port ? "2400" : "LOCAL") << c.name;
  }
}

TEST(SharedReaderRules, LogonMinute) {
  MemoryDoor door;
  DoorSession.logonTime = "13:06";
  SetLogonMinute();
  EXPECT_EQ(DoorSession.logonMinute, 786);
  DoorSession.logonTime = "";
  door.system.SetClock(1993, 6, 11, 23, 59, 30);
  SetLogonMinute();
  EXPECT_EQ(DoorSession.logonTime, "23:59");
  EXPECT_EQ(DoorSession.logonMinute, 1439);
}

TEST(SharedReaderRules, DatesWithDashes) {
  EXPECT_EQ(DateWithDashes("06/11/93"), "06-11-93");
  EXPECT_EQ(DateWithDashes("12-31-1993"), "12-31-93");
  EXPECT_EQ(DateWithDashes("12.31.93"), "12-31-93");
  EXPECT_EQ(DateWithDashes("1"), "1--1");
  EXPECT_EQ(DateWithDashes(""), "");  // a short file gives no date back, not "--"
}

TEST(SharedReaderRules, SysopFromRecordOne) {
  SetSysopFromRecord(1);
  EXPECT_EQ(DoorSession.isSysop, 1);
  SetSysopFromRecord(2);
  EXPECT_EQ(DoorSession.isSysop, 0);
}

TEST(DropFileLines, ReadsAtMostTheCountAndPadsMissingLines) {
  MemoryDoor door;
  door.WriteFile("A.SYS", "  one  \r\ntwo\r\n\r\nfour\nlast without end");
  EXPECT_EQ(ReadDropFileLines("A.SYS", 7, true),
            (std::vector<std::string>{"one", "two", "", "four", "last without end", "", ""}));
  EXPECT_EQ(ReadDropFileLines("A.SYS", 2, false), (std::vector<std::string>{"  one  ", "two"}));
  door.WriteFile("EMPTY.SYS", "");
  EXPECT_EQ(ReadDropFileLines("EMPTY.SYS", 2, true), (std::vector<std::string>{"", ""}));
  // No file number is left open.
  EXPECT_EQ(platform::files::FreeFile(), 1);
  EXPECT_EQ(platform::FailureOf([] { ReadDropFileLines("MISSING.SYS", 3, true); }).number, 53);
}

TEST(DropFileLines, WritesEachLineWithCrLfReplacingTheFile) {
  MemoryDoor door;
  door.WriteFile("B.SYS", "an older and much longer content\r\n\r\n\r\n");
  WriteDropFileLines("B.SYS", {"COM1:", "", "-5"});
  EXPECT_EQ(door.ReadFile("B.SYS"), "COM1:\r\n\r\n-5\r\n");
}

}  // namespace
