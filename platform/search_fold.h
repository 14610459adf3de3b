// The whole-Bible search's fold of code page 437 text: every letter becomes
// its upper-case base letter without accents ("corazón" reads "CORAZON"),
// digits stay, and every other byte is a blank that parts words. The fold
// keeps the length, so a place in folded text is the same place in the text.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

/// The folded form of one code page 437 byte: 'A'-'Z', '0'-'9', a letter
/// above 127 that has no base letter (æ, ß, Greek), or ' '.
unsigned char SearchFoldByte(unsigned char c);

/// Whether a folded byte belongs to a word.
inline bool IsWordByte(unsigned char folded) { return folded != ' '; }

/// Folds `n` bytes of `in` into `out` (which may be `in`).
void SearchFoldBytes(const char* in, size_t n, char* out);

/// `text` folded.
std::string SearchFolded(std::string_view text);

}  // namespace platform
