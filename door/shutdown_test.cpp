#include "door/shutdown.h"

#include <gtest/gtest.h>

#include <string>

#include "serial/port.h"
#include "session/session.h"
#include "startup/ansi_caller.h"
#include "startup/memory_door.h"
#include "startup/run_door.h"

namespace {

// A caller on port 1 at the moment the door ends.
struct EndingDoor : MemoryDoor {
  explicit EndingDoor(int16_t ansiTerminal = 0) {
    system.SetCommandTail("READER.CFG /5");
    StartAnsiCaller();
    DoorSession.productName = "Lampwright";
    DoorSession.bbsName = "  Main Board  ";
    DoorSession.ansiTerminal = ansiTerminal;
    DoorSession.cursorRow = 5;
    DoorSession.dropFileKind = kDropUnused5;
  }
};

// What a caller without ANSI receives for the farewell: each line preceded by
// the blanks that centre it, the markup gone.
const std::string kPlainFarewell = "\r\n" + std::string(25, ' ') +
                                   "Thank you for using Lampwright\r\n\r\n" + std::string(22, ' ') +
                                   "Please wait while Main Board reloads. \r\n";

TEST(ExitDoor, FarewellModes) {
  struct Case {
    const char* mode;
    bool farewell;
  };
  const Case cases[] = {{"Y", true}, {"y", true}, {"N", false}, {"", false}, {"YES", false}};
  for (const Case& c : cases) {
    EndingDoor door;
    EXPECT_EQ(RunDoor([&] { ExitDoor(c.mode); }), 0) << c.mode;
    EXPECT_EQ(door.system.CallerReceived(), c.farewell ? kPlainFarewell : "") << c.mode;
    EXPECT_EQ(door.system.LineState().closes, 1) << c.mode;
  }
}

// After the farewell the line is held 3.5 seconds before the board gets it
// back; a quiet end is not held, and a caller who hangs up is let go at once.
TEST(ExitDoor, TheFarewellStaysOnTheLineThreeSeconds) {
  struct Case {
    const char* mode;
    double hangUpAfter;  // < 0: the caller stays
    double lowest, highest;
  } cases[] = {
      {"Y", -1, 3.5, 3.6},
      {"N", -1, 0, 0.01},
      {"Y", 1, 1, 1.3},
  };
  for (const Case& c : cases) {
    EndingDoor door;
    if (c.hangUpAfter >= 0) door.system.HangUp(c.hangUpAfter);
    EXPECT_EQ(RunDoor([&] { ExitDoor(c.mode); }), 0) << c.mode;
    EXPECT_GE(door.system.Elapsed(), c.lowest) << c.mode << " " << c.hangUpAfter;
    EXPECT_LE(door.system.Elapsed(), c.highest) << c.mode << " " << c.hangUpAfter;
    EXPECT_EQ(door.system.LineState().closes, 1) << c.mode;
  }
}

TEST(ExitDoor, AnsiCallerGetsCentredColouredLines) {
  EndingDoor door(-1);
  EXPECT_TRUE(door.Run([] { ExitDoor("Y"); }));
  const std::string& sent = door.system.CallerReceived();
  EXPECT_NE(sent.find("Thank you for using "), std::string::npos);
  EXPECT_NE(sent.find("Lampwright"), std::string::npos);
  EXPECT_NE(sent.find("Please wait while "), std::string::npos);
  EXPECT_NE(sent.find("Main Board"), std::string::npos);
  EXPECT_EQ(sent.find("  Main Board"), std::string::npos);  // trimmed
  EXPECT_EQ(sent.find('^'), std::string::npos);
  EXPECT_EQ(sent.find('|'), std::string::npos);
  EXPECT_NE(sent.find("\x1b["), std::string::npos);
  EXPECT_EQ(sent.find(std::string(20, ' ')), std::string::npos);  // no blank runs
}

TEST(ExitDoor, LongNamesAreCentredFromTheir78FirstCharacters) {
  EndingDoor door;
  DoorSession.bbsName = std::string(70, 'B');
  EXPECT_TRUE(door.Run([] { ExitDoor("Y"); }));
  // "PLEASE WAIT WHILE " + 70 + " RELOADS." is cut to 78: one blank before.
  EXPECT_NE(door.system.CallerReceived().find("\r\n Please wait while B"), std::string::npos);
}

TEST(ExitDoor, ABoardWithoutANameIsTheBoard) {
  for (const char* name : {"", "   "}) {
    EndingDoor door;
    DoorSession.bbsName = name;
    EXPECT_TRUE(door.Run([] { ExitDoor("Y"); }));
    EXPECT_NE(door.system.CallerReceived().find("\r\n" + std::string(22, ' ') +
                                                "Please wait while the board reloads. \r\n"),
              std::string::npos)
        << door.system.CallerReceived();
  }
}

TEST(ExitDoor, LocalSessionWritesNothingAndLeavesThePortAlone) {
  MemoryDoor door;
  door.system.SetCommandTail("local");
  door.WriteFile("DOOR.SYS", "COM1:\r\n");
  DoorSession.dropFileKind = kDropDoorSys;
  DoorSession.dropFilePath = "DOOR.SYS";
  DoorSession.localMode = 1;
  DoorSession.localDisplayOn = -1;
  EXPECT_EQ(RunDoor([] { ExitDoor("Y"); }), 0);
  std::string screen;
  for (int row = 1; row <= 23; ++row) screen += door.system.Screen().RowText(row);
  EXPECT_NE(screen.find("Returning you to DOS"), std::string::npos);
  EXPECT_EQ(screen.find("Thank you"), std::string::npos);
  EXPECT_EQ(door.ReadFile("DOOR.SYS"), "COM1:\r\n");
  EXPECT_EQ(door.system.LineState().opens, 0);
  EXPECT_EQ(door.system.LineState().closes, 0);
  EXPECT_TRUE(door.system.CallerReceived().empty());
}

TEST(ExitDoor, WritesTheDropFileAndClosesEveryFile) {
  EndingDoor door;
  door.WriteFile("DOOR.SYS", "COM1:\r\n2400\r\n");
  DoorSession.dropFileKind = kDropDoorSys;
  DoorSession.dropFilePath = "DOOR.SYS";
  DoorSession.comPortName = "COM1:";
  DoorSession.kept.text[2] = "2400";
  DoorSession.minutesLeft = 17;
  const int open = platform::files::FreeFile();
  platform::files::OpenOutput(open, "OTHER.TXT");
  EXPECT_TRUE(door.Run([] { ExitDoor("N"); }));
  EXPECT_FALSE(platform::files::IsOpen(open));
  const std::string written = door.ReadFile("DOOR.SYS");
  EXPECT_EQ(written.substr(0, 13), "COM1:\r\n2400\r\n");
  EXPECT_NE(written.find("\r\n17\r\n"), std::string::npos);  // line 19
}

TEST(ExitDoor, WithoutADropFileTheErrorScreenShowsAndTheExitGoesOn) {
  EndingDoor door;
  DoorSession.dropFileKind = kDropNone;
  EXPECT_EQ(RunDoor([] { ExitDoor("N"); }), platform::kExitNotStarted);
  EXPECT_EQ(door.system.Screen().RowText(20).substr(19, 27), "Error writing System File!!");
  EXPECT_EQ(door.system.LineState().closes, 1);
  EXPECT_FALSE(door.FileThere("GHOUSE.ERR"));
}

TEST(ExitDoor, AFailedWriteIsReportedAtTheWritersLocation) {
  EndingDoor door;
  DoorSession.dropFileKind = kDropDoorSys;
  DoorSession.dropFilePath = "NO_SUCH_DIR/DOOR.SYS";
  // A write-back that failed is never a success.
  EXPECT_NE(RunDoor([] { ExitDoor("N"); }), platform::kExitEnded);
  EXPECT_NE(door.ReadFile("GHOUSE.ERR").find("in Line 31 "), std::string::npos);
  EXPECT_EQ(door.system.LineState().closes, 1);  // the trap released the port
}

TEST(ExitDoor, ALostCarrierDuringTheFarewellDoesNotComeBack) {
  EndingDoor door;
  PortArmCarrierSignal([] { ADD_FAILURE() << "carrier handler ran during the exit"; });
  door.system.HangUp();
  EXPECT_EQ(RunDoor([] { ExitDoor("Y"); }), 0);
  EXPECT_EQ(door.system.LineState().closes, 1);
}

}  // namespace
