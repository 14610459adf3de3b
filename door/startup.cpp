// Start-up: from a bare program start to a session ready for the caller, and
// the detection of the caller's ANSI terminal.
#include "door/startup.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "display/display_text.h"
#include "display/screen_primitives.h"
#include "door/conversions.h"
#include "door/error_trap.h"
#include "door/session.h"
#include "door/session_log.h"
#include "door/settings.h"
#include "door/shutdown.h"
#include "door/terminal_probe.h"
#include "dropfiles/dropfiles.h"
#include "input/caller_keys.h"
#include "input/status_lines.h"
#include "input/timeouts.h"
#include "platform/files.h"
#include "platform/run_time_error.h"
#include "platform/system.h"
#include "serial/port.h"

namespace {

namespace files = platform::files;

// The configuration file stays open from step 9 until the main program closes
// all files, so the GTUSER.BBS reader can take lines 5 and 6 from it.
int g_configFile = 0;

// Locations of the start-up steps in the error log: the step numbers.
constexpr int kLocReadCommandLine = 6;
constexpr int kLocReadConfiguration = 9;
constexpr int kLocCommonRules = 11;
constexpr int kLocStatusLines = 12;
constexpr int kLocOpenPort = 14;

// The drop file and node of the "-D dropfile -N node" form; empty and 0 in
// the configuration file's form.
std::string g_commandLineDropFile;
int16_t g_commandLineNode = 0;

// The FOSSIL driver's answer when it is present.
constexpr int16_t kFossilSignature = 0x1954;
// Flow control of every port open: RTS/CTS and XON/XOFF.
constexpr int kFlowControl = 3;

// One try of the terminal detection lasts at most 2 seconds of waits.
constexpr uint32_t kDetectTicks = 36;
constexpr int kDetectTries = 2;
// After the first of two asked reports, the second has half a second.
constexpr uint32_t kSecondReportTicks = 9;

// The names start-up replaces in configuration line 1, in this order, and
// the environment variables that replace them.
struct ConfigName {
  std::string_view name;
  const char* variable;
};
constexpr ConfigName kConfigNames[] = {
    {"%PCBDRIVE%", "PCBDRIVE"},
    {"%PCBDIR%", "PCBDIR"},
    {"%PCBNODE%", "PCBNODE"},
    {"%WCNODEID%", "WCNODEID"},
};

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> words;
  size_t at = 0;
  while (at < text.size()) {
    while (at < text.size() && IsBlank(text[at])) ++at;
    size_t end = at;
    while (end < text.size() && !IsBlank(text[end])) ++end;
    if (end > at) words.push_back(text.substr(at, end - at));
    at = end;
  }
  return words;
}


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
  DrawBigText("ERROR!", "#", 8, 20, PackAttribute(31, 4));
  platform::Current().Screen().SetCursor(20, 20);
  LocalText("No Configuration file has been specified!");
  session_log::NoteEnd("no configuration file was given (lampwright --help shows the forms)");
  WaitSeconds(3);
  // Nothing is written back: the exit routine does not run.
  files::CloseAll();
  platform::EndProgram();
}

// Step 9: lines 1 to 4; the file stays open for the GTUSER.BBS lines.
void ReadConfiguration() {
  platform::ErrorLocation scope(kLocReadConfiguration);
  g_configFile = files::FreeFile();
  files::OpenInput(g_configFile, DoorSession.configPath);
  DoorSession.dropFilePath = ReplaceConfigNames(ToUpper(Trim(files::LineInput(g_configFile))));
  DoorSession.bbsName = Trim(files::LineInput(g_configFile));
  DoorSession.sysopFirstName = Trim(files::LineInput(g_configFile));
  DoorSession.sysopLastName = Trim(files::LineInput(g_configFile));
  DoorSession.sysopName = DoorSession.sysopFirstName + " " + DoorSession.sysopLastName;
}

// The "-D" form: the board's and the sysop's names come from the settings file
// (a drop file that holds them overrides them), the node from "-N" when given.
void ReadCommandLineDropFile() {
  platform::ErrorLocation scope(kLocReadConfiguration);
  const settings::Settings& settings = settings::Current();
  DoorSession.dropFilePath = ReplaceConfigNames(ToUpper(g_commandLineDropFile));
  DoorSession.bbsName = settings.boardName;
  DoorSession.sysopFirstName = settings.sysopFirstName;
  DoorSession.sysopLastName = settings.sysopLastName;
  DoorSession.sysopName = DoorSession.sysopFirstName + " " + DoorSession.sysopLastName;
  ReadDropFile();
  if (g_commandLineNode > 0) DoorSession.nodeNumber = g_commandLineNode;
}

