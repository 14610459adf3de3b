// CALLINFO.BBS, the 36-line text drop file with a one-digit speed code: its
// table of lines, read into the session at start and written back at exit.
#include <string>
#include <string_view>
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

constexpr int kLines = 36;
// Lines 31 to 36 are optional: the reader takes each only when it is there.
constexpr int kFirstOptional = 31;

constexpr int kSpeedCodeLine = 2;
constexpr int kMinutesLeftLine = 5;
constexpr int kGraphicsLine = 6;
constexpr int kUserRecordLine = 8;
constexpr int kMinutesUsedLine = 9;
constexpr int kLogonTimeLine = 11;
constexpr int kLastCallLine = 18;
constexpr int kLocalLine = 28;
constexpr int kPortLine = 29;
constexpr int kLockedSpeedLine = 31;
constexpr int kErrorCorrectionLine = 33;
constexpr int kNodeLine = 35;

struct SpeedCode {
  std::string_view code;
  std::string_view speed;
};
constexpr SpeedCode kSpeedCodes[] = {
    {"0", "2400"}, {"1", "300"}, {"2", "1200"}, {"3", "9600"}, {"4", "19200"}, {"5", "LOCAL"},
};

// Line n of the file is kLayout[n - 1].
constexpr LineField kLayout[kLines] = {
    dropfiles::TextLine(&S::userName),        // 1
    dropfiles::OwnLine(),                     // 2  speed code
    dropfiles::TextLine(&S::city),            // 3
    dropfiles::Int32Line(&S::securityLevel),  // 4
    dropfiles::OwnLine(),                     // 5  minutes left
    dropfiles::OwnLine(),                     // 6  graphics mode
    dropfiles::TextLine(&S::password),        // 7
    dropfiles::OwnLine(),                     // 8  user record
    dropfiles::OwnLine(),                     // 9  minutes used (recomputed)
    dropfiles::KeptTextLine(),                // 10
    dropfiles::OwnLine(),                     // 11 logon time
    dropfiles::TextLine(&S::conferences),     // 12
    dropfiles::Kept32Line(),                  // 13
    dropfiles::Kept32Line(),                  // 14
    dropfiles::Kept32Line(),                  // 15
    dropfiles::Kept32Line(),                  // 16
    dropfiles::TextLine(&S::homePhone),       // 17
    dropfiles::OwnLine(),                     // 18 date of the last call
    dropfiles::TextLine(&S::expertMode),      // 19
    dropfiles::TextLine(&S::protocol),        // 20
    dropfiles::TextLine(&S::lastScanDate),    // 21
    dropfiles::Int16Line(&S::timesOn),        // 22
    dropfiles::Int16Line(&S::pageLength),     // 23
    dropfiles::KeptTextLine(),                // 24
    dropfiles::Int32Line(&S::uploads),        // 25
    dropfiles::Int32Line(&S::downloads),      // 26
    dropfiles::KeptTextLine(),                // 27
    dropfiles::OwnLine(),                     // 28 "LOCAL" for a local call
    dropfiles::TextLine(&S::comPortName),     // 29
    dropfiles::TextLine(&S::birthDate),       // 30
    dropfiles::OwnLine(),                     // 31 speed between computer and modem
    dropfiles::OwnLine(),                     // 32
    dropfiles::OwnLine(),                     // 33 connection, "ARQ/MNP"
    dropfiles::OwnLine(),                     // 34
    dropfiles::OwnLine(),                     // 35 node
    dropfiles::OwnLine(),                     // 36
};

void ReadOwnLine(int line, const std::string& value) {
  S& s = DoorSession;
  switch (line) {
    case kSpeedCodeLine:
      // A code of the table stands for its speed; other text is the speed.
      s.connectSpeed = value;
      for (const SpeedCode& code : kSpeedCodes) {
        if (value == code.code) s.connectSpeed = std::string(code.speed);
      }
      if (value == "5") s.localMode = 1;
      break;
    case kMinutesLeftLine:
      s.minutesLeftAtStart = TextToInt16(value);
      break;
    case kGraphicsLine:
      s.graphicsMode = value;
      s.ansiColor = value == "COLOR" ? -1 : 0;
      break;
    case kUserRecordLine:
      s.userRecord = TextToInt16(value);
      SetSysopFromRecord(s.userRecord);
      break;
    case kLogonTimeLine:
      s.kept.text[line] = value;
      s.logonTime = Trim(value.substr(0, 5));
      break;
    case kLastCallLine: {
      s.kept.text[line] = value;
      std::string date = value.substr(0, 8);
      for (char& c : date) {
        if (c == '/') c = '-';
      }
      s.lastCallDate = date;
      break;
    }
    case kLocalLine:
      s.kept.text[line] = value;
      if (ToUpper(value) == "LOCAL") {
        s.connectSpeed = "LOCAL";
        s.localMode = 1;
      }
      break;
    default:
      break;  // line 9, and the optional lines, taken after the port
  }
}

// Lines 31 to 36, each only when it is not empty.
void ReadOptionalLine(int line, const std::string& value) {
  if (value.empty()) return;
  S& s = DoorSession;
  switch (line) {
    case kLockedSpeedLine:
      s.lockedSpeed = value;
      break;
    case kNodeLine:
      s.nodeNumber = TextToInt16(value);
      if (s.nodeNumber < 1) s.nodeNumber = 1;
      break;
    case kErrorCorrectionLine:
      s.kept.text[line] = value;
      if (value.find("MNP") != std::string::npos) s.errorCorrected = -1;
      break;
    default:
      s.kept.text[line] = value;
      break;
  }
}

std::string WrittenOwnLine(int line) {
  const S& s = DoorSession;
  switch (line) {
    case kSpeedCodeLine:
      for (const SpeedCode& code : kSpeedCodes) {
        if (s.connectSpeed == code.speed) return std::string(code.code);
      }
      // A speed the table has no code for was read as it stood: it goes back
      // the same way.
      return s.connectSpeed;
    case kMinutesLeftLine:
      return std::to_string(s.minutesLeft);
    case kGraphicsLine:
      return s.graphicsMode;
    case kUserRecordLine:
      return std::to_string(s.userRecord);
    case kMinutesUsedLine:
      return std::to_string(s.minutesUsed);
    case kLockedSpeedLine:
      return s.lockedSpeed;
    case kNodeLine:
      return std::to_string(s.nodeNumber);
    default:
      return dropfiles::KeptText(line);
  }
}

}  // namespace

void ReadCallinfo() {
  platform::ErrorLocation scope(kLocReadCallinfo);
  S& s = DoorSession;
  s.dropFileKind = kDropCallinfo;
  RequireDropFile(s.dropFilePath, kLocReadCallinfo);
  const std::vector<std::string> lines = ReadDropFileLines(s.dropFilePath, kLines, true);
  dropfiles::ReadLines(kLayout, lines, ReadOwnLine);

  if (!PortFromName(s.comPortName)) s.localMode = 1;
  s.nodeNumber = 1;
  for (int line = kFirstOptional; line <= kLines; ++line) ReadOptionalLine(line, lines[line - 1]);

  SetLogonMinute();
  s.localDisplayOn = -1;
}

void WriteCallinfo() {
  platform::ErrorLocation scope(kLocWriteCallinfo);
  WriteDropFileLines(DoorSession.dropFilePath, dropfiles::WrittenLines(kLayout, WrittenOwnLine));
}
