// The book viewer: a title bar on row 1, 21 lines of the book on rows 2 to
// 22 and a key prompt on row 23, moved through the book one key at a time.
#include <algorithm>
#include <array>
#include <string>
#include <string_view>

#include "app/reader.h"
#include "app/translations.h"
#include "display/display_text.h"
#include "door/conversions.h"
#include "door/session.h"
#include "input/caller_keys.h"
#include "input/get_input.h"
#include "input/timeouts.h"
#include "platform/files.h"
#include "platform/system.h"

namespace {

// A book file is a run of 80-byte records, one display line each, open on
// file number 1 from OpenBook until the catalogue closes all files.
constexpr int kBookFile = 1;
constexpr int kRecordLength = 80;
constexpr int kPageLines = 21;
constexpr int kFirstTextRow = 2;
constexpr int kPromptRow = 23;

constexpr int kBlack = 0, kBlue = 1, kRed = 4, kBrightWhite = 15;

// Characters 24 and 25 are the PC's up and down arrows.
const std::string kViewerPrompt =
    std::string("NUM LOCK Should Be On - Select (") + '\x18' + "," + '\x19' + ",PgUp,PgDn,H,Q)";

void SetTop(int32_t top) {
  ReaderState.topLine = top;
  ReaderState.bottomLine = top + kPageLines - 1;
}

// Each action returns true when the viewer leaves for the catalogue.
bool ScrollLineUp() {
  if (ReaderState.topLine <= 1) return false;
  SetTop(ReaderState.topLine - 1);
  ShowPage();
  return false;
}

bool ScrollLineDown() {
  if (ReaderState.bottomLine >= ReaderState.lineCount) return false;
  SetTop(ReaderState.topLine + 1);
  ShowPage();
  return false;
}

bool PageUp() {
  // 21, not 1: from a top line of 2 to 21 only "8" goes further up.
  if (ReaderState.topLine <= kPageLines) return false;
  SetTop(ReaderState.topLine - kPageLines);
  if (ReaderState.topLine < kPageLines) SetTop(1);
  ShowPage();
  return false;
}

bool PageDown() {
  if (ReaderState.bottomLine >= ReaderState.lineCount) return false;
  SetTop(ReaderState.bottomLine + 1);
  // The last page always shows the book's last 21 lines.
  if (ReaderState.bottomLine > ReaderState.lineCount) {
    SetTop(ReaderState.lineCount - kPageLines + 1);
  }
  ShowPage();
  return false;
}

bool FirstPage() {
  if (ReaderState.topLine == 1) return false;
  SetTop(1);
  ShowPage();
  return false;
}

bool LastPage() {
  // The last 21 lines, as paging down ends; a shorter book's only page.
  const int32_t top = std::max<int32_t>(ReaderState.lineCount - kPageLines + 1, 1);
  if (ReaderState.topLine == top) return false;
  SetTop(top);
  ShowPage();
  return false;
}

bool Search() {
  SearchBook();
  return false;
}

bool Quit() { return true; }

bool Help() {
  ShowHelp();
  return true;  // after the help screen comes the catalogue, not the book
}

struct ViewerKey {
  char key;  // as PollKey returns it, upper-cased
  bool (*action)();
};
constexpr std::array<ViewerKey, 9> kViewerKeys = {{
    {'8', ScrollLineUp},
    {'2', ScrollLineDown},
    {'9', PageUp},
    {'3', PageDown},
    {'7', FirstPage},  // Home on the keypad
    {'1', LastPage},   // End on the keypad
    {'S', Search},
    {'Q', Quit},
    {'H', Help},
}};

// The keys today's terminals send for the keypad's keys, as the digits above
// (the caller's escape sequences arrive decoded, input/caller_keys.h).
struct KeyAlias {
  std::string_view key;
  char digit;
};
constexpr KeyAlias kKeyAliases[] = {
    {caller_keys::kUp, '8'},       {caller_keys::kDown, '2'}, {caller_keys::kPageUp, '9'},
    {caller_keys::kPageDown, '3'}, {caller_keys::kHome, '7'}, {caller_keys::kEnd, '1'},
    {" ", '3'},
};

std::string ViewerKeyOf(const std::string& key) {
  for (const KeyAlias& alias : kKeyAliases) {
    if (key == alias.key) return std::string(1, alias.digit);
  }
  return ToUpper(key);
}

}  // namespace

