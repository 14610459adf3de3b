// A caller's session whose sysop console is reached through the node's
// console socket, in a runtime folder of the test's own, and the command
// lines of `lampwright console` there.
#pragma once

#include <string>

#include "tests/harness/door_directory.h"
#include "tests/harness/door_run.h"

namespace e2e {

struct ConsoleSession {
  DoorDirectory runtime;  // XDG_RUNTIME_DIR
  DoorDirectory client;   // where the sysop runs lampwright console
  DoorRun run;

  explicit ConsoleSession(DoorRunOptions options = {});

  std::string Folder() const { return runtime.PathOf("lampwright"); }
  std::string Socket() const { return Folder() + "/node1.sock"; }
  /// The command line of lampwright console, as the sysop types it.
  std::string Command(const std::string& words) const;
  /// What `lampwright console` prints (after a line saying so when it fails).
  std::string Listing();
};

}  // namespace e2e
