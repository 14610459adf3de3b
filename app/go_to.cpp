// "G" in the viewer: go to a chapter ("23"), a verse ("23:4") or a range
// ("23:1-3") of the open book, or to any reference ("John 3:16"), through the
// index the builder wrote beside the book files.
#include <algorithm>
#include <climits>
#include <string>

#include "app/parallel_view.h"
#include "app/reader.h"
#include "app/reference.h"
#include "app/translations.h"
#include "display/colors.h"
#include "display/screen_primitives.h"
#include "input/get_input.h"
#include "runtime/conversions.h"
#include "session/session.h"

namespace {

constexpr int kAnswerLength = 40;
constexpr int kAnswerSeconds = 90;

// Moves the view of the open book to `top`, `first` to `last` marked (book
// lines, as rows of the parallel view while it is on).
void ShowAt(int32_t top, int32_t first, int32_t last) {
  ReaderState.topLine = parallel_view::RowOf(top);
  ReaderState.bottomLine = ReaderState.topLine + 20;
  ReaderState.markFirst = first == 0 ? 0 : parallel_view::RowOf(first);
  ReaderState.markLast = last == 0 ? 0 : parallel_view::RowOf(last);
  DrawTitleBar();
  ShowPage();
}

}  // namespace

int32_t GoToLine(const std::string& answer) {
  const translations::BookIndex& index = translations::IndexOf(ReaderState.bookNumber);
  reference::Range range;
  if (!reference::ParseChapterVerse(Trim(answer), ReaderState.bookNumber, index.Chapters() == 1,
                                    &range)) {
    return -1;
  }
  // A bare chapter goes to its heading.
  return index.LineOf(range.chapter, range.verse);
}

void GoTo() {
  ShownScreen shown("going to a chapter in " + ReaderState.bookName);
  ClearToEndOfLine(kPromptRow, 1, kBlack);
  DoorSession.newlineOffOnce = 1;  // the answer's line end would scroll the screen
  const std::string answer =
      Trim(AskInViewer("GO TO CHAPTER OR CHAPTER:VERSE: ", kAnswerLength, kAnswerSeconds));
  ReaderState.promptShown = false;
  if (answer.empty() || answer == "-1") return;  // nothing typed, or the time-out
  const translations::BookIndex& index = translations::IndexOf(ReaderState.bookNumber);
  if (index.Empty()) {
    SayInViewer("GO TO IS NOT AVAILABLE: THESE BOOK FILES HAVE NO INDEX OF CHAPTERS AND VERSES");
    return;
  }
  reference::Range range;
  if (!reference::ParseChapterVerse(answer, ReaderState.bookNumber, index.Chapters() == 1,
                                    &range)) {
    // Another book: "John 3:16".
    const reference::Parsed parsed = reference::Parse(answer, BookNamesInForce());
    if (parsed.kind == reference::Kind::kNoSuchBook) {
      SayInViewer("NO BOOK CALLED " + ToUpper(parsed.name));
      return;
    }
    if (parsed.kind != reference::Kind::kReference) {
      SayInViewer(
          "TYPE A CHAPTER OR CHAPTER:VERSE, E.G. 23 OR 23:4, OR A REFERENCE, E.G. JOHN 3:16");
      return;
    }
    range = parsed.range;
    if (range.book != ReaderState.bookNumber) {
      const translations::BookIndex& other = translations::IndexOf(range.book);
      int32_t first = 0, last = 0;
      if (!reference::LinesOf(range, other, INT32_MAX - 1, &first, &last)) {
        SayInViewer(BookNameOf(range.book) + " HAS NO " + answer.substr(parsed.name.size()));
        return;
      }
      LoadBookFile(std::to_string(range.book));
      ReaderState.bookName = BookNameOf(range.book);
      ReaderState.screen = ReaderState.bookName;
      ReaderState.hitLine = 0;
      const bool whole = range.chapter == 0;
      const int32_t top = std::min(first, std::max(ReaderState.lineCount, 1));
      ReaderState.topLine = top;
      ReaderState.bottomLine = top + 20;
      ReaderState.markFirst = whole ? 0 : first;
      ReaderState.markLast = whole ? 0 : last;
      RedrawViewer();
      return;
    }
  }
  if (range.chapter == 0) {
    ShowAt(1, 0, 0);
    return;
  }
  int32_t first = 0, last = 0;
  // A bare chapter goes to its heading, as always; a verse or range to its
  // first verse, marked.
  const bool bareChapter = range.verse == 0 && range.endChapter == range.chapter;
  const int32_t heading = bareChapter ? index.LineOf(range.chapter, 0) : 0;
  if (range.chapter != 0 &&
      !reference::LinesOf(range, index, ReaderState.lineCount, &first, &last)) {
    SayInViewer(ReaderState.bookName + " HAS NO " + answer);
    return;
  }
  if (bareChapter) {
    ShowAt(heading != 0 ? heading : first, 0, 0);
    return;
  }
  ShowAt(first, first, last);
}
