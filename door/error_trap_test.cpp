#include "door/error_trap.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "dropfiles/dropfiles.h"
#include "runtime/error_table.h"
#include "runtime/run_time_error.h"
#include "serial/port.h"
#include "startup/ansi_caller.h"
#include "startup/memory_door.h"

namespace {

using platform::RunTimeError;

TEST(ErrorMessageTableTest, KnownAndUndefinedNumbers) {
  struct Case {
    int number;
    const char* message;
  } cases[] = {
      {1, "NEXT without FOR"},
      {6, "Overflow"},
      {53, "File not found"},
      {62, "Input Past End"},
      {61, "Disk Full"},
      {68, "Device unavailable"},
      {75, "Path/File access error"},
      {76, "Path not found"},
      {0, "Undefined error"},
      {8, "Undefined error"},
      {12, "Undefined error"},
      {77, "Undefined error"},
      {-53, "Undefined error"},
      {32767, "Undefined error"},
  };
  for (const Case& c : cases) EXPECT_EQ(ErrorMessageTable(c.number), c.message) << c.number;
}

TEST(ErrorLogLineTest, NumbersWithASignPositionBeforeAndABlankAfter) {
  struct Case {
    int number, location;
    const char* line;
  } cases[] = {
      {53, 30, "Gatehouse: ERROR #  53  in Line 30  ON 06-11-1993 AT 13:06:26"},
      {8, 0, "Gatehouse: ERROR #  8  in Line 0  ON 06-11-1993 AT 13:06:26"},
      {62, 120, "Gatehouse: ERROR #  62  in Line 120  ON 06-11-1993 AT 13:06:26"},
      {-1, -7, "Gatehouse: ERROR # -1  in Line-7  ON 06-11-1993 AT 13:06:26"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ErrorLogLine(c.number, c.location, "06-11-1993", "13:06:26"), c.line);
  }
}

class ReportFatalErrorTest : public ::testing::Test {
 protected:
  ReportFatalErrorTest() { StartAnsiCaller(); }

  // Runs a step that fails with `number` at `location`, as the door would.
  bool Fail(int number, int location) {
    return door.Run([&] { throw RunTimeError(number, location); });
  }
  platform::LocalScreen& screen() { return door.system.Screen(); }

  MemoryDoor door;
};

TEST_F(ReportFatalErrorTest, ErrorScreenLogLineAndPortReleased) {
  door.system.SetClock(1993, 6, 11, 13, 6, 24);
  door.system.Advance(0.5);
  EXPECT_TRUE(Fail(53, 30));

  // "ERROR!" in blinking bright white on red from row 8, column 20: the top
  // row of the "E" is 7 cells of "#".
  for (int column = 20; column <= 26; ++column) EXPECT_EQ(screen().Cell(8, column), 0xCF23);
  EXPECT_EQ(screen().Cell(8, 27), 0x0F20);
  EXPECT_EQ(screen().RowText(20).substr(19, 31), "File not found  Aborting.......");
  EXPECT_EQ(screen().AttrAt(20, 20), 0x8C);  // blinking light red
  EXPECT_EQ(screen().AttrAt(20, 33), 0x8C);
  EXPECT_EQ(screen().AttrAt(20, 34), 0x0F);
  EXPECT_EQ(screen().CursorRow(), 21);
  EXPECT_EQ(screen().CursorColumn(), 1);
  EXPECT_GE(screen().Bells(), 1);

  EXPECT_NEAR(door.system.Elapsed(), 2.5, 0.05);
  EXPECT_EQ(door.ReadFile("GHOUSE.ERR"),
            "Gatehouse: ERROR #  53  in Line 30  ON 06-11-1993 AT 13:06:26\r\n");
  EXPECT_EQ(door.system.CallerReceived(), "");  // the caller is told nothing
  EXPECT_EQ(door.system.LineState().closes, 1);
  EXPECT_EQ(PortLine(), nullptr);
}

TEST_F(ReportFatalErrorTest, ALocalKeyShortensTheWait) {
  door.system.LocalKey("x", 0.5);
  EXPECT_TRUE(Fail(57, 0));
  EXPECT_NEAR(door.system.Elapsed(), 0.5, 0.05);
  EXPECT_TRUE(door.FileThere("GHOUSE.ERR"));
}

TEST_F(ReportFatalErrorTest, ShownWithTheLocalDisplayOffToo) {
  DoorSession.localDisplayOn = 0;
  EXPECT_TRUE(Fail(8, 0));
  EXPECT_EQ(screen().RowText(20).substr(19, 32), "Undefined error  Aborting.......");
  EXPECT_EQ(door.ReadFile("GHOUSE.ERR").substr(0, 35), "Gatehouse: ERROR #  8  in Line 0  O");
}

TEST_F(ReportFatalErrorTest, TwoFailuresInTwoRunsKeepBothLinesAndEarlierOnes) {
  door.WriteFile("GHOUSE.ERR", "an earlier line\r\n");
  EXPECT_TRUE(Fail(53, 30));
  EXPECT_TRUE(Fail(62, 5));
  std::string log = door.ReadFile("GHOUSE.ERR");
  std::string first = "Gatehouse: ERROR #  53  in Line 30  ON 06-11-1993 AT 13:00:01\r\n";
  std::string second = "Gatehouse: ERROR #  62  in Line 5  ON 06-11-1993 AT 13:00:03\r\n";
  EXPECT_EQ(log, "an earlier line\r\n" + first + second);
}

TEST_F(ReportFatalErrorTest, AFailedLogWriteStillEndsTheDoor) {
  std::filesystem::create_directory(door.Dir() + "/GHOUSE.ERR");
  EXPECT_TRUE(Fail(61, 230));
  EXPECT_EQ(door.system.LineState().closes, 1);
  EXPECT_TRUE(std::filesystem::is_directory(door.Dir() + "/GHOUSE.ERR"));
}

TEST_F(ReportFatalErrorTest, AFailureWithoutItsOwnLocationTakesTheStepsLocation) {
  EXPECT_TRUE(door.Run([] {
    platform::ErrorLocation scope(kLocOutput);
    throw RunTimeError(52);
  }));
  EXPECT_EQ(door.ReadFile("GHOUSE.ERR").substr(0, 37), "Gatehouse: ERROR #  52  in Line 200  ");
}

TEST_F(ReportFatalErrorTest, AMissingDoorSysEndsWithFileNotFoundAndTag30) {
  EXPECT_TRUE(door.Run([] { RequireDropFile("DOOR.SYS", kLocReadDoorSys); }));
  EXPECT_EQ(screen().RowText(20).substr(19, 14), "File not found");
  EXPECT_EQ(door.ReadFile("GHOUSE.ERR").substr(0, 39), "Gatehouse: ERROR #  53  in Line 30  ON ");
}

}  // namespace
