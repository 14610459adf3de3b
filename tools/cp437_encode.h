// Unicode text to code page 437, the character set of the book files. A
// character code page 437 has gets its byte (the inverse of the console's
// table, leaving out the PC picture characters at 0x00-0x1F and 0x7F, which a
// caller's terminal would take for control codes, and 0xFF, the no-break
// space, which becomes a blank). A character without one becomes its nearest
// plain letters ("Á" "A", "œ" "oe", "θ" "th", "—" "-", "…" "..."); marks
// that only decorate a letter (combining accents, Hebrew points, zero-width
// characters) vanish. Anything else is left out and reported, never shown as
// "?" or as a broken byte. The locale plays no part.
#pragma once

#include <string>
#include <string_view>

namespace books {

/// The code page 437 form of one character: a byte, plain letters, or empty.
/// `known` is set false for a character that no table holds.
std::string Cp437Spelling(char32_t character, bool* known = nullptr);

/// The code page 437 form of a UTF-8 text. A byte that is no part of valid
/// UTF-8 is read as the Latin-1 character of that value. Characters left
/// out for want of any form are appended to `unknown` when given.
std::string EncodeCp437(std::string_view utf8, std::u32string* unknown = nullptr);

}  // namespace books
