#include "tests/harness/console_session.h"

#include <chrono>
#include <string>

#include "tests/harness/door_process.h"
#include "tests/harness/process_session.h"

namespace e2e {

namespace {

DoorRunOptions WithRuntime(DoorRunOptions options, const DoorDirectory& runtime) {
  options.environment["XDG_RUNTIME_DIR"] = runtime.Path();
  return options;
}

}  // namespace

ConsoleSession::ConsoleSession(DoorRunOptions options) : run(WithRuntime(options, runtime)) {}

std::string ConsoleSession::Command(const std::string& words) const {
  return "XDG_RUNTIME_DIR='" + runtime.Path() + "' PS1='sysop$ ' ENV= SHELL=/bin/sh '" +
         DoorBinary() + "' console " + words;
}

std::string ConsoleSession::Listing() {
  DoorProcess lister(DoorBinary(), {"console"}, client.Path(),
                     {{"XDG_RUNTIME_DIR", runtime.Path()}});
  SessionReaper reaper(lister.Pid());
  const int code = lister.Wait(std::chrono::seconds(10));
  const std::string output = client.ReadFile("door.log");
  client.WriteFile("door.log", "");
  // A listing that failed says so, so no test takes it for a listing.
  if (code != 0) return "lampwright console ended with " + std::to_string(code) + ": " + output;
  return output;
}

}  // namespace e2e
