#include "display/status_lines.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "display/attributes.h"
#include "display/colors.h"
#include "platform/system.h"
#include "runtime/conversions.h"
#include "session/minutes.h"
#include "session/session.h"

namespace {

constexpr int kStatusRow = 24;
constexpr int kSecondStatusRow = 25;
constexpr int kLastOutputRow = 23;
constexpr char kArrowUp = 24, kArrowDown = 25, kArrowRight = 26, kArrowLeft = 27;

// Whether rows 24 and 25 hold the status lines as last updated: not while
// no console shows them.
bool g_drawn = false;

platform::LocalScreen& Screen() { return platform::Current().Screen(); }

// Writes `text` from (row, column) on through the BIOS write of character and
// attribute, so nothing wraps or scrolls; what passes column 80 is cut.
// Returns the column after the text, where a PC's cursor would stand.
int Put(int row, int column, const std::string& text, uint8_t attribute) {
  platform::LocalScreen& screen = Screen();
  for (unsigned char ch : text) {
    if (column > platform::LocalScreen::kColumns) break;
    if (column >= 1) {
      screen.SetCursor(row, column);
      screen.WriteCharAttr(ch, attribute);
    }
    ++column;
  }
  return column;
}

uint8_t StatusAttribute() { return static_cast<uint8_t>(PackAttribute(kBlack, kWhite)); }

// The node number in yellow on red, padded to two cells below 10.
int PutNodeNumber() {
  int node = DoorSession.nodeNumber;
  std::string text = std::to_string(node);
  if (node < 10) text += ' ';
  return Put(kStatusRow, 1, text, static_cast<uint8_t>(PackAttribute(kYellow, kRed)));
}

// A minute figure right-aligned to end at column 73: four positions from
// column 70 above 999, else three from column 71.
void PutMinutes(int row, int minutes) {
  std::string digits = std::to_string(minutes);
  int width = minutes > 999 ? 4 : 3;
  if (static_cast<int>(digits.size()) < width) digits.insert(0, width - digits.size(), ' ');
  Put(row, minutes > 999 ? 70 : 71, digits, StatusAttribute());
}

// Digits of `value` with a comma between each group of three ("12,345").
std::string WithThousands(int value) {
  std::string digits = std::to_string(value);
  for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3) digits.insert(at, ",");
  return digits;
}

// "Times On=" figure: the pictures "##,###", "#,###", "###" and "##" fill
// exactly for the values they stand for; other values read as BASIC prints a
// number, with a sign position before and a blank after.
std::string TimesOnPicture(int timesOn) {
  if (timesOn >= 10) return WithThousands(timesOn);
  return NumberWithSign(timesOn) + " ";
}

bool PcboardKind() {
  return DoorSession.dropFileKind == kDropPcboardSys || DoorSession.dropFileKind == kDropUsersSys;
}

// Rows 24 and 25 are drawn with the text window on all 25 rows and the
// cursor hidden; afterwards the window is rows 1 to 23 again, the colour
// bright white on black, and the cursor visible at the output cursor.
void BeginBottomRows() {
  platform::LocalScreen& screen = Screen();
  screen.SetCursorVisible(false);
  screen.SetWindow(1, kSecondStatusRow);
  screen.FillRow(kStatusRow, StatusAttribute());
  screen.FillRow(kSecondStatusRow, StatusAttribute());
}

void EndBottomRows() {
  platform::LocalScreen& screen = Screen();
  screen.SetWindow(1, kLastOutputRow);
  screen.SetColor(kBrightWhite, kBlack);
  screen.SetCursor(DoorSession.cursorRow, DoorSession.cursorColumn);
  screen.SetCursorVisible(true);
}

