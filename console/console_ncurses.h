// The sysop's terminal: the 80 x 25 local screen drawn with ncursesw, and the
// local keyboard read from the same terminal and decoded into what the PC
// BIOS delivers. Without a terminal the console is headless: nothing is shown
// and no key is ever pressed.
#pragma once

#include <deque>
#include <string>

#include "platform/local_screen.h"

typedef struct screen SCREEN;

namespace platform {

/// The BIOS key for one key ncurses decoded: `keyCode` is true for a KEY_*
/// code, false for a character. "" when the PC has no such key (ignored),
/// else one character or NUL followed by the scan code.
std::string BiosKeyFor(bool keyCode, int code);
/// The BIOS key for Alt with `letter` (the terminal sends ESC and the letter):
/// NUL and the letter's scan code, "" for anything but a letter.
std::string BiosAltKeyFor(int letter);

class Console {
 public:
  Console() = default;
  ~Console();
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  /// Starts on `device` (a terminal path, e.g. "/dev/tty"); false and
  /// headless when it is no terminal or ncurses cannot drive it.
  bool Start(const std::string& device);
  /// Why a terminal was there but no console could be shown on it (ncurses
  /// cannot be loaded); "" when nothing went wrong that way.
  const std::string& Problem() const { return problem_; }
  /// Gives the terminal back as it was and becomes headless.
  void Stop();
  bool Shown() const { return screen_ != nullptr; }
  /// Device number of the terminal shown on (0 when headless).
  unsigned long Device() const { return device_; }
  /// Descriptor to wait on for keys; -1 when headless.
  int KeyFd() const { return fd_; }

  /// Draws the cells that changed (all of them after a resize or a shell),
  /// places the cursor and updates the terminal.
  void Present(LocalScreen& screen);
  /// The next key without waiting ("" for none).
  std::string ReadKey();
  bool KeyWaiting();
  /// Delivers the control character `code` as a key of its own (the BIOS
  /// would give nothing for it): the attached console's detach key.
  void PassControlKey(int code) { passedControl_ = code; }
  /// A line of plain ASCII shown below the 25 rows when the terminal has
  /// room for it (the attached console's "node 1 runs as bbs").
  void SetNote(const std::string& note) {
    note_ = note;
    redrawAll_ = true;
  }
  /// Runs `shell` interactively on this terminal with ncurses suspended;
  /// false when it cannot be started.
  bool RunShell(const std::string& shell);

 private:
  void SetUpColours();
  void DrawCell(const LocalScreen& screen, int row, int column);
  /// Moves every key ncurses holds into keys_, so that a wait on the
  /// descriptor never misses one already read from the terminal.
  void Pump();
  /// Decodes what follows an ESC: Alt-letter, an unknown sequence (dropped)
  /// or the Esc key alone.
  void DecodeEscape();

  SCREEN* screen_ = nullptr;
  void* file_ = nullptr;  // the FILE* ncurses reads and writes
  int fd_ = -1;
  unsigned long device_ = 0;
  bool sixteenColours_ = false;
  bool colours_ = false;
  bool redrawAll_ = true;
  int bells_ = 0;
  int cursorRow_ = 0;
  int cursorColumn_ = 0;
  int cursorShown_ = -1;
  std::deque<std::string> keys_;
  int passedControl_ = -1;
  std::string note_;
  std::string problem_;
};

}  // namespace platform
