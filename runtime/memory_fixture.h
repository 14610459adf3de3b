// Test support: a fresh in-memory machine and a temporary current directory
// for each test case. startup/memory_door.h adds a fresh session record and the
// door's error trap.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "platform/memory_system.h"
#include "platform/signals.h"
#include "runtime/files.h"
#include "runtime/run_time_error.h"

namespace platform {

class MemoryMachine {
 public:
  MemoryMachine() {
    char pattern[] = "/tmp/lampwright-test-XXXXXX";
    dir_ = mkdtemp(pattern);
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
    SetCurrent(&system);
  }
  ~MemoryMachine() {
    files::CloseAll();
    ClearHangUp();
    SetCurrent(nullptr);
    std::filesystem::current_path(previous_);
    std::filesystem::remove_all(dir_);
  }
  MemoryMachine(const MemoryMachine&) = delete;
  MemoryMachine& operator=(const MemoryMachine&) = delete;

  void WriteFile(const std::string& name, const std::string& bytes) {
    std::ofstream(dir_ + "/" + name, std::ios::binary) << bytes;
  }
  std::string ReadFile(const std::string& name) const {
    std::ifstream in(dir_ + "/" + name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  bool FileThere(const std::string& name) const {
    return std::filesystem::exists(dir_ + "/" + name);
  }
  const std::string& Dir() const { return dir_; }

  MemorySystem system;

 private:
  std::string dir_;
  std::filesystem::path previous_;
};

}  // namespace platform
