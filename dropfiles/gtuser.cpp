// GTUSER.BBS, the one-line drop file whose fields are separated by blanks.
// It is read at start and never written back; the port and node come from
// the configuration file (dropfiles.cpp).
#include <array>
#include <string>
#include <vector>

#include "dropfiles/dropfiles.h"
#include "dropfiles/formats.h"
#include "platform/system.h"
#include "runtime/conversions.h"
#include "runtime/error_table.h"
#include "runtime/run_time_error.h"
#include "session/session.h"

namespace {

using S = DoorSessionRecord;

constexpr size_t kNone = std::string::npos;
// Fields 1 to 8 lie between the blanks b1 to b9.
constexpr int kBlanks = 9;
constexpr int kFirstName = 1;
constexpr int kLastName = 2;
constexpr int kSpeed = 4;
constexpr int kEmulation = 5;
constexpr int kLastCall = 6;
constexpr int kFirstLimit = 7;
constexpr int kSecondLimit = 8;
// From b6 on, a blank is looked for from two characters after the one
// before, so one stray blank after it does not make an empty field.
constexpr int kFirstSkippingBlank = 7;

// The security level the first character of the line stands for.
struct LevelRange {
  char high;
  char low;
  int base;  // level = base - character code
};
constexpr LevelRange kLevels[] = {{'z', 'a', 123}, {'Z', 'A', 117}, {'9', '0', 110}};
constexpr int kOtherLevel = 63;

int32_t LevelOf(const std::string& line) {
  if (line.empty()) return kOtherLevel;
  const char first = line[0];
  for (const LevelRange& range : kLevels) {
    if (first >= range.low && first <= range.high) return range.base - first;
  }
  return kOtherLevel;
}

// Positions of b1 to b9 (kNone when the line has no such blank).
std::array<size_t, kBlanks + 1> Blanks(const std::string& line) {
  std::array<size_t, kBlanks + 1> blanks{};
  blanks.fill(kNone);
  blanks[1] = line.find(' ');
  for (int k = 2; k <= kBlanks && blanks[k - 1] != kNone; ++k) {
    const size_t skip = k >= kFirstSkippingBlank ? 2 : 1;
    blanks[k] = line.find(' ', blanks[k - 1] + skip);
  }
  return blanks;
}

// Field k: from blank bk to blank bk+1, trimmed. A line that stops before
// bk+1 gives the rest of the line; one that stops before bk, nothing.
std::string Field(const std::string& line, const std::array<size_t, kBlanks + 1>& blanks, int k) {
  if (blanks[k] == kNone) return std::string();
  const size_t from = blanks[k];
  const size_t to = blanks[k + 1] == kNone ? line.size() : blanks[k + 1];
  return Trim(line.substr(from, to - from));
}

void TakeSpeed(const std::string& field) {
  S& s = DoorSession;
  const size_t comma = field.find(',');
  if (comma != std::string::npos) {
    s.lockedSpeed = TrimLeft(field.substr(0, comma));
    const std::string after = field.substr(comma + 1);
    s.connectSpeed = after.substr(0, after.find_last_not_of(' ') + 1);
  } else {
    s.connectSpeed = field;
  }
  if (field.find("LOCAL") != std::string::npos) {
    s.connectSpeed = "LOCAL";
    s.localMode = 1;
  }
}

}  // namespace

void ReadGtuser() {
  platform::ErrorLocation scope(kLocReadGtuser);
  S& s = DoorSession;
  s.dropFileKind = kDropGtuser;
  RequireDropFile(s.dropFilePath, kLocReadGtuser);
  const std::string line = ReadDropFileLines(s.dropFilePath, 1, true)[0];
  const std::array<size_t, kBlanks + 1> blanks = Blanks(line);
  auto field = [&](int k) { return Field(line, blanks, k); };

  s.securityLevel = LevelOf(line);
  s.firstName = field(kFirstName);
  s.lastName = field(kLastName);
  for (char& c : s.lastName) {
    if (c == ';') c = ' ';
  }
  s.userName = s.firstName + " " + s.lastName;
  if (line.find(" SY ") != std::string::npos) s.isSysop = 1;
  TakeSpeed(field(kSpeed));
  if (field(kEmulation) == "ANSI") s.ansiColor = -1;
  s.lastCallDate = field(kLastCall);

  s.logonTime = line.size() >= 5 ? line.substr(line.size() - 5) : line;
  SetLogonMinute();
  int32_t sinceLogon = platform::MinuteOfDay() - s.logonMinute;
  if (sinceLogon < 0) sinceLogon += 24 * 60;

  // The smaller of the two limits, less the minutes already online.
  int32_t limit = TextToInt16(field(kFirstLimit));
  const int16_t second = TextToInt16(field(kSecondLimit));
  if (second < limit) limit = second;
  s.minutesLeftAtStart = TextToInt16(std::to_string(limit - sinceLogon));
  s.localDisplayOn = -1;
}
