// DOOR.SYS, the 52-line text drop file: its table of lines, read into the
// session at start and written back whole at exit.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "dropfiles/dropfiles.h"
#include "dropfiles/formats.h"
#include "dropfiles/line_table.h"
#include "runtime/conversions.h"
#include "runtime/error_table.h"
#include "runtime/run_time_error.h"
#include "session/session.h"

namespace {

using dropfiles::LineField;
using S = DoorSessionRecord;

constexpr int kLines = 52;
// A short DOOR.SYS ends after line 32 or 33; the board reads back as many.
constexpr int kShortLines = 32;

constexpr int kPortNameLine = 1;
constexpr int kSpeedLine = 2;
constexpr int kLastCallDateLine = 17;
constexpr int kMinutesLeftLine = 19;
constexpr int kGraphicsLine = 20;
constexpr int kFromConferenceLine = 24;
constexpr int kUserRecordLine = 26;
constexpr int kMainDirectoryLine = 33;
constexpr int kGenDirectoryLine = 34;

// Line n of the file is kLayout[n - 1].
constexpr LineField kLayout[kLines] = {
    dropfiles::OwnLine(),                     // 1  COM port name
    dropfiles::OwnLine(),                     // 2  connect speed, kept as written
    dropfiles::Kept16Line(),                  // 3  parity and data bits
    dropfiles::Int16Line(&S::nodeNumber),     // 4
    dropfiles::TextLine(&S::lockedSpeed),     // 5
    dropfiles::OwnLine(),                     // 6  local display, "Y" or "N"
    dropfiles::OwnLine(),                     // 7  printer, "Y" or "N"
    dropfiles::OwnLine(),                     // 8  page bell, "Y" or "N"
    dropfiles::OwnLine(),                     // 9  caller alarm, "Y" or "N"
    dropfiles::TextLine(&S::userName),        // 10
    dropfiles::TextLine(&S::city),            // 11
    dropfiles::TextLine(&S::homePhone),       // 12
    dropfiles::TextLine(&S::dataPhone),       // 13
    dropfiles::TextLine(&S::password),        // 14
    dropfiles::Int32Line(&S::securityLevel),  // 15
    dropfiles::Int16Line(&S::timesOn),        // 16
    dropfiles::OwnLine(),                     // 17 last call date, MM-DD-YY
    dropfiles::KeptTextLine(),                // 18 seconds left at start
    dropfiles::OwnLine(),                     // 19 minutes left
    dropfiles::OwnLine(),                     // 20 graphics mode
    dropfiles::Int16Line(&S::pageLength),     // 21
    dropfiles::TextLine(&S::expertMode),      // 22
    dropfiles::TextLine(&S::conferences),     // 23
    dropfiles::OwnLine(),                     // 24 conference the caller came from
    dropfiles::TextLine(&S::expirationDate),  // 25
    dropfiles::OwnLine(),                     // 26 user record number
    dropfiles::TextLine(&S::protocol),        // 27
    dropfiles::Int32Line(&S::uploads),        // 28
    dropfiles::Int32Line(&S::downloads),      // 29
    dropfiles::Kept32Line(),                  // 30 kilobytes downloaded today
    dropfiles::Kept32Line(),                  // 31 daily download limit
    dropfiles::TextLine(&S::birthDate),       // 32
    dropfiles::KeptTextLine(),                // 33 the board's main directory
    dropfiles::KeptTextLine(),                // 34 the board's GEN directory
    dropfiles::KeptTextLine(),                // 35 sysop's name
    dropfiles::TextLine(&S::aliasName),       // 36
    dropfiles::KeptTextLine(),                // 37 next event time
    dropfiles::OwnLine(),                     // 38 error-corrected, "Y" or "N"
    dropfiles::KeptTextLine(),                // 39 ANSI supported
    dropfiles::KeptTextLine(),                // 40 record locking
    dropfiles::Kept16Line(),                  // 41 default colour
    dropfiles::Kept16Line(),                  // 42 time credits
    dropfiles::TextLine(&S::lastScanDate),    // 43
    dropfiles::TextLine(&S::logonTime),       // 44
    dropfiles::KeptTextLine(),                // 45 time of the last call
    dropfiles::Kept32Line(),                  // 46 maximum daily files
    dropfiles::Kept32Line(),                  // 47 files downloaded today
    dropfiles::Kept32Line(),                  // 48 kilobytes uploaded
    dropfiles::Kept32Line(),                  // 49 kilobytes downloaded
    dropfiles::TextLine(&S::comment),         // 50
    dropfiles::Kept16Line(),                  // 51 doors opened
    dropfiles::Kept32Line(),                  // 52 messages left
};

// The "Y" or "N" lines and what "Y" stores (anything else stores 0).
struct YesNoLine {
  int line;
  int16_t S::*field;
  int16_t yes;
};
constexpr YesNoLine kYesNoLines[] = {
    {6, &S::localDisplayOn, -1}, {7, &S::printerOn, -1},      {8, &S::pageBell, -1},
    {9, &S::callerAlarm, -1},    {38, &S::errorCorrected, 1},
};

const YesNoLine* YesNoLineOf(int line) {
  for (const YesNoLine& entry : kYesNoLines) {
    if (entry.line == line) return &entry;
  }
  return nullptr;
}

void ReadOwnLine(int line, const std::string& value) {
  S& s = DoorSession;
  if (const YesNoLine* yesNo = YesNoLineOf(line)) {
    s.*yesNo->field = value == "Y" ? yesNo->yes : 0;
    return;
  }
  switch (line) {
    case kPortNameLine:
      s.comPortName = ToUpper(value) == "LOCAL" ? "COM0:" : value;
      break;
    case kSpeedLine:
      s.kept.text[line] = value;
      s.connectSpeed = value;
      break;
    case kLastCallDateLine:
      s.lastCallDate = DateWithDashes(value);
      break;
    case kMinutesLeftLine:
      s.minutesLeftAtStart = TextToInt16(value);
      break;
    case kGraphicsLine:
      s.graphicsMode = ToUpper(value);
      s.ansiColor = s.graphicsMode == "GR" || s.graphicsMode == "RIP" ? -1 : 0;
      break;
    case kFromConferenceLine:
      s.kept.text[line] = value;
      break;
    case kUserRecordLine:
      s.userRecord = TextToInt16(value);
      SetSysopFromRecord(s.userRecord);
      break;
  }
}

std::string WrittenOwnLine(int line) {
  const S& s = DoorSession;
  if (const YesNoLine* yesNo = YesNoLineOf(line)) {
    return s.*yesNo->field == yesNo->yes ? "Y" : "N";
  }
  switch (line) {
    case kPortNameLine:
      return s.comPortName;
    case kSpeedLine:
      return dropfiles::KeptText(line);
    case kLastCallDateLine:
      return s.lastCallDate;
    case kMinutesLeftLine:
      return std::to_string(s.minutesLeft);
    case kGraphicsLine:
      return s.graphicsMode;
    case kFromConferenceLine:
      // Written back without leading blanks.
      return TrimLeft(dropfiles::KeptText(line));
    case kUserRecordLine:
      return std::to_string(s.userRecord);
  }
  return std::string();
}

}  // namespace

void ReadDoorSys() {
  platform::ErrorLocation scope(kLocReadDoorSys);
  DoorSession.dropFileKind = kDropDoorSys;
  RequireDropFile(DoorSession.dropFilePath, kLocReadDoorSys);
  dropfiles::ReadLines(kLayout, ReadDropFileLines(DoorSession.dropFilePath, kLines, true),
                       ReadOwnLine);

  if (!PortFromName(DoorSession.comPortName)) DoorSession.localMode = 1;
  SetLogonMinute();
}

void WriteDoorSys() {
  platform::ErrorLocation scope(kLocWriteDoorSys);
  // The board wrote 32, 33 or 52 lines; it gets back as many.
  size_t count = kLines;
  if (dropfiles::KeptText(kMainDirectoryLine).empty()) {
    count = kShortLines;
  } else if (dropfiles::KeptText(kGenDirectoryLine).empty()) {
    count = kShortLines + 1;
  }
  WriteDropFileLines(DoorSession.dropFilePath,
                     dropfiles::WrittenLines(std::span(kLayout).first(count), WrittenOwnLine));
}
