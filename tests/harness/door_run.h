// One door session as the fault and sysop tests drive it: a working directory
// with small books and the DOOR.SYS fixture, the caller on a pty, optionally
// the sysop's console on a second pty, the real binary, and whatever is left
// of its process session killed at the end.
#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tests/harness/caller_terminal.h"
#include "tests/harness/door_directory.h"
#include "tests/harness/door_process.h"
#include "tests/harness/process_session.h"

namespace e2e {

extern const char kMenuPrompt[];
extern const char kViewerPrompt[];

/// The path of libfaketime, empty when it is not installed.
std::string FakeTimeLibrary();

struct DoorRunOptions {
  /// The sysop's console on a pty of its own (else LAMPWRIGHT_CONSOLE=none).
  bool console = false;
  /// Added to the door's environment (LAMPWRIGHT_COM1 and the console are
  /// set unless named here).
  std::map<std::string, std::string> environment = {};
  /// The drop file's text; empty for the DOOR.SYS fixture.
  std::string dropFile = "";
  /// Where the drop file lives, relative to the working directory.
  std::string dropFileName = "door.sys";
  /// Lines of each stand-in book; 0 writes no books.
  int bookLines = 40;
  /// The King James book files instead, when the build made them (else the
  /// stand-in books): KingJames() says which.
  bool kingJames = false;
  /// The caller's terminal decodes UTF-8 (else it shows single bytes).
  bool utf8Caller = false;
  /// The door's command line; empty for the configuration file's path.
  /// "{dir}" in a word stands for the working directory.
  std::vector<std::string> arguments = {};
  /// Run the door through "/bin/sh -c" with this command (the door's own
  /// command line follows as "$@"), e.g. to give it other descriptors.
  std::string shellWrapper = "";
};

class DoorRun {
 public:
  explicit DoorRun(DoorRunOptions options = {});
  ~DoorRun();
  DoorRun(const DoorRun&) = delete;
  DoorRun& operator=(const DoorRun&) = delete;

  /// Starts the door; does not wait.
  void Launch();
  /// Starts the door and waits for the catalogue's prompt; false (and `why`
  /// said) when it does not come.
  bool Start(std::string* why);

  DoorDirectory& Dir() { return dir_; }
  const DoorDirectory& Dir() const { return dir_; }
  /// Whether the books are the King James files (with `kingJames`).
  bool KingJames() const { return kingJames_; }
  /// The environment added for the door; changes count until Launch().
  std::map<std::string, std::string>& Environment() { return options_.environment; }
  /// Makes the sysop's shell (SHELL) a script that only leaves the file
  /// "shell-ran" behind, so a test can tell whether F5 ran it.
  void UseMarkingShell();
  CallerTerminal& Caller() { return *caller_; }
  /// The sysop's console; only with `console` set.
  CallerTerminal& Console() { return *console_; }
  DoorProcess& Door() { return *door_; }
  pid_t Pid() const { return door_ ? door_->Pid() : -1; }

  /// Reads what the door drew on the console meanwhile (nothing without
  /// one). A console nobody reads fills its pty and stalls the door, so a
  /// test that waits on the caller calls this in its wait conditions.
  void PumpConsole() {
    if (!console_) return;
    console_->Pump();
    console_->ClearReceived();  // the screen is what counts; keep no history
  }
  /// Reads both terminals until neither has had anything from the door for
  /// `quiet` (at most `timeout`): the door has then worked through its input.
  void WaitUntilQuiet(std::chrono::milliseconds quiet,
                      std::chrono::milliseconds timeout = std::chrono::seconds(10));

  /// Whether row 23 of `terminal` starts with `prompt`.
  static bool PromptShown(const CallerTerminal& terminal, const std::string& prompt);
  /// Waits until the caller sees `prompt` on row 23.
  bool WaitForPrompt(const std::string& prompt,
                     std::chrono::milliseconds timeout = std::chrono::seconds(15));

  /// Leads the caller back to a freshly drawn catalogue from wherever keys
  /// left the session: Enter ends a prompt or the help screen, Q leaves a
  /// book. False when the catalogue does not come.
  bool BackToCatalogue();

  /// Waits for the door to end; the exit code (-1 still running, -2 killed
  /// by a signal) and how long it took.
  int WaitForExit(std::chrono::milliseconds timeout, std::chrono::milliseconds* took = nullptr);
  /// What is wrong after the door ended: processes left, temporary files,
  /// an error log; empty when nothing. `errorLogExpected` skips the last.
  std::string AfterExitFaults(bool errorLogExpected = false);
  /// The caller's screen, the console's and the door's own output.
  std::string Diagnostics() const;

 private:
  DoorRunOptions options_;
  DoorDirectory dir_;
  std::unique_ptr<CallerTerminal> caller_;
  std::unique_ptr<CallerTerminal> console_;
  std::unique_ptr<DoorProcess> door_;
  bool kingJames_ = false;
  SessionReaper reaper_;
};

}  // namespace e2e