void DrawStatusLines() {
  const DoorSessionRecord& s = DoorSession;
  uint8_t attr = StatusAttribute();
  int column = PutNodeNumber();
  std::string who = "(" + s.connectSpeed;
  if (s.localMode == 0 && s.errorCorrected != 0) who += "E";
  who += ") " + s.userName;
  column = Put(kStatusRow, column, who, attr);
  std::string product = s.productName + s.productVersion;
  int centre = (79 - static_cast<int>(product.size())) / 2;
  Put(kStatusRow, column > centre ? column + 2 : centre, product, attr);
  PutMinutes(kStatusRow, s.minutesUsed);
  if (PcboardKind()) {
    Put(kStatusRow, 74, s.sysopFlag, static_cast<uint8_t>(PackAttribute(kBlink + kBlack, kWhite)));
  }
  Put(kStatusRow, 75, s.logonTime, attr);

  Put(kSecondStatusRow, 1, s.ansiTerminal == -1 ? "G" : "A", attr);
  Put(kSecondStatusRow, 3, "(" + s.lastCallDate + ")  ", attr);
  Put(kSecondStatusRow, 15, "Sec(0)=" + std::to_string(s.securityLevel), attr);
  column = Put(kSecondStatusRow, 27, "Times On=" + TimesOnPicture(s.timesOn), attr);
  Put(kSecondStatusRow, column,
      "  Up:Dn=" + std::to_string(s.uploads) + ":" + std::to_string(s.downloads), attr);
  Put(kSecondStatusRow, 60, "HOME=Help", attr);
  PutMinutes(kSecondStatusRow, s.minutesLeft);
  Put(kSecondStatusRow, 75, platform::Current().TimeOfDay().substr(0, 5), attr);
}

std::string Arrow(char arrow, const char* text) { return std::string(1, arrow) + text; }

void DrawHelpLines() {
  const DoorSessionRecord& s = DoorSession;
  uint8_t attr = StatusAttribute();
  int column = PutNodeNumber();
  std::string keys =
      PcboardKind()
          ? "ALT-N = NEXT   ALT-X = DOS    " + Arrow(kArrowUp, " = Time+   ") +
                Arrow(kArrowDown, " = Time-   ") + Arrow(kArrowRight, " = Level+   ") +
                Arrow(kArrowLeft, " = Level-")
          : " " + Arrow(kArrowUp, " = Add Time     ") + Arrow(kArrowDown, " = Subtract Time     ") +
                Arrow(kArrowRight, " = Add Level     ") + Arrow(kArrowLeft, " = Subtract Level ");
  Put(kStatusRow, column, keys, attr);
  auto flag = [](int16_t on) { return std::string(on == -1 ? "Y" : "N"); };
  if (platform::Current().RemoteConsole()) {
    // On a console attached through the node's socket the help names the
    // key that detaches it, too.
    Put(kSecondStatusRow, 1,
        "  F3=Print[ ] F4=Page[ ] F5=Shell F7=Alarm[ ] F8=Dump F9=Disp F10=Chat ^]=Detach", attr);
    Put(kSecondStatusRow, 12, flag(s.printerOn), attr);
    Put(kSecondStatusRow, 23, flag(s.pageBell), attr);
    Put(kSecondStatusRow, 44, flag(s.callerAlarm), attr);
    return;
  }
  Put(kSecondStatusRow, 1,
      "  F3=Print[ ]  F4=Page[ ]  F5=Shell  F7=Alarm[ ]  F8=Dump  F9=Display  F10=Chat", attr);
  Put(kSecondStatusRow, 12, flag(s.printerOn), attr);
  Put(kSecondStatusRow, 24, flag(s.pageBell), attr);
  Put(kSecondStatusRow, 47, flag(s.callerAlarm), attr);
}

}  // namespace

void UpdateStatusLines() {
  ComputeMinutes();
  if (DoorSession.localDisplayOn != -1) return;
  DoorSession.helpLineShown = 0;
  // Rows that no console shows are drawn once one begins to show them
  // (DrawStatusLinesNowShown); the window, colour and cursor are set alike.
  g_drawn = platform::Current().HasLocalTerminal();
  if (g_drawn) {
    BeginBottomRows();
    DrawStatusLines();
  }
  EndBottomRows();
}

void DrawStatusLinesNowShown() {
  if (!g_drawn && DoorSession.localDisplayOn == -1 && platform::Current().HasLocalTerminal()) {
    UpdateStatusLines();
  }
}

void ToggleHelpLine() {
  if (DoorSession.helpLineShown == 1) {
    DoorSession.helpLineShown = 0;
    if (DoorSession.localDisplayOn == -1) UpdateStatusLines();
    return;
  }
  DoorSession.helpLineShown = 1;
  if (DoorSession.localDisplayOn != -1) return;
  BeginBottomRows();
  DrawHelpLines();
  EndBottomRows();
}
