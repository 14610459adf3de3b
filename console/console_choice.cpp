#include "console/console_choice.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace platform {

namespace {

// The controlling terminal of the door's session.
unsigned long ControllingTerminal() { return TerminalDeviceOfPath("/dev/tty"); }

}  // namespace

unsigned long TerminalDeviceOfFd(int fd) {
  if (fd < 0 || isatty(fd) != 1) return 0;
  // TIOCGDEV names the terminal itself, also through /dev/tty, whose own
  // device number is the same for every process.
  unsigned int encoded = 0;
  if (ioctl(fd, TIOCGDEV, &encoded) == 0) {
    return makedev((encoded & 0xfff00) >> 8, (encoded & 0xff) | ((encoded >> 12) & 0xfff00));
  }
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode)) return 0;
  return st.st_rdev;
}

unsigned long TerminalDeviceOfPath(const std::string& path) {
  int fd = open(path.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return 0;
  unsigned long device = TerminalDeviceOfFd(fd);
  close(fd);
  return device;
}

bool ConsoleMayUse(unsigned long device, const CallerConnection& caller) {
  if (caller.local || device == 0) return true;
  if (caller.lineTerminal != 0 && device == caller.lineTerminal) return false;
  if (!caller.lineOpen || caller.lineIsStdio) {
    for (unsigned long callers :
         {TerminalDeviceOfFd(0), TerminalDeviceOfFd(1), ControllingTerminal()}) {
      if (callers != 0 && device == callers) return false;
    }
  }
  return true;
}

std::string ChooseConsoleTerminal(const std::string& named, const CallerConnection& caller) {
  if (named == "none") return "";
  if (!named.empty()) return ConsoleMayUse(TerminalDeviceOfPath(named), caller) ? named : "";
  return caller.local ? "/dev/tty" : "";
}

}  // namespace platform
