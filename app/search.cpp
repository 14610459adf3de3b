// The viewer's text search: the next line below the top line that holds the
// caller's text, ignoring case. No wrap-around to the start of the book.
#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "app/parallel_view.h"
#include "app/reader.h"
#include "app/translations.h"
#include "display/colors.h"
#include "display/display_text.h"
#include "display/screen_primitives.h"
#include "input/get_input.h"
#include "runtime/clock.h"
#include "runtime/conversions.h"
#include "serial/port.h"
#include "session/session.h"

namespace {

constexpr int kTextLength = 35;
constexpr int kTextSeconds = 90;

// Whether `record` holds `needle` (already upper case), ignoring case. One
// record at a time: a text running over a line end is not found. `upper` is
// the caller's buffer, reused so no upper-case copy is made per record.
bool HoldsText(const std::string& record, const std::string& needle, std::string& upper) {
  upper.resize(record.size());
  std::transform(record.begin(), record.end(), upper.begin(), Cp437Upper);
  return upper.find(needle) != std::string::npos;
}

// The hit goes on row 2; near the end the rows below the book are blank.
// The modern style shows the hit's verse from its first line.
void ShowHit(int32_t hit) {
  int32_t top = hit;
  if (ModernStyle()) {
    const translations::VersePlace* place = translations::IndexOf(ReaderState.bookNumber).At(hit);
    if (place != nullptr && place->verse > 0 && place->line > hit - 21) top = place->line;
  }
  ReaderState.topLine = top;
  ReaderState.bottomLine = top + 20;
  ReaderState.hitLine = hit;
  ReaderState.hitLines = 1;
  ReaderState.hitQuery.clear();
  ReaderState.hitText = ReaderState.searchText;
  if (ModernStyle()) DrawTitleBar();  // the classic bar shows no chapter
  ShowPage();
}

void ShowFailure() {
  DisplayText("SEARCH FOR " + ReaderState.searchText + " FAILED",
              {.fg = kBrightWhite, .bg = kRed, .row = kPromptRow, .column = 1});
  WaitSecondsOrKey(1);
  ReaderState.promptShown = false;
}

// Lines searched between two looks at the carrier-loss signal: a few
// milliseconds of work.
constexpr int32_t kLinesBetweenSignalChecks = 4096;
constexpr size_t kRecordLength = 80;

// The search through the book's folded records in the search file: the
// same lines found, without rebuilding one.
int32_t FindInRecords(std::string_view records, const std::string& needle, int32_t from) {
  size_t at = static_cast<size_t>(from - 1) * kRecordLength;
  const size_t end = records.size();
  while (at < end) {
    const void* found = memmem(records.data() + at, end - at, needle.data(), needle.size());
    if (found == nullptr) return 0;
    const size_t place = static_cast<size_t>(static_cast<const char*>(found) - records.data());
    const size_t record = place / kRecordLength;
    // A text that runs over the end of a line is not found.
    if (place % kRecordLength + needle.size() <= kRecordLength)
      return static_cast<int32_t>(record) + 1;
    at = place + 1;
  }
  return 0;
}

}  // namespace

std::vector<BibleHit> BibleHits;

std::string SearchFold(const std::string& text) {
  std::string upper = text;
  std::transform(upper.begin(), upper.end(), upper.begin(), Cp437Upper);
  return upper;
}

int32_t FindInBook(const std::string& needle, int32_t from) {
  from = std::max(from, 1);
  if (needle.empty() || needle.size() > kRecordLength)
    return needle.empty() && from <= ReaderState.lineCount ? from : 0;
  const std::string_view records = FoldedRecords(ReaderState.bookNumber, ReaderState.bookBytes);
  if (!records.empty()) {
    // The whole records through the folded copy; a last line the file
    // holds only part of is read as the viewer shows it, padded.
    const int32_t whole =
        std::min(ReaderState.lineCount, static_cast<int32_t>(records.size() / kRecordLength));
    const int32_t hit =
        FindInRecords(records.substr(0, static_cast<size_t>(whole) * kRecordLength), needle, from);
    if (hit != 0) return hit;
    from = std::max(from, whole + 1);
  }
  std::string upper;
  for (int32_t line = from; line <= ReaderState.lineCount; ++line) {
    if (HoldsText(BookLine(line), needle, upper)) return line;
    // A very large book takes a while: the board's hang-up signal is
    // honoured meanwhile, not after the last line.
    if (line % kLinesBetweenSignalChecks == 0) PortHonourCarrierSignal();
  }
  return 0;
}

void SearchBook() {
  ShownScreen shown("searching " + ReaderState.bookName);
  ClearToEndOfLine(kPromptRow, 1, kBlack);
  // The modern style keeps the caller's screen still: the answer's line end
  // would scroll it.
  if (ModernStyle()) DoorSession.newlineOffOnce = 1;
  const std::string text = AskInViewer("SEARCH FOR: ", kTextLength, kTextSeconds);
  ReaderState.promptShown = false;
  // The input's line end may have scrolled the caller's screen; the bar goes
  // back on row 1.
  if (!ModernStyle()) DrawTitleBar();
  // A time-out's "-1" is searched for like a typed text.
  ReaderState.searchText = text;
  ReaderState.searched = true;
  BibleHits.clear();  // this is now the last search, not the whole-Bible one
  const int32_t hit = FindInBook(SearchFold(ReaderState.searchText), ReaderState.topLine + 1);

  if (hit != 0) {
    if (!ModernStyle()) DrawTitleBar();
    ShowHit(hit);
    return;
  }
  DrawTitleBar();
  ShowFailure();
  if (!ModernStyle()) ClearToEndOfLine(22, 1, kBlack);
}

void SearchAgain() {
  if (!ReaderState.searched) {
    SearchBook();
    return;
  }
  if (!BibleHits.empty()) {
    // The next hit of the whole-Bible list below the top line, in this book
    // or a later one: its lines are book lines, shown out of the parallel view.
    const int32_t top = parallel_view::BookLineOf(ReaderState.topLine);
    for (const BibleHit& next : BibleHits) {
      if (next.book < ReaderState.bookNumber ||
          (next.book == ReaderState.bookNumber && next.line <= top)) {
        continue;
      }
      parallel_view::Leave();
      if (next.book != ReaderState.bookNumber) {
        LoadBookFile(std::to_string(next.book));
        ReaderState.bookName = BookNameOf(next.book);
        ReaderState.titleShown.clear();
        if (!ModernStyle()) DrawTitleBar();
      }
      // The hit's verse from its first line, its words highlighted.
      ReaderState.topLine = next.line;
      ReaderState.bottomLine = next.line + 20;
      ReaderState.hitLine = next.line;
      ReaderState.hitLines = next.lines;
      ReaderState.hitText = ReaderState.searchText;
      ReaderState.hitQuery = ReaderState.searchText;
      if (ModernStyle()) DrawTitleBar();
      ShowPage();
      return;
    }
    ShowFailure();
    return;
  }
  // The modern style's hit may lie below the top line, in its verse.
  const int32_t below = std::max(ReaderState.topLine, ModernStyle() ? ReaderState.hitLine : 0);
  const int32_t hit = FindInBook(SearchFold(ReaderState.searchText), below + 1);
  if (hit != 0) {
    ShowHit(hit);
    return;
  }
  ShowFailure();
}
