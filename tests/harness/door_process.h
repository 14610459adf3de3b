// Starting the real lampwright binary for an end-to-end test: in its own
// working directory, in a new session (so it has no controlling terminal of
// the test's), with the environment the test gives it.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <map>
#include <string>
#include <vector>

namespace e2e {

/// The door under test: the one this build made, or the installed one that
/// LAMPWRIGHT_DOOR_UNDER_TEST names (the package test runs the tests on it).
std::string DoorBinary();

class DoorProcess {
 public:
  /// Starts `binary` with `arguments` in `directory`. `environment` is added
  /// to (and overrides) the test's own. Standard input is /dev/null unless
  /// `stdinPath` names a file or terminal; output goes to door.log there.
  DoorProcess(const std::string& binary, const std::vector<std::string>& arguments,
              const std::string& directory, const std::map<std::string, std::string>& environment,
              const std::string& stdinPath = "/dev/null");
  /// Kills the door if it still runs.
  ~DoorProcess();
  DoorProcess(const DoorProcess&) = delete;
  DoorProcess& operator=(const DoorProcess&) = delete;

  pid_t Pid() const { return pid_; }
  /// Waits for the door to end; its exit code, or -1 when it did not end
  /// within `timeout` (or ended by a signal: -2).
  int Wait(std::chrono::milliseconds timeout = std::chrono::seconds(10));
  bool Running();
  /// CPU time the door has used so far, from /proc.
  double CpuSeconds() const;

 private:
  pid_t pid_ = -1;
  bool reaped_ = false;
  int status_ = 0;
};

}  // namespace e2e
