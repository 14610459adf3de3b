#include "runtime/clock.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "platform/system.h"
#include "runtime/memory_fixture.h"

namespace {

using platform::MemoryMachine;

// 18 ticks of the 18.2 Hz timer: one second of the door's waits.
constexpr double kWaitSecond = 18 / platform::kTicksPerSecond;

TEST(Clock, SecondsSinceMidnight) {
  MemoryMachine door;
  door.system.SetClock(1993, 6, 11, 13, 6, 26);
  EXPECT_EQ(SecondsSinceMidnight(), 13 * 3600 + 6 * 60 + 26);
  door.system.SetClock(1993, 6, 11, 0, 0, 0);
  EXPECT_EQ(SecondsSinceMidnight(), 0);
  door.system.SetClock(1993, 6, 11, 23, 59, 59);
  EXPECT_EQ(SecondsSinceMidnight(), 86399);
}

TEST(Clock, SecondsBetweenAcrossMidnight) {
  struct Case {
    int32_t earlier;
    int32_t later;
    int32_t seconds;
  };
  const Case cases[] = {
      {100, 100, 0}, {100, 401, 301}, {86399, 0, 1}, {86300, 201, 301}, {0, 86399, 86399},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SecondsBetween(c.earlier, c.later), c.seconds) << c.earlier << " " << c.later;
  }
}

TEST(Clock, WaitSecondsSleeps18TicksASecond) {
  MemoryMachine door;
  WaitSeconds(0);
  EXPECT_EQ(door.system.Elapsed(), 0);
  WaitSeconds(3);
  EXPECT_NEAR(door.system.Elapsed(), 3 * kWaitSecond, 0.01);
  EXPECT_GE(door.system.Presents(), 1);  // the sysop sees the screen before a wait
}

TEST(Clock, WaitSecondsOrKeyEndsAtALocalKeyLeftUnread) {
  MemoryMachine door;
  door.system.LocalKey("x", 1.0);
  WaitSecondsOrKey(4);
  EXPECT_NEAR(door.system.Elapsed(), 1.0, 0.01);
  EXPECT_TRUE(door.system.KeyWaiting());
  door.system.ReadKey();
  WaitSecondsOrKey(2);
  EXPECT_NEAR(door.system.Elapsed(), 1.0 + 2 * kWaitSecond, 0.01);
}

}  // namespace
