#include "door/error_trap.h"

#include <exception>
#include <string>

#include "display/attributes.h"
#include "display/colors.h"
#include "display/screen_primitives.h"
#include "platform/system.h"
#include "runtime/conversions.h"
#include "runtime/error_table.h"
#include "runtime/files.h"
#include "runtime/run_time_error.h"
#include "serial/port.h"
#include "session/session_log.h"

namespace {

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
  screen.SetColor(kBrightWhite, kBlack);
  screen.ClearWindow();
  screen.Teletype(7);  // the bell
  DrawBigText("ERROR!", "#", kBannerRow, kBannerColumn, PackAttribute(kBlink + kBrightWhite, kRed));
  screen.SetCursor(kMessageRow, kMessageColumn);
  PrintLocal(message, PackAttribute(kBlink + kBrightRed, kBlack));
  PrintLocal("  Aborting.......", PackAttribute(kBrightWhite, kBlack));
  screen.SetCursor(kMessageRow + 1, 1);  // the line end
  screen.SetColor(kBrightWhite, kBlack);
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

std::string ErrorLogLine(int number, int location, const std::string& date,
                         const std::string& time) {
  return "Gatehouse: ERROR # " + LogFigure(number) + " in Line" + LogFigure(location) + " ON " +
         date + " AT " + time;
}

void ReportFatalError(int number, int location, const std::string& path,
                      const std::string& reason) {
  platform::System& system = platform::Current();
  std::string how = "error " + std::to_string(number) + " (" + ErrorMessageTable(number) + ") at " +
                    std::to_string(location);
  if (!path.empty()) how += ": " + path;
  if (!reason.empty()) how += ": " + reason;
  session_log::NoteFailure(how);
  ShowErrorScreen(ErrorMessageTable(number));
  system.Present();
  system.SleepTicks(kWaitTicks, true);
  AppendToLog(ErrorLogLine(number, location, system.Date(), system.TimeOfDay()));
  if (g_sessionStarted) {
    g_startupFailure =
        "lampwright: the session ended by " + how + "; the drop file was not written back";
  }
  EndSessionLog();
  // The port is released even after a failed log write, so the line is never
  // left held when the door is gone.
  try {
    PortClose();
  } catch (const std::exception&) {
  }
  platform::EndProgram(g_sessionStarted ? platform::kExitFailed : platform::kExitNotStarted);
}
