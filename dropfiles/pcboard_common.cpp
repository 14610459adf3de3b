// The PCBoard records both PCBoard kinds share: PCBOARD.SYS, the caller's
// record in the BBS user file, PCBOARD.DAT, and fixed-field access.
#include "dropfiles/pcboard_common.h"

#include <string>

#include "dropfiles/dropfiles.h"
#include "platform/system.h"
#include "runtime/conversions.h"
#include "runtime/error_table.h"
#include "runtime/files.h"
#include "runtime/run_time_error.h"
#include "session/session.h"
#include "session/session_log.h"

namespace files = platform::files;

namespace {

using S = DoorSessionRecord;

// PCBOARD.DAT: line 29 names the user file; the board's file has 119 lines.
constexpr int kUsersFileLine = 29;
constexpr int kPcboardDatLines = 119;

// PCBOARD.SYS offsets. Flags hold "-1" for yes and " 0" for no.
constexpr int kDisplayFlag = 0;
constexpr int kPrinterFlag = 2;
constexpr int kPageBellFlag = 4;
constexpr int kCallerAlarmFlag = 6;
constexpr int kSysopFlag = 8;
constexpr int kErrorCorrectedFlag = 9;
constexpr int kGraphics = 11;
constexpr int kLockedSpeed = 13;   // 5 bytes
constexpr int kConnectSpeed = 18;  // 5 bytes, "LOCAL" for a local call
constexpr int kSpeedSize = 5;
constexpr int kUserRecord = 23;
constexpr int kFirstName = 25;  // 15 bytes
constexpr int kFirstNameSize = 15;
constexpr int kPassword = 40;  // 12 bytes
constexpr int kPasswordSize = 12;
constexpr int kLogonMinute = 52;
constexpr int kMinutesUsed = 54;
constexpr int kLogonTime = 56;  // 5 bytes, HH:MM
constexpr int kLogonTimeSize = 5;
constexpr int kDownloadKilobytes = 63;
constexpr int kKept80 = 80;  // 4 bytes
constexpr int kKept80Size = 4;
constexpr int kFullName = 84;  // 25 bytes
constexpr int kFullNameSize = 25;
constexpr int kMinutesLeft = 109;
constexpr int kNode = 111;
constexpr int kPortDigit = 125;

constexpr int kBytesPerKilobyte = 1024;

// The user record's fields.
struct UserText {
  int offset;
  int size;
  std::string S::*field;
  bool trimmed;  // read trimmed; otherwise read as the bytes stand
};
constexpr UserText kUserTexts[] = {
    {25, 24, &S::city, true},       {61, 13, &S::dataPhone, true}, {74, 13, &S::homePhone, true},
    {98, 1, &S::expertMode, false}, {99, 1, &S::protocol, false},  {123, 30, &S::comment, false},
};
constexpr int kUserLastCall = 87;  // YYMMDD
constexpr int kUserLastScan = 101;
constexpr int kUserExpiration = 185;  // YYMMDD
constexpr int kDateSize = 6;
constexpr int kUserSecurity = 107;
constexpr int kUserTimesOn = 108;
constexpr int kUserPageLength = 110;
constexpr int kUserUploads = 111;
constexpr int kUserDownloads = 113;

bool FlagYes(const pcboard::Record& data, int offset) {
  return pcboard::Bytes(data, offset, 2) == "-1";
}

void PutFlag(pcboard::Record& data, int offset, int16_t flag) {
  pcboard::PutText(data, offset, 2, flag == -1 ? "-1" : " 0");
}

int16_t MinusOneIfYes(const pcboard::Record& data, int offset) {
  return FlagYes(data, offset) ? -1 : 0;
}

int16_t LowBits(int32_t value) { return static_cast<int16_t>(static_cast<uint16_t>(value)); }

// Characters `from` (0-based) on, at most `count`; missing ones give "".
std::string Part(const std::string& text, size_t from, size_t count) {
  return from < text.size() ? text.substr(from, count) : std::string();
}

}  // namespace

void ReadPcboardDat() {
  S& s = DoorSession;
  s.pcboardDatPath = platform::Current().GetEnv("PCBDAT");
  if (s.pcboardDatPath.empty()) {
    // Beside the drop file: PCBOARD.SYS becomes PCBOARD.DAT; USERS.SYS is
    // replaced by PCBOARD.DAT.
    const std::string& path = s.dropFilePath;
    if (s.dropFileKind == kDropPcboardSys) {
      s.pcboardDatPath = path.substr(0, path.size() >= 3 ? path.size() - 3 : 0) + "DAT";
    } else if (s.dropFileKind == kDropUsersSys) {
      s.pcboardDatPath = path.substr(0, path.size() >= 9 ? path.size() - 9 : 0) + "PCBOARD.DAT";
    }
  }
  const int number = files::FreeFile();
  files::OpenTextInput(number, s.pcboardDatPath);
  // Lines are used as they stand; a shorter file is input past end (62).
  for (int line = 1; line <= kPcboardDatLines; ++line) {
    std::string text = files::LineInput(number);
    if (line == kUsersFileLine) s.usersFilePath = std::move(text);
  }
  files::Close(number);
}

