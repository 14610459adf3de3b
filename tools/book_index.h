// The index the builder writes beside a set of book files: the translation's
// name and language, and for every book where each chapter heading and each
// verse begins. The door reads it for Go to, the hit list of a whole-Bible
// search and the chapter:verse of its title bar.
//
//   lampwright-index 1
//   module engKJV2006eb
//   name King James Version (1769) with Strongs Numbers and Morphology
//   language es
//   title 43 Juan          the translation's own names of a book (code page
//   alias 43 JN            437), for references typed by the caller
//   book 1
//   1 1 1:2 2:3 3:5        chapter, its heading's line, verse:first line ...
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "app/translations.h"
#include "tools/book_layout.h"

namespace books {

inline constexpr const char* kIndexFileName = "lampwright.idx";

struct IndexedBook {
  int number = 0;  // 1 to 66
  std::vector<ChapterLines> chapters;
  std::string title;                 // its name in the module's language; "" for English
  std::vector<std::string> aliases;  // abbreviations the module's locale knows
};

/// The places of a book's chapters and verses as the door reads them from
/// the index, in line order.
std::vector<translations::VersePlace> IndexPlaces(const std::vector<ChapterLines>& chapters);

/// The index file's text. Line breaks in the name are made blanks.
std::string IndexText(const std::string& module, const std::string& name,
                      const std::string& language, const std::vector<IndexedBook>& books);

}  // namespace books
