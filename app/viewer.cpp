// The book viewer: a title bar on row 1, 21 lines of the book on rows 2 to
// 22 and a key prompt on row 23, moved through the book one key at a time.
#include <algorithm>
#include <array>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/bookmarks.h"
#include "app/parallel_view.h"
#include "app/reader.h"
#include "app/todays_reading.h"
#include "app/translations.h"
#include "display/caller_pen.h"
#include "display/colors.h"
#include "display/display_text.h"
#include "display/screen_primitives.h"
#include "input/caller_keys.h"
#include "input/get_input.h"
#include "input/prompts.h"
#include "platform/cp437.h"
#include "platform/system.h"
#include "runtime/clock.h"
#include "runtime/conversions.h"
#include "runtime/error_table.h"
#include "runtime/files.h"
#include "runtime/run_time_error.h"
#include "serial/port.h"
#include "session/session.h"
#include "session/session_log.h"
#include "session/settings.h"

namespace {

bool BookInstalled(const std::string& path) {
  try {
    return platform::files::Exists(path);
  } catch (const platform::RunTimeError&) {
    return false;  // a path that cannot even be resolved
  }
}

// A book file is a run of 80-byte records, one display line each, open on
// file number 1 from OpenBook until the catalogue closes all files.
constexpr int kBookFile = 1;
constexpr int kRecordLength = 80;
constexpr int kPageLines = 21;
constexpr int kFirstTextRow = 2;

constexpr int kLastTextRow = kFirstTextRow + kPageLines - 1;

// Characters 24 and 25 are the PC's up and down arrows.
const std::string kViewerPrompt =
    std::string("NUM LOCK Should Be On - Select (") + '\x18' + "," + '\x19' + ",PgUp,PgDn,H,Q)";
// The modern style names the keys in words every terminal shows, padded so
// that it covers whatever a longer message left on the row.
const std::string kModernViewerPrompt =
    "Up Dn PgUp PgDn Home End  G=Go to  S=Search  N=Next  H=Help  Q=Quit" + std::string(11, ' ');
// With two translations offered: P for both side by side.
const std::string kModernViewerPromptTwo =
    "Up Dn PgUp PgDn Home End  G=Go to  S=Search  N=Next  H=Help  Q=Quit  P=Both" +
    std::string(3, ' ');

using caller_pen::LocalOnly;

// Whether the caller's terminal takes the modern style's line scrolling:
// insert and delete line need ANSI positioning.
bool CallerScrolls() { return ModernStyle() && DoorSession.ansiTerminal == -1; }

// Sends the caller only the bytes that shift rows 2 to 22 by one: a line
// deleted at one end of the text rows and one inserted at the other, so the
// title bar, the prompt row and everything below stay where they are.
void ShiftTextRows(bool up) {
  if (DoorSession.localMode != 0) return;
  const std::string& e = DoorSession.escape;
  const std::string first = std::to_string(kFirstTextRow);
  const std::string last = std::to_string(kLastTextRow);
  if (up) {
    PortSend(e + "[" + first + ";1f" + e + "[M" + e + "[" + last + ";1f" + e + "[L");
  } else {
    PortSend(e + "[" + last + ";1f" + e + "[M" + e + "[" + first + ";1f" + e + "[L");
  }
  PortHonourCarrierSignal();
}

// The line `line` on its row: as the classic page draws it, or with the
// last search hit highlighted (the modern style) or a typed reference's
// range marked.
void DrawBookRow(int32_t line) {
  const int row = kFirstTextRow + (line - ReaderState.topLine);
  const std::string record = BookLine(line);
  if (DrawHitRow(line, row, record)) return;
  // The second translation's rows of the parallel view stand out in bright cyan
  // (yellow marks a range gone to).
  const int fg = parallel_view::IsSecond(line) ? kBrightCyan : kBrightWhite;
  DisplayText(record,
              {.fg = fg, .bg = kBlue, .row = row, .column = 1, .newLine = true, .center = true});
}

// Whether the line `line` fills its row in the text rows' own colours: a
// whole record, not within a highlighted search hit nor a marked range.
bool PlainRow(int32_t line, const std::string& record) {
  const bool inHit = ReaderState.hitLine > 0 && line >= ReaderState.hitLine &&
                     line < ReaderState.hitLine + ReaderState.hitLines;
  const bool marked =
      ReaderState.markFirst > 0 && line >= ReaderState.markFirst && line <= ReaderState.markLast;
  return record.size() == static_cast<size_t>(kRecordLength) && !inHit && !marked;
}

// The part of the modern title bar to send: the columns that differ from
// the bar last drawn, or the whole bar when it was not drawn in this form.
struct BarChange {
  std::string text;  // "" when nothing changed
  int column = 1;
};
BarChange ModernBarChange();

// Sends the caller the shift of rows 2 to 22, the new line's `record` on its
// row and the bar's change in as few bytes as its terminal's state allows:
// the text rows' colour goes before the inserted line, so the terminal fills
// that line with it, and the record's blanks are left to that fill (the
// trailing ones, and leading ones where a cursor move is shorter). The bar's
// change goes where row 2 comes next (before the delete going down, before
// the insert going up), so that a line end takes the cursor there from row
// 1; row 22, where every shift deletes or inserts, is a place the terminal
// keeps (caller_pen::Run::Keep).
void SendShiftedRow(bool up, int32_t line, const std::string& record, const BarChange& bar) {
  const int row = kFirstTextRow + (line - ReaderState.topLine);
  const std::string& e = EscapeText();
  caller_pen::Run run;
  auto rowsColor = [&] { run.Color(kBrightWhite, kBlue); };
  auto deleteAt = [&](int at) {
    // The kept place's colour; the row the delete brings in at the bottom
    // takes it, and the insert pushes that row off again.
    rowsColor();
    run.MoveTo(at, 1);
    if (at == kLastTextRow) run.Keep();
    run.Raw(e + "[M");
  };
  auto drawBar = [&] {
    if (bar.text.empty()) return;
    run.MoveTo(1, bar.column);
    run.Color(kBrightWhite, kRed);
    run.Text(bar.text);
  };
  // Going down the bar's change comes after the new line, so that the next
  // shift starts from row 1 a line end away from row 2; when that shift
  // changes the bar too, its change comes first, in the colour in effect.
  const bool barFirst = up && run.OnRowIn(1, kBrightWhite, kRed);
  if (barFirst) drawBar();
  deleteAt(up ? kFirstTextRow : kLastTextRow);
  if (!up) drawBar();
  rowsColor();
  run.MoveTo(row, 1);
  if (row == kLastTextRow) run.Keep();
  run.Color(parallel_view::IsSecond(line) ? kBrightCyan : kBrightWhite, kBlue);
  run.Raw(e + "[L");
  const size_t last = record.find_last_not_of(' ');
  if (last != std::string::npos) {
    size_t first = record.find_first_not_of(' ');
    if (first <= 4) first = 0;  // blanks cost less than the move
    run.MoveTo(row, 1 + static_cast<int>(first));
    run.Text(record.substr(first, last + 1 - first));
  }
  if (up && !barFirst) drawBar();
  run.Send();
}

// The modern style's one-line scroll: the caller's terminal moves the rows,
// the door sends the one new line and what changed in the title bar; the
// local screen, which has no insert or delete, is drawn whole.
void ScrollOneLine(bool up) {
  const int32_t line = up ? ReaderState.bottomLine : ReaderState.topLine;
  const std::string record = BookLine(line);
  const bool lean = caller_pen::Lean() && PlainRow(line, record);
  todays_reading::NotePage();
  const BarChange bar = lean ? ModernBarChange() : BarChange{};
  if (lean) {
    SendShiftedRow(up, line, record, bar);
  } else {
    ShiftTextRows(up);
  }
  {
    LocalOnly local;
    for (int32_t other = ReaderState.topLine; other <= ReaderState.bottomLine; ++other) {
      if (other != line) DrawBookRow(other);
    }
    if (lean && !bar.text.empty()) {
      DisplayText(bar.text, {.fg = kBrightWhite, .bg = kRed, .row = 1, .column = bar.column});
    }
    if (lean) DrawBookRow(line);  // the new line last, as the caller's is drawn
  }
  if (lean) return;
  DrawBookRow(line);
  DrawTitleBar();
}

void SetTop(int32_t top) {
  ReaderState.topLine = top;
  ReaderState.bottomLine = top + kPageLines - 1;
}

// Each action returns true when the viewer leaves for the catalogue.
bool ScrollLineUp() {
  if (ReaderState.topLine <= 1) return false;
  SetTop(ReaderState.topLine - 1);
  if (CallerScrolls()) {
    ScrollOneLine(false);
    return false;
  }
  ShowPage();
  return false;
}

bool ScrollLineDown() {
  if (ReaderState.bottomLine >= ReaderState.lineCount) return false;
  SetTop(ReaderState.topLine + 1);
  if (CallerScrolls()) {
    ScrollOneLine(true);
    return false;
  }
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
  if (ReaderState.bottomLine >= ReaderState.lineCount) {
    todays_reading::NextReading();  // a day's reading may go on in another book
    return false;
  }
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

bool GoToKey() {
  GoTo();
  return false;
}

bool SearchAgainKey() {
  SearchAgain();
  return false;
}

bool Quit() { return true; }

bool Parallel() {
  parallel_view::Toggle();
  return false;
}

bool Help() {
  ShowHelp();
  if (!ModernStyle()) return true;  // after the help screen comes the catalogue, not the book
  // The modern style comes back to the same page.
  RedrawViewer();
  return false;
}

struct ViewerKey {
  char key;  // as PollKey returns it, upper-cased
  bool (*action)();
};
constexpr ViewerKey kViewerKeys[] = {
    {'8', ScrollLineUp}, {'2', ScrollLineDown}, {'9', PageUp},
    {'3', PageDown},     {'7', FirstPage},  // Home on the keypad
    {'1', LastPage},                        // End on the keypad
    {'S', Search},       {'Q', Quit},           {'H', Help},
    {'G', GoToKey},      {'N', SearchAgainKey}, {'P', Parallel},
};

// The viewer's entry for `key` (as ViewerKeyOf gives it); null for none.
const ViewerKey* ViewerKeyEntry(const std::string& key) {
  for (const ViewerKey& entry : kViewerKeys) {
    if (key.size() == 1 && key[0] == entry.key) return &entry;
  }
  return nullptr;
}

// The keys today's terminals send for the keypad's keys, as the digits above
// (the caller's escape sequences arrive decoded, input/caller_keys.h).
struct KeyAlias {
  std::string_view key;
  char digit;
};
constexpr KeyAlias kKeyAliases[] = {
    {caller_keys::kUp, '8'},
    {caller_keys::kDown, '2'},
    {caller_keys::kPageUp, '9'},
    {caller_keys::kPageDown, '3'},
    {caller_keys::kHome, '7'},
    {caller_keys::kEnd, '1'},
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
// not hold is blanks, since a read past the end would give NUL bytes. The
// book's folder may be another user's to write: a byte in the line that a
// terminal would act on comes out as '?'.
std::string BookLine(int32_t line) {
  if (parallel_view::Active()) return platform::HarmlessText(parallel_view::Row(line));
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
  return platform::HarmlessText(std::move(record));
}

bool ModernStyle() { return settings::Current().style == settings::Style::kModern; }

std::string BookNameOf(int number) {
  // The modern style names the books in the translation's language.
  if (ModernStyle()) {
    const std::string& title = translations::IndexOf(number).title;
    if (!title.empty()) return title;
  }
  std::string name;
  LookUpBookName(std::to_string(number), name);
  return name;
}

// The modern title: the book and the chapter:verse of the top line, and on
// the last page that it is the end of the book; in the parallel view both
// translations' names, in a plan's reading the day and the streak; 80
// characters.
std::string ModernTitle() {
  std::string text = ReaderState.bookName;
  const translations::VersePlace* place = translations::IndexOf(ReaderState.bookNumber)
                                              .At(parallel_view::BookLineOf(ReaderState.topLine));
  if (place != nullptr) {
    text += " " + std::to_string(place->chapter);
    if (place->verse > 0) text += ":" + std::to_string(place->verse);
  }
  const std::string plan = todays_reading::TitleNote();
  const std::string end =
      ReaderState.bottomLine >= ReaderState.lineCount ? "  -  End of the book" : "";
  if (!plan.empty()) {
    text += "  -  " + plan;
    if (text.size() + end.size() <= 80) text += end;
  } else {
    text += end;
  }
  if (parallel_view::Active() && text.size() + 10 < 80) {
    text += "  -  " + parallel_view::Names(80 - text.size() - 5);
  }
  return CentredBar(text);
}

// The title bar follows the page (the chapter:verse of the top line) in the
// modern style, and in a plan's reading in either style.
bool BarFollowsPage() { return ModernStyle() || todays_reading::Active(); }

namespace {

// The bar is taken as drawn once its change is known.
BarChange ModernBarChange() {
  const std::string title = ModernTitle();
  std::string& shown = ReaderState.titleShown;
  BarChange change;
  // A caller without ANSI cannot be sent back to row 1: the bar is drawn
  // when the screen is, and not updated under the page.
  if (DoorSession.ansiTerminal != -1 && !shown.empty()) return change;
  if (shown.size() != title.size()) {
    change.text = title;
  } else {
    size_t first = 0;
    while (first < title.size() && title[first] == shown[first]) ++first;
    if (first == title.size()) return change;
    size_t last = title.size() - 1;
    while (title[last] == shown[last]) --last;
    change = {title.substr(first, last - first + 1), static_cast<int>(first) + 1};
  }
  shown = title;
  return change;
}

void DrawModernTitleBar() {
  const BarChange change = ModernBarChange();
  if (!change.text.empty()) caller_pen::Show(change.text, kBrightWhite, kRed, 1, change.column);
}

}  // namespace

void RedrawViewer() {
  ClearScreen(kBlack);
  ReaderState.titleShown.clear();
  ReaderState.promptShown = false;
  DrawTitleBar();
  ShowPage();
}

void DrawTitleBar() {
  if (BarFollowsPage()) {
    DrawModernTitleBar();
    return;
  }
  const std::string& name = ReaderState.bookName;
  ReaderState.titlePad =
      static_cast<int>(RoundHalfEven((80.0 - static_cast<double>(name.size())) / 2.0));
  const std::string pad(static_cast<size_t>(std::max(ReaderState.titlePad, 0)), ' ');
  // Names of 5, 9, 13... characters give 81 characters, which start at column
  // 1 uncentred. The 81st is a blank that would wrap onto row 2 and leave a
  // red cell over the first book line, so the bar stops at column 80.
  std::string title = pad + name + pad;
  if (title.size() > 80) title.resize(80);
  DisplayText(title, {.fg = kBrightWhite, .bg = kRed, .row = 1, .column = 1, .center = true});
}

void LoadBookFile(const std::string& number) {
  // A book file that cannot be opened or read is logged as the reader's.
  platform::ErrorLocation scope(kLocViewer);
  parallel_view::Forget();  // its rows were the book before
  if (platform::files::IsOpen(kBookFile)) platform::files::Close(kBookFile);
  ReaderState.bookNumber = std::atoi(number.c_str());
  ReaderState.markFirst = ReaderState.markLast = 0;  // a range marked in another book
  const std::string path = translations::BookFilePath(number);
  if (!BookInstalled(path)) {
    // A missing book is a book of no lines, and no empty file is created in
    // its place (OpenBookAt tells the caller before it gets here).
    ReaderState.bookBytes = 0;
    ReaderState.lineCount = 0;
    return;
  }
  // A book file that exists but cannot be opened is a run-time error for
  // the trap.
  platform::files::OpenRandom(kBookFile, path, kRecordLength);
  ReaderState.bookBytes = platform::files::Lof(kBookFile);
  ReaderState.lineCount = static_cast<int32_t>(RoundHalfEven(
      static_cast<double>(ReaderState.bookBytes) / static_cast<double>(kRecordLength)));
}

void OpenBook(const std::string& number, const std::string& bookName) {
  ReaderState.hitLine = 0;
  OpenBookAt(number, bookName, 1);
}

void OpenBookAt(const std::string& number, const std::string& bookName, int32_t topLine) {
  platform::ErrorLocation scope(kLocViewer);
  const std::string path = translations::BookFilePath(number);
  if (!BookInstalled(path)) {
    // Said at once, to the caller and on the console, and logged for the
    // sysop; the caller is back at the catalogue after Enter.
    session_log::Write("book " + number + " (" + bookName +
                       ") is not installed: " + session_log::PathForLog(path) + " is missing");
    DisplayText(
        "This book is not installed",
        {.fg = kBrightRed, .beep = true, .row = 12, .column = 1, .newLine = true, .center = true});
    PressEnter();
    return;
  }
  ReaderState.bookName = bookName;
  ReaderState.screen = bookName;
  ReaderState.titleShown.clear();
  ReaderState.promptShown = false;
  SetTop(1);
  if (!BarFollowsPage()) DrawTitleBar();
  // The range the caller's reference marks is this book's.
  const int32_t markFirst = ReaderState.markFirst;
  const int32_t markLast = ReaderState.markLast;
  LoadBookFile(number);
  ReaderState.markFirst = markFirst;
  ReaderState.markLast = markLast;
  // However the caller leaves the book (Q, help, E, time-out, hang-up, the
  // sysop's F8), the place is kept for the next call: the door's end unwinds
  // through here.
  bookmarks::SaveOnLeaving keep;
  SetTop(std::max(1, std::min(topLine, std::max(ReaderState.lineCount, 1))));
  if (BarFollowsPage()) DrawTitleBar();  // its chapter:verse needs the book
  ShowPage();
  ViewerLoop();
}

void LogMissingBooks(const std::vector<std::string>& numbers) {
  std::string missing;
  int count = 0;
  for (const std::string& number : numbers) {
    if (BookInstalled(translations::BookFilePath(number))) continue;
    missing += (count++ == 0 ? "" : " ") + number;
  }
  if (count == 0) return;
  const std::string where = session_log::PathForLog(translations::BookFilePath(numbers.front()));
  session_log::Write(std::to_string(count) + " book files are not installed in " +
                     where.substr(0, where.rfind('/')) + ": " + missing);
}

void ShowPage() {
  for (int32_t line = ReaderState.topLine; line <= ReaderState.bottomLine; ++line) {
    DrawBookRow(line);
  }
  // The modern bar follows the top line (only what changed is sent).
  todays_reading::NotePage();
  if (BarFollowsPage()) DrawTitleBar();
}

void ViewerLoop() {
  // The prompt is drawn on entry and after every key; an idle wake-up draws
  // nothing, so a caller who reads for an hour is not sent the prompt again
  // every second.
  bool drawPrompt = true;
  // The time limit and inactivity hold here as at a prompt: a book starts a
  // fresh idle period, and every key the caller presses is activity. The
  // idle port reset belongs to the prompts: a caller reading a page for a
  // minute gets the next one at once.
  KeyLoopChecks checks(false);
  DoorSession.lastKeyTime = SecondsSinceMidnight();
  for (;;) {
    // The modern prompt stays as long as nothing drew over it.
    if (drawPrompt && !ModernStyle()) {
      DisplayText(kViewerPrompt,
                  {.fg = kBrightWhite, .row = kPromptRow, .column = 1, .markup = true});
    } else if (drawPrompt && !ReaderState.promptShown) {
      const bool two = translations::Offered().size() > 1;
      caller_pen::Show(two ? kModernViewerPromptTwo : kModernViewerPrompt, kBrightWhite, kBlack,
                       kPromptRow, 1);
      ReaderState.promptShown = true;
    }
    checks.Run();
    const std::string polled = PollKey();
    const std::string key = ViewerKeyOf(polled);
    drawPrompt = false;
    if (!key.empty()) {
      drawPrompt = true;
      DoorSession.lastKeyTime = SecondsSinceMidnight();
      const ViewerKey* entry = ViewerKeyEntry(key);
      if (entry != nullptr && entry->action()) return;
      // In a local session the keyboard is the caller's and the sysop's:
      // what the viewer does not take is a sysop key.
      if (entry == nullptr && DoorSession.localMode != 0 && ServeSysopKey(polled, RedrawViewer)) {
        continue;
      }
    }
    // The sysop's keys, from the local keyboard or an attached console, act
    // here as at a prompt; the caller's screen changes only after a chat or
    // a shell, which give the page back. The caller's key came first: one
    // that left the book leaves the sysop's for the next prompt.
    const std::string sysop = DoorSession.localMode == 0 ? platform::Current().ReadKey() : "";
    if (!sysop.empty() && ServeSysopKey(sysop, RedrawViewer)) drawPrompt = true;
    if (key.empty() && sysop.empty()) WaitForKey(checks.SecondsToNextAction());
  }
}
