// TRIBBS.SYS, the 18-line text drop file whose lines are used as they stand
// (only the flag and name lines named below are trimmed): its table of
// lines, read at start, written back at exit.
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

constexpr int kLines = 18;
constexpr int kUserRecordLine = 1;
constexpr int kUserNameLine = 2;
constexpr int kExpertLine = 5;
constexpr int kAnsiLine = 6;
constexpr int kMinutesLeftLine = 7;
constexpr int kConnectSpeedLine = 13;
constexpr int kLockedSpeedLine = 14;
constexpr int kErrorCorrectedLine = 16;
constexpr int kSysopNameLine = 18;

// Line n of the file is kLayout[n - 1].
constexpr LineField kLayout[kLines] = {
    dropfiles::OwnLine(),                      // 1  user record
    dropfiles::OwnLine(),                      // 2  user name
    dropfiles::TextLine(&S::password),         // 3
    dropfiles::Int32Line(&S::securityLevel),   // 4
    dropfiles::OwnLine(),                      // 5  expert mode
    dropfiles::OwnLine(),                      // 6  ANSI, "Y" or "N"
    dropfiles::OwnLine(),                      // 7  minutes left
    dropfiles::TextLine(&S::homePhone),        // 8
    dropfiles::TextLine(&S::city),             // 9
    dropfiles::TextLine(&S::birthDate),        // 10
    dropfiles::Int16Line(&S::nodeNumber),      // 11
    dropfiles::Int16Line(&S::comPort),         // 12
    dropfiles::OwnLine(),                      // 13 connect speed, "0" for local
    dropfiles::OwnLine(),                      // 14 locked speed, "0" for the same
    dropfiles::KeptTextLine(),                 // 15
    dropfiles::OwnLine(),                      // 16 error-corrected, "Y" or "N"
    dropfiles::TextLine(&S::dropFileBbsName),  // 17
    dropfiles::OwnLine(),                      // 18 sysop's name
};

std::string YesNo(bool yes) { return yes ? "Y" : "N"; }

void ReadOwnLine(int line, const std::string& value) {
  S& s = DoorSession;
  switch (line) {
    case kUserRecordLine:
      s.userRecord = TextToInt16(value);
      SetSysopFromRecord(s.userRecord);
      break;
    case kUserNameLine: {
      // Untrimmed: a leading blank leaves an empty first name.
      s.userName = value;
      const size_t blank = value.find(' ');
      if (blank != std::string::npos) s.firstName = value.substr(0, blank);
      break;
    }
    case kExpertLine:
      s.expertMode = Trim(value);
      break;
    case kAnsiLine:
      s.ansiTerminal = Trim(value) == "Y" ? -1 : 0;
      break;
    case kMinutesLeftLine:
      s.minutesLeftAtStart = TextToInt16(value);
      break;
    case kConnectSpeedLine:
      s.connectSpeed = value == "0" ? "LOCAL" : value;
      break;
    case kLockedSpeedLine:
      s.lockedSpeed = value == "0" ? s.connectSpeed : value;
      break;
    case kErrorCorrectedLine:
      s.errorCorrected = Trim(value) == "Y" ? -1 : 0;
      break;
    case kSysopNameLine: {
      s.sysopName = Trim(value);
      const size_t blank = s.sysopName.find(' ');
      if (blank != std::string::npos) {
        s.sysopFirstName = s.sysopName.substr(0, blank);
        s.sysopLastName = s.sysopName.substr(blank + 1);
      }
      break;
    }
  }
}

std::string WrittenOwnLine(int line) {
  const S& s = DoorSession;
  switch (line) {
    case kUserRecordLine:
      return std::to_string(s.userRecord);
    case kUserNameLine:
      return s.userName;
    case kExpertLine:
      return s.expertMode;
    case kAnsiLine:
      return YesNo(s.ansiTerminal == -1);
    case kMinutesLeftLine:
      return std::to_string(s.minutesLeft);
    case kConnectSpeedLine:
      return s.connectSpeed == "LOCAL" ? "0" : s.connectSpeed;
    case kLockedSpeedLine:
      return s.lockedSpeed == "LOCAL" ? "0" : s.lockedSpeed;
    case kErrorCorrectedLine:
      return YesNo(s.errorCorrected == -1);
    case kSysopNameLine:
      return s.sysopName;
  }
  return std::string();
}

}  // namespace

void ReadTribbs() {
  platform::ErrorLocation scope(kLocReadTribbs);
  S& s = DoorSession;
  s.dropFileKind = kDropTribbs;
  RequireDropFile(s.dropFilePath, kLocReadTribbs);
  dropfiles::ReadLines(kLayout, ReadDropFileLines(s.dropFilePath, kLines, false), ReadOwnLine);

  // The file gives no logon time, call count or previous call.
  s.localDisplayOn = -1;
  s.logonTime = platform::Current().TimeOfDay().substr(0, 5);
  SetLogonMinute();
  s.timesOn = 1;
  s.lastCallDate = "01-01-80";
}

void WriteTribbs() {
  platform::ErrorLocation scope(kLocWriteTribbs);
  WriteDropFileLines(DoorSession.dropFilePath, dropfiles::WrittenLines(kLayout, WrittenOwnLine));
}
