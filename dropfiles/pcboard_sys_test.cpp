#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "dropfiles/dropfiles.h"
#include "dropfiles/format_testing.h"
#include "dropfiles/formats.h"
#include "dropfiles/pcboard_testing.h"
#include "session/session.h"
#include "startup/memory_door.h"

namespace {

using format_testing::DropFileDoor;
using format_testing::Failure;
using format_testing::FailureOf;
using format_testing::Int16At;
using format_testing::RecordBuilder;
using pcboard_testing::PcboardDat;
using pcboard_testing::PcboardSys;
using pcboard_testing::UserFile;
using pcboard_testing::UserRecord;

constexpr int kUserLength = 400;

// PCBOARD.SYS, PCBOARD.DAT beside it, and a user file of three records.
// The exit has the time figures as they were at the start.
struct PcboardDoor : DropFileDoor {
  explicit PcboardDoor(const std::string& sys = PcboardSys().bytes())
      : DropFileDoor("PCBOARD.SYS",
                     {.writer = WritePcboardSys, .minutesLeft = 60, .minutesUsed = 5}) {
    WriteFile("PCBOARD.SYS", sys);
    WriteFile("PCBOARD.DAT", PcboardDat("USERS"));
    WriteFile("USERS", UserFile());
  }
  std::string Record(int number) const {
    return ReadFile("USERS").substr((number - 1) * kUserLength, kUserLength);
  }
};

TEST(PcboardSys, ReadsPcboardSysAndTheCallersUserRecord) {
  PcboardDoor door;
  ReadPcboardSys();
  const DoorSessionRecord& s = DoorSession;
  EXPECT_EQ(s.dropFileKind, kDropPcboardSys);
  pcboard_testing::ExpectPcboardSysFields(s);
  EXPECT_EQ(s.printerOn, 0);
  EXPECT_EQ(s.callerAlarm, 0);
  EXPECT_EQ(s.graphicsMode, "Y");
  EXPECT_EQ(s.isSysop, 0);
  EXPECT_EQ(s.password, "SECRET");
  EXPECT_EQ(s.logonMinute, 775);
  EXPECT_EQ(s.userName, "JOHN Q PUBLIC");
  EXPECT_EQ(s.pcboardDatPath, "PCBOARD.DAT");
  EXPECT_EQ(s.usersFilePath, "USERS");
  // The user record.
  pcboard_testing::ExpectCallerFigures(s);
  EXPECT_EQ(s.city, "SPRINGFIELD, IL");
  EXPECT_EQ(s.comment, "Reads the Psalms at night     ");
}

TEST(PcboardSys, NothingChangedWritesBothRecordsBackByteForByte) {
  PcboardDoor door;
  const std::string users = door.ReadFile("USERS");
  ReadPcboardSys();
  door.RunExit();
  EXPECT_EQ(door.ReadFile("PCBOARD.SYS"), PcboardSys().bytes());
  EXPECT_EQ(door.ReadFile("USERS"), users);
}

TEST(PcboardSys, WritesTheChangedFieldsAndNothingElse) {
  PcboardDoor door;
  ReadPcboardSys();
  DoorSessionRecord& s = DoorSession;
  s.minutesLeft = 47;
  s.minutesUsed = 18;
  s.printerOn = -1;
  s.localDisplayOn = 0;
  s.sysopFlag = "X";
  s.securityLevel = 111;
  s.pageLength = 23;
  s.timesOn = 43;
  s.uploads = 70000;  // low 16 bits: 4464
  s.lastCallDate = "06-11-93";
  s.city = "SHELBYVILLE";
  WritePcboardSys();

  RecordBuilder sys = PcboardSys();
  sys.Text(0, " 0").Text(2, "-1").Text(8, "X").Int16(54, 18).Int16(109, 47);
  EXPECT_EQ(door.ReadFile("PCBOARD.SYS"), sys.bytes());
  RecordBuilder user = UserRecord(2);
  user.Field(25, 24, "SHELBYVILLE").Text(87, "930611").Byte(107, 111).Int16(108, 43);
  user.Byte(110, 23).Int16(111, 4464);
  EXPECT_EQ(door.Record(2), user.bytes());
  EXPECT_EQ(door.Record(1), UserRecord(1).bytes());
  EXPECT_EQ(door.Record(3), UserRecord(3).bytes());
  // The session keeps its bytes, so a second write hands back the same.
  EXPECT_EQ(s.downloadLimitBytes, 2048 * 1024);
}

TEST(PcboardSys, FlagsAreYesOnlyWhenExactlyMinusOne) {
  struct Case {
    const char* flag;
    int16_t value;
    const char* written;
  };
  const Case cases[] = {{"-1", -1, "-1"}, {" 0", 0, " 0"}, {"1 ", 0, " 0"}, {"Y ", 0, " 0"}};
  for (const Case& c : cases) {
    PcboardDoor door(PcboardSys().Text(6, c.flag).Text(9, c.flag).bytes());
    ReadPcboardSys();
    EXPECT_EQ(DoorSession.callerAlarm, c.value) << c.flag;
    EXPECT_EQ(DoorSession.errorCorrected, c.value == -1 ? 1 : 0) << c.flag;
    door.RunExit();
    // The caller alarm is written from the session; error-corrected as read.
    EXPECT_EQ(door.ReadFile("PCBOARD.SYS"), PcboardSys().Text(6, c.written).Text(9, c.flag).bytes())
        << c.flag;
  }
}

TEST(PcboardSys, NodeByteAndPortDigit) {
  struct Case {
    int node;
    const char* port;
    int16_t comPort;
  };
  const Case cases[] = {{3, "2", 2}, {1, " ", 0}, {200, "9", 9}};
  for (const Case& c : cases) {
    PcboardDoor door(PcboardSys().Byte(111, c.node).Text(125, c.port).bytes());
    ReadPcboardSys();
    EXPECT_EQ(DoorSession.nodeNumber, c.node);
    EXPECT_EQ(DoorSession.comPort, c.comPort) << c.port;
  }
}

TEST(PcboardSys, LocalSpeedMakesALocalSession) {
  PcboardDoor door(PcboardSys().Field(18, 5, "local").bytes());
  ReadPcboardSys();
  ApplyCommonRules();
  EXPECT_EQ(DoorSession.connectSpeed, "LOCAL");
  EXPECT_EQ(DoorSession.localMode, 1);
  door.RunExit();
  EXPECT_EQ(door.ReadFile("PCBOARD.SYS"), PcboardSys().Field(18, 5, "local").bytes());
}

TEST(PcboardSys, AnEmptySpeedEndsSilentlyBeforeAnythingElseIsRead) {
  PcboardDoor door(PcboardSys().Field(18, 5, "").bytes());
  std::filesystem::remove(door.Dir() + "/PCBOARD.DAT");
  EXPECT_TRUE(door.Run([] { ReadPcboardSys(); }));
  EXPECT_FALSE(door.FileThere("GHOUSE.ERR"));
  EXPECT_EQ(DoorSession.usersFilePath, "");
  EXPECT_EQ(door.system.Screen().Bells(), 0);
}

TEST(PcboardSys, PcboardDatFromTheEnvironmentOrBesideTheDropFile) {
  PcboardDoor door;
  std::filesystem::create_directories(door.Dir() + "/PCB/MAIN");
  door.WriteFile("PCB/PCBOARD.SYS", PcboardSys().bytes());
  door.WriteFile("PCB/PCBOARD.DAT", PcboardDat("C:\\PCB\\MAIN\\USERS"));
  door.WriteFile("PCB/MAIN/USERS", UserFile());
  door.system.SetEnv("LAMPWRIGHT_DRIVE_C", door.Dir());
  DoorSession.dropFilePath = "PCB/PCBOARD.SYS";
  ReadPcboardSys();
  EXPECT_EQ(DoorSession.pcboardDatPath, "PCB/PCBOARD.DAT");
  EXPECT_EQ(DoorSession.usersFilePath, "C:\\PCB\\MAIN\\USERS");
  EXPECT_EQ(DoorSession.city, "SPRINGFIELD, IL");

  door.system.SetEnv("PCBDAT", "PCBOARD.DAT");
  ReadPcboardSys();
  EXPECT_EQ(DoorSession.pcboardDatPath, "PCBOARD.DAT");
  EXPECT_EQ(DoorSession.usersFilePath, "USERS");
}

TEST(PcboardSys, ReadFailuresEndWithTag50) {
  struct Case {
    const char* what;
    std::function<void(PcboardDoor&)> spoil;
    int number;
  };
  const Case cases[] = {
      {"truncated PCBOARD.SYS",
       [](PcboardDoor& d) { d.WriteFile("PCBOARD.SYS", std::string(100, ' ')); }, 62},
      {"missing PCBOARD.DAT",
       [](PcboardDoor& d) { std::filesystem::remove(d.Dir() + "/PCBOARD.DAT"); }, 53},
      {"short PCBOARD.DAT",
       [](PcboardDoor& d) { d.WriteFile("PCBOARD.DAT", PcboardDat("USERS", 118)); }, 62},
      {"missing user file", [](PcboardDoor& d) { std::filesystem::remove(d.Dir() + "/USERS"); },
       53},
      {"record past the end", [](PcboardDoor& d) { d.WriteFile("USERS", UserFile(1)); }, 62},
      {"truncated record", [](PcboardDoor& d) { d.WriteFile("USERS", UserFile(2).substr(0, 799)); },
       62},
      {"record 0",
       [](PcboardDoor& d) { d.WriteFile("PCBOARD.SYS", PcboardSys().Int16(23, 0).bytes()); }, 63},
  };
  for (const Case& c : cases) {
    PcboardDoor door;
    c.spoil(door);
    EXPECT_EQ(FailureOf([] { ReadPcboardSys(); }), (Failure{c.number, 50})) << c.what;
    EXPECT_EQ(DoorSession.dropFileKind, kDropPcboardSys) << c.what;
  }

  // A user file that is not there is not created by the attempt, and the
  // trap logs the failure.
  PcboardDoor door;
  std::filesystem::remove(door.Dir() + "/USERS");
  EXPECT_TRUE(door.Run([] { ReadPcboardSys(); }));
  EXPECT_FALSE(door.FileThere("USERS"));
  EXPECT_NE(door.ReadFile("GHOUSE.ERR").find("ERROR #  53  in Line 50  ON "), std::string::npos);

  MemoryDoor missing;
  DoorSession.dropFilePath = "PCBOARD.SYS";
  EXPECT_TRUE(missing.Run([] { ReadPcboardSys(); }));
  EXPECT_NE(missing.ReadFile("GHOUSE.ERR").find("ERROR #  53  in Line 50  ON "), std::string::npos);
}

TEST(PcboardSys, AValueThatCannotBeStoredLeavesBothFilesAsTheyWere) {
  struct Case {
    const char* what;
    std::function<void()> change;
    int number;
  };
  const Case cases[] = {
      {"security level 256", [] { DoorSession.securityLevel = 256; }, 5},
      {"security level -1", [] { DoorSession.securityLevel = -1; }, 5},
      {"page length 300", [] { DoorSession.pageLength = 300; }, 5},
      {"40000 K allowance", [] { DoorSession.downloadLimitBytes = 40000 * 1024; }, 6},
  };
  for (const Case& c : cases) {
    PcboardDoor door;
    const std::string users = door.ReadFile("USERS");
    ReadPcboardSys();
    c.change();
    DoorSession.minutesLeft = 1;     // would change PCBOARD.SYS
    DoorSession.city = "ELSEWHERE";  // would change the user record
    EXPECT_EQ(FailureOf([] { WritePcboardSys(); }), (Failure{c.number, 51})) << c.what;
    EXPECT_EQ(door.ReadFile("PCBOARD.SYS"), PcboardSys().bytes()) << c.what;
    EXPECT_EQ(door.ReadFile("USERS"), users) << c.what;
  }
}

// Either file refused for writing (made read-only by the board, or a FIFO
// in its place) fails before the other one changes: both stay as they were.
TEST(PcboardSys, AFileThatCannotBeWrittenLeavesTheOtherAsItWas) {
  struct Case {
    const char* refused;
    bool fifo;
    int number;
  };
  const Case cases[] = {
      {"PCBOARD.SYS", false, 70},  // the second written: the user file stays too
      {"USERS", false, 70},
      {"PCBOARD.SYS", true, 75},
  };
  for (const Case& c : cases) {
    PcboardDoor door;
    ReadPcboardSys();
    const std::string path = door.Dir() + "/" + c.refused;
    const std::string before = door.ReadFile(c.refused);
    if (c.fifo) {
      std::filesystem::remove(path);
      ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    } else {
      std::filesystem::permissions(path, std::filesystem::perms::owner_read);
    }
    const std::string other = c.refused == std::string("USERS") ? "PCBOARD.SYS" : "USERS";
    const std::string otherBefore = door.ReadFile(other);
    DoorSession.minutesLeft = 1;     // would change PCBOARD.SYS
    DoorSession.city = "ELSEWHERE";  // would change the user record
    EXPECT_EQ(FailureOf([] { WritePcboardSys(); }).number, c.number) << c.refused;
    EXPECT_EQ(door.ReadFile(other), otherBefore) << c.refused;
    if (!c.fifo) {
      EXPECT_EQ(door.ReadFile(c.refused), before) << c.refused;
    }
  }
}

TEST(PcboardSys, TwoNodesWritingIntoOneUserFileAtOnce) {
  // Node 1's caller is record 1, node 2's record 3; both share USERS.
  MemoryDoor door;
  door.WriteFile("USERS", UserFile());
  for (int node : {1, 2}) {
    const std::string dir = "NODE" + std::to_string(node);
    std::filesystem::create_directory(door.Dir() + "/" + dir);
    door.WriteFile(dir + "/PCBOARD.SYS",
                   PcboardSys().Int16(23, node == 1 ? 1 : 3).Byte(111, node).bytes());
    door.WriteFile(dir + "/PCBOARD.DAT", PcboardDat("USERS"));
  }
  // Opened before the writes: the file it reads is the one the nodes share,
  // so a replaced file (a new one renamed over it) would show here.
  std::ifstream held(door.Dir() + "/USERS", std::ios::binary);
  constexpr int kRounds = 60;
  // Both children wait for the parent's go, so their writes overlap.
  int go[2];
  ASSERT_EQ(pipe(go), 0);
  pid_t children[2];
  for (int node : {1, 2}) {
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(go[1]);
      char byte;
      if (read(go[0], &byte, 1) != 0) _exit(2);
      ResetDoorSession();
      DoorSession.dropFilePath = "NODE" + std::to_string(node) + "/PCBOARD.SYS";
      try {
        ReadPcboardSys();
        for (int round = 1; round <= kRounds; ++round) {
          DoorSession.timesOn = static_cast<int16_t>(node * 1000 + round);
          DoorSession.minutesLeft = static_cast<int16_t>(round);
          WritePcboardSys();
        }
      } catch (...) {
        _exit(1);
      }
      _exit(0);
    }
    children[node - 1] = child;
  }
  close(go[0]);
  close(go[1]);
  for (pid_t child : children) {
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  std::stringstream seen;
  seen << held.rdbuf();
  EXPECT_EQ(seen.str(), door.ReadFile("USERS"));
  EXPECT_EQ(door.ReadFile("USERS").size(), 3u * kUserLength);
  // Each record holds its own node's last write; the record between them is
  // untouched.
  for (int node : {1, 2}) {
    const int record = node == 1 ? 1 : 3;
    const std::string bytes =
        door.ReadFile("USERS").substr((record - 1) * kUserLength, kUserLength);
    EXPECT_EQ(bytes, UserRecord(record).Int16(108, node * 1000 + kRounds).bytes()) << node;
    const std::string sys = door.ReadFile("NODE" + std::to_string(node) + "/PCBOARD.SYS");
    EXPECT_EQ(Int16At(sys, 109), kRounds);
  }
  EXPECT_EQ(door.ReadFile("USERS").substr(kUserLength, kUserLength), UserRecord(2).bytes());
}

}  // namespace
