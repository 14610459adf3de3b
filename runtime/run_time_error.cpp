#include "runtime/run_time_error.h"

#include <string>
#include <utility>

namespace platform {

namespace {
int g_location = 0;
}

RunTimeError::RunTimeError(int number, int location)
    : std::runtime_error("run-time error " + std::to_string(number) + " at " +
                         std::to_string(location)),
      number_(number),
      location_(location) {}

RunTimeError::RunTimeError(int number) : RunTimeError(number, g_location) {}

RunTimeError::RunTimeError(int number, std::string path, std::string reason)
    : RunTimeError(number, g_location) {
  path_ = std::move(path);
  reason_ = std::move(reason);
}

void EndProgram(int exitCode) { throw ProgramEnd{exitCode}; }

ErrorLocation::ErrorLocation(int location) : previous_(g_location) { g_location = location; }

ErrorLocation::~ErrorLocation() { g_location = previous_; }

int ErrorLocation::Current() { return g_location; }

}  // namespace platform
