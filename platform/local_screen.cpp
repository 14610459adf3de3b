#include "platform/local_screen.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace platform {

namespace {

constexpr uint8_t kBlank = ' ';
constexpr uint8_t kDefaultAttribute = 0x07;  // white on black, as DOS leaves the screen
constexpr uint8_t kBrightBit = 0x08;
constexpr uint8_t kBlinkBit = 0x80;
constexpr int kMaxParamValue = 9999;

// ANSI colour order (black, red, green, yellow, blue, magenta, cyan, white) to
// the PC colour numbers (black, blue, green, cyan, red, magenta, brown, white).
constexpr uint8_t kAnsiToPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

uint16_t MakeCell(uint8_t ch, uint8_t attribute) {
  return static_cast<uint16_t>(ch | (attribute << 8));
}

bool InScreen(int row, int column) {
  return row >= 1 && row <= LocalScreen::kRows && column >= 1 && column <= LocalScreen::kColumns;
}

int Index(int row, int column) { return (row - 1) * LocalScreen::kColumns + (column - 1); }

// The bytes the console driver acts on; every other byte is a character.
bool IsDriverControl(uint8_t ch) {
  return ch == 0x1B || ch == '\r' || ch == '\n' || ch == '\b' || ch == '\a';
}

// The numeric parameters of a CSI sequence; an empty one is -1 (default).
// `privateMarker` is set when the sequence holds anything but digits and ';'.
struct Params {
  int values[8];
  int count = 0;
  bool privateMarker = false;

  int Get(int index, int fallback) const {
    if (index >= count || values[index] < 0) return fallback;
    return values[index];
  }
};

Params ParseParams(std::string_view text) {
  Params params;
  int current = -1;
  for (char c : text) {
    if (c >= '0' && c <= '9') {
      current = std::min(kMaxParamValue, std::max(current, 0) * 10 + (c - '0'));
    } else if (c == ';') {
      if (params.count < 8) params.values[params.count++] = current;
      current = -1;
    } else {
      params.privateMarker = true;
    }
  }
  if (params.count < 8) params.values[params.count++] = current;
  return params;
}

}  // namespace

LocalScreen::LocalScreen() {
  cells_.fill(MakeCell(kBlank, kDefaultAttribute));
  dirty_.fill(true);  // the renderer draws the whole screen once
}

uint16_t LocalScreen::Cell(int row, int column) const {
  return InScreen(row, column) ? cells_[Index(row, column)] : 0;
}

uint8_t LocalScreen::CharAt(int row, int column) const {
  return static_cast<uint8_t>(Cell(row, column) & 0xFF);
}

uint8_t LocalScreen::AttrAt(int row, int column) const {
  return static_cast<uint8_t>(Cell(row, column) >> 8);
}

std::string LocalScreen::RowText(int row) const {
  std::string text;
  text.reserve(kColumns);
  for (int column = 1; column <= kColumns; ++column) {
    text.push_back(static_cast<char>(CharAt(row, column)));
  }
  return text;
}

void LocalScreen::SetCursor(int row, int column) {
  cursorRow_ = std::clamp(row, 1, kRows);
  cursorColumn_ = std::clamp(column, 1, kColumns);
  wrapPending_ = false;
}

void LocalScreen::SetColor(int foreground, int background) {
  // Foregrounds 16 to 31 stand for blink, as with the BASIC colour statement.
  uint8_t attribute = static_cast<uint8_t>((foreground & 0x0F) | ((background & 0x07) << 4));
  if (foreground & 0x10) attribute |= kBlinkBit;
  attribute_ = attribute;
}

void LocalScreen::SetWindow(int top, int bottom) {
  top = std::clamp(top, 1, kRows);
  bottom = std::clamp(bottom, 1, kRows);
  if (top > bottom) return;  // an empty window would leave nowhere to scroll
  windowTop_ = top;
  windowBottom_ = bottom;
}

void LocalScreen::Put(int row, int column, uint8_t ch, uint8_t attribute) {
  if (!InScreen(row, column)) return;
  int index = Index(row, column);
  uint16_t cell = MakeCell(ch, attribute);
  if (cells_[index] == cell) return;
  cells_[index] = cell;
  dirty_[index] = true;
  anyDirty_ = true;
}

void LocalScreen::WriteCharAttr(uint8_t ch, uint8_t attribute) {
  Put(cursorRow_, cursorColumn_, ch, attribute);
}

