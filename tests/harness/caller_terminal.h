// A caller's terminal for the end-to-end tests: the master side of a pty
// whose slave the door opens as its line, and a libvterm screen that every
// byte from the door is fed into. The terminal answers the door's
// cursor-position request itself, as a real ANSI terminal does.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

struct VTerm;
struct VTermScreen;

namespace e2e {

using Clock = std::chrono::steady_clock;

class CallerTerminal {
 public:
  /// A pty of `rows` x `columns` with an emulator of the same size. `utf8`
  /// for a terminal that decodes UTF-8 (the sysop's console, which ncurses
  /// draws on, or a caller's modern terminal); otherwise every byte is one
  /// character, as on a code-page-437 terminal.
  explicit CallerTerminal(int rows = 25, int columns = 80, bool utf8 = false);
  ~CallerTerminal();
  CallerTerminal(const CallerTerminal&) = delete;
  CallerTerminal& operator=(const CallerTerminal&) = delete;

  /// The slave side's path (/dev/pts/N), for LAMPWRIGHT_COM1 or _CONSOLE.
  const std::string& SlavePath() const { return slavePath_; }

  /// The caller types `bytes`.
  void Send(const std::string& bytes);
  /// Shows `bytes` as if the door had sent them (to replay a recording).
  void Feed(const std::string& bytes);
  /// Whether the terminal answers the door's requests (cursor position); a
  /// terminal without ANSI answers nothing.
  void SetAnswering(bool answering) { answering_ = answering; }
  /// The caller hangs up: the master side closes, the door loses carrier.
  void HangUp();
  bool HungUp() const { return master_ < 0; }

  /// Reads from the line until `done()` holds or `timeout` passes; true when
  /// it held. Never sleeps a fixed time: it waits on the pty.
  bool WaitFor(const std::function<bool()>& done,
               std::chrono::milliseconds timeout = std::chrono::seconds(15));
  /// Waits until `text` appears anywhere on the screen.
  bool WaitForText(const std::string& text,
                   std::chrono::milliseconds timeout = std::chrono::seconds(15));
  /// Reads until the line has been quiet for `quiet` (or `timeout` passes).
  void WaitForQuiet(std::chrono::milliseconds quiet,
                    std::chrono::milliseconds timeout = std::chrono::seconds(5));
  /// Bytes the door has sent that this terminal has not read yet (what the
  /// pty holds for a caller who stops reading).
  size_t Unread() const;
  /// Waits until the door has filled the pty for a caller who stops reading:
  /// what it holds has not grown for `still` (at most `timeout`). Reads
  /// nothing; true when the pty holds at least `atLeast` bytes.
  bool WaitUntilHeld(size_t atLeast,
                     std::chrono::milliseconds still = std::chrono::milliseconds(300),
                     std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;
  /// Reads what is there now, waiting at most `wait`.
  void Pump(std::chrono::milliseconds wait = std::chrono::milliseconds(0));

  // The screen as a person sees it (1-based positions).
  /// Row `row`, `columns` characters, blanks where nothing was written.
  std::string Row(int row) const;
  /// Columns `column` to `column` + `length` - 1 of row `row`.
  std::string Text(int row, int column, int length) const;
  /// All rows joined by newlines, for failure messages.
  std::string Screen() const;
  bool ScreenHas(const std::string& text) const;
  /// PC colour numbers (0 black, 1 blue, 4 red, 14 yellow, 15 bright white)
  /// of a cell: the ANSI colour, plus 8 for bold; -1 for the default colour.
  int Foreground(int row, int column) const;
  int Background(int row, int column) const;
  bool Blink(int row, int column) const;
  int CursorRow() const;
  int CursorColumn() const;

  /// Every byte the door has sent, and when the last one came.
  const std::string& Received() const { return received_; }
  void ClearReceived() { received_.clear(); }
  Clock::time_point LastByteAt() const { return lastByteAt_; }

 private:
  static void Output(const char* bytes, size_t length, void* self);
  /// Reads once, waiting at most `waitMs`; false when nothing came.
  bool ReadOnce(int waitMs);

  int rows_;
  int columns_;
  int master_ = -1;
  int slave_ = -1;  // held open so the pty stays up between door runs
  std::string slavePath_;
  VTerm* vterm_ = nullptr;
  VTermScreen* screen_ = nullptr;
  std::string received_;
  Clock::time_point lastByteAt_{};
  bool answering_ = true;
};

}  // namespace e2e
