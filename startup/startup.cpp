// Start-up: from a bare program start to a session ready for the caller, and
// the detection of the caller's ANSI terminal.
#include "startup/startup.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "display/attributes.h"
#include "display/colors.h"
#include "display/display_text.h"
#include "display/screen_primitives.h"
#include "display/status_lines.h"
#include "door/error_trap.h"
#include "door/session_port.h"
#include "door/shutdown.h"
#include "dropfiles/dropfiles.h"
#include "input/caller_keys.h"
#include "input/timeouts.h"
#include "platform/system.h"
#include "runtime/clock.h"
#include "runtime/conversions.h"
#include "runtime/error_table.h"
#include "runtime/files.h"
#include "runtime/run_time_error.h"
#include "serial/port.h"
#include "session/command_line.h"
#include "session/configuration.h"
#include "session/session.h"
#include "session/session_log.h"
#include "session/settings.h"
#include "startup/terminal_probe.h"

namespace {

namespace files = platform::files;

// One try of the terminal detection lasts at most 2 seconds of waits.
constexpr uint32_t kDetectTicks = 36;
constexpr int kDetectTries = 2;
// After the first of two asked reports, the second has half a second.
constexpr uint32_t kSecondReportTicks = 9;

void RequireDos3() {
  int major = 0;
  int minor = 0;
  GetDosVersion(major, minor);
  if (major >= 3) return;
  LocalBell();
  LocalClear();
  LocalText("\r\nThis program requires the use of DOS 3.x and above!!\r\n");
  session_log::NoteEnd("the DOS version is below 3");
  LocalBell();
  WaitSeconds(3);
  ExitDoor("N");
}

[[noreturn]] void NoConfigurationFile() {
  LocalClear();
  LocalBell();
  DrawBigText("ERROR!", "#", 8, 20, PackAttribute(kBlink + kBrightWhite, kRed));
  platform::Current().Screen().SetCursor(20, 20);
  LocalText("No Configuration file has been specified!");
  session_log::NoteEnd("no configuration file was given (lampwright --help shows the forms)");
  WaitSeconds(3);
  // Nothing is written back: the exit routine does not run.
  files::CloseAll();
  platform::EndProgram(platform::kExitNotStarted);
}

// The "-D" form: the board's and the sysop's names come from the settings file
// (a drop file that holds them overrides them), the node from "-N" when given.
void ReadCommandLineDropFile() {
  platform::ErrorLocation scope(kLocReadConfiguration);
  const settings::Settings& settings = settings::Current();
  DoorSession.dropFilePath = DropFilePath(CommandLineDropFile());
  DoorSession.bbsName = settings.boardName;
  DoorSession.sysopFirstName = settings.sysopFirstName;
  DoorSession.sysopLastName = settings.sysopLastName;
  DoorSession.sysopName = DoorSession.sysopFirstName + " " + DoorSession.sysopLastName;
  ReadDropFile();
  if (CommandLineNode() > 0) DoorSession.nodeNumber = CommandLineNode();
}

// The output cursor takes the local console's, kept out of the status lines.
void TakeLocalCursor() {
  const platform::LocalScreen& screen = platform::Current().Screen();
  auto clamp = [](int value, int top) {
    return static_cast<int16_t>(value < 1 ? 1 : value > top ? top : value);
  };
  DoorSession.cursorRow = clamp(screen.CursorRow(), 23);
  DoorSession.cursorColumn = clamp(screen.CursorColumn(), 80);
}

// What a terminal answered: the tail of its bytes (terminal_probe::KeepTail)
// and whether a "[" came back at all.
struct ProbeAnswer {
  std::string tail;
  bool bracket = false;
};

// One try: `request`, then up to 2 seconds for `reportsWanted` cursor-position
// reports, ended as soon as they are all there.
ProbeAnswer AskCursorPosition(const std::string& request, size_t reportsWanted) {
  PortPurgeInput();
  PortSend(request);
  platform::System& system = platform::Current();
  const uint32_t start = system.Ticks();
  bool answered = false;
  uint32_t firstReport = 0;
  ProbeAnswer answer;
  std::string& received = answer.tail;
  for (;;) {
    // A terminal that streams is read a piece at a time, so the clock is
    // looked at between pieces.
    std::string piece;
    while (piece.size() < 16 * terminal_probe::kAnswerTail && PortCharWaiting() != 0) {
      piece += static_cast<char>(PortReadChar());
    }
    answer.bracket = answer.bracket || piece.find('[') != std::string::npos;
    terminal_probe::KeepTail(received, piece);
    const size_t reports = terminal_probe::CursorReports(received).size();
    if (reports >= reportsWanted) break;
    if (PortNoCarrier() != 0) CarrierLost();
    // A board's SIGHUP or SIGTERM during detection ends the door now, not
    // after both tries.
    PortHonourCarrierSignal();
    const uint32_t now = system.Ticks();
    if (now - start >= kDetectTicks) break;
    // A terminal answers the requests of one write together; one that
    // answered only the first is not waited for long.
    if (reports > 0 && !answered) {
      answered = true;
      firstReport = now;
    }
    if (answered && now - firstReport >= kSecondReportTicks) break;
    system.Present();
    // A sysop's key stays for the door's first prompt: watch the line only.
    system.WaitForInput(PortLine(), false,
                        answered ? static_cast<int>(kSecondReportTicks - (now - firstReport)) : -1);
  }
  return answer;
}

}  // namespace

