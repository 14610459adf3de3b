#include "platform/system.h"

#include <cstdlib>

namespace platform {

namespace {
System* g_system = nullptr;

int TwoDigits(const std::string& text, size_t at) {
  return (text[at] - '0') * 10 + (text[at + 1] - '0');
}
}  // namespace

System& Current() {
  if (g_system == nullptr) std::abort();  // set by main or by the test fixture
  return *g_system;
}

void SetCurrent(System* system) { g_system = system; }

int32_t SecondsOfDay() {
  std::string t = Current().TimeOfDay();
  return TwoDigits(t, 0) * 3600 + TwoDigits(t, 3) * 60 + TwoDigits(t, 6);
}

int MinuteOfDay() {
  std::string t = Current().TimeOfDay();
  return TwoDigits(t, 0) * 60 + TwoDigits(t, 3);
}

}  // namespace platform
