// The reader's study keys: the search of the whole Bible (a failed search of
// all 66 King James books, the worst case: every record is read and folded),
// the bytes the caller is sent for one line scroll and one page in the
// classic and the modern style, the modern line scroll's bytes through the
// whole of Genesis, down and up, against the new lines' own text, and the
// bytes of a modern echo.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <iterator>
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

// Bytes the caller gets for `keys` in book `book`, beyond what opening it
// and "q" cost.
size_t BytesFor(MemoryDoor& door, const std::string& keys, const std::string& book = "19") {
  auto run = [&](const std::string& k) {
    platform::files::CloseAll();
    ReaderState = ReaderStateRecord{};
    PortDropHold();  // the caller's colour and cursor as an earlier run left them are not known
    door.system.ClearCallerReceived();
    door.system.CallerSends(k + "q");
    door.Run([&] { OpenBook(book, BookNameOf(std::stoi(book))); });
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
  if (key == "2" && style == settings::Style::kModern) {
    // The new line's own text (blanks trimmed), the part no scroll can leave out.
    const std::string line = "  22 And God said, Let there be light: and there was light.";
    state.counters["text_bytes"] = static_cast<double>(line.size());
    state.counters["limit_bytes"] = 80;
  }
}

void BM_ClassicLineScroll(benchmark::State& s) { ScrollBytes(s, settings::Style::kClassic, "2"); }
void BM_ModernLineScroll(benchmark::State& s) { ScrollBytes(s, settings::Style::kModern, "2"); }
void BM_ClassicPage(benchmark::State& s) { ScrollBytes(s, settings::Style::kClassic, "3"); }
void BM_ModernPage(benchmark::State& s) { ScrollBytes(s, settings::Style::kModern, "3"); }
// The modern line scroll through the King James Genesis: one line at a time
// from the first page to the last and up again, the bytes per scroll beside
// the new lines' own text (their blanks trimmed) and the limit of 80.
void BM_ModernLineScrollGenesis(benchmark::State& state) {
  MemoryDoor door;
  StartSession();
  if (!fs::exists(fs::path(LAMPWRIGHT_BOOKS_DIR) / "1")) {
    state.SkipWithError("King James book files missing (scripts/make-books.sh build)");
    return;
  }
  UseBooks(LAMPWRIGHT_BOOKS_DIR, settings::Style::kModern);
  std::ifstream book(fs::path(LAMPWRIGHT_BOOKS_DIR) / "1", std::ios::binary);
  std::string records((std::istreambuf_iterator<char>(book)), std::istreambuf_iterator<char>());
  const int lines = static_cast<int>(records.size() / 80) - 21;  // scrolls to the last page
  size_t down = 0;
  size_t both = 0;
  for (auto _ : state) {
    down = BytesFor(door, std::string(static_cast<size_t>(lines), '2'), "1");
    both = BytesFor(
        door,
        std::string(static_cast<size_t>(lines), '2') + std::string(static_cast<size_t>(lines), '8'),
        "1");
  }
  // The new lines: 22 to 21 + lines going down, lines back to 1 going up.
  auto text = [&](int line) {
    const std::string record = records.substr(static_cast<size_t>(line - 1) * 80, 80);
    const size_t last = record.find_last_not_of(' ');
    return last == std::string::npos ? 0.0 : static_cast<double>(last + 1);
  };
  double textDown = 0;
  double textUp = 0;
  for (int n = 1; n <= lines; ++n) {
    textDown += text(21 + n);
    textUp += text(n);
  }
  state.counters["scrolls_each_way"] = lines;
  state.counters["bytes_per_scroll_down"] = static_cast<double>(down) / lines;
  state.counters["bytes_per_scroll_up"] = static_cast<double>(both - down) / lines;
  state.counters["text_per_scroll_down"] = textDown / lines;
  state.counters["text_per_scroll_up"] = textUp / lines;
  state.counters["limit_bytes"] = 80;
}

// Bytes the caller gets for typing `typed` at a modern prompt, beyond what
// the prompt and Enter cost.
size_t EchoBytes(MemoryDoor& door, const std::string& typed) {
  auto run = [&](const std::string& t) {
    PortDropHold();
    door.system.ClearCallerReceived();
    door.system.CallerSends(t + "\r");
    door.Run([] { AskInMenu("Book 1-66, S=Search, H=Help, E=Exit: ", 70, 60); });
    return door.system.CallerReceived().size();
  };
  return run(typed) - run("");
}

// The modern echo: the first character of an answer carries the position
// and the colour, each one after it goes alone (the limit: 1 byte).
void BM_ModernEcho(benchmark::State& state) {
  MemoryDoor door;
  StartSession();
  UseBooks("books", settings::Style::kModern);
  const std::string typed = "In the beginning God created the heaven";
  size_t first = 0;
  size_t all = 0;
  for (auto _ : state) {
    first = EchoBytes(door, typed.substr(0, 1));
    all = EchoBytes(door, typed);
  }
  state.counters["first_echo_bytes"] = static_cast<double>(first);
  state.counters["bytes_per_later_echo"] =
      static_cast<double>(all - first) / static_cast<double>(typed.size() - 1);
  state.counters["limit_bytes"] = 1;
}

BENCHMARK(BM_ClassicLineScroll)->Iterations(3);
BENCHMARK(BM_ModernLineScroll)->Iterations(3);
BENCHMARK(BM_ClassicPage)->Iterations(3);
BENCHMARK(BM_ModernPage)->Iterations(3);
BENCHMARK(BM_ModernLineScrollGenesis)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ModernEcho)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
