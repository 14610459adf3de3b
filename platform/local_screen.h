// The sysop's local text screen: 80 x 25 cells of character and attribute laid
// out as PC text memory, a cursor, a current colour and a text window, plus the
// console driver that turns the ANSI sequences the door writes to "CONS:" into
// cells the way a DOS ANSI driver would.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

class LocalScreen {
 public:
  static constexpr int kRows = 25;
  static constexpr int kColumns = 80;

  LocalScreen();

  /// Cell (row, column), 1-based: character in the low byte, attribute high.
  uint16_t Cell(int row, int column) const;
  uint8_t CharAt(int row, int column) const;
  uint8_t AttrAt(int row, int column) const;
  /// The 2000 cells as PC text memory holds them, row by row.
  const std::array<uint16_t, kRows * kColumns>& Cells() const { return cells_; }
  /// Row `row` as text (characters only, 80 of them).
  std::string RowText(int row) const;

  // Cursor, 1-based, and its visibility.
  int CursorRow() const { return cursorRow_; }
  int CursorColumn() const { return cursorColumn_; }
  void SetCursor(int row, int column);
  bool CursorVisible() const { return cursorVisible_; }
  void SetCursorVisible(bool visible) { cursorVisible_ = visible; }

  // Current colour for text written through the driver or teletype.
  uint8_t Attribute() const { return attribute_; }
  void SetColor(int foreground, int background);
  void SetAttribute(uint8_t attribute) { attribute_ = attribute; }

  // Text window rows (1-based, inclusive); scrolling happens at its bottom.
  void SetWindow(int top, int bottom);
  int WindowTop() const { return windowTop_; }
  int WindowBottom() const { return windowBottom_; }

  /// BIOS write character and attribute at the cursor; the cursor stays.
  void WriteCharAttr(uint8_t ch, uint8_t attribute);
  /// BIOS teletype: writes at the cursor in the cell's attribute, moves on,
  /// wraps and scrolls inside the window; CR, LF, BS and BEL act.
  void Teletype(uint8_t ch);
  /// Clears the text window in the current attribute, cursor to its top left.
  void ClearWindow();
  /// Fills row `row` with blanks in `attribute`.
  void FillRow(int row, uint8_t attribute);

  /// The console driver: interprets ESC [ row ; col f/H, ESC [ ... m (0, 1, 5,
  /// 30-37, 40-47), ESC [2J, ESC [K, CR, LF, BS and BEL in `bytes` and writes
  /// everything else as characters at the cursor in the current colour.
  /// A sequence split between two calls is completed by the next one.
  void ConsoleWrite(std::string_view bytes);

  /// Number of BEL characters the driver has seen (the local speaker).
  int Bells() const { return bells_; }

  /// What the door's output leaves on rows 1 to 23, the rows below the
  /// status lines' reach: their cells, the cursor, the colour, the window and
  /// the console driver's state. Output that starts from the same image ends
  /// in the same image, so a drawing repeated from where it started can put
  /// its image back instead of being written again.
  class Image {
    friend class LocalScreen;
    static constexpr int kRows = 23;
    std::array<uint16_t, kRows * kColumns> cells{};
    int cursorRow = 1;
    int cursorColumn = 1;
    bool cursorVisible = true;
    uint8_t attribute = 0;
    int windowTop = 1;
    int windowBottom = 23;
    bool wrapPending = false;
  };
  /// The image now; none while the driver is inside a sequence, whose
  /// bytes so far are no part of an image.
  std::optional<Image> Keep() const;
  /// Whether the screen shows `image` now.
  bool Shows(const Image& image) const;
  /// The image back: the cells that differ are written (and dirty). The
  /// bells and the status lines' rows stay as they are.
  void PutBack(const Image& image);

  /// Cells changed since the last MarkPresented, for the terminal renderer.
  bool Dirty(int row, int column) const;
  bool AnyDirty() const { return anyDirty_; }
  void MarkPresented();

 private:
  void Put(int row, int column, uint8_t ch, uint8_t attribute);
  void LineFeed();
  void ScrollWindow();
  void ApplySgr();
  void ApplySgrParams();
  void RunSequence(char final);
  size_t WriteRun(std::string_view bytes, size_t at);
  size_t ReadSequence(std::string_view bytes, size_t at);

  std::array<uint16_t, kRows * kColumns> cells_{};
  std::array<bool, kRows * kColumns> dirty_{};
  bool anyDirty_ = true;
  int cursorRow_ = 1;
  int cursorColumn_ = 1;
  bool cursorVisible_ = true;
  uint8_t attribute_ = 0x07;
  int windowTop_ = 1;
  int windowBottom_ = 23;
  int bells_ = 0;
  // The driver wrote into column 80; it wraps when the next character comes,
  // so a full row at the window bottom does not scroll before its line end.
  bool wrapPending_ = false;
  // Console driver state for sequences that span calls.
  enum class DriverState { kText, kEscape, kCsi } state_ = DriverState::kText;
  // The bytes of the sequence being read (parameters and intermediates).
  // A malformed sequence must not grow without bound; longer ones are junk anyway.
  static constexpr size_t kMaxParams = 32;
  std::array<char, kMaxParams> params_{};
  size_t paramLength_ = 0;
  int trailingDigits_ = 0;  // the digits that end params_
  // Colour sequences of up to eight parameter bytes already applied.
  struct SgrResult {
    uint64_t params = 0;
    uint8_t length = 0;
    uint8_t before = 0;
    uint8_t after = 0;
    bool known = false;
  };
  std::array<SgrResult, 4> sgrResults_{};
  size_t nextSgrResult_ = 0;
};

}  // namespace platform
