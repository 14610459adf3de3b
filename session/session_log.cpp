#include "session/session_log.h"

#include "platform/system.h"
#include "runtime/files.h"
#include "runtime/run_time_error.h"
#include "serial/port.h"
#include "session/session.h"

namespace session_log {

std::string FormatLine(const std::string& date, const std::string& time, int node,
                       const std::string& text) {
  // The platform's date is MM-DD-YYYY, as DOS gives it; the log sorts as ISO.
  std::string iso = date;
  if (date.size() == 10)
    iso = date.substr(6, 4) + "-" + date.substr(0, 2) + "-" + date.substr(3, 2);
  return iso + " " + time + " node " + std::to_string(node) + ": " + text;
}

std::string PathForLog(const std::string& path) {
  try {
    return platform::files::AbsolutePath(path);
  } catch (const platform::RunTimeError&) {
    return path;
  }
}

void Write(const std::string& text) {
  platform::System& system = platform::Current();
  const std::string line =
      FormatLine(system.Date(), system.TimeOfDay(), DoorSession.nodeNumber, text) + "\n";
  int number = 0;
  try {
    number = platform::files::FreeFile();
    platform::files::OpenAppend(number, platform::files::Resolve(kFileName));
    platform::files::Print(number, line);
    platform::files::Close(number);
  } catch (const platform::RunTimeError&) {
    if (number != 0 && platform::files::IsOpen(number)) {
      try {
        platform::files::Close(number);
      } catch (const platform::RunTimeError&) {
      }
    }
  }
}

}  // namespace session_log

namespace session_log {

namespace {

std::string g_endHow;
bool g_endWritten = false;

const char* DropFileKindName(int kind) {
  static const char* const kNames[] = {"no drop file", "PCBOARD.SYS", "USERS.SYS",    "DOOR.SYS",
                                       "CALLINFO.BBS", "drop file",   "DORINFOx.DEF", "SFDOORS.DAT",
                                       "USERINFO.DAT", "GTUSER.BBS",  "TRIBBS.SYS",   "DOOR32.SYS"};
  if (kind < 0 || kind >= static_cast<int>(sizeof kNames / sizeof kNames[0])) return "drop file";
  return kNames[kind];
}

std::string LineText() {
  if (DoorSession.localMode == 1) return "local";
  const std::string port = "COM" + std::to_string(DoorSession.comPort);
  std::string setting = PortLineDescription();
  if (setting.empty()) setting = platform::Current().GetEnv("LAMPWRIGHT_" + port);
  if (setting.empty()) setting = PortLineSpec();
  if (setting.empty()) setting = "/dev/ttyS" + std::to_string(DoorSession.comPort - 1);
  return port + " (" + setting + ")";
}

}  // namespace

std::string StartText() {
  std::string text = "start: caller " + DoorSession.userName + ", ";
  if (DoorSession.dropFileKind == kDropNone) {
    text += "LOCAL";
  } else {
    text += std::string(DropFileKindName(DoorSession.dropFileKind)) + " " +
            PathForLog(DoorSession.dropFilePath);
  }
  text += ", line " + LineText();
  text += ", terminal ";
  text += DoorSession.ansiTerminal == -1 ? "ANSI" : "plain";
  // The charset the line speaks: forced by the settings or learned at
  // start-up.
  text += ", charset ";
  text += PortUtf8() ? "UTF-8" : "CP437";
  return text;
}

void WriteStart() { Write(StartText()); }

void NoteEnd(const std::string& how) {
  if (g_endHow.empty()) g_endHow = how;
}

void NoteFailure(const std::string& how) {
  g_endHow = g_endHow.empty() ? how : g_endHow + ", then " + how;
}

std::string EndText(const std::string& fallback) {
  const int now = platform::MinuteOfDay();
  const int used = ((now - DoorSession.doorStartMinute) % 1440 + 1440) % 1440;
  return "end: " + (g_endHow.empty() ? fallback : g_endHow) + ", " + std::to_string(used) +
         (used == 1 ? " minute" : " minutes") + " used";
}

void WriteEnd(const std::string& fallback) {
  if (g_endWritten) return;
  g_endWritten = true;
  Write(EndText(fallback));
}

void Reset() {
  g_endHow.clear();
  g_endWritten = false;
}

}  // namespace session_log
