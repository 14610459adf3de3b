// The whole-Bible search through the King James set's search file, each
// figure beside its limit measured in the same run: a plain in-process
// memmem over the same folded text (the search file's), and the bounds of
// the performance goals.
//   - a word search ("love"), a two-word search ("lamp feet") and a phrase
//     ("unto the lord"): under 0.5 ms;
//   - a failed search of letters inside words ("*xyzzy", a scan of the
//     whole folded text): under 2 ms;
//   - the in-book failed search of Psalms: at least 1 GB/s.
// Usage: search_index_bench [rounds]. Needs scripts/make-books.sh's set.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/reader.h"
#include "app/search_file.h"
#include "app/translations.h"
#include "runtime/files.h"
#include "session/session.h"
#include "session/settings.h"
#include "startup/ansi_caller.h"
#include "startup/memory_door.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The median time of `rounds` calls of `body`, in milliseconds.
double MedianMs(int rounds, const std::function<void()>& body) {
  std::vector<double> ms;
  for (int i = 0; i < rounds; ++i) {
    const Clock::time_point start = Clock::now();
    body();
    ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  std::sort(ms.begin(), ms.end());
  return ms[ms.size() / 2];
}

size_t sink = 0;

// Every place of `needle` in `text` by memmem: the plain scan.
size_t Occurrences(const std::string& text, const std::string& needle) {
  size_t count = 0;
  const char* at = text.data();
  const char* end = text.data() + text.size();
  while (const void* hit =
             memmem(at, static_cast<size_t>(end - at), needle.data(), needle.size())) {
    ++count;
    at = static_cast<const char*>(hit) + 1;
  }
  return count;
}

void Row(const char* what, double ms, double limitMs, const char* limitName) {
  std::printf("%-40s %8.4f ms   %-28s %8.4f ms   ratio %.3f\n", what, ms, limitName, limitMs,
              ms / limitMs);
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;
  const fs::path books = LAMPWRIGHT_BOOKS_DIR;
  if (!fs::exists(books / search_file::kFileName)) {
    std::fprintf(stderr, "no search file in %s (scripts/make-books.sh build)\n",
                 books.string().c_str());
    return 1;
  }
  MemoryDoor door;
  StartAnsiCaller();
  settings::Settings s;
  s.translations = {books.string()};
  settings::Install(s);
  translations::Reset();

  std::string why;
  const auto file = search_file::Mapped::Open((books / search_file::kFileName).string(), &why);
  if (!file) {
    std::fprintf(stderr, "search file: %s\n", why.c_str());
    return 1;
  }
  // The same folded text as one string in memory, for the plain scan.
  std::string folded;
  for (uint32_t v = 0; v < file->VerseCount(); ++v) {
    folded += file->Folded(v);
    folded += '\n';
  }
  std::printf("King James search file: %u verses, %u words, %.1f MB folded text\n",
              file->VerseCount(), file->header().wordCount,
              static_cast<double>(folded.size()) / 1e6);

  size_t hits = 0;
  door.Run([&] { hits = SearchBible("love").size(); });  // maps the file, reads the index
  const double scanLove = MedianMs(rounds, [&] { sink += Occurrences(folded, "LOVE"); });
  const double scanFail = MedianMs(rounds, [&] { sink += Occurrences(folded, "XYZZY"); });
  struct Case {
    const char* name;
    const char* query;
    double limit;
    const char* limitName;
    double scan;
  };
  const Case cases[] = {
      {"word search \"love\"", "love", 0.5, "limit", scanLove},
      {"two words \"lamp feet\"", "lamp feet", 0.5, "limit", scanLove},
      {"phrase \"\\\"unto the lord\\\"\"", "\"unto the lord\"", 0.5, "limit", scanLove},
      {"failed search of letters \"*xyzzy\"", "*xyzzy", 2.0, "limit", scanFail},
  };
  for (const Case& c : cases) {
    size_t found = 0;
    double ms = 0;
    door.Run([&] { ms = MedianMs(rounds, [&] { found = SearchBible(c.query).size(); }); });
    std::printf("%s: %zu verses\n", c.name, found);
    Row("  the search", ms, c.limit, c.limitName);
    Row("  against the plain memmem", ms, c.scan, "memmem over the folded text");
  }
  Row("plain memmem \"LOVE\" (all places)", scanLove, 0.5, "the word search's limit");

  // The in-book search of Psalms, failing: the folded records scanned.
  double inBook = 0;
  int64_t psalmBytes = 0;
  door.Run([&] {
    LoadBookFile("19");
    psalmBytes = ReaderState.bookBytes;
    inBook = MedianMs(rounds, [&] { sink += static_cast<size_t>(FindInBook("XYZZY", 1)); });
  });
  const std::string_view records = file->Records(19, psalmBytes);
  const std::string psalms(records);
  const double scanPsalms = MedianMs(rounds, [&] { sink += Occurrences(psalms, "XYZZY"); });
  const double gbps = static_cast<double>(psalmBytes) / (inBook / 1000.0) / 1e9;
  std::printf(
      "in-book failed search of Psalms (%.0f KB): %.4f ms, %.2f GB/s   limit 1 GB/s   "
      "ratio %.2f   (plain memmem %.4f ms)\n",
      static_cast<double>(psalmBytes) / 1e3, inBook, gbps, gbps / 1.0, scanPsalms);
  // The same set without its search file: the slow way, verse by verse
  // through the mapped book files.
  const fs::path bare =
      fs::temp_directory_path() / ("lampwright-bench-" + std::to_string(getpid()));
  fs::create_directories(bare);
  for (int n = 1; n <= 66; ++n) fs::copy_file(books / std::to_string(n), bare / std::to_string(n));
  fs::copy_file(books / translations::kIndexFileName, bare / translations::kIndexFileName);
  s.translations = {bare.string()};
  settings::Install(s);
  translations::Reset();
  double slow = 0;
  door.Run([&] {
    hits = SearchBible("love").size();
    slow = MedianMs(std::max(1, rounds / 20), [&] { sink += SearchBible("love").size(); });
  });
  fs::remove_all(bare);
  std::printf("word search \"love\" without the search file: %zu verses, %.3f ms\n", hits, slow);
  std::printf("(%zu)\n", sink % 2 + hits % 2);
  return 0;
}
