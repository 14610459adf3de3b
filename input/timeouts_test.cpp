#include "input/timeouts.h"

#include <gtest/gtest.h>

#include <string>

#include "runtime/clock.h"
#include "serial/port.h"
#include "session/session.h"
#include "startup/ansi_caller.h"
#include "startup/memory_door.h"

namespace {

// 18 ticks of the 18.2 Hz timer: one second of the door's waits.
constexpr double kWaitSecond = 18 / platform::kTicksPerSecond;

// A caller on port 1 with the time and the session as a drop file leaves them.
struct CallerDoor : MemoryDoor {
  CallerDoor() {
    StartAnsiCaller();
    DoorSession.ansiTerminal = 0;
    DoorSession.minutesLeft = 30;
    DoorSession.bbsName = "Main Board";
    DoorSession.productName = "Lampwright";
    DoorSession.dropFileKind = kDropUnused5;  // nothing to write back
    PortArmCarrierSignal(CarrierLost);
  }
  // Idle for `seconds` since a key at the current time, then one check.
  bool CheckAfter(double seconds) {
    DoorSession.lastKeyTime = SecondsSinceMidnight();
    system.Advance(seconds);
    return Run([] { CheckTimeouts(DoorSession.lastKeyTime); });
  }
};

TEST(CheckTimeouts, InactivityAfterMoreThan300Seconds) {
  {
    CallerDoor door;
    EXPECT_FALSE(door.CheckAfter(300));
    EXPECT_EQ(DoorSession.inactivityLimit, 300);  // a limit below 60 counts as 300
    EXPECT_TRUE(door.system.CallerReceived().empty());
  }
  {
    CallerDoor door;
    EXPECT_TRUE(door.CheckAfter(301));
    const std::string& sent = door.system.CallerReceived();
    EXPECT_NE(sent.find("Keyboard timeout after 5.0 minutes . . ."), std::string::npos);
    EXPECT_NE(sent.find('\a'), std::string::npos);  // with a bell to the caller
    EXPECT_GE(door.system.Elapsed(), 301 + 3 * kWaitSecond - 0.01);
    EXPECT_EQ(door.system.LineState().closes, 1);  // released by the exit
  }
}

TEST(CheckTimeouts, IdleAcrossMidnightStillTimesOut) {
  struct Case {
    int hour;
    int minute;
    int second;
    double idle;
    bool ends;
  };
  const Case cases[] = {
      {23, 58, 0, 300, false}, {23, 58, 0, 301, true}, {23, 59, 59, 302, true},
      {0, 0, 1, 301, true},    {0, 0, 0, 301, false},  // a key time of 0 counts as none: the check
                                                       // starts afresh
  };
  for (const Case& c : cases) {
    CallerDoor door;
    door.system.SetClock(1993, 6, 11, c.hour, c.minute, c.second);
    EXPECT_EQ(door.CheckAfter(c.idle), c.ends) << c.hour << ":" << c.minute << " +" << c.idle;
  }
}

TEST(CheckTimeouts, TimeLimitBelowTwoMinutes) {
  {
    CallerDoor door;
    DoorSession.minutesLeft = 2;
    EXPECT_FALSE(door.CheckAfter(10));
  }
  {
    CallerDoor door;
    DoorSession.minutesLeft = 1;
    EXPECT_TRUE(door.CheckAfter(10));
    const std::string& sent = door.system.CallerReceived();
    EXPECT_NE(sent.find("Sorry, but your time has expired!"), std::string::npos);
    EXPECT_EQ(sent.find("Keyboard timeout"), std::string::npos);
    // No pause of its own: the farewell's hold of the line keeps it readable.
    EXPECT_NEAR(door.system.Elapsed(), 13.5, 0.1);
  }
  {
    // Inactivity is checked first.
    CallerDoor door;
    DoorSession.minutesLeft = 0;
    EXPECT_TRUE(door.CheckAfter(400));
    const std::string& sent = door.system.CallerReceived();
    EXPECT_NE(sent.find("Keyboard timeout"), std::string::npos);
    EXPECT_EQ(sent.find("Sorry"), std::string::npos);
  }
}

TEST(CheckTimeouts, IdlePortResetInItsWindowsKeepsTheCaller) {
  struct Case {
    double idle;
    bool reset;
  };
  const Case cases[] = {{49, false},  {50, true},  {55, true},  {56, false},
                        {109, false}, {110, true}, {115, true}, {116, false}};
  for (const Case& c : cases) {
    CallerDoor door;
    DoorSession.localMode = 1;  // a reset that finds the carrier sets it to 0
    EXPECT_FALSE(door.CheckAfter(c.idle)) << c.idle;
    const platform::MemoryLineState& line = door.system.LineState();
    EXPECT_EQ(line.closes, c.reset ? 1 : 0) << c.idle;
    EXPECT_EQ(line.opens, c.reset ? 2 : 1) << c.idle;
    EXPECT_EQ(DoorSession.localMode, c.reset ? 0 : 1) << c.idle;
    EXPECT_NEAR(door.system.Elapsed(), c.idle + (c.reset ? 2 * kWaitSecond : 0), 0.01) << c.idle;
    EXPECT_TRUE(line.carrier);
  }
}

TEST(CheckTimeouts, NoPortResetInALocalSession) {
  CallerDoor door;
  DoorSession.connectSpeed = "LOCAL";
  DoorSession.localMode = 1;
  EXPECT_FALSE(door.CheckAfter(50));
  EXPECT_EQ(door.system.LineState().closes, 0);
  EXPECT_EQ(door.system.Elapsed(), 50);
}

TEST(CheckTimeouts, PortResetWithoutCarrierIsACarrierLoss) {
  CallerDoor door;
  door.system.HangUp(50);
  EXPECT_TRUE(door.CheckAfter(52));
  EXPECT_EQ(door.system.Screen().RowText(10).substr(19, 16), "Carrier lost ...");
}

TEST(CheckTimeouts, PutsTheLocalCursorAtTheOutputCursor) {
  CallerDoor door;
  DoorSession.cursorRow = 7;
  DoorSession.cursorColumn = 33;
  EXPECT_FALSE(door.CheckAfter(5));
  EXPECT_EQ(door.system.Screen().CursorRow(), 7);
  EXPECT_EQ(door.system.Screen().CursorColumn(), 33);
}

TEST(CarrierLost, LocalMessageAndQuietExit) {
  CallerDoor door;
  door.system.HangUp();
  EXPECT_TRUE(door.Run([] { CarrierLost(); }));
  const platform::LocalScreen& screen = door.system.Screen();
  EXPECT_EQ(screen.RowText(10).substr(19, 35), "Carrier lost ... Loading Main Board");
  EXPECT_EQ(screen.AttrAt(10, 20), 12);
  EXPECT_EQ(screen.AttrAt(10, 37), 11);
  EXPECT_TRUE(door.system.CallerReceived().empty());
  EXPECT_EQ(door.system.LineState().closes, 1);
}

TEST(CarrierLost, NothingShownWithTheLocalDisplayOff) {
  CallerDoor door;
  DoorSession.localDisplayOn = 0;
  door.system.HangUp();
  EXPECT_TRUE(door.Run([] { CarrierLost(); }));
  EXPECT_EQ(door.system.Screen().RowText(10).find("Carrier"), std::string::npos);
}

}  // namespace
