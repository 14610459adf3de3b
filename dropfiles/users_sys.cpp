// USERS.SYS, the binary drop file PCBoard writes beside PCBOARD.SYS: a header
// and the caller's fixed user data in layout A (258 bytes) or B (285, with an
// alias) by version. It is read with that PCBOARD.SYS and the caller's record
// of the BBS user file; all three are written back in place at exit.
#include <string>

#include "dropfiles/dropfiles.h"
#include "dropfiles/formats.h"
#include "dropfiles/pcboard_common.h"
#include "platform/system.h"
#include "runtime/clock.h"
#include "runtime/conversions.h"
#include "runtime/error_table.h"
#include "runtime/files.h"
#include "runtime/run_time_error.h"
#include "session/session.h"
#include "session/session_log.h"

namespace {

namespace files = platform::files;
using pcboard::Record;
using S = DoorSessionRecord;

constexpr int kLayoutALength = 258;
constexpr int kLayoutBLength = 285;
constexpr int16_t kFirstLayoutB = 1500;

// Offsets of the record. Text fields are NUL-padded.
constexpr int kVersion = 0;
constexpr int kHeaderEnd = 39;  // written back as the byte 1
struct NulText {
  int offset;
  int size;
  std::string S::*field;
};
constexpr NulText kTexts[] = {
    {40, 26, &S::userName},   {66, 25, &S::city},       {91, 13, &S::password},
    {104, 14, &S::dataPhone}, {118, 14, &S::homePhone}, {158, 31, &S::comment},
};
constexpr int kLastCallTime = 134;  // 6 bytes: HH:MM and a blank
constexpr int kLastCallTimeSize = 6;
constexpr int kExpert = 140;  // the byte 1 when on
constexpr int kProtocol = 141;
constexpr int kSecurity = 145;
constexpr int kTimesOn = 147;
constexpr int kPageLength = 149;
constexpr int kUploads = 150;
constexpr int kDownloads = 152;
constexpr int kMinutesUsedToday = 220;
constexpr int kExpirationDay = 222;
constexpr int kCounters[] = {250, 254};  // 32-bit, reset to 0 after each call
constexpr int kAliasFlag = 258;          // layout B: "0" when there is no alias
constexpr int kAlias = 259;
constexpr int kAliasSize = 26;

// Days before the first of each month, January first.
constexpr int32_t kDaysBeforeMonth[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};

int16_t LowBits(int32_t value) { return static_cast<int16_t>(static_cast<uint16_t>(value)); }

std::string PcboardSysPath() {
  const std::string& path = DoorSession.dropFilePath;
  return path.substr(0, path.size() >= 9 ? path.size() - 9 : 0) + "PCBOARD.SYS";
}

bool HasAlias(const Record& users) {
  return users.size() == static_cast<size_t>(kLayoutBLength) &&
         pcboard::Bytes(users, kAliasFlag, 1) != "0";
}

// PCBOARD.SYS must be there and hold its whole record; otherwise the sysop is
// told and the door ends without an error-log entry.
void RequireWholePcboardSys(const std::string& path) {
  bool whole = FileExists(path) == -1;
  if (whole) {
    const int number = files::FreeFile();
    files::OpenRandom(number, path, pcboard::kSysRecordLength);
    whole = files::Lof(number) >= pcboard::kSysRecordLength;
    files::Close(number);
  }
  if (whole) return;
  platform::LocalScreen& screen = platform::Current().Screen();
  screen.ConsoleWrite("\a");
  screen.ConsoleWrite("Error reading PCBOARD.SYS");
  session_log::NoteEnd(files::Resolve(path) + ": not a whole PCBOARD.SYS record");
  WaitSeconds(4);
  platform::EndProgram(platform::kExitNotStarted);
}

void TakeUsersSysFields(const Record& users) {
  S& s = DoorSession;
  s.usersSysVersion = pcboard::Get16(users, kVersion);
  for (const NulText& text : kTexts)
    s.*text.field = pcboard::NulCleaned(users, text.offset, text.size);
  s.expertMode = pcboard::GetByte(users, kExpert) == 1 ? "Y" : "N";
  s.protocol = pcboard::Bytes(users, kProtocol, 1);
  s.securityLevel = pcboard::Get16(users, kSecurity);
  s.timesOn = pcboard::Get16(users, kTimesOn);
  s.pageLength = pcboard::GetByte(users, kPageLength);
  s.uploads = pcboard::Get16(users, kUploads);
  s.downloads = pcboard::Get16(users, kDownloads);
  s.minutesUsedToday = pcboard::Get16(users, kMinutesUsedToday);
  s.aliasName = HasAlias(users) ? pcboard::NulCleaned(users, kAlias, kAliasSize) : std::string();
}

Record UsersSysRecordToWrite() {
  const S& s = DoorSession;
  Record users = s.usersSysRecord;
  const size_t length = s.usersSysVersion >= kFirstLayoutB ? kLayoutBLength : kLayoutALength;
  if (users.size() != length) throw platform::RunTimeError(kIllegalFunctionCall);
  users[kHeaderEnd] = 1;
  pcboard::PutText(users, kLastCallTime, kLastCallTimeSize,
                   platform::Current().TimeOfDay().substr(0, 5) + " ");
  pcboard::PutText(users, kProtocol, 1, s.protocol, '\0');
  pcboard::Put16(users, kSecurity, LowBits(s.securityLevel));
  pcboard::PutByteValue(users, kPageLength, s.pageLength);
  pcboard::Put16(users, kUploads, LowBits(s.uploads));
  pcboard::Put16(users, kDownloads, LowBits(s.downloads));
  // Minutes used today as the board gave them, plus those the sysop took (less
  // those given); a sum beyond 16 bits is an overflow (6).
  pcboard::Put16(users, kMinutesUsedToday,
                 TextToInt16(std::to_string(s.sysopTimeAdjust + s.minutesUsedToday)));
  pcboard::Put16(users, kExpirationDay, LowBits(DayNumber(s.expirationDate)));
  for (int offset : kCounters) {
    pcboard::Put16(users, offset, 0);
    pcboard::Put16(users, offset + 2, 0);
  }
  // Without an alias the field is left as the board wrote it.
  if (HasAlias(users)) pcboard::PutText(users, kAlias, kAliasSize, s.aliasName, '\0');
  return users;
}

}  // namespace

