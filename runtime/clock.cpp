#include "runtime/clock.h"

#include "platform/system.h"

namespace {

constexpr int32_t kSecondsPerDay = 86400;

}  // namespace

int32_t SecondsSinceMidnight() { return platform::SecondsOfDay(); }

void WaitSeconds(int seconds) {
  if (seconds <= 0) return;
  platform::Current().Present();
  platform::Current().SleepTicks(kTicksPerWaitSecond * seconds, false);
}

void WaitSecondsOrKey(int seconds) {
  if (seconds <= 0) return;
  platform::Current().Present();
  platform::Current().SleepTicks(kTicksPerWaitSecond * seconds, true);
}

int32_t SecondsBetween(int32_t earlier, int32_t later) {
  // Across midnight the plain difference is negative; modulo a day it is the
  // time that really passed.
  return ((later - earlier) % kSecondsPerDay + kSecondsPerDay) % kSecondsPerDay;
}
