// The work of a failed search: SearchBook on the in-memory platform over
// Psalms (the King James file when generated, else a stand-in of the same
// 4,534 records), the text typed ahead by the caller. The same search on an
// empty book is the cost of the prompt, the echo and the failure message, so
// the difference is the scan of every record through the buffered reads.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "app/reader.h"
#include "platform/memory_system.h"
#include "platform/system.h"
#include "runtime/files.h"
#include "serial/port.h"
#include "session/session.h"
#include "startup/ansi_caller.h"

namespace {

namespace fs = std::filesystem;

constexpr int kPsalmsRecords = 4534;

// A temporary directory with book 19 (Psalms) and an empty book 1.
class BookDirectory {
 public:
  BookDirectory() {
    char pattern[] = "/tmp/lampwright-bench-XXXXXX";
    path_ = mkdtemp(pattern);
    const fs::path psalms = fs::path(LAMPWRIGHT_BOOKS_DIR) / "19";
    if (fs::exists(psalms)) {
      fs::copy_file(psalms, path_ + "/19");
    } else {
      std::string line = "  Make a joyful noise unto the LORD, all ye lands.";
      line.resize(80, ' ');
      std::ofstream out(path_ + "/19", std::ios::binary);
      for (int n = 0; n < kPsalmsRecords; ++n) out << line;
    }
    std::ofstream(path_ + "/1", std::ios::binary);
    previous_ = fs::current_path();
    fs::current_path(path_);
  }
  ~BookDirectory() {
    fs::current_path(previous_);
    fs::remove_all(path_);
  }

 private:
  std::string path_;
  fs::path previous_;
};

void StartSession(platform::MemorySystem& system) {
  platform::SetCurrent(&system);
  ResetDoorSession();
  StartAnsiCaller();
  DoorSession.connectSpeed = std::string("38400");
  // Each failure pauses a second of the scripted clock: time enough for
  // every iteration the benchmark runs.
  DoorSession.minutesLeftAtStart = 32000;
  DoorSession.minutesLeft = 32000;
  DoorSession.doorStartMinute = static_cast<int16_t>(platform::MinuteOfDay());
  DoorSession.lastKeyTime = platform::SecondsOfDay();
}

void FailedSearch(benchmark::State& state, const char* book) {
  BookDirectory dir;
  platform::MemorySystem system;
  StartSession(system);
  platform::files::OpenRandom(1, book, 80);
  ReaderState.bookName = "Psalms";
  ReaderState.bookBytes = platform::files::Lof(1);
  ReaderState.lineCount = static_cast<int32_t>(ReaderState.bookBytes / 80);
  for (auto _ : state) {
    ReaderState.topLine = 1;
    ReaderState.bottomLine = 21;
    system.CallerSends("xyzzy\r");
    SearchBook();
    system.ClearCallerReceived();
  }
  state.counters["records"] = ReaderState.lineCount;
  platform::files::CloseAll();
  PortClose(false);
  platform::SetCurrent(nullptr);
}

void BM_FailedSearchPsalms(benchmark::State& state) { FailedSearch(state, "19"); }
void BM_FailedSearchEmptyBook(benchmark::State& state) { FailedSearch(state, "1"); }

BENCHMARK(BM_FailedSearchPsalms)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FailedSearchEmptyBook)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
