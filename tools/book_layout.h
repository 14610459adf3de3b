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

/// The heading of a chapter: "Chapter n", or "Psalm n" in the psalter.
std::string ChapterHeading(int chapter, bool psalter);

/// The display lines of a whole book (text in code page 437).
std::vector<std::string> LayOutBook(const Book& book, bool psalter);

/// The book file: each line blank-padded (or cut) to an 80-byte record.
std::string BookRecords(const std::vector<std::string>& lines);

}  // namespace books