int32_t DayNumber(const std::string& yymmdd) {
  auto number = [&yymmdd](size_t from) {
    return from < yymmdd.size() ? TextToInt16(yymmdd.substr(from, 2)) : int16_t{0};
  };
  const int32_t year = 1900 + number(0);
  const int32_t month = number(2);
  const int32_t day = number(4);
  // Every year divisible by 4 is a leap year: 36525 hundredths of a day each.
  int32_t d = year * 36525;
  if (d % 100 == 0 && month < 3) d -= 1;
  d = (d - 69397500) / 100;  // 69397500 = 1900 x 36525; the quotient cut toward zero
  d += day;
  if (month >= 1 && month <= 12) d += kDaysBeforeMonth[month - 1];
  return d & 0xFFFF;
}

void ReadUsersSys() {
  platform::ErrorLocation scope(kLocReadUsersSys);
  S& s = DoorSession;
  s.dropFileKind = kDropUsersSys;
  const std::string sysPath = PcboardSysPath();
  RequireWholePcboardSys(sysPath);
  s.pcboardSysRecord = pcboard::ReadRecord(sysPath, pcboard::kSysRecordLength, 1);
  pcboard::TakeSpeedsOrEnd(s.pcboardSysRecord);
  pcboard::TakeSharedSysFields(s.pcboardSysRecord);

  ReadPcboardDat();
  s.pcboardUserRecord =
      pcboard::ReadRecord(s.usersFilePath, pcboard::kUserRecordLength, s.userRecord);
  pcboard::TakeUserDates(s.pcboardUserRecord);

  s.usersSysRecord = pcboard::ReadRecord(s.dropFilePath, kLayoutALength, 1);
  if (pcboard::Get16(s.usersSysRecord, kVersion) >= kFirstLayoutB) {
    s.usersSysRecord = pcboard::ReadRecord(s.dropFilePath, kLayoutBLength, 1);
  }
  TakeUsersSysFields(s.usersSysRecord);
}

void WriteUsersSys() {
  platform::ErrorLocation scope(kLocWriteUsersSys);
  const S& s = DoorSession;
  // All three records are made and checked before any file is touched.
  const Record user = pcboard::UserRecordToWrite();
  const Record sys = pcboard::SysRecordToWrite(false);
  const Record users = UsersSysRecordToWrite();
  // All three files must take the write before the first one changes.
  files::CheckWritable(s.usersFilePath);
  files::CheckWritable(PcboardSysPath());
  files::CheckWritable(s.dropFilePath);
  pcboard::WriteRecord(s.usersFilePath, s.userRecord, user);
  pcboard::WriteRecord(PcboardSysPath(), 1, sys);
  pcboard::WriteRecord(s.dropFilePath, 1, users);
}
