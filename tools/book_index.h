// The index the builder writes beside a set of book files: the translation's
// name and language, and for every book where each chapter heading and each
// verse begins. The door reads it for Go to, the hit list of a whole-Bible
// search and the chapter:verse of its title bar.
//
//   lampwright-index 1
//   module engKJV2006eb
//   name King James Version (1769) with Strongs Numbers and Morphology
//   language en
//   book 1
//   1 1 1:2 2:3 3:5        chapter, its heading's line, verse:first line ...
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "tools/book_layout.h"

namespace books {

inline constexpr const char* kIndexFileName = "lampwright.idx";

struct IndexedBook {
  int number = 0;  // 1 to 66
  std::vector<ChapterLines> chapters;
};

/// The index file's text. Line breaks in the name are made blanks.
std::string IndexText(const std::string& module, const std::string& name,
                      const std::string& language, const std::vector<IndexedBook>& books);

}  // namespace books
