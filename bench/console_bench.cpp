// What the sysop's console costs: one refresh of the two status lines (the
// input routine runs it every half minute and after each sysop time key) and
// one copy of the local screen (each chat and shell starts with one).
#include <benchmark/benchmark.h>

#include "display/screen_primitives.h"
#include "display/status_lines.h"
#include "platform/memory_system.h"
#include "session/session.h"

namespace {

void StartSession(platform::MemorySystem& system) {
  platform::SetCurrent(&system);
  ResetDoorSession();
  DoorSessionRecord& s = DoorSession;
  s.dropFileKind = kDropPcboardSys;
  s.localDisplayOn = -1;
  s.nodeNumber = 3;
  s.connectSpeed = std::string("14400");
  s.errorCorrected = 1;
  s.userName = std::string("JOHN DOE");
  s.productName = std::string("Lampwright");
  s.productVersion = std::string("1.0");
  s.sysopFlag = std::string("X");
  s.logonTime = std::string("12:50");
  s.logonMinute = 770;
  s.doorStartMinute = 780;
  s.lastCallDate = std::string("06-10-93");
  s.securityLevel = 110;
  s.timesOn = 12345;
  s.minutesLeftAtStart = 60;
  s.cursorRow = 5;
  s.cursorColumn = 10;
}

void BM_StatusLinesRefresh(benchmark::State& state) {
  platform::MemorySystem system;
  StartSession(system);
  for (auto _ : state) {
    UpdateStatusLines();
    benchmark::DoNotOptimize(system.Screen().Cells());
  }
  platform::SetCurrent(nullptr);
}
BENCHMARK(BM_StatusLinesRefresh);

void BM_SaveLocalScreen(benchmark::State& state) {
  platform::MemorySystem system;
  StartSession(system);
  ScreenImage image{};
  for (auto _ : state) {
    SaveLocalScreen(image, 0, 1);
    benchmark::DoNotOptimize(image);
  }
  platform::SetCurrent(nullptr);
}
BENCHMARK(BM_SaveLocalScreen);

}  // namespace

BENCHMARK_MAIN();
