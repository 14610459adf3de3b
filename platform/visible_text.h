// Text from outside (a caller's name, a user's or folder's name, a line from
// a door) made safe to show on a terminal or write to the log: every byte a
// terminal acts on becomes visible as \xhh, byte by byte.
#pragma once

#include <string>
#include <string_view>

namespace platform {

/// True for the bytes a terminal acts on: the C0 controls (ESC among them),
/// DEL, and the C1 controls 0x80 to 0x9F (which an 8-bit terminal obeys).
constexpr bool ActsOnTerminal(unsigned char byte) {
  return byte < 0x20 || (byte >= 0x7F && byte <= 0x9F);
}

/// Appends `byte` to `out`, as \xhh when a terminal acts on it.
void AppendVisible(std::string& out, unsigned char byte);

/// `text` with every byte a terminal acts on as \xhh (ESC is \x1b). Every
/// other byte stays as it came, so code page 437 letters from 0xA0 up and
/// plain UTF-8 pass; a code page 437 letter from 0x80 to 0x9F (0x81 is ü)
/// and a UTF-8 byte there are shown as \xhh. Visible of Visible text is the
/// same text.
std::string Visible(std::string_view text);

}  // namespace platform