void GetDosVersion(int& major, int& minor) {
  major = platform::Current().DosVersion();
  if (major == 0) major = 1;  // DOS 1 reports 0
  minor = 0;
}

void ApplyLocalDefaults() {
  DoorSession.userName = "SysOp";
  DoorSession.firstName = "SysOp";
  DoorSession.minutesLeftAtStart = 999;
  DoorSession.timesOn = 1;
  DoorSession.bbsName = "Local";
  DoorSession.comPort = 1;
  DoorSession.isSysop = 1;
  DoorSession.localMode = 1;
  DoorSession.nodeNumber = 1;
  DoorSession.localDisplayOn = -1;
  DoorSession.ansiTerminal = -1;
  DoorSession.ansiColor = -1;
  DoorSession.logonTime = platform::Current().TimeOfDay().substr(0, 5);
  SetLogonMinute();
  // Today as MMDDYY: the platform date is MM-DD-YYYY.
  const std::string date = platform::Current().Date();
  DoorSession.lastCallDate = date.substr(0, 2) + date.substr(3, 2) + date.substr(8, 2);
  DoorSession.connectSpeed = "LOCAL";
  DoorSession.lockedSpeed = "LOCAL";
}

void StartSession() {
  // The error trap is RunDoor, around the whole program.
  RequireDos3();
  settings::Install(settings::Load());
  DoorSession.sysopTimeAdjust = 0;
  DoorSession.lineEnd = "\r\n";
  DoorSession.escape = "\x1b";
  // One clock reading for both, so they agree on the minute.
  const int32_t now = SecondsSinceMidnight();
  DoorSession.doorStartMinute = static_cast<int16_t>(now / 60);
  DoorSession.lastKeyTime = now;
  DoorSession.cursorRow = 1;
  DoorSession.cursorColumn = 1;
  {
    platform::ErrorLocation scope(kLocReadCommandLine);
    ReadCommandLine();
  }

  if (TailHasWord(DoorSession.commandTail, "LOCAL")) {
    // The sysop at the keyboard: the console may use the controlling
    // terminal. Every other session is a caller's until it ends.
    platform::Current().SetLocalSession();
    ApplyLocalDefaults();
  } else if (!CommandLineDropFile().empty()) {
    ReadCommandLineDropFile();
  } else {
    DoorSession.configPath = Trim(DoorSession.configPath);
    if (DoorSession.configPath.empty()) NoConfigurationFile();
    ReadConfiguration();
    ReadDropFile();
  }
  // Logged once the node number is known.
  for (const std::string& problem : settings::Current().problems) session_log::Write(problem);

  {
    platform::ErrorLocation scope(kLocCommonRules);
    ApplyCommonRules();
  }
  {
    platform::ErrorLocation scope(kLocStatusLines);
    UpdateStatusLines();
  }
  TakeLocalCursor();
  if (DoorSession.localMode != 1) {
    platform::ErrorLocation scope(kLocOpenPort);
    OpenSessionPort();
  }
  // Armed in a LOCAL session too: SIGHUP or SIGTERM (the sysop's terminal
  // closed, a shutdown) then ends it the same orderly way.
  PortArmCarrierSignal(CarrierLost);
  MarkSessionStarted();
}

void DetectTerminal() {
  if (DoorSession.localMode == 1) {
    DoorSession.ansiTerminal = -1;
    session_log::WriteStart();
    return;
  }
  platform::ErrorLocation scope(kLocDetectTerminal);
  const settings::Charset charset = settings::Current().charset;
  const std::string& escape = DoorSession.escape;
  bool utf8 = charset == settings::Charset::kUtf8;
  for (int attempt = 0; attempt < kDetectTries; ++attempt) {
    // The first request asks the UTF-8 question too, unless the settings
    // answer it; it costs no time of its own, as both come in one answer.
    const bool askUtf8 = attempt == 0 && charset == settings::Charset::kAuto;
    const ProbeAnswer answer = askUtf8 ? AskCursorPosition(terminal_probe::Utf8Request(escape),
                                                           terminal_probe::kReportsAsked)
                                       : AskCursorPosition(escape + "[6n", 1);
    if (answer.bracket) {
      DoorSession.ansiTerminal = -1;
      if (askUtf8) {
        const std::vector<terminal_probe::CursorReport> reports =
            terminal_probe::CursorReports(answer.tail);
        PortSend(terminal_probe::Cleanup(reports, escape));
        utf8 = terminal_probe::DecodesUtf8(reports);
      }
      // Whatever else the terminal sent must not reach the first prompt.
      PortPurgeInput();
      ClearCallerKeys();
      break;
    }
  }
  // No answer: ansiTerminal keeps what the drop file gave.
  if (utf8) PortSetUtf8(true);
  session_log::WriteStart();
}
