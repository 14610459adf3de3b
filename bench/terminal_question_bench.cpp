// What the UTF-8 question costs at start-up: the terminal detection on a real
// pty, through the door's Linux line, with a terminal (libvterm) that answers
// each cursor-position request at once from its real cursor. The plain
// request alone (charset = cp437) against the request that also asks about
// UTF-8 (charset = auto), on a code-page-437 terminal and a UTF-8 one.
#include <benchmark/benchmark.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>
#include <vterm.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "machine/system_linux.h"
#include "platform/system.h"
#include "serial/linux_line.h"
#include "serial/port.h"
#include "session/session.h"
#include "session/settings.h"
#include "startup/startup.h"

namespace {

// The caller's side: a libvterm terminal on the pty's master that answers
// what the door asks as soon as it has read it.
class AnsweringTerminal {
 public:
  explicit AnsweringTerminal(bool utf8) {
    termios raw{};
    cfmakeraw(&raw);
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    char name[128] = {};
    if (openpty(&master_, &slave_, name, &raw, &size) != 0) std::abort();
    slavePath_ = name;
    vterm_ = vterm_new(25, 80);
    vterm_set_utf8(vterm_, utf8 ? 1 : 0);
    vterm_output_set_callback(vterm_, &AnsweringTerminal::Answer, this);
    vterm_screen_reset(vterm_obtain_screen(vterm_), 1);
    thread_ = std::thread([this] { Run(); });
  }
  ~AnsweringTerminal() {
    stop_ = true;
    thread_.join();
    vterm_free(vterm_);
    close(master_);
    close(slave_);
  }
  const std::string& SlavePath() const { return slavePath_; }

 private:
  static void Answer(const char* bytes, size_t length, void* self) {
    const int master = static_cast<AnsweringTerminal*>(self)->master_;
    while (length > 0) {
      const ssize_t n = write(master, bytes, length);
      if (n <= 0) return;
      bytes += n;
      length -= static_cast<size_t>(n);
    }
  }
  void Run() {
    char buffer[4096];
    while (!stop_) {
      pollfd p = {master_, POLLIN, 0};
      if (poll(&p, 1, 20) <= 0) continue;
      const ssize_t n = read(master_, buffer, sizeof buffer);
      if (n > 0) vterm_input_write(vterm_, buffer, static_cast<size_t>(n));
    }
  }

  int master_ = -1;
  int slave_ = -1;
  std::string slavePath_;
  VTerm* vterm_ = nullptr;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// The detection as start-up runs it, `charset` from the settings, each time
// on a freshly opened line.
void Detect(benchmark::State& state, settings::Charset charset, bool utf8Terminal) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("lampwright-bench-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(dir);  // the session log goes here
  AnsweringTerminal terminal(utf8Terminal);
  setenv("LAMPWRIGHT_COM1", terminal.SlavePath().c_str(), 1);
  setenv("LAMPWRIGHT_CONSOLE", "none", 1);
  char program[] = "lampwright";
  char* argv[] = {program, nullptr};
  std::unique_ptr<platform::System> system =
      platform::MakeLinuxSystem(1, argv, serial::LinuxLineDriver());
  platform::SetCurrent(system.get());
  ResetDoorSession();
  DoorSession.escape = "\x1b";
  DoorSession.lineEnd = "\r\n";
  DoorSession.comPort = 1;
  DoorSession.localMode = 0;
  settings::Settings chosen;
  chosen.charset = charset;
  settings::Install(chosen);
  bool learnedUtf8 = false;
  for (auto _ : state) {
    state.PauseTiming();
    PortSetUtf8(false);
    int16_t status = 0;
    PortOpen(1, status, 8, 0, 38400, 3, 0);
    DoorSession.ansiTerminal = 0;
    state.ResumeTiming();
    DetectTerminal();
    state.PauseTiming();
    learnedUtf8 = PortUtf8();
    if (DoorSession.ansiTerminal != -1) state.SkipWithError("the terminal did not answer");
    PortClose(false);
    state.ResumeTiming();
  }
  state.SetLabel(learnedUtf8 ? "learned: UTF-8" : "learned: code page 437");
  PortSetUtf8(false);
  platform::SetCurrent(nullptr);
  std::filesystem::current_path(before);
  std::filesystem::remove_all(dir);
}

void BM_Cp437RequestOnly(benchmark::State& state) {
  Detect(state, settings::Charset::kCp437, false);
}
void BM_Utf8QuestionOnCp437Terminal(benchmark::State& state) {
  Detect(state, settings::Charset::kAuto, false);
}
void BM_Utf8QuestionOnUtf8Terminal(benchmark::State& state) {
  Detect(state, settings::Charset::kAuto, true);
}

BENCHMARK(BM_Cp437RequestOnly)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_Utf8QuestionOnCp437Terminal)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_Utf8QuestionOnUtf8Terminal)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
