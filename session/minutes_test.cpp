#include "session/minutes.h"

#include <gtest/gtest.h>

#include "platform/memory_system.h"
#include "session/session.h"

namespace {

class MinutesTest : public ::testing::Test {
 protected:
  MinutesTest() {
    platform::SetCurrent(&system);
    ResetDoorSession();
  }
  ~MinutesTest() override { platform::SetCurrent(nullptr); }

  platform::MemorySystem system;
};

constexpr int At(int hour, int minute) { return hour * 60 + minute; }

// The minutes used, from the board's logon or, where the logon cannot be
// the caller's, from the door's start.
TEST_F(MinutesTest, MinutesUsedCountFromABelievableLogonElseFromTheDoorsStart) {
  struct Case {
    int doorStart, logon;
    int hour, minute;  // the clock, the day after when earlier than the start
    int used;
    const char* why;
  } cases[] = {
      {At(19, 45), At(19, 30), 19, 50, 20, "a logon before the door"},
      {At(19, 45), At(0, 0), 19, 50, 5, "00:00: the board left no logon time"},
      {At(19, 45), At(23, 0), 19, 50, 5, "a logon later than the door's start"},
      {At(19, 45), At(19, 46), 19, 50, 5, "a minute after the door's start"},
      {At(0, 5), At(23, 50), 0, 10, 20, "the evening before a door after midnight"},
      {At(23, 58), At(23, 40), 0, 3, 23, "a door across midnight"},
      {At(23, 59), At(0, 0), 0, 5, 6, "00:00 stamped just after the door started"},
      {At(0, 0), At(0, 0), 0, 7, 7, "a logon at midnight, the door at once"},
      {At(20, 0), At(7, 0), 20, 10, 790, "hours before the door, the same day"},
      {At(11, 0), At(22, 0), 11, 10, 10, "later by the clock, 13 hours before"},
  };
  for (const Case& c : cases) {
    ResetDoorSession();
    system.SetClock(2026, 12, 24, c.hour, c.minute, 0);
    DoorSession.doorStartMinute = static_cast<int16_t>(c.doorStart);
    DoorSession.logonMinute = static_cast<int16_t>(c.logon);
    DoorSession.minutesLeftAtStart = 60;
    ComputeMinutes();
    EXPECT_EQ(DoorSession.minutesUsed, c.used) << c.why;
  }
}

}  // namespace
