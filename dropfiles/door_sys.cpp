// DOOR.SYS, the 52-line text drop file: its table of lines, read into the
// session at start and written back whole at exit.
#include <string>
#include <vector>

#include "door/session.h"
#include "dropfiles/dropfiles.h"
#include "dropfiles/formats.h"
#include "platform/conversions.h"
#include "platform/error_table.h"
#include "platform/run_time_error.h"

namespace {

constexpr int kLines = 52;
// A short DOOR.SYS ends after line 32 or 33; the board reads back as many.
constexpr int kShortLines = 32;

enum class Kind {
  kText,        // a text field
  kInt16,       // a number field, 16-bit
  kInt32,       // a number field, 32-bit
  kYesFlag,     // -1 when "Y", else 0; written "Y" or "N"
  kYesOne,      // 1 when "Y", else 0; written "Y" or "N"
  kKeptText,    // held unchanged for the writer
  kKept16,      // kept number, 16-bit
  kKept32,      // kept number, 32-bit
  kPortName,    // line 1
  kSpeed,       // line 2: kept text, and the connect speed
  kDate,        // line 17: MM-DD-YY
  kMinutes,     // line 19: minutes left at start; minutes left at exit
  kGraphics,    // line 20
  kKeptLeft,    // line 24: kept text, written without leading blanks
  kUserRecord,  // line 26: also decides isSysop
};

using S = DoorSessionRecord;
struct Line {
  Kind kind;
  std::string S::*text = nullptr;
  int16_t S::*int16 = nullptr;
  int32_t S::*int32 = nullptr;
};

constexpr Line Text(std::string S::*field) { return {Kind::kText, field}; }
constexpr Line Int16(int16_t S::*field) { return {Kind::kInt16, nullptr, field}; }
constexpr Line Int32(int32_t S::*field) { return {Kind::kInt32, nullptr, nullptr, field}; }
constexpr Line YesFlag(int16_t S::*field) { return {Kind::kYesFlag, nullptr, field}; }
constexpr Line Of(Kind kind) { return {kind}; }

// Line n of the file is kLayout[n - 1].
const Line kLayout[kLines] = {
    Of(Kind::kPortName),                           // 1  COM port name
    Of(Kind::kSpeed),                              // 2  connect speed
    Of(Kind::kKept16),                             // 3  parity and data bits
    Int16(&S::nodeNumber),                         // 4
    Text(&S::lockedSpeed),                         // 5
    YesFlag(&S::localDisplayOn),                   // 6
    YesFlag(&S::printerOn),                        // 7
    YesFlag(&S::pageBell),                         // 8
    YesFlag(&S::callerAlarm),                      // 9
    Text(&S::userName),                            // 10
    Text(&S::city),                                // 11
    Text(&S::homePhone),                           // 12
    Text(&S::dataPhone),                           // 13
    Text(&S::password),                            // 14
    Int32(&S::securityLevel),                      // 15
    Int16(&S::timesOn),                            // 16
    Of(Kind::kDate),                               // 17 last call date
    Of(Kind::kKeptText),                           // 18 seconds left at start
    Of(Kind::kMinutes),                            // 19 minutes left
    Of(Kind::kGraphics),                           // 20 graphics mode
    Int16(&S::pageLength),                         // 21
    Text(&S::expertMode),                          // 22
    Text(&S::conferences),                         // 23
    Of(Kind::kKeptLeft),                           // 24 conference the caller came from
    Text(&S::expirationDate),                      // 25
    Of(Kind::kUserRecord),                         // 26 user record number
    Text(&S::protocol),                            // 27
    Int32(&S::uploads),                            // 28
    Int32(&S::downloads),                          // 29
    Of(Kind::kKept32),                             // 30 kilobytes downloaded today
    Of(Kind::kKept32),                             // 31 daily download limit
    Text(&S::birthDate),                           // 32
    Of(Kind::kKeptText),                           // 33 the board's main directory
    Of(Kind::kKeptText),                           // 34 the board's GEN directory
    Of(Kind::kKeptText),                           // 35 sysop's name
    Text(&S::aliasName),                           // 36
    Of(Kind::kKeptText),                           // 37 next event time
    {Kind::kYesOne, nullptr, &S::errorCorrected},  // 38
    Of(Kind::kKeptText),                           // 39 ANSI supported
    Of(Kind::kKeptText),                           // 40 record locking
    Of(Kind::kKept16),                             // 41 default colour
    Of(Kind::kKept16),                             // 42 time credits
    Text(&S::lastScanDate),                        // 43
    Text(&S::logonTime),                           // 44
    Of(Kind::kKeptText),                           // 45 time of the last call
    Of(Kind::kKept32),                             // 46 maximum daily files
    Of(Kind::kKept32),                             // 47 files downloaded today
    Of(Kind::kKept32),                             // 48 kilobytes uploaded
    Of(Kind::kKept32),                             // 49 kilobytes downloaded
    Text(&S::comment),                             // 50
    Of(Kind::kKept16),                             // 51 doors opened
    Of(Kind::kKept32),                             // 52 messages left
};

std::string YesNo(bool yes) { return yes ? "Y" : "N"; }

std::string Kept(int line) {
  auto it = DoorSession.kept.text.find(line);
  return it == DoorSession.kept.text.end() ? std::string() : it->second;
}

int32_t KeptNumber(int line) {
  auto it = DoorSession.kept.number.find(line);
  return it == DoorSession.kept.number.end() ? 0 : it->second;
}

void ReadLine(const Line& entry, int line, const std::string& value) {
  S& s = DoorSession;
  switch (entry.kind) {
    case Kind::kText:
      s.*entry.text = value;
      break;
    case Kind::kInt16:
      s.*entry.int16 = TextToInt16(value);
      break;
    case Kind::kInt32:
      s.*entry.int32 = TextToInt32(value);
      break;
    case Kind::kYesFlag:
      s.*entry.int16 = value == "Y" ? -1 : 0;
      break;
    case Kind::kYesOne:
      s.*entry.int16 = value == "Y" ? 1 : 0;
      break;
    case Kind::kKeptText:
    case Kind::kKeptLeft:
      s.kept.text[line] = value;
      break;
    case Kind::kKept16:
      s.kept.number[line] = TextToInt16(value);
      break;
    case Kind::kKept32:
      s.kept.number[line] = TextToInt32(value);
      break;
    case Kind::kPortName:
      s.comPortName = ToUpper(value) == "LOCAL" ? "COM0:" : value;
      break;
    case Kind::kSpeed:
      s.kept.text[line] = value;
      s.connectSpeed = value;
      break;
    case Kind::kDate:
      s.lastCallDate = DateWithDashes(value);
      break;
    case Kind::kMinutes:
      s.minutesLeftAtStart = TextToInt16(value);
      break;
    case Kind::kGraphics:
      s.graphicsMode = ToUpper(value);
      s.ansiColor = s.graphicsMode == "GR" || s.graphicsMode == "RIP" ? -1 : 0;
      break;
    case Kind::kUserRecord:
      s.userRecord = TextToInt16(value);
      SetSysopFromRecord(s.userRecord);
      break;
  }
}

std::string WrittenLine(const Line& entry, int line) {
  const S& s = DoorSession;
  switch (entry.kind) {
    case Kind::kText:
      return s.*entry.text;
    case Kind::kInt16:
      return std::to_string(s.*entry.int16);
    case Kind::kInt32:
      return std::to_string(s.*entry.int32);
    case Kind::kYesFlag:
      return YesNo(s.*entry.int16 == -1);
    case Kind::kYesOne:
      return YesNo(s.*entry.int16 == 1);
    case Kind::kKeptText:
    case Kind::kSpeed:
      return Kept(line);
    case Kind::kKeptLeft:
      return TrimLeft(Kept(line));
    case Kind::kKept16:
    case Kind::kKept32:
      return std::to_string(KeptNumber(line));
    case Kind::kPortName:
      return s.comPortName;
    case Kind::kDate:
      return s.lastCallDate;
    case Kind::kMinutes:
      return std::to_string(s.minutesLeft);
    case Kind::kGraphics:
      return s.graphicsMode;
    case Kind::kUserRecord:
      return std::to_string(s.userRecord);
  }
  return std::string();
}

}  // namespace

void ReadDoorSys() {
  platform::ErrorLocation scope(kLocReadDoorSys);
  DoorSession.dropFileKind = kDropDoorSys;
  RequireDropFile(DoorSession.dropFilePath, kLocReadDoorSys);
  const std::vector<std::string> lines = ReadDropFileLines(DoorSession.dropFilePath, kLines, true);
  for (int line = 1; line <= kLines; ++line) ReadLine(kLayout[line - 1], line, lines[line - 1]);

  if (!PortFromName(DoorSession.comPortName)) DoorSession.localMode = 1;
  SetLogonMinute();
}

void WriteDoorSys() {
  platform::ErrorLocation scope(kLocWriteDoorSys);
  // The board wrote 32, 33 or 52 lines; it gets back as many.
  int count = kLines;
  if (Kept(33).empty()) {
    count = kShortLines;
  } else if (Kept(34).empty()) {
    count = kShortLines + 1;
  }
  std::vector<std::string> lines;
  for (int line = 1; line <= count; ++line) lines.push_back(WrittenLine(kLayout[line - 1], line));
  WriteDropFileLines(DoorSession.dropFilePath, lines);
}
