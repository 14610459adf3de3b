// The reader application: catalogue, help, viewer and search.
#pragma once

#include <string>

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
void ShowPage();
void DrawTitleBar();
/// The viewer's key loop; returns when it leaves for the catalogue.
void ViewerLoop();
void SearchBook();
