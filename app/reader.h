// The reader application: catalogue, help, viewer and search.
#pragma once

#include <cstdint>
#include <string>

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
/// Opens a book and runs the viewer; returns when the viewer leaves for the
/// catalogue ("Q", or after the help screen).
void OpenBook(const std::string& number, const std::string& bookName);
/// Draws lines `topLine` to `bottomLine` of the open book on rows 2 to 22.
void ShowPage();
/// Line `line` of the open book, 80 characters; blanks past the book's end.
std::string BookLine(int32_t line);
/// The viewer's title bar: `bookName` centred in bright white on red.
void DrawTitleBar();
/// The viewer's key loop; returns when it leaves for the catalogue.
void ViewerLoop();
/// "S" in the viewer: asks for a text and moves the view to the next line
/// below the top line that holds it, ignoring case.
void SearchBook();
