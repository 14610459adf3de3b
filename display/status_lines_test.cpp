#include "display/status_lines.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/memory_system.h"
#include "session/session.h"

namespace {

constexpr uint8_t kGrey = 0x70;       // black on light grey
constexpr uint8_t kNode = 0x4E;       // yellow on red
constexpr uint8_t kFlagBlink = 0xF0;  // blinking black on light grey

class StatusLinesTest : public ::testing::Test {
 protected:
  StatusLinesTest() {
    platform::SetCurrent(&system);
    ResetDoorSession();
  }
  ~StatusLinesTest() override { platform::SetCurrent(nullptr); }

  platform::LocalScreen& screen() { return system.Screen(); }

  // A PCBoard caller on node 3, in the door since 13:00, at 13:05.
  void PcboardSession() {
    system.SetClock(1993, 6, 11, 13, 5, 0);
    DoorSessionRecord& s = DoorSession;
    s.dropFileKind = kDropPcboardSys;
    s.localDisplayOn = -1;
    s.nodeNumber = 3;
    s.connectSpeed = "14400";
    s.errorCorrected = 1;
    s.userName = "JOHN DOE";
    s.productName = "Lampwright";
    s.productVersion = "1.0";
    s.sysopFlag = "X";
    s.logonTime = "12:50";
    s.logonMinute = 12 * 60 + 50;
    s.doorStartMinute = 13 * 60;
    s.ansiTerminal = -1;
    s.lastCallDate = "06-10-93";
    s.securityLevel = 110;
    s.timesOn = 12;
    s.uploads = 4;
    s.downloads = 17;
    s.minutesLeftAtStart = 60;
    s.cursorRow = 5;
    s.cursorColumn = 10;
  }

  // A DOOR.SYS caller on node 12 with a long name, four-digit minute figures
  // and a five-digit Times On.
  void DoorSysSession() {
    PcboardSession();
    system.SetClock(1993, 6, 11, 17, 0, 0);
    DoorSessionRecord& s = DoorSession;
    s.dropFileKind = kDropDoorSys;
    s.nodeNumber = 12;
    s.connectSpeed = "2400";
    s.errorCorrected = 0;
    s.userName = "BARTHOLOMEW QUINCY FEATHERSTONEHAUGH III";
    s.logonTime = "00:10";
    s.logonMinute = 10;
    s.doorStartMinute = 16 * 60 + 40;
    s.ansiTerminal = 0;
    s.securityLevel = 5;
    s.timesOn = 12345;
    s.uploads = 0;
    s.downloads = 123;
    s.minutesLeftAtStart = 1200;
    s.sysopTimeAdjust = -5;
  }

  // Row `row` must read `text` in grey, except the cells `special` names.
  void ExpectRow(int row, const std::string& text,
                 std::initializer_list<std::pair<int, uint8_t>> special = {}) {
    ASSERT_EQ(text.size(), 80u);
    EXPECT_EQ(screen().RowText(row), text) << "row " << row;
    for (int column = 1; column <= 80; ++column) {
      uint8_t want = kGrey;
      for (const auto& [at, attr] : special) {
        if (at == column) want = attr;
      }
      EXPECT_EQ(screen().AttrAt(row, column), want) << "row " << row << " column " << column;
    }
  }

