// "G" in the viewer: go to a chapter ("23") or a verse ("23:4") of the open
// book, through the index the builder wrote beside the book files.
#include <cctype>
#include <string>

#include "app/reader.h"
#include "app/translations.h"
#include "display/colors.h"
#include "display/display_text.h"
#include "display/screen_primitives.h"
#include "input/get_input.h"
#include "runtime/clock.h"
#include "runtime/conversions.h"
#include "session/session.h"

namespace {

constexpr int kAnswerLength = 7;  // "150:176"
constexpr int kAnswerSeconds = 90;

// A number of one to three digits; -1 for anything else.
int Number(const std::string& text) {
  if (text.empty() || text.size() > 3) return -1;
  for (char c : text) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return -1;
  }
  return std::stoi(text);
}

void Say(const std::string& text) {
  DisplayText(text, {.fg = kBrightWhite, .bg = kRed, .row = kPromptRow, .column = 1});
  WaitSecondsOrKey(1);
  ClearToEndOfLine(kPromptRow, 1, kBlack);  // the viewer's prompt comes back on a clean row
  ReaderState.promptShown = false;
}

}  // namespace

int32_t GoToLine(const std::string& answer) {
  const translations::BookIndex& index = translations::IndexOf(ReaderState.bookNumber);
  const std::string text = Trim(answer);
  const size_t colon = text.find_first_of(":.");
  int chapter = Number(text.substr(0, colon));
  int verse = colon == std::string::npos ? 0 : Number(text.substr(colon + 1));
  if (chapter < 0 || verse < 0 || (colon != std::string::npos && verse == 0)) return -1;
  // In a book of one chapter a bare number past 1 is a verse: "Jude 5".
  if (colon == std::string::npos && chapter > 1 && index.Chapters() == 1) {
    verse = chapter;
    chapter = 1;
  }
  if (chapter == 0) return 0;
  return index.LineOf(chapter, verse);
}

void GoTo() {
  ShownScreen shown("going to a chapter in " + ReaderState.bookName);
  ClearToEndOfLine(kPromptRow, 1, kBlack);
  DoorSession.newlineOffOnce = 1;  // the answer's line end would scroll the screen
  const std::string answer =
      Trim(AskInViewer("GO TO CHAPTER OR CHAPTER:VERSE: ", kAnswerLength, kAnswerSeconds));
  ReaderState.promptShown = false;
  if (answer.empty() || answer == "-1") return;  // nothing typed, or the time-out
  if (translations::IndexOf(ReaderState.bookNumber).Empty()) {
    Say("GO TO IS NOT AVAILABLE: THESE BOOK FILES HAVE NO INDEX OF CHAPTERS AND VERSES");
    return;
  }
  const int32_t line = GoToLine(answer);
  if (line < 0) {
    Say("TYPE A CHAPTER OR CHAPTER:VERSE, E.G. 23 OR 23:4");
    return;
  }
  if (line == 0) {
    Say(ReaderState.bookName + " HAS NO " + answer);
    return;
  }
  ReaderState.topLine = line;
  ReaderState.bottomLine = line + 20;
  DrawTitleBar();
  ShowPage();
}
