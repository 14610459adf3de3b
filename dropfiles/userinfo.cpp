// USERINFO.DAT, the 19-line text drop file that comes with a DOOR.SYS in the
// same directory: its table of lines, read after that DOOR.SYS (whose values
// it overrides) and written back alone at exit.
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

constexpr int kLines = 19;
constexpr int kErrorCorrectedLine = 5;
constexpr int kLogonTimeLine = 6;
constexpr int kMinutesLeftLine = 8;
constexpr int kLastScanLine = 19;

// Line n of the file is kLayout[n - 1].
constexpr LineField kLayout[kLines] = {
    dropfiles::TextLine(&S::userName),      // 1
    dropfiles::TextLine(&S::connectSpeed),  // 2
    dropfiles::KeptTextLine(),              // 3
    dropfiles::KeptTextLine(),              // 4
    dropfiles::OwnLine(),                   // 5  error-corrected, "Y" or "N"
    dropfiles::OwnLine(),                   // 6  logon time
    dropfiles::KeptTextLine(),              // 7
    dropfiles::OwnLine(),                   // 8  minutes left
    dropfiles::KeptTextLine(),              // 9
    dropfiles::Kept16Line(),                // 10
    dropfiles::Kept16Line(),                // 11
    dropfiles::KeptTextLine(),              // 12
    dropfiles::Kept16Line(),                // 13
    dropfiles::KeptTextLine(),              // 14
    dropfiles::TextLine(&S::aliasName),     // 15
    dropfiles::KeptTextLine(),              // 16
    dropfiles::Kept32Line(),                // 17
    dropfiles::Kept32Line(),                // 18
    dropfiles::OwnLine(),                   // 19 last new-files scan
};

void ReadOwnLine(int line, const std::string& value) {
  S& s = DoorSession;
  switch (line) {
    case kErrorCorrectedLine:
      s.errorCorrected = value == "Y" ? 1 : 0;
      break;
    case kLogonTimeLine:
      s.kept.text[line] = value;
      s.logonTime = Trim(value.substr(0, 5));
      SetLogonMinute();
      break;
    case kMinutesLeftLine:
      s.minutesLeftAtStart = TextToInt16(value);
      break;
    case kLastScanLine:
      s.lastScanDate = value;
      break;
  }
}

std::string WrittenOwnLine(int line) {
  const S& s = DoorSession;
  switch (line) {
    case kErrorCorrectedLine:
      return s.errorCorrected == 1 ? "Y" : "N";
    case kLogonTimeLine:
      return dropfiles::KeptText(line);
    case kMinutesLeftLine:
      return std::to_string(s.minutesLeft);
    case kLastScanLine:
      return Trim(s.lastScanDate);
  }
  return std::string();
}

}  // namespace

void ReadUserinfo() {
  platform::ErrorLocation scope(kLocReadUserinfo);
  S& s = DoorSession;
  s.dropFileKind = kDropUserinfo;
  RequireDropFile(s.dropFilePath, kLocReadUserinfo);
  const std::vector<std::string> lines = ReadDropFileLines(s.dropFilePath, kLines, true);
  // The DOOR.SYS read before is never written back in this kind, so its kept
  // lines give way to this file's.
  s.kept = KeptValues();
  dropfiles::ReadLines(kLayout, lines, ReadOwnLine);
}

void WriteUserinfo() {
  platform::ErrorLocation scope(kLocWriteUserinfo);
  WriteDropFileLines(DoorSession.dropFilePath, dropfiles::WrittenLines(kLayout, WrittenOwnLine));
}
