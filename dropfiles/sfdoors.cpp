// SFDOORS.DAT, the 33-line text drop file with times in seconds and flags as
// "TRUE" or "FALSE": its table of lines, read at start, written back at exit.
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

constexpr int kLines = 33;
constexpr int kSpeedLine = 5;
constexpr int kMinutesLeftLine = 7;
constexpr int kAnsiLine = 10;
constexpr int kLogonSecondsLine = 15;
constexpr int kErrorCorrectedLine = 21;
constexpr int kLastLine = 33;

// Line n of the file is kLayout[n - 1].
constexpr LineField kLayout[kLines] = {
    dropfiles::Int16Line(&S::userRecord),     // 1
    dropfiles::TextLine(&S::userName),        // 2
    dropfiles::TextLine(&S::password),        // 3
    dropfiles::TextLine(&S::firstName),       // 4
    dropfiles::OwnLine(),                     // 5  connect speed, "0" for local
    dropfiles::Int16Line(&S::comPort),        // 6
    dropfiles::OwnLine(),                     // 7  minutes left
    dropfiles::Kept32Line(),                  // 8
    dropfiles::KeptTextLine(),                // 9
    dropfiles::OwnLine(),                     // 10 ANSI, "TRUE" or "FALSE"
    dropfiles::Int32Line(&S::securityLevel),  // 11
    dropfiles::Int32Line(&S::uploads),        // 12
    dropfiles::Int32Line(&S::downloads),      // 13
    dropfiles::Kept16Line(),                  // 14
    dropfiles::OwnLine(),                     // 15 logon time in seconds after midnight
    dropfiles::Kept32Line(),                  // 16
    dropfiles::KeptTextLine(),                // 17
    dropfiles::KeptTextLine(),                // 18
    dropfiles::KeptTextLine(),                // 19
    dropfiles::KeptTextLine(),                // 20
    dropfiles::OwnLine(),                     // 21 error-corrected, "TRUE" or "FALSE"
    dropfiles::KeptTextLine(),                // 22
    dropfiles::KeptTextLine(),                // 23
    dropfiles::Int16Line(&S::nodeNumber),     // 24
    dropfiles::Kept32Line(),                  // 25
    dropfiles::Kept32Line(),                  // 26
    dropfiles::Kept32Line(),                  // 27
    dropfiles::Kept32Line(),                  // 28
    dropfiles::Kept32Line(),                  // 29
    dropfiles::Kept32Line(),                  // 30
    dropfiles::TextLine(&S::homePhone),       // 31
    dropfiles::TextLine(&S::city),            // 32
    dropfiles::KeptTextLine(),                // 33 optional
};

void ReadOwnLine(int line, const std::string& value) {
  S& s = DoorSession;
  switch (line) {
    case kSpeedLine:
      s.connectSpeed = RoundHalfEven(DecimalValue(value)) == 0 ? "LOCAL" : value;
      break;
    case kMinutesLeftLine:
      s.minutesLeftAtStart = TextToInt16(value);
      break;
    case kAnsiLine:
      s.kept.text[line] = value;
      // "FALSE" leaves both flags as they were.
      if (ToUpper(value) == "TRUE") {
        s.ansiTerminal = -1;
        s.ansiColor = -1;
      }
      break;
    case kLogonSecondsLine: {
      const int32_t seconds = TextToInt32(value);
      s.kept.number[line] = seconds;
      // Hours and minutes without leading zeros, as the board reads them.
      s.logonTime = std::to_string(seconds / 3600) + ":" + std::to_string(seconds % 3600 / 60);
      break;
    }
    case kErrorCorrectedLine:
      s.errorCorrected = ToUpper(value) == "TRUE" ? 1 : 0;
      break;
  }
}

std::string WrittenOwnLine(int line) {
  const S& s = DoorSession;
  switch (line) {
    case kSpeedLine:
      return s.connectSpeed == "LOCAL" ? "0" : s.connectSpeed;
    case kMinutesLeftLine:
      return std::to_string(s.minutesLeft);
    case kAnsiLine:
      return dropfiles::KeptText(line);
    case kLogonSecondsLine:
      return std::to_string(dropfiles::KeptNumber(line));
    case kErrorCorrectedLine:
      return s.errorCorrected == 1 ? "TRUE" : "FALSE";
  }
  return std::string();
}

}  // namespace

void ReadSfdoors() {
  platform::ErrorLocation scope(kLocReadSfdoors);
  S& s = DoorSession;
  s.dropFileKind = kDropSfdoors;
  // The file gives no previous call and no call count; its logon time
  // replaces the text below but not the minute, which stays the door's start.
  s.localDisplayOn = -1;
  const std::string date = platform::Current().Date();  // MM-DD-YYYY
  s.lastCallDate = date.substr(0, 6) + date.substr(date.size() - 2);
  s.logonTime = platform::Current().TimeOfDay().substr(0, 5);
  SetLogonMinute();
  s.timesOn = 1;

  RequireDropFile(s.dropFilePath, kLocReadSfdoors);
  dropfiles::ReadLines(kLayout, ReadDropFileLines(s.dropFilePath, kLines, true), ReadOwnLine);
}

void WriteSfdoors() {
  platform::ErrorLocation scope(kLocWriteSfdoors);
  std::vector<std::string> lines = dropfiles::WrittenLines(kLayout, WrittenOwnLine);
  if (lines[kLastLine - 1].empty()) lines.pop_back();
  WriteDropFileLines(DoorSession.dropFilePath, lines);
}
