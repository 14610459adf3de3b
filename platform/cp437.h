// Code page 437, the character set of the PC's text screen and of the door's
// texts, as Unicode: the screen shows every byte as a glyph, so 0x00-0x1F
// and 0x7F are the PC's picture characters rather than control codes.
#pragma once

#include <string>
#include <string_view>

namespace platform {

/// The Unicode character the PC shows for each byte of code page 437.
extern const char32_t kCp437ToUnicode[256];

/// True for the bytes of code page 437 text that a caller's terminal would
/// act on rather than show: ENQ (it makes the terminal answer), BEL, BS, HT,
/// LF, VT, FF, CR, SO, SI, CAN, SUB, ESC and DEL. The other bytes below 0x20
/// are only glyphs to it (0x14 is the pilcrow, 0x15 the section sign).
constexpr bool TerminalActsOn(unsigned char byte) {
  return byte == 0x05 || (byte >= 0x07 && byte <= 0x0F) || byte == 0x18 || byte == 0x1A ||
         byte == 0x1B || byte == 0x7F;
}

/// `text` read from a file (a book line, a translation's book title) with
/// every byte TerminalActsOn as '?': what another user wrote into the books'
/// folder never drives the caller's terminal. The rest stays as it is.
std::string HarmlessText(std::string text);
std::string HarmlessText(std::string_view text);

/// Appends the UTF-8 bytes of character `c` to `out`.
void AppendUtf8(std::string& out, char32_t c);

}  // namespace platform
