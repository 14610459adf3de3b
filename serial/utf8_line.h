// The caller's line for a terminal that decodes UTF-8. The door speaks code
// page 437 everywhere (its screens, the book files, the sysop's console);
// this layer alone translates, so a code-page-437 caller's bytes stay as
// they are and no routine above the line knows the difference.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/caller_line.h"

namespace serial {

using platform::Line;

/// Code page 437 text as UTF-8: every byte above 127 and the PC glyphs of the
/// control range (the arrows 24 and 25 among them) become their Unicode
/// characters. NUL, BEL, BS, TAB, LF, FF, CR and ESC stay the controls the
/// door sends them as.
std::string Cp437ToUtf8(std::string_view text);

/// UTF-8 typed by the caller back to code page 437, one byte at a time, so a
/// character split across reads still arrives whole. ASCII passes as it is;
/// a character code page 437 has no byte for, and a malformed sequence,
/// give nothing.
class Utf8Decoder {
 public:
  /// Takes `byte`; the code-page-437 byte it completes, or -1 for none yet.
  int Feed(uint8_t byte);
  void Clear() { pending_ = 0; }

 private:
  char32_t code_ = 0;
  int pending_ = 0;     // continuation bytes still expected
  char32_t least_ = 0;  // the smallest code point the sequence may give
};

/// The code-page-437 byte of a Unicode character (above 127), -1 for none.
int Cp437Byte(char32_t c);

/// Wraps `inner` (a plain line, or telnet over one) in the translation.
std::unique_ptr<Line> WrapUtf8(std::unique_ptr<Line> inner);

}  // namespace serial
