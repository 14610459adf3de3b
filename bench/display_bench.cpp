// What one viewer page costs: 21 lines of 80 characters with colour markup
// through DisplayText (ANSI caller, local display on, no port), and the same
// bytes through the local console driver alone.
#include <benchmark/benchmark.h>

#include <string>
#include <string_view>
#include <vector>

#include "display/colors.h"
#include "display/display_text.h"
#include "platform/memory_system.h"
#include "serial/port.h"
#include "session/session.h"
#include "startup/ansi_caller.h"

namespace {

constexpr int kPageLines = 21;

// Lines of a page: a bright verse number, text with a normal-intensity span
// and a blinking one, padded to 80 characters of plain text.
std::vector<std::string> PageLines() {
  std::vector<std::string> lines;
  for (int n = 1; n <= kPageLines; ++n) {
    std::string line = "}1:" + std::to_string(n) + "} In the beginning God created the *{heaven{ ";
    line += "and the %^earth^. And the earth was";
    // The markup characters are not shown, so they do not count.
    size_t plain = 0;
    for (char c : line) plain += std::string_view("}{^*%").find(c) == std::string_view::npos;
    line.append(80 - plain, ' ');
    lines.push_back(line);
  }
  return lines;
}

void StartSession(platform::MemorySystem& system) {
  platform::SetCurrent(&system);
  ResetDoorSession();
  StartAnsiCaller();
  // The local console alone: the page's cost without the line's.
  PortClose(false);
  DoorSession.localMode = 1;
}

void ShowPage(const std::vector<std::string>& lines) {
  for (int i = 0; i < kPageLines; ++i) {
    DisplayText(lines[i], {.fg = kBrightWhite,
                           .bg = kBlue,
                           .row = 2 + i,
                           .column = 1,
                           .newLine = true,
                           .markup = true});
  }
}

void BM_DisplayTextPage(benchmark::State& state) {
  platform::MemorySystem system;
  StartSession(system);
  std::vector<std::string> lines = PageLines();
  for (auto _ : state) {
    ShowPage(lines);
    benchmark::DoNotOptimize(system.Screen().Cells().data());
  }
  state.SetLabel("one 21-line page per iteration");
  platform::SetCurrent(nullptr);
}
BENCHMARK(BM_DisplayTextPage);

void BM_ConsoleWritePage(benchmark::State& state) {
  platform::MemorySystem system;
  StartSession(system);
  // The caller's copy of the page is the same bytes the local console gets.
  DoorSession.localMode = 0;
  int16_t status = 0;
  PortOpen(1, status, 0, 0, 0, 3, 0);
  ShowPage(PageLines());
  PortClose(false);
  std::string bytes = system.CallerReceived();
  platform::LocalScreen screen;
  for (auto _ : state) {
    screen.ConsoleWrite(bytes);
    benchmark::DoNotOptimize(screen.Cells().data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(bytes.size()));
  state.SetLabel(std::to_string(bytes.size()) + " bytes per page");
  platform::SetCurrent(nullptr);
}
BENCHMARK(BM_ConsoleWritePage);

}  // namespace

BENCHMARK_MAIN();
