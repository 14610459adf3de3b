#include "door/error_trap.h"

#include <exception>
#include <string>

#include "display/screen_primitives.h"
#include "door/conversions.h"
#include "door/session_log.h"
#include "platform/files.h"
#include "platform/run_time_error.h"
#include "platform/system.h"
#include "serial/port.h"

namespace {

struct ErrorMessage {
  int number;
  const char* text;
};

// The run-time error numbers the door's file and device operations report,
// and the names the sysop reads on the error screen.
// clang-format off
constexpr ErrorMessage kErrorMessages[] = {
    {1, "NEXT without FOR"},
    {2, "Syntax Error"},
    {3, "RETURN without GOSUB"},
    {4, "Out of DATA"},
    {5, "Illegal Function Call"},
    {6, "Overflow"},
    {7, "Out of Memory"},
    {9, "Subscript out of range"},
    {10, "Duplicate Definition"},
    {11, "Division by Zero"},
    {13, "Type Mismatch"},
    {14, "Out of String Space"},
    {24, "Device Timeout"},
    {26, "FOR without NEXT"},
    {29, "WHILE without WEND"},
    {30, "WEND without WHILE"},
    {50, "FIELD overflow"},
    {52, "Bad File Number"},
    {53, "File not found"},
    {54, "Bad File Mode"},
    {55, "File already OPEN"},
    {57, "Device I/O Error"},
    {58, "File Already Exists"},
    {61, "Disk Full"},
    {62, "Input Past End"},
    {63, "Bad record number"},
    {64, "Bad file name"},
    {68, "Device unavailable"},
    {70, "Permission denied"},
    {75, "Path/File access error"},
    {76, "Path not found"},
};
// clang-format on

constexpr const char* kLogFile = "GHOUSE.ERR";
constexpr int kBannerRow = 8, kBannerColumn = 20;
constexpr int kMessageRow = 20, kMessageColumn = 20;
constexpr int kWaitTicks = 36;  // 2 seconds of 18 timer ticks

// A number in the log line: a sign position ("-" or a blank) before it and a
// blank after it.
std::string LogFigure(int value) { return NumberWithSign(value) + " "; }

// Writes `text` from the cursor on in `attribute` and leaves the cursor after
// it, as the PC's print statement did on the local screen.
void PrintLocal(const std::string& text, int attribute) {
  platform::LocalScreen& screen = platform::Current().Screen();
  for (unsigned char ch : text) {
    screen.WriteCharAttr(ch, static_cast<uint8_t>(attribute));
    if (screen.CursorColumn() < platform::LocalScreen::kColumns) {
      screen.SetCursor(screen.CursorRow(), screen.CursorColumn() + 1);
    }
  }
}

// The error screen goes to the local screen only, and even while the sysop
// has switched the local display off: it is the one place that says why the
// door ended. The caller's terminal simply stops receiving.
void ShowErrorScreen(const std::string& message) {
  platform::LocalScreen& screen = platform::Current().Screen();
  screen.SetWindow(1, 23);
  screen.SetColor(15, 0);
  screen.ClearWindow();
  screen.Teletype(7);  // the bell
  DrawBigText("ERROR!", "#", kBannerRow, kBannerColumn, PackAttribute(31, 4));
  screen.SetCursor(kMessageRow, kMessageColumn);
  PrintLocal(message, PackAttribute(28, 0));
  PrintLocal("  Aborting.......", PackAttribute(15, 0));
  screen.SetCursor(kMessageRow + 1, 1);  // the line end
  screen.SetColor(15, 0);
}

// One line appended to GHOUSE.ERR in the current directory. A failure here is
// not reported again: there is nowhere left to report it, and the door ends
// either way.
void AppendToLog(const std::string& line) {
  namespace files = platform::files;
  int number = 0;
  try {
    number = files::FreeFile();
    files::OpenAppend(number, kLogFile);
    files::Print(number, line + "\r\n");
    files::Close(number);
  } catch (const std::exception&) {
    try {
      if (number != 0 && files::IsOpen(number)) files::Close(number);
    } catch (const std::exception&) {
    }
  }
}

}  // namespace

namespace {
bool g_sessionStarted = false;
std::string g_startupFailure;
}  // namespace

void MarkSessionStarted() { g_sessionStarted = true; }

std::string StartupFailure() { return g_startupFailure; }

void EndSessionLog() {
  const std::string text = session_log::EndText("ended");
  session_log::WriteEnd("ended");
  if (!g_sessionStarted && g_startupFailure.empty()) {
    // "end: <how>, N minutes used": the how is what the sysop needs.
    std::string how = text.substr(5);
    how = how.substr(0, how.rfind(", "));
    g_startupFailure = "lampwright: the session could not start: " + how;
  }
}

std::string ErrorMessageTable(int number) {
  for (const ErrorMessage& entry : kErrorMessages) {
    if (entry.number == number) return entry.text;
  }
  return "Undefined error";
}

std::string ErrorLogLine(int number, int location, const std::string& date,
                         const std::string& time) {
  return "Gatehouse: ERROR # " + LogFigure(number) + " in Line" + LogFigure(location) + " ON " +
         date + " AT " + time;
}

void ReportFatalError(int number, int location, const std::string& path,
                      const std::string& reason) {
  platform::System& system = platform::Current();
  std::string how = "error " + std::to_string(number) + " (" + ErrorMessageTable(number) +
                    ") at " + std::to_string(location);
  if (!path.empty()) how += ": " + path;
  if (!reason.empty()) how += ": " + reason;
  session_log::NoteFailure(how);
  ShowErrorScreen(ErrorMessageTable(number));
  system.Present();
  system.SleepTicks(kWaitTicks, true);
  AppendToLog(ErrorLogLine(number, location, system.Date(), system.TimeOfDay()));
  EndSessionLog();
  // The port is released even after a failed log write, so the line is never
  // left held when the door is gone.
  try {
    PortClose();
  } catch (const std::exception&) {
  }
  platform::EndProgram();
}
