// Code page 437, the character set of the PC's text screen and of the door's
// texts, as Unicode: the screen shows every byte as a glyph, so 0x00-0x1F
// and 0x7F are the PC's picture characters rather than control codes.
#pragma once

#include <string>

namespace platform {

/// The Unicode character the PC shows for each byte of code page 437.
extern const char32_t kCp437ToUnicode[256];

/// Appends the UTF-8 bytes of character `c` to `out`.
void AppendUtf8(std::string& out, char32_t c);

}  // namespace platform