void LocalScreen::ScrollWindow() {
  for (int row = windowTop_; row < windowBottom_; ++row) {
    for (int column = 1; column <= kColumns; ++column) {
      uint16_t below = cells_[Index(row + 1, column)];
      Put(row, column, static_cast<uint8_t>(below & 0xFF), static_cast<uint8_t>(below >> 8));
    }
  }
  FillRow(windowBottom_, attribute_);
}

void LocalScreen::LineFeed() {
  wrapPending_ = false;
  if (cursorRow_ == windowBottom_) {
    ScrollWindow();
  } else if (cursorRow_ < kRows) {
    ++cursorRow_;
  }
}

void LocalScreen::Teletype(uint8_t ch) {
  switch (ch) {
    case '\r':
      cursorColumn_ = 1;
      wrapPending_ = false;
      return;
    case '\n':
      LineFeed();
      return;
    case '\b':
      if (cursorColumn_ > 1) --cursorColumn_;
      wrapPending_ = false;
      return;
    case '\a':
      ++bells_;
      return;
    default:
      break;
  }
  if (wrapPending_) {
    cursorColumn_ = 1;
    LineFeed();
  }
  // The BIOS teletype keeps the attribute already in the cell.
  Put(cursorRow_, cursorColumn_, ch, AttrAt(cursorRow_, cursorColumn_));
  if (cursorColumn_ < kColumns) {
    ++cursorColumn_;
  } else {
    cursorColumn_ = 1;
    LineFeed();
  }
}

void LocalScreen::ClearWindow() {
  for (int row = windowTop_; row <= windowBottom_; ++row) FillRow(row, attribute_);
  SetCursor(windowTop_, 1);
}

void LocalScreen::FillRow(int row, uint8_t attribute) {
  if (row < 1 || row > kRows) return;
  const uint16_t blank = MakeCell(kBlank, attribute);
  const int first = Index(row, 1);
  // A row already blank in that colour (most rows of a screen cleared
  // twice, or of a catalogue) is only compared.
  std::array<uint16_t, kColumns> blanks;
  blanks.fill(blank);
  if (std::memcmp(&cells_[first], blanks.data(), sizeof blanks) == 0) return;
  bool changed = false;
  for (int index = first; index < first + kColumns; ++index) {
    const bool differs = cells_[index] != blank;
    cells_[index] = blank;
    dirty_[index] = dirty_[index] || differs;
    changed = changed || differs;
  }
  anyDirty_ = anyDirty_ || changed;
}

void LocalScreen::ApplySgr() {
  // The door sends the same few colour sequences again and again: their last
  // results are kept by parameters and the attribute they applied to.
  uint64_t packed = 0;
  const bool memorable = paramLength_ <= sizeof packed;
  if (memorable) {
    std::memcpy(&packed, params_.data(), paramLength_);
    for (const SgrResult& result : sgrResults_) {
      if (result.known && result.params == packed && result.length == paramLength_ &&
          result.before == attribute_) {
        attribute_ = result.after;
        return;
      }
    }
  }
  const uint8_t before = attribute_;
  ApplySgrParams();
  if (memorable) {
    sgrResults_[nextSgrResult_] = {packed, static_cast<uint8_t>(paramLength_), before, attribute_,
                                   true};
    nextSgrResult_ = (nextSgrResult_ + 1) % sgrResults_.size();
  }
}

void LocalScreen::ApplySgrParams() {
  const std::string_view params(params_.data(), paramLength_);
  // A private sequence (anything but digits and ';') changes nothing.
  for (char c : params) {
    if ((c < '0' || c > '9') && c != ';') return;
  }
  // Work on the current attribute, as a DOS ANSI driver does, so colours set
  // with SetColor and by sequences combine.
  int fg = attribute_ & 0x07;
  int bg = (attribute_ >> 4) & 0x07;
  bool bright = (attribute_ & kBrightBit) != 0;
  bool blink = (attribute_ & kBlinkBit) != 0;
  auto apply = [&](int value) {
    if (value == 0) {
      fg = 7;
      bg = 0;
      bright = false;
      blink = false;
    } else if (value == 1) {
      bright = true;
    } else if (value == 5) {
      blink = true;
    } else if (value >= 30 && value <= 37) {
      fg = kAnsiToPc[value - 30];
    } else if (value >= 40 && value <= 47) {
      bg = kAnsiToPc[value - 40];
    }
    // Any other attribute is not one the door sends; it is ignored.
  };
  // Up to eight parameters count; an empty one is 0.
  int value = 0;
  int count = 0;
  for (char c : params) {
    if (c == ';') {
      if (count < 8) apply(value);
      ++count;
      value = 0;
    } else {
      value = std::min(kMaxParamValue, value * 10 + (c - '0'));
    }
  }
  if (count < 8) apply(value);
  attribute_ =
      static_cast<uint8_t>(fg | (bg << 4) | (bright ? kBrightBit : 0) | (blink ? kBlinkBit : 0));
}

