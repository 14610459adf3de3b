// DOOR32.SYS, the eleven-line drop file that BBS packages on Linux and
// Windows write today. It names the caller's line by comm type and handle;
// it is read at start and not written back (boards do not read it).
#include "dropfiles/door32_sys.h"

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "dropfiles/dropfiles.h"
#include "dropfiles/formats.h"
#include "platform/descriptors.h"
#include "platform/system.h"
#include "runtime/conversions.h"
#include "runtime/error_table.h"
#include "runtime/run_time_error.h"
#include "serial/port.h"
#include "session/session.h"

namespace {

using platform::DescriptorType;
using S = DoorSessionRecord;

constexpr int kLines = 11;
// Line numbers.
constexpr int kCommType = 1;  // 0 local, 1 serial, 2 telnet
constexpr int kHandle = 2;
constexpr int kBaud = 3;
constexpr int kSoftware = 4;    // BBS software name and version
constexpr int kUserRecord = 5;  // 1-based
constexpr int kRealName = 6;
constexpr int kAlias = 7;
constexpr int kSecurity = 8;
constexpr int kMinutesLeft = 9;
constexpr int kEmulation = 10;  // 0 ASCII, 1 ANSI, 2 Avatar, 3 RIP, 4 Max Graphics
constexpr int kNode = 11;

constexpr int kLocal = 0;
constexpr int kSerial = 1;
// Avatar, RIP and Max Graphics terminals all understand ANSI colour.
constexpr int kFirstAnsi = 1;
constexpr int kLastAnsi = 4;
// The most minutes the session record holds.
constexpr int16_t kMostMinutes = std::numeric_limits<int16_t>::max();

// A number that is only looked at, never stored: anything beyond an int
// (a Windows handle, garbage) counts as -1, no descriptor.
int Look(const std::string& text) {
  const double value = DecimalValue(text);
  if (!(value >= std::numeric_limits<int>::min() && value <= std::numeric_limits<int>::max())) {
    return -1;
  }
  return static_cast<int>(RoundHalfEven(value));
}

}  // namespace

std::string Door32LineSpec(int commType, int handle) {
  const DescriptorType type = platform::DescriptorKind(handle);
  const std::string fd = "fd:" + std::to_string(handle);
  if (commType == kLocal) return "";
  if (commType == kSerial) {
    // The board handed the open tty over; else the port's own line.
    return type == DescriptorType::kTty ? fd : "";
  }
  // Telnet, and any type a newer board may add: a descriptor handed over.
  switch (type) {
    case DescriptorType::kSocket:
      // The caller's own connection, whose telnet the board has negotiated
      // already: the door filters telnet and doubles 0xFF, but offers
      // nothing (a board relaying the socket as plain data would show the
      // offers to the caller).
      return "telnet-negotiated:" + fd;
    case DescriptorType::kTty:
    case DescriptorType::kPipe:
      // A pty or pipe the board made: it relays telnet itself.
      return handle == 0 ? "stdio" : fd;
    case DescriptorType::kNone:
    case DescriptorType::kOther:
      break;
  }
  // Handle 0 on a board that closed it, -1, or a number the door did not
  // inherit: the caller is on standard input and output.
  return "stdio";
}

void ReadDoor32Sys() {
  platform::ErrorLocation scope(kLocReadDoor32Sys);
  S& s = DoorSession;
  s.dropFileKind = kDropDoor32;
  RequireDropFile(s.dropFilePath, kLocReadDoor32Sys);
  const std::vector<std::string> lines = ReadDropFileLines(s.dropFilePath, kLines, true);
  auto line = [&lines](int number) -> const std::string& { return lines[number - 1]; };

  const int commType = Look(line(kCommType));
  if (commType == kLocal) {
    s.comPort = 0;
    s.comPortName = "COM0:";
    s.connectSpeed = "LOCAL";
    s.lockedSpeed = "LOCAL";
    PortSetLineSpec("");
  } else {
    // Port 1 carries the line; LAMPWRIGHT_COM1 still overrides the handle.
    s.comPort = 1;
    s.comPortName = "COM1:";
    s.connectSpeed = line(kBaud);
    s.lockedSpeed = s.connectSpeed;
    PortSetLineSpec(Door32LineSpec(commType, Look(line(kHandle))));
  }
  s.dropFileBbsName = line(kSoftware);
  // Where the sysop named no board (the settings' board_name in the -D form),
  // the board's own line names it: one board writes its name there, others
  // their software's.
  if (Trim(s.bbsName).empty()) s.bbsName = Trim(s.dropFileBbsName);
  s.userRecord = TextToInt16(line(kUserRecord));
  SetSysopFromRecord(s.userRecord);
  s.userName = line(kRealName);
  s.aliasName = line(kAlias);
  // A board that gives only the alias still names the caller on the status
  // line.
  if (s.userName.empty()) s.userName = s.aliasName;
  s.securityLevel = TextToInt32(line(kSecurity));
  // Boards write large numbers for unlimited time: the most the door holds.
  const double minutes = DecimalValue(line(kMinutesLeft));
  s.minutesLeftAtStart = minutes > kMostMinutes ? kMostMinutes : TextToInt16(line(kMinutesLeft));
  s.graphicsMode = line(kEmulation);
  const int emulation = Look(s.graphicsMode);
  // ANSI, Avatar, RIP and Max Graphics terminals all understand ANSI: the
  // board says so, even when the terminal answers no cursor-position request.
  const bool ansi = emulation >= kFirstAnsi && emulation <= kLastAnsi;
  s.ansiColor = ansi ? -1 : 0;
  if (ansi) s.ansiTerminal = -1;
  s.nodeNumber = TextToInt16(line(kNode));
  if (s.nodeNumber < 1) s.nodeNumber = 1;

  // The file gives no logon time, call count or previous call: the caller
  // logged on just now, for one call, today.
  s.localDisplayOn = -1;
  s.logonTime = platform::Current().TimeOfDay().substr(0, 5);
  SetLogonMinute();
  s.timesOn = 1;
  const std::string date = platform::Current().Date();  // MM-DD-YYYY
  s.lastCallDate = date.substr(0, 6) + date.substr(date.size() - 2);
}
