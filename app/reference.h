// A Bible reference as a caller types it, one grammar for the catalogue, Go
// to and the scope of a search: a book by its name or a common abbreviation
// (in English or in the names of the translation in force), then a chapter,
// a chapter:verse, a range of verses or a range across chapters:
//   Genesis   Ps 23   Ps 23:1-3   1 Cor 13   1Co 13:4   Matt 1:7-2:6   Jude 5
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/translations.h"

namespace reference {

/// A span of the Bible. chapter 0 is the whole book; verse 0 the whole
/// chapter (endVerse 0: to the end of endChapter).
struct Range {
  int book = 0;  // 1 to 66
  int chapter = 0;
  int verse = 0;
  int endChapter = 0;
  int endVerse = 0;
  bool operator==(const Range&) const = default;
};

enum class Kind {
  kReference,     // `range` holds it
  kNoSuchBook,    // a name that is no book's: `name` holds it as typed
  kBadNumbers,    // a book, but what follows is not chapter and verse
  kNotReference,  // no name at all (empty, numbers, punctuation)
};

struct Parsed {
  Kind kind = Kind::kNotReference;
  Range range;
  std::string name;  // the book's name as typed
};

/// The translation's own names of each book: names[b] for book b (1 to 66),
/// its title first; empty for an English translation without them.
using BookNames = std::vector<std::vector<std::string>>;

/// The book called `name` (any case, blanks and full stops ignored, leading
/// I, II, III read as 1, 2, 3); 0 when no book is called so.
int FindBook(std::string_view name, const BookNames& names);

/// Reads a whole reference.
Parsed Parse(std::string_view text, const BookNames& names);

/// Reads the chapter and verse part alone ("23", "23:4", "23:1-3",
/// "1:7-2:6"), for `book` (which decides whether a bare number is a verse:
/// books of one chapter). False when it is not that form.
bool ParseChapterVerse(std::string_view text, int book, bool oneChapter, Range* range);

/// Whether book `book` has one chapter only (Obadiah, Philemon, 2 and 3 John,
/// Jude).
bool OneChapterBook(int book);

/// Where a range lies in a book file, through its index: `first` the line
/// to show on row 2 (the first verse; line 1 for a whole book), `last` the
/// last line of its last verse. False when the book has no such chapter or
/// verse.
bool LinesOf(const Range& range, const translations::BookIndex& index, int32_t lineCount,
             int32_t* first, int32_t* last);

}  // namespace reference