// Step 13: the output cursor takes the local console's, kept out of the
// status lines.
void TakeLocalCursor() {
  const platform::LocalScreen& screen = platform::Current().Screen();
  auto clamp = [](int value, int top) {
    return static_cast<int16_t>(value < 1 ? 1 : value > top ? top : value);
  };
  DoorSession.cursorRow = clamp(screen.CursorRow(), 23);
  DoorSession.cursorColumn = clamp(screen.CursorColumn(), 80);
}

// One try: `request`, then up to 2 seconds for `reportsWanted` cursor-position
// reports, ended as soon as they are all there. What came back.
std::string AskCursorPosition(const std::string& request, size_t reportsWanted) {
  PortPurgeInput();
  PortSend(request);
  platform::System& system = platform::Current();
  const uint32_t start = system.Ticks();
  bool answered = false;
  uint32_t firstReport = 0;
  std::string received;
  for (;;) {
    while (PortCharWaiting() != 0) received += static_cast<char>(PortReadChar());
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
  return received;
}

}  // namespace

int ConfigFileNumber() { return g_configFile; }

std::string ReadCommandTail() {
  std::string tail = platform::Current().CommandTail();
  tail = tail.substr(0, tail.find_first_of(std::string("\r\0", 2)));
  return ToUpper(TrimLeft(tail));
}

// On Linux a path routinely holds the switches' letters
// (/usr/local/..., /srv/fdoors/...), so "LOCAL" and "/FD" count only as whole
// words, and the interrupt number comes from the first word after the path
// that starts with "/" (or from IRQ when a word names "%IRQ%").
void ReadCommandLine() {
  const std::string tail = ReadCommandTail();
  DoorSession.commandTail = tail;
  g_commandLineDropFile.clear();
  g_commandLineNode = 0;
  std::vector<std::string> words = Words(tail);
  if (!words.empty() && words[0] == "-D") {
    // The form Linux boards use: "-D dropfile [-N node]", no configuration
    // file. The words it takes are removed, so "/FD" and an interrupt word
    // are found among the rest as in the configuration file's form.
    std::vector<std::string> rest;
    for (size_t i = 0; i < words.size(); ++i) {
      if ((words[i] == "-D" || words[i] == "-N") && i + 1 < words.size()) {
        if (words[i] == "-D") {
          g_commandLineDropFile = words[i + 1];
        } else {
          g_commandLineNode = TextToInt16(words[i + 1]);
        }
        ++i;
        continue;
      }
      rest.push_back(words[i]);
    }
    words = rest;
    words.insert(words.begin(), std::string());
  }
  for (size_t i = 1; i < words.size(); ++i) {
    if (words[i].find("%IRQ%") != std::string::npos) {
      DoorSession.irqNumber = TextToInt16(platform::Current().GetEnv("IRQ"));
      break;
    }
    if (words[i][0] == '/') {
      DoorSession.irqNumber = TextToInt16(words[i].substr(1, 2));
      break;
    }
  }
  if (TailHasWord(tail, "/FD")) DoorSession.useFossil = 1;
  DoorSession.configPath = words.empty() ? std::string() : words[0];
}

bool TailHasWord(const std::string& tail, const std::string& word) {
  for (const std::string& each : Words(tail)) {
    if (each == word) return true;
  }
  return false;
}

std::string ReplaceConfigNames(const std::string& line) {
  std::string result = line;
  for (const ConfigName& name : kConfigNames) {
    const size_t at = result.find(name.name);
    if (at == std::string::npos) continue;
    result.replace(at, name.name.size(), platform::Current().GetEnv(name.variable));
  }
  return result;
}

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

void OpenSessionPort() {
  if (DoorSession.useFossil == 1) {
    PortOpen(DoorSession.comPort, DoorSession.fossilStatus, 0, 0, 0, kFlowControl, 1);
    if (DoorSession.fossilStatus == kFossilSignature) return;
    ClearScreen(0);
    DisplayText("Fossil driver not initialized!", 12, 0, 1, 0, 10, 1, 1, 1, 0, 0);
    session_log::NoteEnd("the FOSSIL-style open of COM" + std::to_string(DoorSession.comPort) +
                         " failed");
    WaitSeconds(5);
    ExitDoor("Y");
  }
  PortOpen(DoorSession.comPort, DoorSession.irqNumber, 0, 0, 0, kFlowControl, 0);
}

void StartSession() {
  // Step 1: the error trap is RunDoor, around the whole program.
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
  } else if (!g_commandLineDropFile.empty()) {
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
    const std::string received =
        askUtf8 ? AskCursorPosition(terminal_probe::Utf8Request(escape),
                                    terminal_probe::kReportsAsked)
                : AskCursorPosition(escape + "[6n", 1);
    if (received.find('[') != std::string::npos) {
      DoorSession.ansiTerminal = -1;
      if (askUtf8) {
        const std::vector<terminal_probe::CursorReport> reports =
            terminal_probe::CursorReports(received);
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
