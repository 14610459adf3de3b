#include "tests/harness/fault_run.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <random>

#include "tests/harness/drop_file_check.h"

namespace e2e {

const std::set<std::string>& FixtureMinutes() {
  static const std::set<std::string> minutes = {"45", "44"};
  return minutes;
}

uint32_t RunSeed() {
  static const uint32_t seed = [] {
    const char* text = std::getenv("LAMPWRIGHT_FAULT_SEED");
    if (text != nullptr && *text != '\0') {
      return static_cast<uint32_t>(std::strtoul(text, nullptr, 0));
    }
    return static_cast<uint32_t>(std::random_device{}());
  }();
  return seed;
}

double SoakSeconds() {
  const char* text = std::getenv("LAMPWRIGHT_SOAK_SECONDS");
  return text != nullptr ? std::atof(text) : 0.0;
}

void Report(const std::string& line) {
  std::cout << line << "\n";
  const char* path = std::getenv("LAMPWRIGHT_SOAK_RESULTS");
  if (path != nullptr && *path != '\0') std::ofstream(path, std::ios::app) << line << "\n";
}

std::string Milliseconds(std::chrono::milliseconds ms) {
  return std::to_string(ms.count()) + " ms";
}

std::set<std::string> FixtureMinutesAfter(double secondsUsed) {
  const int whole = static_cast<int>(secondsUsed / 60);
  std::set<std::string> minutes;
  for (int used = std::max(0, whole - 1); used <= whole + 1; ++used) {
    minutes.insert(std::to_string(45 - used));
  }
  return minutes;
}

std::string WriteBackFaults(DoorRun& run, const std::set<std::string>& minutes) {
  std::string faults = FixtureWriteBackFault(run.Dir().ReadFile("door.sys"), minutes);
  if (!faults.empty()) faults = "drop file: " + faults + "\n";
  return faults + run.AfterExitFaults();
}

std::string EndLine(DoorRun& run, const std::string& directory) {
  const std::string log =
      run.Dir().ReadFile((directory.empty() ? "" : directory + "/") + "lampwright.log");
  const size_t at = log.rfind(": end: ");
  if (at == std::string::npos) return "";
  return log.substr(at + 2, log.find('\n', at) - at - 2);
}

std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

DoorRunOptions FakeClock(const std::string& start, int speed) {
  DoorRunOptions options;
  options.environment["LD_PRELOAD"] = FakeTimeLibrary();
  options.environment["FAKETIME"] = "@2026-12-24 " + start + " x" + std::to_string(speed);
  // Only the time of day runs fast: sped up, the monotonic clock would make
  // the two seconds of terminal detection 20 ms on a busy machine.
  options.environment["FAKETIME_DONT_FAKE_MONOTONIC"] = "1";
  // A door built with AddressSanitizer refuses a preloaded library before
  // its runtime unless told that this one is fine.
  const char* asan = std::getenv("ASAN_OPTIONS");
  options.environment["ASAN_OPTIONS"] =
      std::string(asan != nullptr && *asan != '\0' ? std::string(asan) + ":" : "") +
      "verify_asan_link_order=0";
  return options;
}

double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace e2e
