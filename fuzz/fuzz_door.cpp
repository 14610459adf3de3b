#include "fuzz/fuzz_door.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/reader.h"
#include "fuzz/fuzz_target.h"
#include "runtime/error_table.h"
#include "runtime/files.h"
#include "runtime/run_time_error.h"
#include "serial/port.h"
#include "session/session.h"
#include "startup/run_door.h"

namespace fuzz {
namespace {

constexpr const char* kLogFile = "GHOUSE.ERR";
constexpr const char* kLogStart = "Gatehouse: ERROR # ";
// No step of the door waits this long on its own: a run that does was
// waiting for ever (the memory clock moves only while the door waits).
constexpr double kTimeLimitSeconds = 6 * 3600.0;

// The directory goes when the run ends, however libFuzzer ends it (it calls
// exit after a crash report, which runs this).
struct Directory {
  std::string path;
  ~Directory() {
    std::error_code ignored;
    if (!path.empty()) std::filesystem::remove_all(path, ignored);
  }
};

}  // namespace

FuzzDoor& FuzzDoor::Get() {
  static FuzzDoor door;
  return door;
}

FuzzDoor::FuzzDoor() {
  static Directory directory;
  // Under TMPDIR when it is set, so the fuzz script can sweep away what a
  // crashed run (which exits without destructors) leaves behind.
  std::string pattern = (std::filesystem::temp_directory_path() / "lampwright-fuzz-XXXXXX");
  if (mkdtemp(pattern.data()) == nullptr) Fail("no temporary directory");
  dir_ = pattern;
  directory.path = dir_;
  std::filesystem::current_path(dir_);
}

platform::MemorySystem& FuzzDoor::Begin() {
  for (const auto& entry : std::filesystem::directory_iterator(dir_)) {
    std::filesystem::remove_all(entry.path());
  }
  system_.emplace();
  system_->SetTimeLimit(kTimeLimitSeconds);
  // A DOS path on drive C: stays inside the directory.
  system_->SetEnv("LAMPWRIGHT_DRIVE_C", dir_);
  platform::SetCurrent(&*system_);
  ResetDoorSession();
  PortClearCarrierSignal();
  return *system_;
}

void FuzzDoor::WriteFile(const std::string& name, std::string_view bytes) const {
  std::ofstream(dir_ + "/" + name, std::ios::binary).write(bytes.data(), bytes.size());
}

std::string FuzzDoor::ReadFile(const std::string& name) const {
  std::ifstream in(dir_ + "/" + name, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

bool FuzzDoor::FileThere(const std::string& name) const {
  return std::filesystem::exists(dir_ + "/" + name);
}

End FuzzDoor::Run(const std::function<void()>& body) {
  bool returned = false;
  try {
    RunDoor([&] {
      body();
      returned = true;
    });
  } catch (const platform::TimelineExhausted&) {
    Fail("the door waited more than six hours of its clock: it never ends");
  } catch (const std::exception& error) {
    Fail(std::string("an exception escaped the error trap: ") + error.what());
  }
  return returned ? End::kReturned : End::kEnded;
}

int FuzzDoor::LoggedErrors() const {
  if (!FileThere(kLogFile)) return 0;
  std::istringstream log(ReadFile(kLogFile));
  int count = 0;
  for (std::string line; std::getline(log, line);) {
    if (line.empty() || line.back() != '\r') Fail("log line without CR LF: " + line);
    line.pop_back();
    if (line.rfind(kLogStart, 0) != 0) Fail("log line not from the trap: " + line);
    const int number = std::atoi(line.c_str() + std::string_view(kLogStart).size());
    if (ErrorMessageTable(number) == "Undefined error") {
      Fail("log line with an error number nobody can read: " + line);
    }
    if (line.find(" in Line ") == std::string::npos || line.find(" ON ") == std::string::npos ||
        line.find(" AT ") == std::string::npos) {
      Fail("log line without its location, date or time: " + line);
    }
    ++count;
  }
  return count;
}

void FuzzDoor::ExpectNoOpenFile(const char* after) const {
  if (platform::files::FreeFile() != 1) Fail(std::string("a file is left open after ") + after);
}

void FuzzDoor::Finish() {
  platform::files::CloseAll();
  PortClose(false);
  PortDisarmCarrierSignal();
  PortClearCarrierSignal();
  PortSetLineSpec("");
  platform::SetCurrent(nullptr);
  system_.reset();
}

bool LeavesDirectory(std::string_view path) {
  const size_t first = path.find_first_not_of(" \t");
  if (first != std::string_view::npos && (path[first] == '/' || path[first] == '\\')) return true;
  return path.find("..") != std::string_view::npos;
}

std::string_view Part(std::string_view input, int index) {
  constexpr std::string_view kSeparator = "\n--\n";
  for (int i = 0; i < index; ++i) {
    const size_t at = input.find(kSeparator);
    if (at == std::string_view::npos) return {};
    input.remove_prefix(at + kSeparator.size());
  }
  return input.substr(0, input.find(kSeparator));
}

platform::MemorySystem& FuzzDoor::BeginCallerSession() {
  platform::MemorySystem& system = Begin();
  ReaderState = ReaderStateRecord{};
  system.SetCommandTail("READER.CFG");
  WriteFile("READER.CFG", "DOOR.SYS\r\nFuzz Board\r\nSam\r\nSysop\r\n");
  WriteFile("DOOR.SYS", kCallerDoorSys);
  return system;
}

std::string SmallBook() {
  std::string book;
  for (int line = 1; line <= 50; ++line) {
    std::string text = "Line " + std::to_string(line) + (line % 7 == 0 ? " light" : " dark");
    text.resize(80, ' ');
    book += text;
  }
  return book;
}

void ExpectCallerRows(const std::string& sent) {
  for (size_t at = sent.find("\x1b["); at != std::string::npos; at = sent.find("\x1b[", at + 1)) {
    size_t i = at + 2;
    int row = 0;
    while (i < sent.size() && sent[i] >= '0' && sent[i] <= '9') row = row * 10 + (sent[i++] - '0');
    if (i >= sent.size() || sent[i] != ';') continue;
    const size_t final = sent.find_first_not_of("0123456789", i + 1);
    if (final == std::string::npos || (sent[final] != 'f' && sent[final] != 'H')) continue;
    if (row > 23) fuzz::Fail("the caller's cursor was put on row " + std::to_string(row));
  }
}

}  // namespace fuzz
