// The file layer under the viewer and the search: every record of a book of
// Psalms' size (4,534 records of 80 bytes) read through GetRecord, once from
// a freshly opened file and once more from the same open file, and the
// case-insensitive resolution of a drop-file path written in upper case.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/memory_system.h"
#include "runtime/files.h"

namespace {

namespace fs = std::filesystem;

constexpr int kRecords = 4534;

class BookDirectory {
 public:
  BookDirectory() {
    char pattern[] = "/tmp/lampwright-files-bench-XXXXXX";
    path_ = mkdtemp(pattern);
    std::string line = "  Make a joyful noise unto the LORD, all ye lands.";
    line.resize(80, ' ');
    std::ofstream out(path_ + "/19", std::ios::binary);
    for (int n = 0; n < kRecords; ++n) out << line;
    fs::create_directories(path_ + "/bbs/node1");
    std::ofstream(path_ + "/bbs/node1/door.sys") << "COM1:\r\n";
    previous_ = fs::current_path();
    fs::current_path(path_);
    platform::SetCurrent(&system_);
  }
  ~BookDirectory() {
    platform::files::CloseAll();
    platform::SetCurrent(nullptr);
    fs::current_path(previous_);
    fs::remove_all(path_);
  }

 private:
  std::string path_;
  fs::path previous_;
  platform::MemorySystem system_;
};

void BM_OpenAndReadEveryRecord(benchmark::State& state) {
  BookDirectory directory;
  for (auto _ : state) {
    platform::files::OpenRandom(1, "19", 80);
    for (int record = 1; record <= kRecords; ++record) {
      benchmark::DoNotOptimize(platform::files::GetRecord(1, record));
    }
    platform::files::Close(1);
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_OpenAndReadEveryRecord)->Unit(benchmark::kMicrosecond);

void BM_ReadEveryRecordOfAnOpenBook(benchmark::State& state) {
  BookDirectory directory;
  platform::files::OpenRandom(1, "19", 80);
  for (auto _ : state) {
    for (int record = 1; record <= kRecords; ++record) {
      benchmark::DoNotOptimize(platform::files::GetRecord(1, record));
    }
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_ReadEveryRecordOfAnOpenBook)->Unit(benchmark::kMicrosecond);

void BM_ResolveUpperCaseDropFilePath(benchmark::State& state) {
  BookDirectory directory;
  for (auto _ : state) {
    benchmark::DoNotOptimize(platform::files::Resolve("BBS\\NODE1\\DOOR.SYS"));
  }
}
BENCHMARK(BM_ResolveUpperCaseDropFilePath)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
