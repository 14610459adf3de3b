// The reader application: catalogue, help, viewer and searches. One header
// for the six files of app/ that make it; each part below names the file that
// defines it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/reference.h"
#include "display/kept_drawing.h"

// catalogue.cpp: the reader's state, the catalogue, the help screen and the
// catalogue's keys.

/// The reader's program-wide variables: the chosen book, the viewer's window
/// on it and the last search text.
struct ReaderStateRecord {
  std::string bookName;
  int titlePad = 0;
  int32_t lineCount = 0;
  int64_t bookBytes = 0;    // size of the open book file
  int32_t topLine = 1;      // line shown on row 2
  int32_t bottomLine = 21;  // line shown on row 22, always topLine + 20
  std::string searchText;
  bool searched = false;  // searchText holds a search of this session
  // Added to the classic viewer's state:
  int bookNumber = 0;     // 1 to 66, the open book
  int32_t hitLine = 0;    // the line of the last search hit (highlighted), 0 none
  std::string hitText;    // the text found there
  int32_t hitLines = 1;   // the hit's verse spans lines hitLine to hitLine + hitLines - 1
  std::string hitQuery;   // a whole-Bible search whose words are highlighted, "" none
  int32_t markFirst = 0;  // the lines of a typed reference's range, marked; 0 none
  int32_t markLast = 0;
  bool promptShown = false;  // row 23 still shows the viewer's prompt
  std::string titleShown;    // the title bar's text as last drawn
  std::string screen;        // where the caller is, for the console's listing
  KeptDrawing catalogue;     // the classic catalogue, drawn again after each time-out
};
extern ReaderStateRecord ReaderState;

/// The program: the start sequence, then the catalogue until the door ends.
void RunReader();
/// One entry of the catalogue: closes all files, draws the screen, reads the
/// choice and acts on it. Returning means "re-enter the catalogue", so the
/// catalogue is a loop in RunReader rather than a jump.
void Catalogue();
/// Sets `bookName` for a book number text ("1" to "66" exactly); any other
/// text leaves it unchanged. Returns whether the text was a book number.
bool LookUpBookName(const std::string& number, std::string& bookName);
/// The help screen; returning leads back to the catalogue.
void ShowHelp();
/// "C" at the catalogue: opens the book where the caller left off.
void ContinueReading();
/// "T" at the catalogue: lists the translations and takes the caller's choice.
void ChooseTranslation();
/// Opens a typed reference (the catalogue, Go to): its first verse on row
/// 2, the range marked. False (nothing opened) when its book has no such
/// chapter or verse.
bool OpenReference(const reference::Range& range);

// reader_rows.cpp: the rows the screens share.

/// `text` (cut at 80 characters) centred in 80 columns.
std::string CentredBar(std::string text);
/// A screen's title bar: `text` centred on row 1 in bright white on red.
void DrawScreenTitle(const std::string& text);
/// The row every reader screen asks its questions on.
constexpr int kPromptRow = 23;
/// A one-line message on row 23 (cleared first, cut at 79 columns), bright
/// white on red, for `seconds` or until the caller or the sysop types (the key
/// is left for what follows); the row is cleared after.
void SayOnPromptRow(const std::string& text, int seconds);
/// SayOnPromptRow for a second in the viewer, whose prompt is drawn again
/// after it.
void SayInViewer(const std::string& text);
/// Asks on row 23 in the viewer's look (red on white, the answer blue on
/// white) and returns the answer.
std::string AskInViewer(const std::string& prompt, int maxLength, int seconds);
/// Asks on row 23 in the catalogue's look (red, the answer bright white) and
/// returns the answer.
std::string AskInMenu(const std::string& prompt, int maxLength, int seconds);

// viewer.cpp: the book viewer and its style.

