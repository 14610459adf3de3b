// The modern style's short output: the caller's terminal keeps the cursor
// and the colour the door's last bytes left it with, so what comes next in
// the same place and colour (a typed character, the next scrolled line) goes
// without them. The knowledge lasts only while nothing else is sent: the
// colour reset it leaves out waits in the port and goes before whatever any
// other output sends, so that output finds the terminal as it always did.
#pragma once

#include <cstdint>
#include <string>

namespace caller_pen {

/// Whether output may be cut short: the modern style, a caller with ANSI, a
/// session with a caller.
bool Lean();

/// Bytes for the caller's terminal built from the state the door's last
/// short output left it in, and the state they leave. Only the caller's
/// side: the local screen is drawn apart.
class Run {
 public:
  /// Takes the state the last Run left, unknown when anything was sent since.
  Run();
  /// The cursor to (row, column): nothing when it is there, else the
  /// shortest of a move right or left on the same row (a backspace for one
  /// column), a carriage return (and line feed, one row down) to column 1,
  /// the place Keep saved when the colour is the one saved with it, and a
  /// full position.
  void MoveTo(int row, int column);
  /// A place output comes back to: the second time in a row it is asked for
  /// here, the terminal saves the cursor's place (ESC 7) for later MoveTo
  /// calls there (unless it holds this place and colour already). Terminals
  /// restore the colour with the place or leave it as it is; MoveTo goes back
  /// only while the colour is the saved one, so either way it stays right.
  void Keep();
  /// The colour: nothing when it is in effect, the background alone when
  /// only that changes, else the whole colour sequence.
  void Color(int foreground, int background);
  /// Whether the cursor is known to be on `row` with that colour in effect.
  bool OnRowIn(int row, int foreground, int background) const;
  /// Bytes that leave the cursor and the colour where they are (insert or
  /// delete a line with the cursor at column 1).
  void Raw(const std::string& bytes);
  /// Text at the cursor; the cursor moves on by its length.
  void Text(const std::string& text);
  /// Sends the bytes, leaving the colour reset to go before any other
  /// output.
  void Send();
  const std::string& Bytes() const { return bytes_; }

 private:
  std::string bytes_;
};

/// `text` at (row, column) in (foreground, background), 0 for the cursor's
/// row or column: the local screen as DisplayText draws it; the caller gets
/// only the position and the colour its terminal lacks (DisplayText's bytes
/// when output may not be cut short).
void Show(const std::string& text, int foreground, int background, int row, int column);

/// Draws on the local screen only, for rows the caller gets otherwise.
class LocalOnly {
 public:
  LocalOnly();
  ~LocalOnly();
  LocalOnly(const LocalOnly&) = delete;
  LocalOnly& operator=(const LocalOnly&) = delete;

 private:
  int16_t saved_;
};

}  // namespace caller_pen
