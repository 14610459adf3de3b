// Choosing the drop-file reader by the end of the path, the writer by the
// session's kind, and the rules every format shares.
#include "dropfiles/dropfiles.h"

#include <string_view>

#include "display/attributes.h"
#include "display/colors.h"
#include "display/screen_primitives.h"
#include "dropfiles/formats.h"
#include "platform/system.h"
#include "runtime/clock.h"
#include "runtime/conversions.h"
#include "runtime/error_table.h"
#include "runtime/files.h"
#include "runtime/run_time_error.h"
#include "session/configuration.h"
#include "session/session.h"
#include "session/session_log.h"

namespace {

namespace files = platform::files;

bool EndsWith(std::string_view text, std::string_view end) {
  return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// USERINFO.DAT comes with a DOOR.SYS in the same directory, read first; the
// USERINFO.DAT values then override the ones both carry.
void ReadUserinfoPair() {
  const std::string remembered = DoorSession.dropFilePath;
  DoorSession.dropFilePath = remembered.substr(0, remembered.size() - 12) + "DOOR.SYS";
  ReadDoorSys();
  DoorSession.dropFilePath = remembered;
  ReadUserinfo();
}

// GTUSER.BBS names neither port nor node: configuration lines 5 and 6 do.
void ReadGtuserWithConfiguration() {
  ReadGtuserPortAndNode(ConfigFileNumber());
  ReadGtuser();
}

// The selection in the order that settles the overlaps: PCBOARD.SYS before
// USERS.SYS, and the DORINFO word anywhere in the last 12 characters.
struct Selection {
  std::string_view name;
  bool word;  // found anywhere in the last 12 characters, not only at the end
  int16_t kind;
  void (*read)();
};
constexpr Selection kSelections[] = {
    {"PCBOARD.SYS", false, kDropPcboardSys, ReadPcboardSys},
    {"USERS.SYS", false, kDropUsersSys, ReadUsersSys},
    {"DOOR.SYS", false, kDropDoorSys, ReadDoorSys},
    {"CALLINFO.BBS", false, kDropCallinfo, ReadCallinfo},
    {"DORINFO", true, kDropDorinfo, ReadDorinfo},
    {"SFDOORS.DAT", false, kDropSfdoors, ReadSfdoors},
    {"USERINFO.DAT", false, kDropUserinfo, ReadUserinfoPair},
    {"GTUSER.BBS", false, kDropGtuser, ReadGtuserWithConfiguration},
    {"TRIBBS.SYS", false, kDropTribbs, ReadTribbs},
    {"DOOR32.SYS", false, kDropDoor32, ReadDoor32Sys},
};

const Selection* SelectionForPath(const std::string& given) {
  // Names are chosen in upper case, whatever the spelling on disk.
  const std::string path = ToUpper(given);
  for (const Selection& selection : kSelections) {
    if (selection.word) {
      std::string_view tail(path);
      if (tail.size() > 12) tail = tail.substr(tail.size() - 12);
      if (tail.find(selection.name) != std::string_view::npos) return &selection;
    } else if (EndsWith(path, selection.name)) {
      return &selection;
    }
  }
  return nullptr;
}

struct Writer {
  int16_t kind;
  void (*write)();  // null: the format is not written back
};
constexpr Writer kWriters[] = {
    {kDropPcboardSys, WritePcboardSys},
    {kDropUsersSys, WriteUsersSys},
    {kDropDoorSys, WriteDoorSys},
    {kDropCallinfo, WriteCallinfo},
    {kDropUnused5, nullptr},
    {kDropDorinfo, WriteDorinfo},
    {kDropSfdoors, WriteSfdoors},
    {kDropUserinfo, WriteUserinfo},
    {kDropGtuser, nullptr},
    {kDropTribbs, WriteTribbs},
    {kDropDoor32, nullptr},
};

void ShowConfigurationError() {
  LocalBell();
  LocalText("\r\n");
  LocalText("Configuration error!  You must specify the path to one of the following:\r\n");
  LocalText("USERS.SYS, PCBOARD.SYS, DOOR.SYS, CALLINFO.BBS, USERINFO.DAT,\r\n");
  LocalText("DORINFOx.DEF, SFDOORS.DAT, GTUSER.BBS or TRIBBS.SYS\r\n");
  WaitSeconds(3);
}

}  // namespace

int16_t DropFileKindForPath(const std::string& path) {
  const Selection* selection = SelectionForPath(path);
  if (selection == nullptr) return kDropNone;
  return selection->kind;
}

void ReadDropFile() {
  platform::ErrorLocation scope(kLocDropFileSelection);
  const Selection* selection = SelectionForPath(DoorSession.dropFilePath);
  if (selection != nullptr) {
    selection->read();
    return;
  }
  // Nothing is written back: the session has no drop file.
  session_log::NoteEnd(DoorSession.dropFilePath +
                       ": not a drop file this door reads (its name ends in none of the formats)");
  ShowConfigurationError();
  files::CloseAll();
  platform::EndProgram(platform::kExitNotStarted);
}

void ReadGtuserPortAndNode(int config) {
  auto nextLine = [config](int16_t& field) {
    if (config > 0 && files::IsOpen(config) && !files::Eof(config)) {
      field = TextToInt16(Trim(files::LineInput(config)));
    }
    if (field < 1) field = 1;
  };
  nextLine(DoorSession.comPort);     // configuration line 5
  nextLine(DoorSession.nodeNumber);  // configuration line 6
}

bool WriteDropFile() {
  platform::ErrorLocation scope(kLocDropFileSelection);
  for (const Writer& writer : kWriters) {
    if (writer.kind != DoorSession.dropFileKind) continue;
    if (writer.write != nullptr) writer.write();
    return true;
  }
  // No drop file was read (start-up failed early): the sysop is told, the
  // exit carries on.
  LocalBell();
  LocalClear();
  DrawBigText("ERROR!", "#", 8, 20, PackAttribute(kBlink + kBrightWhite, kRed));
  platform::Current().Screen().SetCursor(20, 20);
  LocalText("Error writing System File!!");
  WaitSeconds(4);
  return false;
}

int FileExists(const std::string& path) {
  // The whole name is tested, however long (a DOS buffer cut it at 79
  // characters); a NUL ends the name as it would for the operating system.
  const std::string name = path.substr(0, path.find('\0'));
  if (name.empty()) return 0;
  try {
    return files::CanOpenForReading(name) ? -1 : 0;
  } catch (const platform::RunTimeError&) {
    // A path that cannot even be resolved (a drive without a mapping) is a
    // file that cannot be opened, not a failure of the test.
    return 0;
  }
}

void RequireDropFile(const std::string& path, int tag) {
  if (FileExists(path) == -1) return;
  LocalClear();
  LocalBell();
  platform::LocalScreen& screen = platform::Current().Screen();
  screen.SetColor(kBrightRed, kBlack);
  screen.SetCursor(19, 20);
  LocalText("Error reading System File!!");
  WaitSeconds(4);
  std::string resolved = path;
  try {
    resolved = files::Resolve(path);
  } catch (const platform::RunTimeError&) {
  }
  // The error trap (startup/run_door) reports it and ends the door.
  platform::ErrorLocation here(tag);
  throw platform::RunTimeError(kFileNotFound, resolved, "cannot be opened for reading");
}

void ApplyCommonRules() {
  if (DoorSession.firstName.empty()) {
    const size_t blank = DoorSession.userName.find(' ');
    if (blank != std::string::npos) DoorSession.firstName = DoorSession.userName.substr(0, blank);
  }
  // The speed text alone decides, whatever the reader set.
  DoorSession.localMode = DoorSession.connectSpeed == "LOCAL" ? 1 : 0;
}

bool PortFromName(const std::string& name) {
  const std::string number = name.size() > 3 ? name.substr(3) : std::string();
  const int64_t port = RoundHalfEven(DecimalValue(number));
  if (port >= 1 && port <= 15) {
    DoorSession.comPort = static_cast<int16_t>(port);
    return true;
  }
  DoorSession.comPort = 0;
  DoorSession.connectSpeed = "LOCAL";
  return false;
}

void SetLogonMinute() {
  if (DoorSession.logonTime.empty()) {
    DoorSession.logonTime = platform::Current().TimeOfDay().substr(0, 5);
  }
  const std::string& time = DoorSession.logonTime;
  const std::string hours = time.substr(0, 2);
  const std::string minutes = time.size() >= 2 ? time.substr(time.size() - 2) : time;
  DoorSession.logonMinute = static_cast<int16_t>(60 * TextToInt16(hours) + TextToInt16(minutes));
}

std::string DateWithDashes(const std::string& date) {
  // A drop file without the date (a short file) gets none back, not "--".
  if (date.empty()) return date;
  auto part = [&date](size_t from, size_t count) {
    return from < date.size() ? date.substr(from, count) : std::string();
  };
  const std::string lastTwo = date.size() >= 2 ? date.substr(date.size() - 2) : date;
  return part(0, 2) + "-" + part(3, 2) + "-" + lastTwo;
}

void SetSysopFromRecord(int32_t record) { DoorSession.isSysop = record == 1 ? 1 : 0; }

std::vector<std::string> ReadDropFileLines(const std::string& path, int maxLines, bool trim) {
  std::vector<std::string> lines(maxLines > 0 ? maxLines : 0);
  const int number = files::FreeFile();
  files::OpenTextInput(number, path);
  for (std::string& line : lines) {
    if (files::Eof(number)) break;
    line = files::LineInput(number);
    if (trim) line = Trim(line);
  }
  files::Close(number);
  return lines;
}

void WriteDropFileLines(const std::string& path, const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  // Into the board's own file, whole or not at all where that can be done.
  files::WriteBack(path, text);
}