void LocalScreen::RunSequence(char final) {
  if (final == 'm') {
    ApplySgr();
    return;
  }
  Params params = ParseParams(std::string_view(params_.data(), paramLength_));
  if (params.privateMarker) return;
  switch (final) {
    case 'H':
    case 'f':
      // Missing or zero coordinates mean 1; SetCursor clamps to the screen.
      SetCursor(std::max(1, params.Get(0, 1)), std::max(1, params.Get(1, 1)));
      break;
    case 'J':
      if (params.Get(0, 0) == 2) ClearWindow();
      break;
    case 'K':
      if (params.Get(0, 0) == 0) {
        for (int column = cursorColumn_; column <= kColumns; ++column) {
          Put(cursorRow_, column, kBlank, attribute_);
        }
        wrapPending_ = false;
      }
      break;
    default:
      break;  // an unknown sequence is swallowed
  }
}

// A run of characters that ends before the row's last column is stored
// straight into the row; the byte that needs the driver's attention (a
// control, the last column) is left to ConsoleWrite. Returns where it stopped.
size_t LocalScreen::WriteRun(std::string_view bytes, size_t at) {
  const size_t room = static_cast<size_t>(kColumns - cursorColumn_);
  const size_t end = at + std::min(bytes.size() - at, room);
  const int first = Index(cursorRow_, cursorColumn_);
  uint16_t* cell = cells_.data() + first;
  bool* dirty = dirty_.data() + first;
  const uint16_t high = static_cast<uint16_t>(attribute_ << 8);
  bool changed = false;
  size_t i = at;
#if defined(__SSE2__)
  // Sixteen characters at a time while none of them is below a blank (the
  // controls among those are left to the byte loop below).
  const __m128i blank = _mm_set1_epi8(0x20);
  const __m128i attribute = _mm_set1_epi8(static_cast<char>(attribute_));
  const __m128i one = _mm_set1_epi8(1);
  __m128i differed = _mm_setzero_si128();
  for (; end - i >= 16; i += 16, cell += 16, dirty += 16) {
    const __m128i chars = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes.data() + i));
    const __m128i printable = _mm_cmpeq_epi8(_mm_max_epu8(chars, blank), chars);
    if (_mm_movemask_epi8(printable) != 0xFFFF) break;
    __m128i* cells = reinterpret_cast<__m128i*>(cell);
    const __m128i first8 = _mm_unpacklo_epi8(chars, attribute);  // character low, attribute high
    const __m128i last8 = _mm_unpackhi_epi8(chars, attribute);
    const __m128i same = _mm_packs_epi16(_mm_cmpeq_epi16(_mm_loadu_si128(cells), first8),
                                         _mm_cmpeq_epi16(_mm_loadu_si128(cells + 1), last8));
    _mm_storeu_si128(cells, first8);
    _mm_storeu_si128(cells + 1, last8);
    const __m128i differs = _mm_andnot_si128(same, one);  // 1 for each cell that changed
    __m128i* flags = reinterpret_cast<__m128i*>(dirty);
    _mm_storeu_si128(flags, _mm_or_si128(_mm_loadu_si128(flags), differs));
    differed = _mm_or_si128(differed, differs);
  }
  changed = _mm_movemask_epi8(_mm_cmpeq_epi8(differed, _mm_setzero_si128())) != 0xFFFF;
#endif
  for (; i < end; ++i, ++cell, ++dirty) {
    const uint8_t ch = static_cast<uint8_t>(bytes[i]);
    if (ch < 0x20 && IsDriverControl(ch)) break;
    const uint16_t value = static_cast<uint16_t>(ch | high);
    const bool differs = *cell != value;
    *cell = value;
    *dirty = *dirty || differs;
    changed = changed || differs;
  }
  anyDirty_ = anyDirty_ || changed;
  cursorColumn_ += static_cast<int>(i - at);
  return i;
}

// The parameter bytes of a CSI sequence from `at`, up to its final byte (run,
// state back to text) or a control byte (left for ConsoleWrite, which breaks
// the sequence off); returns where it stopped.
size_t LocalScreen::ReadSequence(std::string_view bytes, size_t at) {
  while (at < bytes.size()) {
    const uint8_t ch = static_cast<uint8_t>(bytes[at]);
    if (ch < 0x20) return at;
    ++at;
    if (ch >= 0x40 && ch <= 0x7E) {
      state_ = DriverState::kText;
      RunSequence(static_cast<char>(ch));
      return at;
    }
    // A further digit of a parameter that already has five adds nothing
    // (values saturate at kMaxParamValue), so it is dropped to keep the
    // buffer short.
    const bool digit = ch >= '0' && ch <= '9';
    if (digit && trailingDigits_ >= 5) continue;
    if (paramLength_ < kMaxParams) {
      params_[paramLength_++] = static_cast<char>(ch);
      trailingDigits_ = digit ? trailingDigits_ + 1 : 0;
    }
  }
  return at;
}

