// The caller's time bookkeeping: the minutes in the door, used and left,
// recomputed from the clock whenever the door looks at them.
#include "session/minutes.h"

#include <algorithm>
#include <cstdint>

#include "platform/system.h"
#include "session/session.h"

namespace {

constexpr int kMinutesPerDay = 1440;

}  // namespace

void ComputeMinutes() {
  DoorSessionRecord& s = DoorSession;
  int now = platform::MinuteOfDay();
  if (now < s.doorStartMinute) now += kMinutesPerDay;
  s.nowMinute = static_cast<int16_t>(now);
  s.minutesInDoor = static_cast<int16_t>(now - s.doorStartMinute);
  // Taken round the clock both ways: a logon stamped a minute after the door
  // started (a reader that read the clock past midnight) must not count as
  // a whole day used.
  int used = (now - s.logonMinute) % kMinutesPerDay;
  if (used < 0) used += kMinutesPerDay;
  s.minutesUsed = static_cast<int16_t>(used);
  int left = s.minutesLeftAtStart - s.sysopTimeAdjust - s.minutesInDoor;
  s.minutesLeft = static_cast<int16_t>(std::clamp(left, 0, static_cast<int>(INT16_MAX)));
}
