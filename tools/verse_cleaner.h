// Cleaning a verse of a SWORD Bible module into plain text for a book file.
// The module's own plain rendering leaves traps behind: source markers such
// as "\nd" (Exodus 6:3 of the King James), words glued together where a
// footnote stood between them, Strong's tags such as "<G5547>" where a word
// carries two numbers (Reina-Valera 1909), everything that follows the last
// verse of a book (the WEB's glossary), pilcrows, and line breaks of poetry.
// The verse passes two steps: its OSIS source is prepared before the module
// renders it plain, and the plain text is cleaned after.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace books {

/// Left in the source where a footnote was taken out; the plain cleaning
/// turns it into a blank when words meet there, else drops it.
inline constexpr char kNoteMark = '\x01';

struct PreparedVerse {
  std::string source;               // OSIS for the module's plain rendering
  std::vector<std::string> titles;  // canonical titles (psalm superscriptions), OSIS
};

/// Prepares a verse's OSIS source: cuts it at the end of its book, takes out
/// footnotes (leaving kNoteMark) and titles, keeping the canonical ones apart.
PreparedVerse PrepareOsisVerse(std::string_view osis);

/// Cleans a plain-rendered verse (UTF-8) into one line of words separated by
/// single blanks, with no leading or trailing blank.
std::string CleanPlainVerse(std::string_view plain);

}  // namespace books
