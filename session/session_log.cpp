#include "session/session_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/system.h"
#include "platform/visible_text.h"
#include "runtime/conversions.h"
#include "runtime/error_table.h"
#include "runtime/files.h"
#include "runtime/listings.h"
#include "runtime/run_time_error.h"
#include "serial/port.h"
#include "session/command_line.h"
#include "session/session.h"
#include "session/settings.h"

namespace session_log {

std::string FormatLine(const std::string& date, const std::string& time, int node,
                       const std::string& caller, const std::string& text) {
  // The platform's date is MM-DD-YYYY, as DOS gives it; the log sorts as ISO.
  std::string iso = date;
  if (date.size() == 10)
    iso = date.substr(6, 4) + "-" + date.substr(0, 2) + "-" + date.substr(3, 2);
  const std::string who = caller.empty() ? "" : " (" + caller + ")";
  return iso + " " + time + " node " + std::to_string(node) + who + ": " + text;
}

std::string PathForLog(const std::string& path) {
  try {
    return platform::files::AbsolutePath(path);
  } catch (const platform::RunTimeError&) {
    return path;
  }
}

std::string Escaped(const std::string& text, size_t most) {
  std::string out;
  for (unsigned char c : text) {
    if (out.size() >= most) return out + "... (cut)";
    platform::AppendVisible(out, c);
  }
  return out;
}

namespace {

// The first reason the log could not be written, said once when the door ends.
std::string g_trouble;

void NoteTrouble(const std::string& path, const std::string& reason) {
  if (g_trouble.empty()) {
    g_trouble = "lampwright: the log " + PathForLog(path) + " cannot be written: " + reason;
  }
}

// Appends `line` to the log at `path` with one write (so the nodes' lines
// never mix); past kLargestLog the log is first renamed to `path`.1.
void Append(const std::string& path, const std::string& line) {
  int fd = platform::files::OpenSafely(path, O_WRONLY | O_APPEND | O_CREAT);
  struct stat open {};
  struct stat named {};
  if (::fstat(fd, &open) == 0 &&
      open.st_size + static_cast<off_t>(line.size()) > static_cast<off_t>(kLargestLog)) {
    ::close(fd);
    // Only the file this node opened is renamed: another node may have
    // rotated it a moment ago, and its fresh log stays.
    if (::lstat(path.c_str(), &named) == 0 && named.st_ino == open.st_ino &&
        named.st_dev == open.st_dev && ::rename(path.c_str(), (path + ".1").c_str()) != 0) {
      NoteTrouble(path, std::string("cannot be rotated: ") + std::strerror(errno));
      return;
    }
    platform::files::listings::NoteCreated(path + ".1");
    fd = platform::files::OpenSafely(path, O_WRONLY | O_APPEND | O_CREAT);
  }
  ssize_t put;
  do {
    put = ::write(fd, line.data(), line.size());
  } while (put < 0 && errno == EINTR);
  const int error = errno;
  ::close(fd);
  if (put < 0) NoteTrouble(path, std::strerror(error));
}

}  // namespace

void Write(const std::string& text) {
  platform::System& system = platform::Current();
  // A console the sysop asked for and cannot have is said before the next
  // line, once.
  if (const std::string trouble = system.TakeConsoleTrouble(); !trouble.empty()) Write(trouble);
  // Whatever came from outside (a caller's name, a path) is made visible
  // byte for byte: nothing in the log can move a sysop's terminal.
  // The node of "-N" holds from the first line on, also before (or without)
  // a drop file that names one; the caller once the drop file named one.
  const int node = CommandLineNode() > 0 ? CommandLineNode() : DoorSession.nodeNumber;
  const std::string line =
      FormatLine(system.Date(), system.TimeOfDay(), node,
                 Escaped(Trim(DoorSession.userName), kLongestName), Escaped(text, kLongestText)) +
      "\n";
  std::string path = settings::Current().log;
  try {
    path = platform::files::Resolve(path);
    Append(path, line);
  } catch (const platform::RunTimeError& e) {
    NoteTrouble(path, e.reason().empty() ? ErrorMessageTable(e.number()) : e.reason());
  }
}

std::string Trouble() { return g_trouble; }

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
  std::string text = "start: ";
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
  g_trouble.clear();
  g_endHow.clear();
  g_endWritten = false;
}

}  // namespace session_log
