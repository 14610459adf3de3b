// Start-up with any command tail and configuration file: the input is the
// tail, then "\n--\n" and READER.CFG, then "\n--\n" and what the caller's
// terminal sends while the door asks for its cursor position. A DOOR.SYS and
// a GTUSER.BBS of a board are there for the configuration to name. The door starts, detects the
// terminal and leaves through the exit (writing the drop file back), or ends
// on the way; a failure leaves a well-formed line in the log.
#include <string>
#include <string_view>

#include "door/shutdown.h"
#include "fuzz/fuzz_door.h"
#include "fuzz/fuzz_target.h"
#include "runtime/conversions.h"
#include "runtime/files.h"
#include "session/configuration.h"
#include "session/session.h"
#include "startup/startup.h"

namespace {

// A GTUSER.BBS, whose port and node come from configuration lines 5 and 6.
constexpr std::string_view kGtuser = "A JOHN DOE 123 2400,19200 ANSI 06/11/93 60 45 12:50\r\n";

// The first word of the tail as start-up reads it: the configuration path.
std::string ConfigurationPath(std::string_view tail) {
  tail = tail.substr(0, tail.find_first_of(std::string_view("\r\0", 2)));
  const size_t from = tail.find_first_not_of(" \t");
  if (from == std::string_view::npos) return "";
  tail.remove_prefix(from);
  return std::string(tail.substr(0, tail.find_first_of(" \t")));
}

// Line 1 of the configuration as start-up prepares it: the drop-file path.
std::string DropFilePath(std::string_view config) {
  // A line ends at CR LF, LF or CR, as the door's line input reads it.
  const std::string_view line = config.substr(0, config.find_first_of("\r\n"));
  return ReplaceConfigNames(ToUpper(Trim(std::string(line))));
}

// The port is not checked: GTUSER.BBS takes it from configuration line 5 as
// any number, and a port the machine lacks ends the door with error 68.
void ExpectSoundSession() {
  if (DoorSession.localMode != 0 && DoorSession.localMode != 1) {
    fuzz::Fail("localMode " + std::to_string(DoorSession.localMode) + " after start-up");
  }
  if (DoorSession.cursorRow < 1 || DoorSession.cursorRow > 23 || DoorSession.cursorColumn < 1 ||
      DoorSession.cursorColumn > 80) {
    fuzz::Fail("output cursor outside the door's rows after start-up");
  }
}

int FuzzConfig(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::string_view tail = fuzz::Part(input, 0);
  const std::string_view config = fuzz::Part(input, 1);
  const std::string_view reply = fuzz::Part(input, 2);

  fuzz::FuzzDoor& door = fuzz::FuzzDoor::Get();
  platform::MemorySystem& system = door.Begin();
  system.SetEnv("PCBDRIVE", "C:");
  system.SetEnv("PCBDIR", "PCB");
  system.SetEnv("PCBNODE", "1");
  system.SetEnv("WCNODEID", "2");
  system.SetEnv("IRQ", "5");
  // The door reads and writes the files these name: they stay in the sandbox.
  if (fuzz::LeavesDirectory(ConfigurationPath(tail)) ||
      fuzz::LeavesDirectory(DropFilePath(config))) {
    door.Finish();
    return 0;
  }
  system.SetCommandTail(std::string(tail));
  door.WriteFile("READER.CFG", config);
  door.WriteFile("DOOR.SYS", fuzz::kCallerDoorSys);
  door.WriteFile("GTUSER.BBS", kGtuser);
  system.CallerSends(std::string(reply), 1.0);

  const fuzz::End end = door.Run([&] {
    StartSession();
    ExpectSoundSession();
    platform::files::CloseAll();
    DetectTerminal();
    ExitDoor("Y");
  });
  if (end == fuzz::End::kReturned) fuzz::Fail("the exit returned");
  const int logged = door.LoggedErrors();
  if (logged > 1) fuzz::Fail("one start-up logged several errors");
  door.Finish();
  return 0;
}

}  // namespace

LAMPWRIGHT_FUZZ_TARGET("config", FuzzConfig)