void LocalScreen::ConsoleWrite(std::string_view bytes) {
  size_t at = 0;
  while (at < bytes.size()) {
    if (state_ == DriverState::kText && !wrapPending_) {
      at = WriteRun(bytes, at);
      if (at == bytes.size()) break;
    } else if (state_ == DriverState::kCsi) {
      at = ReadSequence(bytes, at);
      if (at == bytes.size() || state_ == DriverState::kText) continue;
      // A control byte breaks the sequence off and is handled as text.
      state_ = DriverState::kText;
    }
    uint8_t ch = static_cast<uint8_t>(bytes[at++]);
    if (state_ == DriverState::kEscape) {
      if (ch == '[') {
        state_ = DriverState::kCsi;
        paramLength_ = 0;
        trailingDigits_ = 0;
      } else if (ch != 0x1B) {
        state_ = DriverState::kText;  // ESC and one byte: not a sequence the driver knows
      }
      continue;
    }
    switch (ch) {
      case 0x1B:
        state_ = DriverState::kEscape;
        break;
      case '\r':  // CR
        cursorColumn_ = 1;
        wrapPending_ = false;
        break;
      case '\n':  // LF: down one row, scrolling at the window bottom
        LineFeed();
        break;
      case '\b':  // BS: left without erasing
        if (cursorColumn_ > 1) --cursorColumn_;
        wrapPending_ = false;
        break;
      case '\a':  // BEL: the local speaker, not a character
        ++bells_;
        break;
      default:
        if (wrapPending_) {
          cursorColumn_ = 1;
          LineFeed();
        }
        Put(cursorRow_, cursorColumn_, ch, attribute_);
        if (cursorColumn_ < kColumns) {
          ++cursorColumn_;
        } else {
          wrapPending_ = true;
        }
        break;
    }
  }
}

std::optional<LocalScreen::Image> LocalScreen::Keep() const {
  if (state_ != DriverState::kText) return std::nullopt;
  Image image;
  std::copy_n(cells_.begin(), image.cells.size(), image.cells.begin());
  image.cursorRow = cursorRow_;
  image.cursorColumn = cursorColumn_;
  image.cursorVisible = cursorVisible_;
  image.attribute = attribute_;
  image.windowTop = windowTop_;
  image.windowBottom = windowBottom_;
  image.wrapPending = wrapPending_;
  return image;
}

bool LocalScreen::Shows(const Image& image) const {
  return state_ == DriverState::kText && cursorRow_ == image.cursorRow &&
         cursorColumn_ == image.cursorColumn && cursorVisible_ == image.cursorVisible &&
         attribute_ == image.attribute && windowTop_ == image.windowTop &&
         windowBottom_ == image.windowBottom && wrapPending_ == image.wrapPending &&
         std::equal(image.cells.begin(), image.cells.end(), cells_.begin());
}

void LocalScreen::PutBack(const Image& image) {
  // Row by row: a row that is the same (a blank row between texts) is left
  // alone, one that differs is copied whole.
  for (size_t first = 0; first < image.cells.size(); first += kColumns) {
    uint16_t* row = &cells_[first];
    const uint16_t* kept = &image.cells[first];
    if (std::memcmp(row, kept, kColumns * sizeof *row) == 0) continue;
    for (size_t i = 0; i < kColumns; ++i) {
      dirty_[first + i] = dirty_[first + i] || row[i] != kept[i];
    }
    std::memcpy(row, kept, kColumns * sizeof *row);
    anyDirty_ = true;
  }
  cursorRow_ = image.cursorRow;
  cursorColumn_ = image.cursorColumn;
  cursorVisible_ = image.cursorVisible;
  attribute_ = image.attribute;
  windowTop_ = image.windowTop;
  windowBottom_ = image.windowBottom;
  wrapPending_ = image.wrapPending;
}

bool LocalScreen::Dirty(int row, int column) const {
  return InScreen(row, column) && dirty_[Index(row, column)];
}

void LocalScreen::MarkPresented() {
  dirty_.fill(false);
  anyDirty_ = false;
}

}  // namespace platform
