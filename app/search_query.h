// The whole-Bible search's query and its match in one verse:
//   lamp feet          verses that hold both words, in any order
//   "lamp unto"        the words in this order
//   bless*             a word that starts so
//   *ove               the letters anywhere, inside words too
//   in Ps: lamp        only in a book, a range ("Matt 5-7:"), or a testament
//   NT: love           ("OT:", "NT:")
// Whole words, case and accents ignored ("corazon" finds "corazón").
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/reference.h"
#include "app/translations.h"

namespace search_query {

struct Term {
  enum class Kind { kWord, kPrefix, kPhrase, kInside };
  Kind kind = Kind::kWord;
  std::vector<std::string> words;  // folded (platform/search_fold.h); one but for a phrase
};

struct Query {
  std::vector<Term> terms;
  reference::Range scope;  // book 0: no book
  int testament = 0;       // 1 Old, 2 New, 0 both
  std::string error;       // why the text is no query ("No book called Xy"), "" when it is
};

/// The query in the caller's text (code page 437).
Query Parse(std::string_view text, const reference::BookNames& names);

/// Where `term` first matches `folded` (a verse's folded text) at or after
/// `from`: its place and length. False when it does not.
bool FindTerm(const Term& term, std::string_view folded, size_t from, size_t* at, size_t* length);

/// Whether every term matches `folded`.
bool Matches(const Query& query, std::string_view folded);

/// A verse, or a psalm's title, as the search counts them: its lines in the
/// book file.
struct Unit {
  int32_t firstLine = 0;
  int32_t lines = 0;
  int16_t chapter = 0;
  int16_t verse =
      0;  // 0: the titles before a chapter's first verse (or a line of a book without index)
};

/// The units of a book of `lineCount` lines through its index's places (in
/// line order); each line on its own for a book without an index. A
/// chapter's heading line belongs to none.
std::vector<Unit> UnitsOf(const std::vector<translations::VersePlace>& places, int32_t lineCount);

/// A unit's text from `records` (the book file, 80-byte lines of `size`
/// bytes): each line without its blanks, the first without its verse
/// number, joined by a blank.
std::string UnitText(const Unit& unit, const char* records, size_t size);

}  // namespace search_query
