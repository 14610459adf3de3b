// The caller's time bookkeeping: the minutes in the door, used and left,
// recomputed from the clock whenever the door looks at them.
#include "session/minutes.h"

#include <algorithm>
#include <cstdint>

#include "platform/system.h"
#include "session/session.h"

namespace {

constexpr int kMinutesPerDay = 1440;
// A logon later by the clock than the door's start is taken for the evening
// before only when that puts it at most this long before the door.
constexpr int kLongestAcrossMidnight = 720;

// Whether the board's logon time can be the caller's: a board that has none
// writes "00:00", and one whose clock disagrees with the door's writes a time
// later than the door's start. A logon in the evening before a door started
// after midnight is believed.
bool LogonBelievable(int logonMinute, int doorStartMinute) {
  if (logonMinute == 0 && doorStartMinute != 0) return false;
  if (logonMinute <= doorStartMinute) return true;
  return doorStartMinute + kMinutesPerDay - logonMinute <= kLongestAcrossMidnight;
}

// The clock's minute counted from the midnight before the door's start.
int MinuteSinceStartDay() {
  int now = platform::MinuteOfDay();
  if (now < DoorSession.doorStartMinute) now += kMinutesPerDay;
  return now;
}

int MinutesLeftAt(int minuteSinceStartDay) {
  const DoorSessionRecord& s = DoorSession;
  const int inDoor = minuteSinceStartDay - s.doorStartMinute;
  return std::clamp(s.minutesLeftAtStart - s.sysopTimeAdjust - inDoor, 0,
                    static_cast<int>(INT16_MAX));
}

}  // namespace

void ComputeMinutes() {
  DoorSessionRecord& s = DoorSession;
  const int now = MinuteSinceStartDay();
  s.nowMinute = static_cast<int16_t>(now);
  s.minutesInDoor = static_cast<int16_t>(now - s.doorStartMinute);
  // Without a believable logon the minutes count from the door's start.
  int used = s.minutesInDoor;
  if (LogonBelievable(s.logonMinute, s.doorStartMinute)) {
    used = (now - s.logonMinute) % kMinutesPerDay;
    if (used < 0) used += kMinutesPerDay;
  }
  s.minutesUsed = static_cast<int16_t>(used);
  s.minutesLeft = static_cast<int16_t>(MinutesLeftAt(now));
}

int MinutesLeftNow() { return MinutesLeftAt(MinuteSinceStartDay()); }

int MinutesUntilLeftBelow(int minutes) { return std::max(0, MinutesLeftNow() - minutes + 1); }
