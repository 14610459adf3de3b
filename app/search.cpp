// The viewer's text search: the next line below the top line that holds the
// caller's text, ignoring case. No wrap-around to the start of the book.
#include <algorithm>
#include <string>

#include "app/reader.h"
#include "display/display_text.h"
#include "display/screen_primitives.h"
#include "door/session.h"
#include "input/get_input.h"
#include "input/timeouts.h"

namespace {

constexpr int kTextLength = 35;
constexpr int kTextSeconds = 90;
constexpr int kPromptRow = 23;
constexpr int kBlack = 0, kBlue = 1, kRed = 4, kWhite = 7, kBrightWhite = 15;

// Upper case of the letters a to z only, as the door's case conversion does.
char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Whether `record` holds `needle` (already upper case), ignoring case. One
// record at a time: a text running over a line end is not found. `upper` is
// the caller's buffer, reused so no upper-case copy is made per record.
bool HoldsText(const std::string& record, const std::string& needle, std::string& upper) {
  upper.resize(record.size());
  std::transform(record.begin(), record.end(), upper.begin(), Upper);
  return upper.find(needle) != std::string::npos;
}

}  // namespace

void SearchBook() {
  ClearToEndOfLine(kPromptRow, 1, kBlack);
  GetInput(kTextLength, kTextSeconds, kBlue, kWhite, 0, "SEARCH FOR: ", kRed, kWhite, kPromptRow, 1,
           1);
  // The input's line end may have scrolled the caller's screen; the bar goes
  // back on row 1.
  DrawTitleBar();
  // A time-out's "-1" is searched for like a typed text.
  ReaderState.searchText = DoorSession.inputText;
  std::string needle = ReaderState.searchText;
  std::transform(needle.begin(), needle.end(), needle.begin(), Upper);

  int32_t hit = 0;
  std::string upper;
  for (int32_t line = ReaderState.topLine + 1; line <= ReaderState.lineCount; ++line) {
    if (HoldsText(BookLine(line), needle, upper)) {
      hit = line;
      break;
    }
  }

  DrawTitleBar();
  if (hit != 0) {
    // The hit goes on row 2; near the end the rows below the book are blank.
    ReaderState.topLine = hit;
    ReaderState.bottomLine = hit + 20;
    ShowPage();
    return;
  }
  DisplayText("SEARCH FOR " + ReaderState.searchText + " FAILED", kBrightWhite, kRed, 0, 0,
              kPromptRow, 1, 0, 0, 0, 0);
  WaitSecondsOrKey(1);
  ClearToEndOfLine(22, 1, kBlack);
}
