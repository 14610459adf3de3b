// DORINFOx.DEF, the 13-line text drop file whose name carries the node: its
// table of lines, read into the session at start and written back at exit.
#include <string>
#include <vector>

#include "dropfiles/dropfiles.h"
#include "dropfiles/formats.h"
#include "dropfiles/line_table.h"
#include "platform/system.h"
#include "runtime/conversions.h"
#include "runtime/error_table.h"
#include "runtime/run_time_error.h"
#include "session/session.h"

namespace {

using dropfiles::LineField;
using S = DoorSessionRecord;

constexpr int kLines = 13;
constexpr int kPortLine = 4;
constexpr int kSpeedLine = 5;
constexpr int kGraphicsLine = 10;
constexpr int kSecurityLine = 11;
constexpr int kMinutesLine = 12;
constexpr int kLastLine = 13;
// The x of DORINFOx.DEF is the 8th of the name's 12 characters.
constexpr size_t kNameLength = 12;
constexpr size_t kNodeCharacter = 7;

// Line n of the file is kLayout[n - 1].
constexpr LineField kLayout[kLines] = {
    dropfiles::OwnLine(),                // 1  BBS name
    dropfiles::KeptTextLine(),           // 2  sysop's first name
    dropfiles::KeptTextLine(),           // 3  sysop's last name
    dropfiles::OwnLine(),                // 4  COM port name, "COM1"
    dropfiles::OwnLine(),                // 5  "2400 BAUD,N,8,1"
    dropfiles::KeptTextLine(),           // 6  networked
    dropfiles::TextLine(&S::firstName),  // 7
    dropfiles::TextLine(&S::lastName),   // 8
    dropfiles::TextLine(&S::city),       // 9
    dropfiles::OwnLine(),                // 10 graphics mode
    dropfiles::OwnLine(),                // 11 security level
    dropfiles::OwnLine(),                // 12 minutes left
    dropfiles::KeptTextLine(),           // 13 optional
};

void ReadOwnLine(int line, const std::string& value) {
  S& s = DoorSession;
  switch (line) {
    case 1:
      s.dropFileBbsName = value;
      break;
    case kPortLine:
      s.comPortName = value;
      break;
    case kSpeedLine: {
      s.kept.text[line] = value;
      const size_t blank = value.find(' ');
      if (blank != std::string::npos) s.connectSpeed = value.substr(0, blank);
      break;
    }
    case kGraphicsLine:
      s.graphicsMode = value;
      s.ansiColor = value == "0" ? 0 : -1;
      break;
    case kSecurityLine:
      s.securityLevel = TextToInt32(value);
      break;
    case kMinutesLine:
      s.minutesLeftAtStart = TextToInt16(value);
      break;
  }
}

std::string WrittenOwnLine(int line) {
  const S& s = DoorSession;
  switch (line) {
    case 1:
      return Trim(s.dropFileBbsName);
    case kPortLine:
      return s.localMode == 1 ? "COM0" : s.comPortName;
    case kSpeedLine:
      return dropfiles::KeptText(line);
    case kGraphicsLine:
      return s.graphicsMode;
    // The board reads both numbers back with their leading blank.
    case kSecurityLine:
      return NumberWithSign(s.securityLevel);
    case kMinutesLine:
      return NumberWithSign(s.minutesLeft);
  }
  return std::string();
}

}  // namespace

void ReadDorinfo() {
  platform::ErrorLocation scope(kLocReadDorinfo);
  S& s = DoorSession;
  s.dropFileKind = kDropDorinfo;
  RequireDropFile(s.dropFilePath, kLocReadDorinfo);
  dropfiles::ReadLines(kLayout, ReadDropFileLines(s.dropFilePath, kLines, true), ReadOwnLine);

  if (PortFromName(s.comPortName)) {
    s.localMode = 0;
  } else {
    s.localMode = 1;
    s.isSysop = 1;
  }
  const std::string& path = s.dropFilePath;
  const std::string name =
      path.size() > kNameLength ? path.substr(path.size() - kNameLength) : path;
  s.nodeNumber = name.size() > kNodeCharacter ? TextToInt16(name.substr(kNodeCharacter, 1)) : 0;
  if (s.nodeNumber < 1) s.nodeNumber = 1;

  // The file gives no logon time, call count or previous call.
  s.localDisplayOn = -1;
  s.lockedSpeed = s.connectSpeed;
  s.logonTime = platform::Current().TimeOfDay().substr(0, 5);
  SetLogonMinute();
  s.timesOn = 1;
  s.lastCallDate = "01-01-80";
  s.userName = s.firstName + " " + s.lastName;
}

void WriteDorinfo() {
  platform::ErrorLocation scope(kLocWriteDorinfo);
  std::vector<std::string> lines = dropfiles::WrittenLines(kLayout, WrittenOwnLine);
  // The board's file had 12 lines when the 13th was empty.
  if (lines[kLastLine - 1].empty()) lines.pop_back();
  WriteDropFileLines(DoorSession.dropFilePath, lines);
}
