// Lampwright: the program a BBS starts for one caller.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/reader.h"
#include "console/console_command.h"
#include "door/error_trap.h"
#include "machine/system_linux.h"
#include "platform/signals.h"
#include "serial/linux_line.h"
#include "session/session_log.h"
#include "session/settings.h"
#include "startup/run_door.h"

namespace {

constexpr const char kUsage[] =
    "Usage: lampwright CONFIG-FILE [/FD] [/n]\n"
    "       lampwright -D DROP-FILE [-N NODE] [/FD]\n"
    "       lampwright LOCAL\n"
    "       lampwright console [NODE]\n"
    "       lampwright --help | -h | --version\n"
    "\n"
    "Lampwright is a BBS door for reading the Bible. Run it in the directory that\n"
    "holds the book files \"1\" to \"66\" (made by lampwright-books).\n"
    "\n"
    "  CONFIG-FILE   four lines: the drop file's path (%PCBDRIVE%, %PCBDIR%,\n"
    "                %PCBNODE% and %WCNODEID% replaced from the environment), the\n"
    "                board's name, the sysop's first and last names; GTUSER.BBS\n"
    "                adds the port and the node as lines 5 and 6\n"
    "  -D DROP-FILE  the drop file itself (DOOR.SYS, DOOR32.SYS, PCBOARD.SYS,\n"
    "                USERS.SYS, DORINFOx.DEF, CALLINFO.BBS, SFDOORS.DAT, GTUSER.BBS,\n"
    "                TRIBBS.SYS, USERINFO.DAT; the name's ending picks the kind);\n"
    "                the board's and sysop's names come from lampwright.ini\n"
    "  -N NODE       the node number (else the drop file's)\n"
    "  LOCAL         a session for the sysop on this terminal, no board or line\n"
    "  /FD           drive the line through the FOSSIL-style open\n"
    "  /n            an interrupt number (no effect on Linux)\n"
    "  console       lists the nodes whose door runs (caller, screen, minutes left)\n"
    "  console NODE  attaches this terminal to that node's sysop console; every\n"
    "                sysop key works there, Ctrl-] detaches; a second attach\n"
    "                takes the console over\n"
    "\n"
    "Environment:\n"
    "  LAMPWRIGHT_COM<n>    the line of port n: a tty path, fd:N, stdio, with\n"
    "                       telnet: in front for a telnet line (unset: standard\n"
    "                       input and output when they are a terminal or socket,\n"
    "                       else /dev/ttyS<n-1>)\n"
    "  LAMPWRIGHT_CONSOLE   a terminal to show the sysop's console on (/dev/pts/N),\n"
    "                       or none\n"
    "  LAMPWRIGHT_DRIVE_C   the directory the C: drive of DOS paths stands for\n"
    "  SHELL                the sysop's shell (F5); on an attached console, the\n"
    "                       shell of the one who runs lampwright console\n"
    "  XDG_RUNTIME_DIR      the console sockets are in $XDG_RUNTIME_DIR/lampwright,\n"
    "                       else in run/ of the door's directory, unless\n"
    "                       lampwright.ini's runtime names their folder\n"
    "  PCBDRIVE PCBDIR PCBNODE WCNODEID   replaced in the drop file's path\n"
    "\n"
    "Settings: lampwright.ini in the door's directory (style, charset,\n"
    "translations, bookmarks, log, board_name, sysop_first_name,\n"
    "sysop_last_name, runtime); see lampwright.ini.sample. Failures: GHOUSE.ERR\n"
    "and lampwright.log there. Exit status: 0 ended well, 1 a run-time error\n"
    "ended the session (the drop file not written back), 2 it could not start.\n";

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2) {
    const char* first = argv[1];
    if (std::strcmp(first, "--help") == 0 || std::strcmp(first, "-h") == 0) {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (std::strcmp(first, "--version") == 0) {
      std::puts("Lampwright 1.0");
      return 0;
    }
    if (std::strcmp(first, "console") == 0) {
      // lampwright.ini may name the folder of the console sockets.
      std::unique_ptr<platform::System> system =
          platform::MakeLinuxSystem(argc, argv, serial::LinuxLineDriver());
      platform::SetCurrent(system.get());
      const std::string runtime = settings::Load().runtime;
      platform::SetCurrent(nullptr);
      return platform::RunConsoleCommand(std::vector<std::string>(argv + 2, argv + argc), runtime);
    }
  }
  std::string failure;
  std::string logTrouble;
  int code = 0;
  {
    std::unique_ptr<platform::System> system =
        platform::MakeLinuxSystem(argc, argv, serial::LinuxLineDriver());
    platform::SetCurrent(system.get());
    platform::InstallSignalHandlers();
    code = RunDoor(RunReader);
    failure = StartupFailure();
    logTrouble = session_log::Trouble();
    platform::SetCurrent(nullptr);
  }  // the system goes: the sysop's terminal is restored
  // Said once the sysop's terminal is back (mid-session, standard error may
  // be the caller's line or the console's screen).
  if (!logTrouble.empty()) std::fprintf(stderr, "%s\n", logTrouble.c_str());
  if (!failure.empty()) std::fprintf(stderr, "%s\n", failure.c_str());
  return code;
}
