#include "startup/startup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "display/status_lines.h"
#include "door/shutdown.h"
#include "runtime/files.h"
#include "serial/port.h"
#include "session/configuration.h"
#include "session/session.h"
#include "startup/memory_door.h"
#include "startup/run_door.h"
#include "startup/terminal_probe.h"

namespace {

TEST(LocalDefaults, AsTheTableSays) {
  MemoryDoor door;
  door.system.SetClock(1993, 6, 11, 9, 5, 42);
  ApplyLocalDefaults();
  const DoorSessionRecord& s = DoorSession;
  EXPECT_EQ(s.userName, "SysOp");
  EXPECT_EQ(s.firstName, "SysOp");
  EXPECT_EQ(s.minutesLeftAtStart, 999);
  EXPECT_EQ(s.timesOn, 1);
  EXPECT_EQ(s.bbsName, "Local");
  EXPECT_EQ(s.comPort, 1);
  EXPECT_EQ(s.isSysop, 1);
  EXPECT_EQ(s.localMode, 1);
  EXPECT_EQ(s.nodeNumber, 1);
  EXPECT_EQ(s.localDisplayOn, -1);
  EXPECT_EQ(s.ansiTerminal, -1);
  EXPECT_EQ(s.ansiColor, -1);
  EXPECT_EQ(s.logonTime, "09:05");
  EXPECT_EQ(s.logonMinute, 545);
  EXPECT_EQ(s.lastCallDate, "061193");
  EXPECT_EQ(s.connectSpeed, "LOCAL");
  EXPECT_EQ(s.lockedSpeed, "LOCAL");
  EXPECT_EQ(s.dropFileKind, kDropNone);
}

TEST(DosVersion, ZeroCountsAsOne) {
  MemoryDoor door;
  int major = -1;
  int minor = -1;
  door.system.SetDosVersion(0);
  GetDosVersion(major, minor);
  EXPECT_EQ(major, 1);
  door.system.SetDosVersion(6);
  GetDosVersion(major, minor);
  EXPECT_EQ(major, 6);
}

// A board that wrote a DOOR.SYS for a caller on COM2 and a configuration
// naming it.
const char kDoorSys[] =
    "COM2:\r\n2400\r\n8\r\n1\r\n38400\r\nY\r\nN\r\nN\r\nN\r\nJOHN PUBLIC\r\nSPRINGFIELD\r\n"
    "555-1212\r\n555-3434\r\nPW\r\n50\r\n12\r\n06/10/93\r\n3600\r\n60\r\nNG\r\n24\r\nN\r\n"
    "1\r\n1\r\n12/31/99\r\n17\r\nZ\r\n0\r\n0\r\n0\r\n0\r\n01/01/60\r\n";
const char kConfig[] = "%PCBDIR%door.sys\r\n  Main Board  \r\nJane\r\nSysop\r\n";

struct BoardDoor : MemoryDoor {
  explicit BoardDoor(const std::string& tail = "reader.cfg") {
    WriteFile("door.sys", kDoorSys);
    WriteFile("reader.cfg", kConfig);
    system.SetCommandTail(tail);
    DoorSession.productName = "Lampwright";
    DoorSession.productVersion = "1.0";
    PortSetUtf8(false);  // as a session starts, whatever a test before learned
  }
  std::string Screen() {
    std::string text;
    for (int row = 1; row <= 25; ++row) text += system.Screen().RowText(row) + "\n";
    return text;
  }
  std::string DoorSysLine(int line) {
    std::string text = ReadFile("door.sys");
    size_t at = 0;
    for (int i = 1; i < line; ++i) at = text.find("\r\n", at) + 2;
    return text.substr(at, text.find("\r\n", at) - at);
  }
};

TEST(StartSession, FromDoorSysToAReadySession) {
  BoardDoor door;
  EXPECT_FALSE(door.Run([] { StartSession(); }));
  const DoorSessionRecord& s = DoorSession;
  // The configuration names door.sys, which exists in that spelling.
  EXPECT_EQ(s.dropFilePath, "door.sys");
  EXPECT_EQ(s.bbsName, "Main Board");
  EXPECT_EQ(s.sysopName, "Jane Sysop");
  EXPECT_EQ(s.dropFileKind, kDropDoorSys);
  EXPECT_EQ(s.firstName, "JOHN");
  EXPECT_EQ(s.localMode, 0);
  EXPECT_EQ(s.comPort, 2);
  EXPECT_EQ(s.lineEnd, "\r\n");
  EXPECT_EQ(s.escape, "\x1b");
  EXPECT_EQ(s.doorStartMinute, 780);
  EXPECT_EQ(s.lastKeyTime, 13 * 3600);
  EXPECT_EQ(s.minutesLeft, 60);  // the first status update ran
  EXPECT_EQ(door.system.LineState().opens, 1);
  // The configuration file stays open for the main program to close.
  EXPECT_TRUE(platform::files::IsOpen(ConfigFileNumber()));
  // Nothing goes to the caller before the port opens.
  EXPECT_TRUE(door.system.CallerReceived().empty());
}

// Linux boards name the drop file (and the node) on the command line; the
// board's and sysop's names then come from lampwright.ini.
TEST(StartSession, DropFileAndNodeOnTheCommandLine) {
  struct Case {
    const char* tail;
    int16_t node;
    int16_t useFossil;
    int16_t irqNumber;
  };
  const Case cases[] = {
      {"-D door.sys -N 3", 3, 0, 0},
      {"-d door.sys -n 12 /FD", 12, 1, 0},
      {"-D door.sys /5", 1, 0, 5},  // DOOR.SYS line 40 holds node 1
  };
  for (const Case& c : cases) {
    BoardDoor door(c.tail);
    door.WriteFile("lampwright.ini",
                   "[lampwright]\nboard_name = Linux Board\nsysop_first_name = Ada\n"
                   "sysop_last_name = Admin\n");
    EXPECT_FALSE(door.Run([] { StartSession(); })) << c.tail;
    const DoorSessionRecord& s = DoorSession;
    EXPECT_EQ(s.dropFilePath, "DOOR.SYS") << c.tail;
    EXPECT_EQ(s.dropFileKind, kDropDoorSys) << c.tail;
    EXPECT_EQ(s.configPath, "") << c.tail;
    EXPECT_EQ(s.bbsName, "Linux Board") << c.tail;
    EXPECT_EQ(s.sysopName, "Ada Admin") << c.tail;
    EXPECT_EQ(s.nodeNumber, c.node) << c.tail;
    EXPECT_EQ(s.useFossil, c.useFossil) << c.tail;
    EXPECT_EQ(s.irqNumber, c.irqNumber) << c.tail;
    EXPECT_EQ(s.firstName, "JOHN") << c.tail;
  }
}

TEST(StartSession, CallerToFarewellInMemory) {
  struct Case {
    const char* reply;  // the terminal's answer to the cursor-position request
    const char* mode;
    int16_t ansiTerminal;
  };
  const Case cases[] = {{"\x1b[12;1R", "Y", -1}, {"", "Y", 0}, {"\x1b[12;1R", "N", -1}};
  for (const Case& c : cases) {
    BoardDoor door;
    door.system.CallerSends(c.reply, 0.4);
    EXPECT_TRUE(door.Run([&] {
      StartSession();
      platform::files::CloseAll();
      DetectTerminal();
      EXPECT_EQ(DoorSession.ansiTerminal, c.ansiTerminal);
      if (c.ansiTerminal == -1) {
        // One round trip, and nothing of the reply is left for the prompt.
        EXPECT_LT(door.system.Elapsed(), 1.5);
      } else {
        EXPECT_GE(door.system.Elapsed(), 3.9);  // two tries of 2 seconds
      }
      door.system.Advance(5 * 60);
      UpdateStatusLines();
      door.system.ClearCallerReceived();
      ExitDoor(c.mode);
    })) << c.mode;
    const std::string& sent = door.system.CallerReceived();
    if (std::string(c.mode) == "N") {
      EXPECT_TRUE(sent.empty());
    } else if (c.ansiTerminal == 0) {
      // No ANSI: plain text, each line preceded by the blanks that centre it.
      EXPECT_EQ(sent, "\r\n" + std::string(25, ' ') + "Thank you for using Lampwright\r\n\r\n" +
                          std::string(22, ' ') + "Please wait while Main Board reloads. \r\n");
    } else {
      EXPECT_NE(sent.find("Thank you for using "), std::string::npos);
      EXPECT_NE(sent.find("Please wait while "), std::string::npos);
      EXPECT_NE(sent.find("Main Board"), std::string::npos);
      EXPECT_EQ(sent.find('|'), std::string::npos);
      EXPECT_EQ(sent.find("\x1b[6n"), std::string::npos);
    }
    EXPECT_EQ(door.DoorSysLine(19), "55") << c.mode;  // the minutes left at exit
    EXPECT_EQ(door.DoorSysLine(17), "06-10-93") << c.mode;
    EXPECT_EQ(door.system.LineState().closes, 1) << c.mode;
    EXPECT_FALSE(door.FileThere("GHOUSE.ERR"));
  }
}

// The first request carries the UTF-8 question: a second request after a
// two-byte UTF-8 character (terminal_probe.h).
const std::string kUtf8Request = "\x1b[6n\xc3\xa9\x1b[6n";

TEST(DetectTerminal, SendsTheRequestAndPurgesTheReply) {
  BoardDoor door;
  EXPECT_FALSE(door.Run([] { StartSession(); }));
  door.system.CallerSends("\x1b[24;80Rjunk", 0.2);
  EXPECT_FALSE(door.Run([] { DetectTerminal(); }));
  // One answer only: nothing to clean up, and half a second more at most.
  EXPECT_EQ(door.system.CallerReceived(), kUtf8Request);
  EXPECT_LT(door.system.Elapsed(), 0.8);
  EXPECT_EQ(DoorSession.ansiTerminal, -1);
  EXPECT_TRUE(door.system.LineState().input.empty());
}

TEST(DetectTerminal, ALateBracketStillCounts) {
  // An incomplete answer within the 2 seconds is taken as ANSI when its "["
  // came back.
  BoardDoor door;
  EXPECT_FALSE(door.Run([] { StartSession(); }));
  door.system.CallerSends("\x1b[", 1.0);
  EXPECT_FALSE(door.Run([] { DetectTerminal(); }));
  EXPECT_EQ(DoorSession.ansiTerminal, -1);
  EXPECT_LT(door.system.Elapsed(), 2.5);
  EXPECT_EQ(door.system.CallerReceived(), kUtf8Request);
  EXPECT_FALSE(PortUtf8());
}

TEST(DetectTerminal, NoAnswerTriesTwice) {
  BoardDoor door;
  EXPECT_FALSE(door.Run([] { StartSession(); }));
  DoorSession.ansiTerminal = 0;
  EXPECT_FALSE(door.Run([] { DetectTerminal(); }));
  // The UTF-8 question costs no time of its own: two tries of 2 seconds.
  EXPECT_EQ(door.system.CallerReceived(), kUtf8Request + "\x1b[6n");
  EXPECT_EQ(DoorSession.ansiTerminal, 0);
  EXPECT_GE(door.system.Elapsed(), 3.9);
  EXPECT_LE(door.system.Elapsed(), 6.0);
  EXPECT_FALSE(PortUtf8());
}

// What the terminal answers, and what the door learns and sends: the
// request, then the probe's cells blanked and the cursor put back.
TEST(DetectTerminal, LearnsWhetherTheTerminalDecodesUtf8) {
  struct Case {
    const char* name;
    const char* charset;  // the settings file's, "" for none
    std::string reply;
    bool utf8;
    std::string sent;
  };
  const Case cases[] = {
      {"UTF-8 terminal", "", "\x1b[5;10R\x1b[5;11R", true, kUtf8Request + "\x1b[5;10H \x1b[5;10H"},
      {"code page 437 terminal", "", "\x1b[5;10R\x1b[5;12R", false,
       kUtf8Request + "\x1b[5;10H  \x1b[5;10H"},
      {"UTF-8 at column 79: cannot tell", "", "\x1b[3;79R\x1b[3;80R", false,
       kUtf8Request + "\x1b[3;79H \x1b[3;79H"},
      {"code page 437 wrapping at column 80", "", "\x1b[3;80R\x1b[4;2R", false,
       kUtf8Request + "\x1b[3;80H \x1b[4;1H \x1b[3;80H"},
      {"forced code page 437: the plain request", "cp437", "\x1b[5;10R", false, "\x1b[6n"},
      {"forced code page 437 on a UTF-8 terminal", "cp437", "\x1b[5;10R\x1b[5;11R", false,
       "\x1b[6n"},
      {"forced UTF-8", "utf8", "\x1b[5;10R", true, "\x1b[6n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BoardDoor door;
    if (*c.charset != '\0') {
      door.WriteFile("lampwright.ini", std::string("[lampwright]\ncharset = ") + c.charset + "\n");
    }
    EXPECT_FALSE(door.Run([] { StartSession(); }));
    door.system.CallerSends(c.reply, 0.1);
    EXPECT_FALSE(door.Run([] { DetectTerminal(); }));
    EXPECT_EQ(DoorSession.ansiTerminal, -1);
    EXPECT_EQ(PortUtf8(), c.utf8);
    EXPECT_EQ(door.system.CallerReceived(), c.sent);
    EXPECT_LT(door.system.Elapsed(), 0.2);  // both answers together: no wait
  }
}

// A terminal that streams while it is asked: the door keeps only the tail of
// what came, which still holds the reports at its end.
TEST(DetectTerminal, AStreamingTerminalCostsOnlyTheTail) {
  std::string kept;
  terminal_probe::KeepTail(kept, std::string(1 << 20, 'x'));
  terminal_probe::KeepTail(kept, "\x1b[5;10R");
  for (int i = 0; i < 300; ++i) terminal_probe::KeepTail(kept, "y");
  terminal_probe::KeepTail(kept, "\x1b[5;11R");
  EXPECT_LE(kept.size(), terminal_probe::kAnswerTail);
  EXPECT_EQ(terminal_probe::CursorReports(kept).size(), 1u);

  BoardDoor door;
  EXPECT_FALSE(door.Run([] { StartSession(); }));
  door.system.CallerSends(std::string(1 << 20, 'x') + "\x1b[5;10R\x1b[5;11R", 0.1);
  EXPECT_FALSE(door.Run([] { DetectTerminal(); }));
  EXPECT_EQ(DoorSession.ansiTerminal, -1);
  EXPECT_TRUE(PortUtf8());
  EXPECT_LT(door.system.Elapsed(), 0.5);
}

// Forced UTF-8 holds for a terminal that answers nothing, and from then on
// the line speaks UTF-8 both ways.
TEST(DetectTerminal, ForcedUtf8WithoutAnAnswer) {
  BoardDoor door;
  door.WriteFile("lampwright.ini", "[lampwright]\ncharset = utf8\n");
  EXPECT_FALSE(door.Run([] { StartSession(); }));
  EXPECT_FALSE(door.Run([] { DetectTerminal(); }));
  EXPECT_EQ(door.system.CallerReceived(), "\x1b[6n\x1b[6n");
  ASSERT_TRUE(PortUtf8());
  door.system.ClearCallerReceived();
  PortSend(
      "Jud\x91"
      "a \x18\x19");
  EXPECT_EQ(door.system.CallerReceived(),
            "Jud\xc3\xa6"
            "a \xe2\x86\x91\xe2\x86\x93");
  door.system.CallerSends("\xc3\xad");  // í
  door.system.Advance(0.1);
  EXPECT_EQ(PortReadChar(), 0xA1);
}

TEST(DetectTerminal, ASysopKeyDuringTheTriesIsLeftForThePrompt) {
  BoardDoor door;
  EXPECT_FALSE(door.Run([] { StartSession(); }));
  door.system.LocalKey("x", 0.1);
  door.system.CallerSends("\x1b[1;1R\x1b[1;3R", 1.5);  // both answers of the request
  EXPECT_FALSE(door.Run([] { DetectTerminal(); }));
  EXPECT_EQ(DoorSession.ansiTerminal, -1);
  EXPECT_NEAR(door.system.Elapsed(), 1.5, 0.1);  // the reply noticed within a tick
  EXPECT_EQ(door.system.ReadKey(), "x");
}

TEST(StartSession, LocalSessionNeverTouchesTheLine) {
  BoardDoor door("local");
  EXPECT_EQ(RunDoor([&] {
              StartSession();
              platform::files::CloseAll();
              DetectTerminal();
              EXPECT_EQ(DoorSession.ansiTerminal, -1);
              EXPECT_EQ(DoorSession.localMode, 1);
              EXPECT_EQ(DoorSession.dropFileKind, kDropNone);
              EXPECT_EQ(DoorSession.firstName, "SysOp");
              ExitDoor("Y");
            }),
            0);
  EXPECT_EQ(door.system.LineState().opens, 0);
  EXPECT_TRUE(door.system.CallerReceived().empty());
  EXPECT_NE(door.Screen().find("Returning you to DOS"), std::string::npos);
  EXPECT_EQ(door.ReadFile("door.sys"), kDoorSys);  // nothing written back
}

TEST(StartSession, DosOlderThan3) {
  {
    BoardDoor door;
    door.system.SetDosVersion(2);
    EXPECT_TRUE(door.Run([] { StartSession(); }));
    // The quiet exit found no drop file and said so.
    EXPECT_NE(door.Screen().find("Error writing System File!!"), std::string::npos);
    EXPECT_EQ(door.system.Screen().Bells(), 3);
    EXPECT_GE(door.system.Elapsed(), 6.8);
    EXPECT_EQ(door.system.LineState().opens, 0);
    EXPECT_EQ(door.ReadFile("door.sys"), kDoorSys);
  }
  {
    BoardDoor door("LOCAL");
    door.system.SetDosVersion(2);
    EXPECT_TRUE(door.Run([] { StartSession(); }));
    const std::string screen = door.Screen();
    EXPECT_NE(screen.find("This program requires the use of DOS 3.x and above!!"),
              std::string::npos);
    EXPECT_NE(screen.find("Returning you to DOS"), std::string::npos);
    EXPECT_EQ(screen.find("Error writing"), std::string::npos);
  }
}

TEST(StartSession, NoConfigurationFileNamed) {
  BoardDoor door("   ");
  EXPECT_TRUE(door.Run([] { StartSession(); }));
  EXPECT_EQ(door.system.Screen().RowText(20).substr(19, 41),
            "No Configuration file has been specified!");
  EXPECT_EQ(door.system.Screen().CharAt(8, 20 + 1), '#');  // the big "ERROR!"
  EXPECT_GE(door.system.Elapsed(), 2.9);
  EXPECT_FALSE(door.FileThere("GHOUSE.ERR"));
  EXPECT_EQ(door.ReadFile("door.sys"), kDoorSys);
}

TEST(StartSession, ConfigurationFailuresAreRunTimeErrorsAtLocation9) {
  struct Case {
    const char* config;  // null: no file
    const char* logged;
  };
  const Case cases[] = {
      {nullptr, "ERROR #  53  in Line 9  ON "},
      {"DOOR.SYS\r\nBBS\r\nJane\r\n", "ERROR #  62  in Line 9  ON "},
  };
  for (const Case& c : cases) {
    MemoryDoor door;
    door.system.SetCommandTail("READER.CFG");
    if (c.config != nullptr) door.WriteFile("READER.CFG", c.config);
    EXPECT_TRUE(door.Run([] { StartSession(); }));
    EXPECT_NE(door.ReadFile("GHOUSE.ERR").find(c.logged), std::string::npos) << c.logged;
  }
}

TEST(StartSession, MissingDoorSysIsLoggedWithTag30) {
  MemoryDoor door;
  door.system.SetCommandTail("READER.CFG");
  door.WriteFile("READER.CFG", "DOOR.SYS\r\nBBS\r\nJane\r\nSysop\r\n");
  EXPECT_TRUE(door.Run([] { StartSession(); }));
  EXPECT_NE(
      door.ReadFile("GHOUSE.ERR").find("Gatehouse: ERROR #  53  in Line 30  ON 06-11-1993 AT "),
      std::string::npos);
}

TEST(StartSession, PortByMode) {
  {
    BoardDoor door("reader.cfg /FD");
    EXPECT_FALSE(door.Run([] { StartSession(); }));
    EXPECT_EQ(DoorSession.useFossil, 1);
    EXPECT_EQ(DoorSession.fossilStatus, 0x1954);
    EXPECT_EQ(door.system.LineState().opens, 1);
  }
  {
    // The FOSSIL "driver" does not answer: its message, 5 seconds, the exit
    // with the drop file written back.
    BoardDoor door("reader.cfg /FD");
    door.system.SetLineFails(true);
    EXPECT_TRUE(door.Run([] { StartSession(); }));
    EXPECT_EQ(door.system.Screen().RowText(10).find("Fossil driver not initialized!") !=
                  std::string::npos,
              true);
    EXPECT_GE(door.system.Elapsed(), 4.9);
    EXPECT_FALSE(door.FileThere("GHOUSE.ERR"));
    EXPECT_EQ(door.DoorSysLine(17), "06-10-93");  // rewritten by the exit
  }
  {
    // Directly on the line: a line that cannot be opened is error 68.
    BoardDoor door("reader.cfg /5");
    door.system.SetLineFails(true);
    EXPECT_TRUE(door.Run([] { StartSession(); }));
    EXPECT_NE(door.ReadFile("GHOUSE.ERR").find("ERROR #  68  in Line 14 "), std::string::npos);
  }
}

TEST(StartSession, CarrierSignalArmedForACaller) {
  BoardDoor door;
  EXPECT_FALSE(door.Run([] { StartSession(); }));
  door.system.HangUp();
  PortRaiseCarrierSignal();
  EXPECT_TRUE(door.Run([] { PortHonourCarrierSignal(); }));
  EXPECT_NE(door.Screen().find("Carrier lost ... Loading Main Board"), std::string::npos);
}

}  // namespace
