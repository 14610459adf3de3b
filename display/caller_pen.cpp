#include "display/caller_pen.h"

#include <algorithm>
#include <string>

#include "display/display_text.h"
#include "runtime/error_table.h"
#include "runtime/run_time_error.h"
#include "serial/port.h"
#include "session/session.h"
#include "session/settings.h"

namespace caller_pen {
namespace {

constexpr int kLastRow = 23;  // rows 24 and 25 belong to the status lines
constexpr int kLastColumn = 80;

// What the last Run left on the caller's terminal: the cursor (row 0 for
// not known, column 81 for the pending wrap after the last column) and the
// colour's two parts as AnsiColorCodes gives them ("" for the reset colour).
// It holds while the port still holds what that Run left (PortHolds).
int g_row = 0;
int g_column = 0;
std::string g_foreground;
std::string g_background;
// The place Keep had the terminal save and the colour in effect then, and
// the place Keep was last asked for; row 0 for none known.
int g_keptRow = 0;
int g_keptColumn = 0;
std::string g_keptForeground;
std::string g_keptBackground;
int g_askedRow = 0;
int g_askedColumn = 0;

std::string Sequence(int number, const char* final) {
  std::string bytes = EscapeText() + "[";
  if (number != 1) bytes += std::to_string(number);
  return bytes + final;
}

// A full position; row and column 1 are the sequence's defaults and go
// unwritten.
std::string Position(int row, int column) {
  std::string bytes = EscapeText() + "[";
  if (row != 1) bytes += std::to_string(row);
  if (column != 1) bytes += ";" + std::to_string(column);
  return bytes + "H";
}

// Whether the colour in effect is the one saved with the kept place, so that
// restoring it leaves the colour as it is on every terminal (a caller
// without colour has none to restore).
bool ColorIsKept() {
  if (DoorSession.ansiColor != -1) return true;
  return g_foreground != "?" && g_background != "?" && g_foreground == g_keptForeground &&
         g_background == g_keptBackground;
}

}  // namespace

bool Lean() {
  return settings::Current().style == settings::Style::kModern && DoorSession.ansiTerminal == -1 &&
         DoorSession.localMode == 0;
}

Run::Run() {
  if (PortHolds()) return;
  g_row = 0;
  g_keptRow = g_askedRow = 0;         // other output may have saved a place of its own
  g_foreground = g_background = "?";  // not known: the next colour is sent whole
}

void Run::MoveTo(int row, int column) {
  if (row == g_row && column == g_column) return;
  std::string best = Position(row, column);
  auto consider = [&best](std::string bytes) {
    if (bytes.size() < best.size()) best = std::move(bytes);
  };
  if (row == g_row && column > g_column) consider(Sequence(column - g_column, "C"));
  // A pending wrap makes a move back uncertain: some terminals have moved
  // on to the next row already. Row 23 is above the bottom, so a line feed
  // there does not scroll.
  if (g_row != 0 && g_column <= kLastColumn) {
    if (row == g_row && column == 1) consider("\r");
    if (row == g_row + 1 && column == 1) consider("\r\n");
    // One backspace at most: what follows overwrites the column it moves
    // onto, even on a terminal whose backspace erases.
    if (row == g_row && column == g_column - 1) consider("\b");
    if (row == g_row && column < g_column) consider(Sequence(g_column - column, "D"));
  }
  if (row == g_keptRow && column == g_keptColumn && ColorIsKept()) consider(EscapeText() + "8");
  bytes_ += best;
  g_row = row;
  g_column = column;
}

void Run::Keep() {
  if (g_row == 0 || g_column > kLastColumn) return;
  if (g_row == g_keptRow && g_column == g_keptColumn && ColorIsKept()) return;
  // Saving costs more than it spares the first time back: a place is saved
  // once output has come back to it.
  const bool again = g_row == g_askedRow && g_column == g_askedColumn;
  g_askedRow = g_row;
  g_askedColumn = g_column;
  if (!again) return;
  bytes_ += EscapeText() + "7";
  g_keptRow = g_row;
  g_keptColumn = g_column;
  g_keptForeground = g_foreground;
  g_keptBackground = g_background;
}

void Run::Color(int foreground, int background) {
  if (DoorSession.ansiColor != -1) return;  // positions only, as DisplayText sends
  const AnsiColorPair pair = AnsiColorCodes(foreground, background);
  if (pair.foreground == g_foreground && pair.background == g_background) return;
  if (pair.foreground == g_foreground) {
    bytes_ += EscapeText() + "[" + pair.background;
  } else {
    bytes_ += pair.Sequence();
  }
  g_foreground = pair.foreground;
  g_background = pair.background;
}

bool Run::OnRowIn(int row, int foreground, int background) const {
  if (g_row != row || g_column > kLastColumn) return false;
  if (DoorSession.ansiColor != -1) return true;
  const AnsiColorPair pair = AnsiColorCodes(foreground, background);
  return pair.foreground == g_foreground && pair.background == g_background;
}

void Run::Raw(const std::string& bytes) { bytes_ += bytes; }

void Run::Text(const std::string& text) {
  bytes_ += text;
  g_column += static_cast<int>(text.size());
  if (g_column > kLastColumn + 1) g_row = 0;  // wrapped: the cursor is not known
}

void Run::Send() {
  platform::ErrorLocation scope(kLocOutput);
  PortDropHold();  // these bytes start from the state the reset was held for
  PortSend(bytes_);
  bytes_.clear();
  const bool colored = !g_foreground.empty() && g_foreground != "?";
  PortHoldForNextSend(colored ? EscapeText() + "[0m" : "");
  PortHonourCarrierSignal();
}

void Show(const std::string& text, int foreground, int background, int row, int column) {
  if (!Lean()) {
    DisplayText(text, {.fg = foreground, .bg = background, .row = row, .column = column});
    return;
  }
  row = std::clamp<int>(row != 0 ? row : DoorSession.cursorRow, 1, kLastRow);
  column = std::clamp<int>(column != 0 ? column : DoorSession.cursorColumn, 1, kLastColumn);
  {
    LocalOnly local;
    DisplayText(text, {.fg = foreground, .bg = background, .row = row, .column = column});
  }
  Run run;
  run.MoveTo(row, column);
  run.Color(foreground, background);
  run.Text(text);
  run.Send();
}

LocalOnly::LocalOnly() : saved_(DoorSession.localMode) { DoorSession.localMode = 1; }
LocalOnly::~LocalOnly() { DoorSession.localMode = saved_; }

}  // namespace caller_pen
