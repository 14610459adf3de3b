// The layout of a book file on the door's 80-column screen. Each chapter
// starts with a heading line ("Chapter 3", for the Psalms "Psalm 23"),
// centred, with a blank line before it except at the top of the book. Each
// verse starts on a new line with its number, right-aligned in the width of
// the chapter's highest verse number; its words wrap at blanks, and
// continuation lines (and a psalm's title before its first verse) are
// indented to the text after the number. A word is split only when it is
// wider than the whole text column. Lines are code page 437, one byte a
// column, never wider than 80.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tools/book_text.h"

namespace books {

/// Width of a display line and of a book-file record.
inline constexpr int kLineWidth = 80;

/// Words of `text` wrapped at blanks into lines of at most `width` columns:
/// the first line starts with `firstPrefix`, every further one with `indent`
/// blanks.
std::vector<std::string> WrapWords(std::string_view text, std::string_view firstPrefix, int indent,
                                   int width = kLineWidth);

/// The heading of a chapter in the module's language (an ISO 639 code such
/// as "es"; English for one without its own words): "Chapter n", or "Psalm n"
/// in the psalter. Code page 437.
std::string ChapterHeading(int chapter, bool psalter, std::string_view language = "en");

/// Where a chapter's heading and each of its verses begin in the laid-out
/// book (line numbers from 1, as the door counts book-file records).
struct ChapterLines {
  int chapter = 0;
  int heading = 0;
  std::vector<std::pair<int, int>> verses;  // verse number, its first line
};

/// The display lines of a whole book (text in code page 437); with `places`,
/// also where each chapter and verse begins.
std::vector<std::string> LayOutBook(const Book& book, bool psalter,
                                    std::vector<ChapterLines>* places = nullptr,
                                    std::string_view language = "en");

/// The book file: each line blank-padded (or cut) to an 80-byte record.
std::string BookRecords(const std::vector<std::string>& lines);

}  // namespace books
