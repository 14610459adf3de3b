#include "tests/harness/door_run.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <filesystem>
#include <mutex>
#include <thread>

#include "tests/harness/drop_file_check.h"

namespace e2e {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

const char kMenuPrompt[] = "Enter Number Of Book To Read, 'H' For Help, Or 'E' To Exit Door";
const char kViewerPrompt[] = "NUM LOCK Should Be On - Select (";

std::string FakeTimeLibrary() {
  for (const char* path : {"/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1",
                           "/usr/lib/aarch64-linux-gnu/faketime/libfaketime.so.1",
                           "/usr/lib/faketime/libfaketime.so.1"}) {
    if (access(path, R_OK) == 0) return path;
  }
  return "";
}

namespace {

// A terminal emulator leaves its terminal cooked: line editing, echo, CR
// read as a line end. ncurses takes that as the mode to give back to a
// shell, so the sysop's shell sees what it would on a real console.
void MakeCooked(const std::string& path) {
  int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return;
  termios mode{};
  if (tcgetattr(fd, &mode) == 0) {
    mode.c_iflag |= ICRNL | IXON | BRKINT;
    mode.c_oflag |= OPOST | ONLCR;
    mode.c_lflag |= ICANON | ECHO | ECHOE | ECHOK | ISIG | IEXTEN;
    mode.c_cc[VMIN] = 1;
    mode.c_cc[VTIME] = 0;
    tcsetattr(fd, TCSANOW, &mode);
  }
  close(fd);
}

// Sessions may start side by side in threads. A pty's descriptors are made
// close-on-exec only after openpty returns; a door forked in between would
// inherit another session's caller side and keep that line up after its
// caller hung up. Creating terminals and forking doors take turns.
std::mutex& ForkMutex() {
  static std::mutex mutex;
  return mutex;
}

}  // namespace

DoorRun::DoorRun(DoorRunOptions options) : options_(std::move(options)) {
  std::lock_guard<std::mutex> lock(ForkMutex());
  caller_ = std::make_unique<CallerTerminal>(25, 80, options_.utf8Caller);
  if (options_.console) {
    console_ = std::make_unique<CallerTerminal>(25, 80, /*utf8=*/true);
    MakeCooked(console_->SlavePath());
  }
  if (options_.kingJames) kingJames_ = dir_.CopyKingJamesBooks();
  if (!kingJames_ && options_.bookLines > 0) dir_.WriteFakeBooks(options_.bookLines);
  const fs::path dropFile = fs::path(dir_.Path()) / options_.dropFileName;
  fs::create_directories(dropFile.parent_path());
  if (options_.dropFile.empty()) {
    dir_.CopyFixture("door.sys", options_.dropFileName);
  } else {
    dir_.WriteFile(options_.dropFileName, options_.dropFile);
  }
}

// The reaper, the last member, goes first: the session is killed before the
// DoorProcess reaps the door.
DoorRun::~DoorRun() = default;

void DoorRun::Launch() {
  std::vector<std::string> arguments = {dir_.WriteConfig(options_.dropFileName, "Test Board")};
  if (!options_.arguments.empty()) {
    arguments = options_.arguments;
    for (std::string& word : arguments) {
      const size_t at = word.find("{dir}");
      if (at != std::string::npos) word.replace(at, 5, dir_.Path());
    }
  }
  std::map<std::string, std::string> env = {
      {"LAMPWRIGHT_COM1", caller_->SlavePath()},
      {"LAMPWRIGHT_CONSOLE", console_ ? console_->SlavePath() : "none"},
      // ncurses draws the 16 PC colours on a 256-colour terminal.
      {"TERM", "xterm-256color"},
      {"LANG", "C.UTF-8"},
      {"LC_ALL", "C.UTF-8"}};
  for (const auto& [name, value] : options_.environment) env[name] = value;
  std::lock_guard<std::mutex> lock(ForkMutex());
  if (options_.shellWrapper.empty()) {
    door_ = std::make_unique<DoorProcess>(e2e::DoorBinary(), arguments, dir_.Path(), env);
  } else {
    std::vector<std::string> wrapped = {"-c", options_.shellWrapper, "door", e2e::DoorBinary()};
    wrapped.insert(wrapped.end(), arguments.begin(), arguments.end());
    door_ = std::make_unique<DoorProcess>("/bin/sh", wrapped, dir_.Path(), env);
  }
  reaper_.Watch(door_->Pid());
}

void DoorRun::UseMarkingShell() {
  dir_.WriteFile("sysop-shell", "#!/bin/sh\necho ran >> shell-ran\n");
  chmod(dir_.PathOf("sysop-shell").c_str(), 0755);
  options_.environment["SHELL"] = dir_.PathOf("sysop-shell");
}

bool DoorRun::Start(std::string* why) {
  Launch();
  // Start-up waits up to two seconds for the terminal's answer.
  bool shown =
      caller_->WaitFor([&] { return PromptShown(*caller_, kMenuPrompt) || !door_->Running(); },
                       std::chrono::seconds(10));
  if (!shown || !door_->Running()) {
    *why = "no catalogue prompt\n" + Diagnostics();
    return false;
  }
  return true;
}

bool DoorRun::PromptShown(const CallerTerminal& terminal, const std::string& prompt) {
  return terminal.Row(23).rfind(prompt, 0) == 0;
}

bool DoorRun::WaitForPrompt(const std::string& prompt, std::chrono::milliseconds timeout) {
  return caller_->WaitFor([&] { return PromptShown(*caller_, prompt); }, timeout);
}

void DoorRun::WaitUntilQuiet(std::chrono::milliseconds quiet, std::chrono::milliseconds timeout) {
  const Clock::time_point end = Clock::now() + timeout;
  Clock::time_point lastByte = Clock::now();
  const auto step = std::chrono::milliseconds(10);
  while (Clock::now() < end && Clock::now() - lastByte < quiet) {
    const size_t before = caller_->Received().size();
    caller_->Pump(step);
    bool consoleSpoke = false;
    if (console_) {
      console_->Pump();
      consoleSpoke = !console_->Received().empty();
      console_->ClearReceived();
    }
    if (caller_->Received().size() != before || consoleSpoke) lastByte = Clock::now();
  }
}

bool DoorRun::BackToCatalogue() {
  WaitUntilQuiet(std::chrono::milliseconds(30));
  for (int attempt = 0; attempt < 6; ++attempt) {
    caller_->ClearReceived();
    caller_->Send(PromptShown(*caller_, kViewerPrompt) ? "q" : "\r");
    // Every screen the key can lead to (the catalogue, a book, the help
    // screen) starts with a clear; what follows it shows where it led.
    caller_->WaitFor(
        [&] {
          PumpConsole();
          return caller_->Received().find("\x1b[2J") != std::string::npos;
        },
        std::chrono::milliseconds(1500));
    WaitUntilQuiet(std::chrono::milliseconds(30));
    if (caller_->Received().find("\x1b[2J") != std::string::npos &&
        PromptShown(*caller_, kMenuPrompt)) {
      return true;
    }
  }
  return false;
}

int DoorRun::WaitForExit(std::chrono::milliseconds timeout, std::chrono::milliseconds* took) {
  const Clock::time_point start = Clock::now();
  int code = door_->Wait(timeout);
  if (took != nullptr) {
    *took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
  }
  return code;
}

std::string DoorRun::AfterExitFaults(bool errorLogExpected) {
  std::string faults;
  // The door is gone; its session must be empty (a shell it started, or
  // anything that shell ran, would still be there).
  for (int i = 0; i < 50 && !SessionMembers(door_->Pid()).empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  const std::string left = DescribeSession(door_->Pid());
  if (!left.empty()) faults += "processes left behind:\n" + left;
  const fs::path dropDir = (fs::path(dir_.Path()) / options_.dropFileName).parent_path();
  for (const std::string& name : TemporaryFilesIn(dropDir.string())) {
    faults += "temporary file left: " + name + "\n";
  }
  if (!errorLogExpected && dir_.Exists("GHOUSE.ERR")) {
    faults += "error log written: " + dir_.ReadFile("GHOUSE.ERR") + "\n";
  }
  return faults;
}

std::string DoorRun::Diagnostics() const {
  std::string text = "caller's screen:\n" + caller_->Screen();
  if (console_) text += "console:\n" + console_->Screen();
  text += "door.log:\n" + dir_.ReadFile("door.log");
  return text;
}

}  // namespace e2e