namespace pcboard {

Record ReadRecord(const std::string& path, int recordLength, int32_t record) {
  // Opened for reading first: a random open would create a missing file.
  const int number = files::FreeFile();
  files::OpenInput(number, path);
  files::Close(number);
  if (record < 1) throw platform::RunTimeError(kBadRecordNumber);
  files::OpenRandom(number, path, recordLength);
  const int64_t end = static_cast<int64_t>(record) * recordLength;
  if (files::Lof(number) < end) {
    files::Close(number);
    throw platform::RunTimeError(kInputPastEnd);
  }
  const std::string bytes = files::GetRecord(number, record);
  files::Close(number);
  return Record(bytes.begin(), bytes.end());
}

void WriteRecord(const std::string& path, int32_t record, const Record& data) {
  if (record < 1) throw platform::RunTimeError(kBadRecordNumber);
  const int64_t offset = (static_cast<int64_t>(record) - 1) * static_cast<int64_t>(data.size());
  files::WriteInPlace(path, offset, std::string(data.begin(), data.end()));
}

std::string Bytes(const Record& data, int offset, int size) {
  return std::string(data.begin() + offset, data.begin() + offset + size);
}

std::string NulCleaned(const Record& data, int offset, int size) {
  std::string text = Bytes(data, offset, size);
  for (char& c : text) {
    if (c == '\0') c = ' ';
  }
  return Trim(text);
}

void PutText(Record& data, int offset, int size, const std::string& value, char pad) {
  if (NulCleaned(data, offset, size) == value) return;
  for (int i = 0; i < size; ++i) {
    data[offset + i] = static_cast<uint8_t>(static_cast<size_t>(i) < value.size() ? value[i] : pad);
  }
}

int16_t Get16(const Record& data, int offset) {
  return static_cast<int16_t>(data[offset] | (data[offset + 1] << 8));
}

void Put16(Record& data, int offset, int16_t value) {
  const uint16_t bits = static_cast<uint16_t>(value);
  data[offset] = static_cast<uint8_t>(bits & 0xFF);
  data[offset + 1] = static_cast<uint8_t>(bits >> 8);
}

uint8_t GetByte(const Record& data, int offset) { return data[offset]; }

void PutByteValue(Record& data, int offset, int32_t value) {
  if (value < 0 || value > 255) throw platform::RunTimeError(kIllegalFunctionCall);
  data[offset] = static_cast<uint8_t>(value);
}

void TakeSpeedsOrEnd(const Record& sys) {
  S& s = DoorSession;
  s.connectSpeed = ToUpper(Trim(Bytes(sys, kConnectSpeed, kSpeedSize)));
  s.lockedSpeed = Trim(Bytes(sys, kLockedSpeed, kSpeedSize));
  if (s.connectSpeed.empty()) {
    // The board wrote no caller: nothing more is read and nothing is said.
    session_log::NoteEnd("PCBOARD.SYS names no caller (no connect speed)");
    files::CloseAll();
    platform::EndProgram(platform::kExitNotStarted);
  }
}

void TakeSharedSysFields(const Record& sys) {
  S& s = DoorSession;
  s.localDisplayOn = MinusOneIfYes(sys, kDisplayFlag);
  s.printerOn = MinusOneIfYes(sys, kPrinterFlag);
  s.pageBell = MinusOneIfYes(sys, kPageBellFlag);
  s.callerAlarm = MinusOneIfYes(sys, kCallerAlarmFlag);
  s.sysopFlag = Trim(Bytes(sys, kSysopFlag, 1));
  s.errorCorrected = FlagYes(sys, kErrorCorrectedFlag) ? 1 : 0;
  const bool graphics = Bytes(sys, kGraphics, 1) == "Y";
  s.graphicsMode = graphics ? "Y" : "N";
  s.ansiColor = graphics ? -1 : 0;
  s.userRecord = Get16(sys, kUserRecord);
  SetSysopFromRecord(s.userRecord);
  s.firstName = Trim(Bytes(sys, kFirstName, kFirstNameSize));
  s.logonMinute = Get16(sys, kLogonMinute);
  s.logonTime = Bytes(sys, kLogonTime, kLogonTimeSize);
  s.downloadLimitBytes = static_cast<int32_t>(Get16(sys, kDownloadKilobytes)) * kBytesPerKilobyte;
  s.minutesLeftAtStart = Get16(sys, kMinutesLeft);
  s.nodeNumber = GetByte(sys, kNode);
  s.comPort = TextToInt16(Bytes(sys, kPortDigit, 1));
}

void TakeOwnSysFields(const Record& sys) {
  S& s = DoorSession;
  s.password = Trim(Bytes(sys, kPassword, kPasswordSize));
  s.kept.text[kKept80] = Bytes(sys, kKept80, kKept80Size);
  s.userName = Trim(Bytes(sys, kFullName, kFullNameSize));
}

Record SysRecordToWrite(bool keptAt80) {
  const S& s = DoorSession;
  Record sys = s.pcboardSysRecord;
  if (sys.size() != static_cast<size_t>(kSysRecordLength)) {
    throw platform::RunTimeError(kIllegalFunctionCall);
  }
  PutFlag(sys, kDisplayFlag, s.localDisplayOn);
  PutFlag(sys, kPrinterFlag, s.printerOn);
  PutFlag(sys, kPageBellFlag, s.pageBell);
  PutFlag(sys, kCallerAlarmFlag, s.callerAlarm);
  // An empty sysop flag is a blank again.
  sys[kSysopFlag] = static_cast<uint8_t>(s.sysopFlag.empty() ? ' ' : s.sysopFlag[0]);
  sys[kGraphics] = static_cast<uint8_t>(s.graphicsMode.empty() ? ' ' : s.graphicsMode[0]);
  Put16(sys, kMinutesUsed, s.minutesUsed);
  // Kilobytes in 16 bits; more than fits is an overflow (6).
  Put16(sys, kDownloadKilobytes,
        TextToInt16(std::to_string(s.downloadLimitBytes / kBytesPerKilobyte)));
  if (keptAt80) {
    auto kept = s.kept.text.find(kKept80);
    PutText(sys, kKept80, kKept80Size, kept == s.kept.text.end() ? "" : Trim(kept->second));
  }
  Put16(sys, kMinutesLeft, s.minutesLeft);
  return sys;
}

void TakeUserFields(const Record& user) {
  S& s = DoorSession;
  for (const UserText& text : kUserTexts) {
    const std::string bytes = Bytes(user, text.offset, text.size);
    s.*text.field = text.trimmed ? Trim(bytes) : bytes;
  }
  TakeUserDates(user);
  s.securityLevel = GetByte(user, kUserSecurity);
  s.timesOn = Get16(user, kUserTimesOn);
  s.pageLength = GetByte(user, kUserPageLength);
  s.uploads = Get16(user, kUserUploads);
  s.downloads = Get16(user, kUserDownloads);
}

void TakeUserDates(const Record& user) {
  S& s = DoorSession;
  // YYMMDD becomes MM-DD-YY.
  const std::string date = Bytes(user, kUserLastCall, kDateSize);
  s.lastCallDate = date.substr(2, 2) + "-" + date.substr(4, 2) + "-" + date.substr(0, 2);
  s.lastScanDate = Bytes(user, kUserLastScan, kDateSize);
  s.expirationDate = Bytes(user, kUserExpiration, kDateSize);
}

Record UserRecordToWrite() {
  const S& s = DoorSession;
  Record user = s.pcboardUserRecord;
  if (user.size() != static_cast<size_t>(kUserRecordLength)) {
    throw platform::RunTimeError(kIllegalFunctionCall);
  }
  for (const UserText& text : kUserTexts) PutText(user, text.offset, text.size, s.*text.field);
  // MM-DD-YY goes back as YYMMDD.
  const std::string& date = s.lastCallDate;
  const std::string lastTwo = date.size() >= 2 ? date.substr(date.size() - 2) : date;
  PutText(user, kUserLastCall, kDateSize, lastTwo + Part(date, 0, 2) + Part(date, 3, 2));
  PutText(user, kUserLastScan, kDateSize, s.lastScanDate);
  PutText(user, kUserExpiration, kDateSize, s.expirationDate);
  PutByteValue(user, kUserSecurity, s.securityLevel);
  Put16(user, kUserTimesOn, s.timesOn);
  PutByteValue(user, kUserPageLength, s.pageLength);
  Put16(user, kUserUploads, LowBits(s.uploads));
  Put16(user, kUserDownloads, LowBits(s.downloads));
  return user;
}

}  // namespace pcboard