  platform::MemorySystem system;
};

TEST_F(StatusLinesTest, PcboardStatusLinesCellByCell) {
  PcboardSession();
  UpdateStatusLines();
  ExpectRow(24, "3 (14400E) JOHN DOE             Lampwright1.0                          15X12:50 ",
            {{1, kNode}, {2, kNode}, {74, kFlagBlink}});
  ExpectRow(25, "G (06-10-93)  Sec(0)=110  Times On=12  Up:Dn=4:17          HOME=Help   55 13:05 ");
}

TEST_F(StatusLinesTest, DoorSysStatusLinesWithLongNameAndWideFigures) {
  DoorSysSession();
  UpdateStatusLines();
  // No sysop flag at 74; the product name two columns after the name.
  ExpectRow(24, "12(2400) BARTHOLOMEW QUINCY FEATHERSTONEHAUGH III  Lampwright1.0     1010 00:10 ",
            {{1, kNode}, {2, kNode}});
  ExpectRow(25, "A (06-10-93)  Sec(0)=5    Times On=12,345  Up:Dn=0:123     HOME=Help 1185 17:00 ");
}

TEST_F(StatusLinesTest, ProductNameAtCentreUntilTheNamePassesIt) {
  // "1 (LOCAL) " fills columns 1 to 10; the centre column of "Lampwright1.0"
  // is 33. A name ending at 32 leaves the cursor on 33, not to its right.
  struct Case {
    int nameLength;
    int productColumn;
    const char* shown;  // from the column before the product name
  } cases[] = {{5, 33, " Lampwright1.0"},
               {22, 33, "NLampwright1.0"},
               {23, 36, " Lampwright1.0"},
               {40, 53, " Lampwright1.0"}};
  for (const Case& c : cases) {
    PcboardSession();
    DoorSession.nodeNumber = 1;
    DoorSession.connectSpeed = "LOCAL";
    DoorSession.localMode = 1;  // no "E" after the speed in a LOCAL session
    DoorSession.userName = std::string(c.nameLength, 'N');
    UpdateStatusLines();
    std::string row = screen().RowText(24);
    EXPECT_EQ(row.substr(0, 10), "1 (LOCAL) ") << c.nameLength;
    EXPECT_EQ(row.substr(c.productColumn - 2, 14), c.shown) << c.nameLength;
  }
}

TEST_F(StatusLinesTest, TimesOnPictures) {
  struct Case {
    int timesOn;
    const char* shown;  // from column 27 up to the Up:Dn figures
  } cases[] = {
      {5, "Times On= 5   Up:Dn="},        {0, "Times On= 0   Up:Dn="},
      {-3, "Times On=-3   Up:Dn="},       {12, "Times On=12  Up:Dn="},
      {123, "Times On=123  Up:Dn="},      {1234, "Times On=1,234  Up:Dn="},
      {12345, "Times On=12,345  Up:Dn="},
  };
  for (const Case& c : cases) {
    PcboardSession();
    DoorSession.timesOn = static_cast<int16_t>(c.timesOn);
    UpdateStatusLines();
    std::string shown = c.shown;
    EXPECT_EQ(screen().RowText(25).substr(26, shown.size()), shown) << c.timesOn;
  }
}

TEST_F(StatusLinesTest, MinuteFiguresAreRightAlignedAtColumn73) {
  struct Case {
    int minutesLeftAtStart;
    const char* shown;  // columns 70 to 73 of row 25
  } cases[] = {{5, "   0"}, {14, "   9"}, {104, "  99"}, {1004, " 999"}, {1005, "1000"}};
  for (const Case& c : cases) {
    PcboardSession();
    DoorSession.minutesLeftAtStart = static_cast<int16_t>(c.minutesLeftAtStart);
    UpdateStatusLines();  // 5 minutes in the door
    EXPECT_EQ(screen().RowText(25).substr(69, 4), c.shown) << c.minutesLeftAtStart;
  }
}

TEST_F(StatusLinesTest, TimeFiguresAcrossMidnight) {
  struct Case {
    int doorStart, logon;  // minutes of the day
    int hour, minute;      // the clock, the day after when earlier than the start
    int nowMinute, inDoor, used;
  } cases[] = {
      {23 * 60 + 58, 23 * 60 + 40, 0, 3, 1443, 5, 23},
      {13 * 60, 12 * 60 + 50, 13, 5, 785, 5, 15},
      {0 * 60 + 10, 23 * 60 + 50, 0, 20, 20, 10, 30},  // logged on before midnight
      {23 * 60 + 59, 0, 0, 5, 1445, 6, 6},             // "00:00": counted from the door's start
  };
  for (const Case& c : cases) {
    PcboardSession();
    system.SetClock(1993, 6, 12, c.hour, c.minute, 0);
    DoorSession.localDisplayOn = 0;
    DoorSession.doorStartMinute = static_cast<int16_t>(c.doorStart);
    DoorSession.logonMinute = static_cast<int16_t>(c.logon);
    UpdateStatusLines();
    EXPECT_EQ(DoorSession.nowMinute, c.nowMinute) << c.doorStart;
    EXPECT_EQ(DoorSession.minutesInDoor, c.inDoor) << c.doorStart;
    EXPECT_EQ(DoorSession.minutesUsed, c.used) << c.doorStart;
  }
}

TEST_F(StatusLinesTest, MinutesLeftNeverBelowZero) {
  struct Case {
    int atStart, adjust, inDoor, left;
  } cases[] = {{30, 10, 25, 0}, {30, 0, 29, 1}, {30, 0, 30, 0}, {30, -10, 25, 15}, {0, 0, 0, 0}};
  for (const Case& c : cases) {
    PcboardSession();
    DoorSession.localDisplayOn = 0;
    DoorSession.minutesLeftAtStart = static_cast<int16_t>(c.atStart);
    DoorSession.sysopTimeAdjust = static_cast<int16_t>(c.adjust);
    DoorSession.doorStartMinute = static_cast<int16_t>(13 * 60 + 5 - c.inDoor);
    UpdateStatusLines();
    EXPECT_EQ(DoorSession.minutesLeft, c.left) << c.atStart << " " << c.adjust << " " << c.inDoor;
  }
}

TEST_F(StatusLinesTest, DisplayOffKeepsTheBookkeepingAndLeavesTheScreen) {
  PcboardSession();
  DoorSession.localDisplayOn = 0;
  DoorSession.helpLineShown = 1;
  auto before = screen().Cells();
  UpdateStatusLines();
  EXPECT_EQ(DoorSession.minutesLeft, 55);
  EXPECT_EQ(screen().Cells(), before);
  EXPECT_EQ(DoorSession.helpLineShown, 1);
}

TEST_F(StatusLinesTest, RestoresWindowColourAndVisibleCursor) {
  PcboardSession();
  screen().SetCursorVisible(false);
  screen().SetColor(1, 2);
  UpdateStatusLines();
  EXPECT_EQ(screen().WindowTop(), 1);
  EXPECT_EQ(screen().WindowBottom(), 23);
  EXPECT_EQ(screen().Attribute(), 0x0F);
  EXPECT_TRUE(screen().CursorVisible());
  EXPECT_EQ(screen().CursorRow(), 5);
  EXPECT_EQ(screen().CursorColumn(), 10);
  // Rows 1 to 23 are the door's and stay as they were.
  EXPECT_EQ(screen().Cell(23, 80), 0x0720);
}

TEST_F(StatusLinesTest, PcboardHelpLines) {
  PcboardSession();
  DoorSession.printerOn = -1;
  DoorSession.pageBell = 0;
  DoorSession.callerAlarm = -1;
  ToggleHelpLine();
  EXPECT_EQ(DoorSession.helpLineShown, 1);
  ExpectRow(24,
            "3 ALT-N = NEXT   ALT-X = DOS    \x18 = Time+   \x19 = Time-   \x1a = Level+   "
            "\x1b = Level- ",
            {{1, kNode}, {2, kNode}});
  ExpectRow(25, "  F3=Print[Y]  F4=Page[N]  F5=Shell  F7=Alarm[Y]  F8=Dump  F9=Display  F10=Chat ");
  EXPECT_EQ(screen().WindowBottom(), 23);
  EXPECT_TRUE(screen().CursorVisible());
  EXPECT_EQ(screen().CursorRow(), 5);
}

TEST_F(StatusLinesTest, DoorSysHelpLinesHaveNoAltKeys) {
  DoorSysSession();
  DoorSession.printerOn = 1;  // only -1 counts as on
  DoorSession.pageBell = -1;
  DoorSession.callerAlarm = 0;
  ToggleHelpLine();
  ExpectRow(24,
            "12 \x18 = Add Time     \x19 = Subtract Time     \x1a = Add Level     "
            "\x1b = Subtract Level  ",
            {{1, kNode}, {2, kNode}});
  ExpectRow(25, "  F3=Print[N]  F4=Page[Y]  F5=Shell  F7=Alarm[N]  F8=Dump  F9=Display  F10=Chat ");
}

// A console attached through the node's socket: the help names the key that
// detaches it, the flags stay readable.
TEST_F(StatusLinesTest, AnAttachedConsolesHelpNamesTheDetachKey) {
  DoorSysSession();
  system.SetRemoteConsole(true);
  DoorSession.printerOn = -1;
  DoorSession.pageBell = 0;
  DoorSession.callerAlarm = -1;
  ToggleHelpLine();
  ExpectRow(25, "  F3=Print[Y] F4=Page[N] F5=Shell F7=Alarm[Y] F8=Dump F9=Disp F10=Chat ^]=Detach");
}

TEST_F(StatusLinesTest, ToggleSwitchesBetweenHelpAndStatus) {
  PcboardSession();
  ToggleHelpLine();
  ASSERT_EQ(screen().RowText(25).substr(0, 5), "  F3=");
  ToggleHelpLine();
  EXPECT_EQ(DoorSession.helpLineShown, 0);
  EXPECT_EQ(screen().RowText(25).substr(0, 5), "G (06");
  // The half-minute refresh also ends the help.
  ToggleHelpLine();
  UpdateStatusLines();
  EXPECT_EQ(DoorSession.helpLineShown, 0);
  EXPECT_EQ(screen().RowText(25).substr(0, 5), "G (06");
}

TEST_F(StatusLinesTest, ToggleWithDisplayOffOnlyFlips) {
  PcboardSession();
  DoorSession.localDisplayOn = 0;
  auto before = screen().Cells();
  ToggleHelpLine();
  EXPECT_EQ(DoorSession.helpLineShown, 1);
  ToggleHelpLine();
  EXPECT_EQ(DoorSession.helpLineShown, 0);
  EXPECT_EQ(screen().Cells(), before);
}

}  // namespace
