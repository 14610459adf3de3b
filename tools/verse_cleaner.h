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
  std::string source;                      // OSIS for the module's plain rendering
  std::vector<std::string> titles;         // titles before the verse (psalm superscriptions), OSIS
  std::vector<std::string> subscriptions;  // after the book's last verse (an epistle's), OSIS
  int partedWords = 0;                     // blanks put where added words were glued to a neighbour
};

/// Prepares a verse's OSIS source: cuts it at the end of its book, takes out
/// footnotes (leaving kNoteMark) and titles, keeping apart the canonical ones,
/// the acrostic headings of Psalm 119 however a module marks them ("ALEPH",
/// without the Hebrew letter), and the subscriptions after the last verse of
/// an epistle ("Written to the Romans from Corinthus, ...").
/// Words a translator added (<transChange type="added">) that the module
/// glues to the word before or after them ("Abram<added>de alli</added>")
/// get a blank there, except a Spanish enclitic pronoun that belongs to its
/// verb ("dijo<added>le</added>" stays "dijole").
PreparedVerse PrepareOsisVerse(std::string_view osis);

/// Cleans a plain-rendered verse (UTF-8) into one line of words separated by
/// single blanks, with no leading or trailing blank and no blank before "?".
std::string CleanPlainVerse(std::string_view plain);

}  // namespace books