/// Opens a book and runs the viewer; returns when the viewer leaves for the
/// catalogue ("Q", or after the help screen).
void OpenBook(const std::string& number, const std::string& bookName);
/// One log line naming the book files (of `numbers`) missing from the folder
/// of the translation in force; nothing when all are there.
void LogMissingBooks(const std::vector<std::string>& numbers);
/// As OpenBook, with line `topLine` on row 2 (a bookmark or a search hit).
void OpenBookAt(const std::string& number, const std::string& bookName, int32_t topLine);
/// Opens book file `number` in place of the open one (file number 1) and
/// sets `lineCount`; the screen is left to the caller.
void LoadBookFile(const std::string& number);
/// The name of book `number` (1 to 66) as the title bar shows it.
std::string BookNameOf(int number);
/// True when the sysop chose the modern style.
bool ModernStyle();
/// Draws lines `topLine` to `bottomLine` of the open book on rows 2 to 22.
void ShowPage();
/// Line `line` of the open book, 80 characters; blanks past the book's end.
std::string BookLine(int32_t line);
/// The viewer's title bar: `bookName` centred in bright white on red.
void DrawTitleBar();
/// Clears the screen and draws the viewer's title bar and page anew.
void RedrawViewer();
/// The viewer's key loop; returns when it leaves for the catalogue.
void ViewerLoop();

// search.cpp: the viewer's search in the open book, and the last whole-Bible
// search's hits that "N" goes on through.

/// "S" in the viewer: asks for a text and moves the view to the next line
/// below the top line that holds it, ignoring case.
void SearchBook();
/// "N" in the viewer: the next hit of the last search below the top line
/// (through the hit list of a whole-Bible search, across books); without a
/// last search, SearchBook.
void SearchAgain();
/// The search of SearchBook for `needle` (upper case) from line `from` on:
/// the first line holding it, 0 when none does.
int32_t FindInBook(const std::string& needle, int32_t from);
/// The caller's text in the upper case the search compares.
std::string SearchFold(const std::string& text);
/// One hit of a search of the whole Bible: a verse (or a psalm's title; a
/// line of a book without an index).
struct BibleHit {
  int book = 0;
  int32_t line = 0;   // its first line
  int32_t lines = 1;  // how many lines it spans
  int16_t chapter = 0;
  int16_t verse = 0;
  int64_t number = -1;  // its number in the search file, -1 without one
};
/// The hits of the last whole-Bible search, in Bible order; "N" in the viewer
/// goes on through them, across books, while they are the last search.
extern std::vector<BibleHit> BibleHits;

// go_to.cpp: Go to a chapter or verse.

/// "G" in the viewer: asks for a chapter or chapter:verse and shows the page
/// that starts there.
void GoTo();
/// The line where `answer` ("23", "23:4"; a bare verse in a book of one
/// chapter) begins in the open book: > 0 found, 0 no such chapter or verse,
/// -1 not a chapter or verse at all.
int32_t GoToLine(const std::string& answer);

// bible_search.cpp: the search of the whole Bible and its hit list.

/// The verses of the translation in force that match `query`
/// (app/search_query.h), through its search file when it has one.
std::vector<BibleHit> SearchBible(const std::string& query);
/// The names of the books in the translation in force (its index's).
reference::BookNames BookNamesInForce();
/// Draws line `line` on `row` with the last hit highlighted when it holds
/// it (the modern style); false when it holds none and is left undrawn.
bool DrawHitRow(int32_t line, int row, const std::string& record);
/// The book's folded records (Cp437Upper) from the search file, "" without.
std::string_view FoldedRecords(int book, int64_t bookBytes);
/// "S" at the catalogue: asks for a text, lists the hits and opens the one
/// the caller picks.
void SearchBibleScreen();

// Inline: the screen the console's listing names.

/// Names the screen the caller is on (for the console's listing) for as long
/// as it lives, and gives back the one before.
class ShownScreen {
 public:
  explicit ShownScreen(std::string name) : before_(ReaderState.screen) {
    ReaderState.screen = std::move(name);
  }
  ~ShownScreen() { ReaderState.screen = before_; }
  ShownScreen(const ShownScreen&) = delete;
  ShownScreen& operator=(const ShownScreen&) = delete;

 private:
  std::string before_;
};
