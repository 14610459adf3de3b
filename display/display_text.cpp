#include "display/display_text.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <cstring>

#include "display/colors.h"
#include "platform/system.h"
#include "runtime/conversions.h"
#include "runtime/error_table.h"
#include "runtime/run_time_error.h"
#include "serial/port.h"
#include "session/session.h"

namespace {

constexpr int kLastRow = 23;  // rows 24 and 25 belong to the status lines
constexpr int kLastColumn = 80;
constexpr const char* kEscapeCharacter = "\x1b";
constexpr const char* kLineEnd = "\r\n";

// Foreground parts by PC colour number, 15 also standing for any other value.
constexpr const char* kForegroundParts[16] = {
    "[0;30;", "[0;34;", "[0;32;", "[0;36;", "[0;31;", "[0;35;", "[0;33;", "[0;37;",
    "[1;30;", "[1;34;", "[1;32;", "[1;36;", "[1;31;", "[1;35;", "[1;33;", "[1;37;",
};
// Background parts by PC colour number; anything outside 1 to 7 is black.
constexpr const char* kBackgroundParts[8] = {"40m", "44m", "42m", "46m",
                                             "41m", "45m", "43m", "47m"};

// The ColorMarkup code characters and the colours of their spans.
struct MarkupCode {
  char code;
  int color;
};
constexpr MarkupCode kMarkupCodes[] = {
    {'~', 9}, {'`', 10}, {'@', 11}, {'^', 12}, {'|', 13}, {'{', 14}, {'}', 15},
};

// The span colour of each byte, -1 for a byte that is no code.
constexpr std::array<int8_t, 256> kCodeColors = [] {
  std::array<int8_t, 256> colors{};
  colors.fill(-1);
  for (const MarkupCode& code : kMarkupCodes) {
    colors[static_cast<unsigned char>(code.code)] = static_cast<int8_t>(code.color);
  }
  return colors;
}();

int CodeColor(char c) { return kCodeColors[static_cast<unsigned char>(c)]; }

bool IsCode(char c) { return CodeColor(c) >= 0; }

// Every character the markup reads: the codes and the two prefixes.
constexpr const char* kMarkupCharacters = "~`@^|{}*%";

bool IsPrefixPair(char first, char second) {
  return (first == '%' && second == '*') || (first == '*' && second == '%');
}

// Start-up stores ESC and CR LF in the session; output before that (or in a
// test that skips it) still uses them rather than sending broken sequences.
const std::string& LineEndText() {
  static const std::string kDefault = kLineEnd;
  return DoorSession.lineEnd.empty() ? kDefault : DoorSession.lineEnd;
}

const char* ForegroundPart(int foreground) {
  if (DoorSession.ansiColor == 0 || foreground < 0 || foreground > 15) return kForegroundParts[15];
  return kForegroundParts[foreground];
}

const char* BackgroundPart(int background) {
  if (DoorSession.ansiColor == 0 || background < 1 || background > 7) return kBackgroundParts[0];
  return kBackgroundParts[background];
}

// Appends the colour sequence of (foreground, background) without allocating.
void AppendColor(std::string& out, int foreground, int background) {
  out += EscapeText();
  out += ForegroundPart(foreground);
  out += BackgroundPart(background);
}

size_t ColorLength() { return EscapeText().size() + 9; }

// Appends `color`'s sequence and `count` characters of `text` from `from`;
// blinking, the sequence's intensity digit becomes 5, and a bright colour's
// sequence goes twice (the first keeps the brightness that the blink
// digit replaces in the second).
void AppendPart(std::string& out, int color, int background, bool blinks, const std::string& text,
                size_t from, size_t count = std::string::npos) {
  if (blinks && color > 7) AppendColor(out, color, background);
  const size_t digit = out.size() + EscapeText().size() + 1;  // after "ESC ["
  AppendColor(out, color, background);
  out.append(text, from, count);
  if (blinks && digit < out.size()) out[digit] = '5';
}

void EraseFirst(std::string& text, char c) {
  size_t at = text.find(c);
  if (at != std::string::npos) text.erase(at, 1);
}

void AppendNumber(std::string& out, int value) {
  char digits[12];  // "-2147483648"
  out.append(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
}

// The span pass: replaces each span of `colorText` by its colour sequences and
// removes its code characters from `plainText`. After a span is replaced the
// scan goes on just after the span's start, so spans inside it come next.
void ColorSpans(std::string& colorText, std::string& plainText, int foreground, int background,
                int blink) {
  const std::string& escape = EscapeText();
  size_t from = 0;  // 0-based index where the scan starts
  std::string next;
  for (;;) {
    size_t i = from;
    size_t j = std::string::npos;
    for (; i < colorText.size(); ++i) {
      if (!IsCode(colorText[i])) continue;
      j = colorText.find(colorText[i], i + 1);
      if (j != std::string::npos) break;
    }
    if (j == std::string::npos) return;

    char code = colorText[i];
    int spanColor = CodeColor(code);
    bool spanBlinks = false;
    EraseFirst(plainText, code);
    EraseFirst(plainText, code);

    size_t headLength;
    if (i >= 2 && IsPrefixPair(colorText[i - 2], colorText[i - 1])) {
      headLength = i - 2;
      spanBlinks = true;
      spanColor -= 8;
    } else if (i >= 1 && colorText[i - 1] == '*') {
      headLength = i - 1;
      spanColor -= 8;
    } else if (i >= 1 && colorText[i - 1] == '%') {
      headLength = i - 1;
      spanBlinks = true;
    } else {
      headLength = i;
    }

    next.clear();
    next.reserve(colorText.size() + 4 * ColorLength() + 2 * (escape.size() + 3));
    next.append(colorText, 0, headLength);
    next += escape;
    next += "[0m";
    AppendPart(next, spanColor, background, spanBlinks, colorText, i + 1, j - i - 1);
    next += escape;
    next += "[0m";
    AppendPart(next, foreground, background, blink != 0, colorText, j + 1);
    colorText.swap(next);
    from = i + 1;
  }
}

// What takes a terminal without ANSI from where its text stands (the output
// cursor before a DisplayText) to (row, column), as far as plain text can:
// line ends down to a later row, then blanks out to a later column. A move
// back to an earlier row starts a new line; one back on the same row (a
// backspace's) sends nothing.
std::string PlainTextMove(int fromRow, int fromColumn, int row, int column) {
  std::string move;
  if (row > fromRow || (row < fromRow && fromColumn > 1)) {
    for (int n = row > fromRow ? row - fromRow : 1; n > 0; --n) move += LineEndText();
    fromColumn = 1;
  }
  if (row < fromRow) fromColumn = 1;  // a new line, or the start of one
  if (column > fromColumn) move.append(static_cast<size_t>(column - fromColumn), ' ');
  return move;
}

}  // namespace

AnsiColorPair AnsiColorCodes(int foreground, int background) {
  AnsiColorPair pair;
  pair.foreground = EscapeText() + ForegroundPart(foreground);
  pair.background = BackgroundPart(background);
  return pair;
}

const std::string& EscapeText() {
  static const std::string kDefault = kEscapeCharacter;
  return DoorSession.escape.empty() ? kDefault : DoorSession.escape;
}

bool HoldsMarkupCode(const std::string& text) {
  return std::any_of(text.begin(), text.end(), IsCode);
}

void StripMarkupPrefixes(std::string& text, int start) {
  // Positions are 1-based and run to the length the text had on entry, even
  // though the text shrinks as prefixes go.
  const int lengthOnEntry = static_cast<int>(text.size());
  for (int position = std::max(start, 1); position <= lengthOnEntry; ++position) {
    size_t i = static_cast<size_t>(position - 1);
    if (i + 2 < text.size() && IsPrefixPair(text[i], text[i + 1]) && IsCode(text[i + 2])) {
      text.erase(i, 3);
    }
    if (i + 1 < text.size() && (text[i] == '*' || text[i] == '%') && IsCode(text[i + 1])) {
      text.erase(i, 2);
    }
  }
}

void DisplayText(const std::string& text, int foreground, int background, int blink, int beep,
                 int row, int column, int newLine, int center, int caseMode, int markup) {
  // A failure while sending is logged as the output module's.
  platform::ErrorLocation scope(kLocOutput);
  int cursorRow = row != 0 ? row : DoorSession.cursorRow;
  int cursorColumn = column != 0 ? column : DoorSession.cursorColumn;

  // Text as it is, in one colour, is used as it is; the rest is built in
  // plainText (what shows) and colorText (with its colour sequences).
  const bool asItIs = caseMode != 1 && caseMode != -1 && blink == 0 &&
                      (markup == 0 || text.find_first_of(kMarkupCharacters) == std::string::npos);
  std::string plainText;
  std::string colorText;
  if (!asItIs) {
    plainText = caseMode == 1 ? ToUpper(text) : caseMode == -1 ? ToLower(text) : text;
    colorText.reserve(plainText.size() + 4 * ColorLength());
    AppendPart(colorText, foreground, background, blink != 0, plainText, 0);
  }
  const std::string& shown = asItIs ? text : plainText;

  if (markup && !asItIs) {
    size_t star = plainText.find('*');
    size_t percent = plainText.find('%');
    if (star != std::string::npos || percent != std::string::npos) {
      int start = 1;
      if (star != std::string::npos && percent != std::string::npos) {
        start = static_cast<int>(std::min(star, percent)) + 1;
      }
      StripMarkupPrefixes(plainText, start);
    }
    if (!DoorSession.markupOffOnce) {
      ColorSpans(colorText, plainText, foreground, background, blink);
    }
  }

  cursorRow = std::clamp(cursorRow, 1, kLastRow);
  cursorColumn = std::clamp(cursorColumn, 1, kLastColumn);
  if (center == 1 && shown.size() < 81) {
    int freeWidth = kLastColumn - static_cast<int>(shown.size());
    cursorColumn = freeWidth > 1 ? freeWidth / 2 : 1;
  }
  // The text may be the session's own (the input line), which what runs
  // after the send may change.
  const int64_t shownLength = static_cast<int64_t>(shown.size());
  const int fromRow = DoorSession.cursorRow;
  const int fromColumn = DoorSession.cursorColumn;
  DoorSession.cursorRow = static_cast<int16_t>(cursorRow);
  DoorSession.cursorColumn = static_cast<int16_t>(cursorColumn);

  std::string line;
  if (DoorSession.ansiTerminal == -1) {
    const std::string& escape = EscapeText();
    line.reserve(shown.size() + 3 * escape.size() + 24);
    line += escape;
    line += '[';
    AppendNumber(line, cursorRow);
    line += ';';
    AppendNumber(line, cursorColumn);
    line += 'f';
    if (DoorSession.ansiColor != -1) {
      line += shown;
    } else if (asItIs) {
      AppendColor(line, foreground, background);
      line += text;
    } else {
      line += colorText;
    }
    line += escape;
    line += "[0m";
  } else {
    line.reserve(shown.size() + 1);
    line = shown;
  }

  if (DoorSession.localDisplayOn == -1) WriteConsole(cursorRow, cursorColumn, line);
  if (DoorSession.localMode == 0) {
    if (beep) line += '\a';  // the bell rings on the caller's side only
    if (DoorSession.ansiTerminal != -1) {
      line.insert(0, PlainTextMove(fromRow, fromColumn, cursorRow, cursorColumn));
    }
    PortSend(line);
    PortHonourCarrierSignal();
  }

  int64_t endColumn = static_cast<int64_t>(cursorColumn) + shownLength;
  DoorSession.cursorColumn = static_cast<int16_t>(std::min<int64_t>(endColumn, kLastColumn));
  if (newLine) NewLine(1);

  platform::Current().Screen().SetColor(kBrightWhite, kBlack);
  DoorSession.markupOffOnce = 0;
}

void NewLine(int count) {
  if (count < 1) return;
  platform::ErrorLocation scope(kLocOutput);
  for (int n = 0; n < count; ++n) {
    if (DoorSession.localMode == 0) {
      PortSend(LineEndText());
      PortHonourCarrierSignal();
    }
    if (DoorSession.localDisplayOn == -1) {
      // The line ends inside the door's rows, so the bottom row scrolls only
      // rows 1 to 23, whatever window the status lines left in force.
      platform::LocalScreen& screen = platform::Current().Screen();
      int top = screen.WindowTop();
      int bottom = screen.WindowBottom();
      screen.SetWindow(1, kLastRow);
      WriteConsole(DoorSession.cursorRow, DoorSession.cursorColumn, kLineEnd);
      screen.SetWindow(top, bottom);
    }
    int nextRow = DoorSession.cursorRow + 1;
    if (nextRow > kLastRow) {
      // Past the bottom row the caller gets a second line end, except right
      // after an input that ended on a lone CR.
      if (DoorSession.inputText != "\r" && DoorSession.localMode == 0) {
        PortSend(LineEndText());
        PortHonourCarrierSignal();
      }
      nextRow = kLastRow;
    }
    DoorSession.cursorRow = static_cast<int16_t>(nextRow);
  }
  DoorSession.cursorColumn = 1;
}

void WriteConsole(int row, int column, const std::string& bytes) {
  // "CONS:" on this machine is the local screen's console driver; it is left
  // alone while the sysop has the local display off.
  if (DoorSession.localDisplayOn != -1) return;
  platform::LocalScreen& screen = platform::Current().Screen();
  screen.SetCursor(row, column);
  screen.ConsoleWrite(bytes);
}