// Record `line` as the row shows it: the 80 stored characters. A line past
// `lineCount` is a blank row, and the part of the last record the file does
// not hold is blanks, since a read past the end would give NUL bytes.
std::string BookLine(int32_t line) {
  const int64_t start = static_cast<int64_t>(line - 1) * kRecordLength;
  if (line < 1 || line > ReaderState.lineCount || start >= ReaderState.bookBytes) {
    return std::string(kRecordLength, ' ');
  }
  std::string record = platform::files::GetRecord(kBookFile, line);
  const int64_t stored = ReaderState.bookBytes - start;
  if (stored < kRecordLength) {
    record.replace(static_cast<size_t>(stored), std::string::npos,
                   static_cast<size_t>(kRecordLength - stored), ' ');
  }
  return record;
}

void DrawTitleBar() {
  const std::string& name = ReaderState.bookName;
  ReaderState.titlePad =
      static_cast<int>(RoundHalfEven((80.0 - static_cast<double>(name.size())) / 2.0));
  const std::string pad(static_cast<size_t>(std::max(ReaderState.titlePad, 0)), ' ');
  // Names of 5, 9, 13... characters give 81 characters, which start at column
  // 1 uncentred. The 81st is a blank that would wrap onto row 2 and leave a
  // red cell over the first book line, so the bar stops at column 80.
  std::string title = pad + name + pad;
  if (title.size() > 80) title.resize(80);
  DisplayText(title, kBrightWhite, kRed, 0, 0, 1, 1, 0, 1, 0, 0);
}

void OpenBook(const std::string& number, const std::string& bookName) {
  ReaderState.bookName = bookName;
  DrawTitleBar();
  // A missing book file is created empty and shows as a book of 0 lines; one
  // that can be neither opened nor created is a run-time error for the trap.
  platform::files::OpenRandom(kBookFile, library::BookFilePath(number), kRecordLength);
  ReaderState.bookBytes = platform::files::Lof(kBookFile);
  ReaderState.lineCount = static_cast<int32_t>(RoundHalfEven(
      static_cast<double>(ReaderState.bookBytes) / static_cast<double>(kRecordLength)));
  SetTop(1);
  ShowPage();
  ViewerLoop();
}

void ShowPage() {
  for (int32_t line = ReaderState.topLine; line <= ReaderState.bottomLine; ++line) {
    DisplayText(BookLine(line), kBrightWhite, kBlue, 0, 0,
                kFirstTextRow + (line - ReaderState.topLine), 1, 1, 1, 0, 0);
  }
}

void ViewerLoop() {
  // The prompt is drawn on entry and after every key; an idle wake-up draws
  // nothing, so a caller who reads for an hour is not sent the prompt again
  // every second.
  bool drawPrompt = true;
  // The time limit and inactivity hold here as at a prompt: a book starts a
  // fresh idle period, and every key the caller presses is activity.
  KeyLoopChecks checks;
  DoorSession.lastKeyTime = SecondsSinceMidnight();
  for (;;) {
    if (drawPrompt) {
      DisplayText(kViewerPrompt, kBrightWhite, kBlack, 0, 0, kPromptRow, 1, 0, 0, 0, 1);
    }
    checks.Run();
    PollKey();
    const std::string key = ViewerKeyOf(DoorSession.inputText);
    if (key.empty()) {
      drawPrompt = false;
      WaitForPolledKey();
      continue;
    }
    drawPrompt = true;
    DoorSession.lastKeyTime = SecondsSinceMidnight();
    for (const ViewerKey& entry : kViewerKeys) {
      if (key.size() == 1 && key[0] == entry.key) {
        if (entry.action()) return;
        break;
      }
    }
  }
}
