// Lampwright: the program a BBS starts for one caller.
#include "app/reader.h"
#include "door/error_trap.h"
#include "platform/system_linux.h"
#include "serial/port.h"

int main(int argc, char** argv) {
  std::unique_ptr<platform::System> system = platform::MakeLinuxSystem(argc, argv);
  platform::SetCurrent(system.get());
  PortInstallSignalHandlers();
  int code = RunDoor(RunReader);
  platform::SetCurrent(nullptr);
  system.reset();  // restores the sysop's terminal
  return code;
}
