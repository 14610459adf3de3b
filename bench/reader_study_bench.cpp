// The reader's study keys: the search of the whole Bible (a failed search of
// all 66 King James books, the worst case: every record is read and folded),
// and the bytes the caller is sent for one line scroll and one page in the
// classic and the modern style.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "app/reader.h"
#include "app/translations.h"
#include "runtime/files.h"
#include "serial/port.h"
#include "session/session.h"
#include "session/settings.h"
#include "startup/ansi_caller.h"
#include "startup/memory_door.h"

namespace {

namespace fs = std::filesystem;

void StartSession() {
  StartAnsiCaller();
  DoorSessionRecord& s = DoorSession;
  s.userName = "BENCH";
  s.minutesLeftAtStart = 32000;
  s.minutesLeft = 32000;
  s.doorStartMinute = static_cast<int16_t>(platform::MinuteOfDay());
  s.lastKeyTime = platform::SecondsOfDay();
}

void UseBooks(const std::string& folder, settings::Style style = settings::Style::kClassic) {
  settings::Settings s;
  s.translations = {folder};
  s.style = style;
  s.bookmarks = "bench.db";
  settings::Install(s);
  translations::Reset();
}

void BM_WholeBibleFailedSearch(benchmark::State& state) {
  MemoryDoor door;
  StartSession();
  const bool kingJames = fs::exists(fs::path(LAMPWRIGHT_BOOKS_DIR) / "66");
  if (!kingJames) {
    state.SkipWithError("King James book files missing (scripts/make-books.sh build)");
    return;
  }
  UseBooks(LAMPWRIGHT_BOOKS_DIR);
  const std::string needle = SearchFold("xyzzy");
  translations::IndexOf(1);  // the index is read once a session, not per search
  size_t hits = 0;
  for (auto _ : state) {
    hits += SearchBible(needle).size();
    benchmark::DoNotOptimize(hits);
  }
  int64_t bytes = 0;
  for (int book = 1; book <= 66; ++book) {
    bytes +=
        static_cast<int64_t>(fs::file_size(fs::path(LAMPWRIGHT_BOOKS_DIR) / std::to_string(book)));
  }
  state.counters["records"] = static_cast<double>(bytes / 80);
  state.counters["hits"] = static_cast<double>(hits);
  state.SetBytesProcessed(state.iterations() * bytes);
}
BENCHMARK(BM_WholeBibleFailedSearch)->Unit(benchmark::kMillisecond);

// Bytes the caller gets for `keys` in a book of 200 lines, beyond what
// opening it and "q" cost.
size_t BytesFor(MemoryDoor& door, const std::string& keys) {
  auto run = [&](const std::string& k) {
    platform::files::CloseAll();
    ReaderState = ReaderStateRecord{};
    door.system.ClearCallerReceived();
    door.system.CallerSends(k + "q");
    door.Run([] { OpenBook("19", "Psalms"); });
    return door.system.CallerReceived().size();
  };
  return run(keys) - run("");
}

void ScrollBytes(benchmark::State& state, settings::Style style, const std::string& key) {
  MemoryDoor door;
  StartSession();
  fs::create_directories("books");
  std::string bytes;
  for (int n = 1; n <= 200; ++n) {
    std::string line =
        "  " + std::to_string(n) + " And God said, Let there be light: and there was light.";
    line.resize(80, ' ');
    bytes += line;
  }
  door.WriteFile("books/19", bytes);
  UseBooks("books", style);
  size_t sent = 0;
  for (auto _ : state) sent = BytesFor(door, key);
  state.counters["bytes"] = static_cast<double>(sent);
  state.counters["seconds_at_2400bps"] = static_cast<double>(sent) * 10.0 / 2400.0;
}

void BM_ClassicLineScroll(benchmark::State& s) { ScrollBytes(s, settings::Style::kClassic, "2"); }
void BM_ModernLineScroll(benchmark::State& s) { ScrollBytes(s, settings::Style::kModern, "2"); }
void BM_ClassicPage(benchmark::State& s) { ScrollBytes(s, settings::Style::kClassic, "3"); }
void BM_ModernPage(benchmark::State& s) { ScrollBytes(s, settings::Style::kModern, "3"); }
BENCHMARK(BM_ClassicLineScroll)->Iterations(3);
BENCHMARK(BM_ModernLineScroll)->Iterations(3);
BENCHMARK(BM_ClassicPage)->Iterations(3);
BENCHMARK(BM_ModernPage)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
