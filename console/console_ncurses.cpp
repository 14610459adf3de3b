#include "console/console_ncurses.h"

#ifndef NCURSES_WIDECHAR
#define NCURSES_WIDECHAR 1
#endif
// The library is reached only through the table below: no macro may name
// its functions or variables directly.
#define NCURSES_NOMACROS
#include <curses.h>
#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <string>

#include "console/console_choice.h"
#include "platform/cp437.h"
#include "platform/shared_library.h"
#include "platform/signals.h"

namespace platform {

namespace {

// ncursesw (with the terminfo library it needs), loaded when a console is
// first shown: a headless node never maps it. Its functions and variables
// as the console uses them.
constexpr const char* kCursesLibrary = "libncursesw.so.6";

struct CursesApi {
  decltype(&::tigetstr) tigetstr;
  decltype(&::refresh) refresh;
  decltype(&::clearok) clearok;
  decltype(&::newterm) newterm;
  decltype(&::set_term) set_term;
  decltype(&::raw) raw;
  decltype(&::noecho) noecho;
  decltype(&::nonl) nonl;
  decltype(&::keypad) keypad;
  decltype(&::nodelay) nodelay;
  decltype(&::set_escdelay) set_escdelay;
  decltype(&::key_defined) key_defined;
  decltype(&::define_key) define_key;
  decltype(&::endwin) endwin;
  decltype(&::delscreen) delscreen;
  decltype(&::has_colors) has_colors;
  decltype(&::start_color) start_color;
  decltype(&::assume_default_colors) assume_default_colors;
  decltype(&::init_pair) init_pair;
  decltype(&::setcchar) setcchar;
  decltype(&::mvwins_wch) mvwins_wch;
  decltype(&::mvwadd_wch) mvwadd_wch;
  decltype(&::wattrset) wattrset;
  decltype(&::mvwaddnstr) mvwaddnstr;
  decltype(&::wclrtoeol) wclrtoeol;
  decltype(&::curs_set) curs_set;
  decltype(&::beep) beep;
  decltype(&::wmove) wmove;
  decltype(&::wrefresh) wrefresh;
  decltype(&::wget_wch) wget_wch;
  decltype(&::unget_wch) unget_wch;
  decltype(&::ungetch) ungetch;
  decltype(&::def_prog_mode) def_prog_mode;
  decltype(&::reset_prog_mode) reset_prog_mode;
  decltype(&::flushinp) flushinp;
  WINDOW** stdscr;
  WINDOW** curscr;
  int* LINES;
  int* COLS;
  int* COLORS;
  int* COLOR_PAIRS;
};

CursesApi g_curses;

// Loads ncursesw once; "" when it is there, else why not.
const std::string& LoadCurses() {
  static const std::string why = [] {
    CursesApi api{};
    const std::string problem =
        LoadLibrary(kCursesLibrary, {Symbol("tigetstr", api.tigetstr),
                                     Symbol("refresh", api.refresh),
                                     Symbol("clearok", api.clearok),
                                     Symbol("newterm", api.newterm),
                                     Symbol("set_term", api.set_term),
                                     Symbol("raw", api.raw),
                                     Symbol("noecho", api.noecho),
                                     Symbol("nonl", api.nonl),
                                     Symbol("keypad", api.keypad),
                                     Symbol("nodelay", api.nodelay),
                                     Symbol("set_escdelay", api.set_escdelay),
                                     Symbol("key_defined", api.key_defined),
                                     Symbol("define_key", api.define_key),
                                     Symbol("endwin", api.endwin),
                                     Symbol("delscreen", api.delscreen),
                                     Symbol("has_colors", api.has_colors),
                                     Symbol("start_color", api.start_color),
                                     Symbol("assume_default_colors", api.assume_default_colors),
                                     Symbol("init_pair", api.init_pair),
                                     Symbol("setcchar", api.setcchar),
                                     Symbol("mvwins_wch", api.mvwins_wch),
                                     Symbol("mvwadd_wch", api.mvwadd_wch),
                                     Symbol("wattrset", api.wattrset),
                                     Symbol("mvwaddnstr", api.mvwaddnstr),
                                     Symbol("wclrtoeol", api.wclrtoeol),
                                     Symbol("curs_set", api.curs_set),
                                     Symbol("beep", api.beep),
                                     Symbol("wmove", api.wmove),
                                     Symbol("wrefresh", api.wrefresh),
                                     Symbol("wget_wch", api.wget_wch),
                                     Symbol("unget_wch", api.unget_wch),
                                     Symbol("ungetch", api.ungetch),
                                     Symbol("def_prog_mode", api.def_prog_mode),
                                     Symbol("reset_prog_mode", api.reset_prog_mode),
                                     Symbol("flushinp", api.flushinp),
                                     Symbol("stdscr", api.stdscr),
                                     Symbol("curscr", api.curscr),
                                     Symbol("LINES", api.LINES),
                                     Symbol("COLS", api.COLS),
                                     Symbol("COLORS", api.COLORS),
                                     Symbol("COLOR_PAIRS", api.COLOR_PAIRS)});
    if (problem.empty()) g_curses = api;
    return problem;
  }();
  return why;
}

const CursesApi& Nc() { return g_curses; }

struct KeyEntry {
  int code;
  const char* bios;
};

// ncurses key codes to the PC keyboard: NUL and the scan code, or the
// character the BIOS gives for the key.
const KeyEntry kKeyTable[] = {
    {KEY_F(1), "\0\x3B"},  {KEY_F(2), "\0\x3C"},  {KEY_F(3), "\0\x3D"}, {KEY_F(4), "\0\x3E"},
    {KEY_F(5), "\0\x3F"},  {KEY_F(6), "\0\x40"},  {KEY_F(7), "\0\x41"}, {KEY_F(8), "\0\x42"},
    {KEY_F(9), "\0\x43"},  {KEY_F(10), "\0\x44"}, {KEY_UP, "\0\x48"},   {KEY_DOWN, "\0\x50"},
    {KEY_LEFT, "\0\x4B"},  {KEY_RIGHT, "\0\x4D"}, {KEY_HOME, "\0\x47"}, {KEY_END, "\0\x4F"},
    {KEY_PPAGE, "\0\x49"}, {KEY_NPAGE, "\0\x51"}, {KEY_IC, "\0\x52"},   {KEY_DC, "\0\x53"},
    {KEY_A1, "\0\x47"},    {KEY_A3, "\0\x49"},    {KEY_B2, "\0\x4C"},   {KEY_C1, "\0\x4F"},
    {KEY_C3, "\0\x51"},    {KEY_BTAB, "\0\x0F"},  {KEY_ENTER, "\r"},    {KEY_BACKSPACE, "\x08"},
};

// Alt-letter scan codes: the PC numbers the keys row by row.
constexpr struct {
  const char* letters;
  int firstScan;
} kAltRows[] = {{"qwertyuiop", 0x10}, {"asdfghjkl", 0x1E}, {"zxcvbnm", 0x2C}};

// PC colour numbers (blue is 1, red 4) to curses colour numbers (red 1, blue 4).
constexpr short kCursesColour[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                    COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

// Sequences that terminals other than the one TERM describes send for the
// PC's keys (a sysop on the Linux console, rxvt, or a multiplexer).
const KeyEntry kExtraSequences[] = {
    {KEY_HOME, "\x1b[1~"},  {KEY_HOME, "\x1b[H"},   {KEY_HOME, "\x1bOH"},    {KEY_HOME, "\x1b[7~"},
    {KEY_END, "\x1b[4~"},   {KEY_END, "\x1b[F"},    {KEY_END, "\x1bOF"},     {KEY_END, "\x1b[8~"},
    {KEY_UP, "\x1b[A"},     {KEY_DOWN, "\x1b[B"},   {KEY_RIGHT, "\x1b[C"},   {KEY_LEFT, "\x1b[D"},
    {KEY_UP, "\x1bOA"},     {KEY_DOWN, "\x1bOB"},   {KEY_RIGHT, "\x1bOC"},   {KEY_LEFT, "\x1bOD"},
    {KEY_F(1), "\x1bOP"},   {KEY_F(2), "\x1bOQ"},   {KEY_F(3), "\x1bOR"},    {KEY_F(4), "\x1bOS"},
    {KEY_F(1), "\x1b[11~"}, {KEY_F(2), "\x1b[12~"}, {KEY_F(3), "\x1b[13~"},  {KEY_F(4), "\x1b[14~"},
    {KEY_F(5), "\x1b[15~"}, {KEY_F(1), "\x1b[[A"},  {KEY_F(2), "\x1b[[B"},   {KEY_F(3), "\x1b[[C"},
    {KEY_F(4), "\x1b[[D"},  {KEY_F(5), "\x1b[[E"},  {KEY_F(6), "\x1b[17~"},  {KEY_F(7), "\x1b[18~"},
    {KEY_F(8), "\x1b[19~"}, {KEY_F(9), "\x1b[20~"}, {KEY_F(10), "\x1b[21~"},
};

constexpr int kEscape = 27;

std::string Bios(const char* bytes) { return std::string(bytes, bytes[0] == '\0' ? 2 : 1); }

// The code page 437 byte for a character typed on the sysop's keyboard, or -1.
int Cp437ByteFor(int character) {
  for (int byte = 0x80; byte <= 0xFF; ++byte) {
    if (static_cast<int>(kCp437ToUnicode[byte]) == character) return byte;
  }
  return -1;
}

// A locale whose characters are UTF-8, so that ncursesw can show the PC's
// glyphs; only the character type category is touched, number formats stay C.
void UseUtf8Characters() {
  std::setlocale(LC_CTYPE, "");
  if (std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0) return;
  if (std::setlocale(LC_CTYPE, "C.UTF-8") == nullptr) std::setlocale(LC_CTYPE, "C.utf8");
}

}  // namespace

std::string BiosKeyFor(bool keyCode, int code) {
  if (keyCode) {
    for (const KeyEntry& entry : kKeyTable) {
      if (entry.code == code) return Bios(entry.bios);
    }
    return "";
  }
  if (code == '\r' || code == '\n') return "\r";
  if (code == 127 || code == 8) return "\x08";
  if (code == kEscape) return "\x1b";
  if (code >= 32 && code < 127) return std::string(1, static_cast<char>(code));
  int byte = code >= 0xA0 ? Cp437ByteFor(code) : -1;
  if (byte >= 0) return std::string(1, static_cast<char>(byte));
  return "";
}

std::string BiosAltKeyFor(int letter) {
  if (letter >= 'A' && letter <= 'Z') letter += 'a' - 'A';
  for (const auto& row : kAltRows) {
    const char* at = letter > 0 && letter < 128 ? std::strchr(row.letters, letter) : nullptr;
    if (at != nullptr) {
      return std::string(1, '\0') + static_cast<char>(row.firstScan + (at - row.letters));
    }
  }
  return "";
}

namespace {

// A sysop's terminal that stops reading (a remote session frozen on a dead
// network) blocks the door inside ncurses' write once its buffer is full, and
// ncurses retries an interrupted write. So when the board's SIGHUP or SIGTERM
// comes while the console is being drawn, a drawing that has been stuck for a
// second or more, or still is a second later (SIGALRM), has the console's
// descriptor pointed at /dev/null: the retried write completes there and the
// door goes on to end the session and write the drop file back. Everything
// here is async-signal-safe.
volatile sig_atomic_t g_drawingSince = 0;  // monotonic seconds + 1, 0 = idle
int g_drawingFd = -1;
int g_devNull = -1;

sig_atomic_t MonotonicSecond() {
  timespec now;
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<sig_atomic_t>(now.tv_sec) + 1;
}

void PointDrawingAtNull() {
  if (g_drawingSince != 0 && g_drawingFd >= 0 && g_devNull >= 0) ::dup2(g_devNull, g_drawingFd);
}

// Run from the board's signal: a drawing stuck for over a second is cut off
// now; a younger one gets a second more to finish on its own.
void UnblockStalledDrawing() {
  sig_atomic_t since = g_drawingSince;
  if (since == 0) return;
  if (MonotonicSecond() - since >= 2) {
    PointDrawingAtNull();
  } else {
    ::alarm(1);
  }
}

// Marks the console as being drawn for as long as it lives.
class DrawingScope {
 public:
  explicit DrawingScope(int fd) {
    g_drawingFd = fd;
    g_drawingSince = MonotonicSecond();
  }
  ~DrawingScope() { g_drawingSince = 0; }
};

}  // namespace

// The console draws on the terminal's own screen, not the alternate one a
// terminal like xterm keeps for full-screen programs: when the door ends (or
// the sysop shells out), its last screen, "Returning you to DOS", a farewell
// or an error screen, stays there to be read. newterm has queued the switch
// to the alternate screen: it goes out, the switch back follows on `fd`, and
// the terminal description's switches are emptied in place so that ncurses
// never switches again; the first drawing then clears the main screen.
namespace {
void StayOnTheMainScreen(int fd) {
  char* enter = Nc().tigetstr("smcup");
  char* exit = Nc().tigetstr("rmcup");
  const bool present = exit != nullptr && exit != reinterpret_cast<char*>(-1) && *exit != '\0';
  if (present) {
    Nc().refresh();
    const std::string back = exit;
    ssize_t ignored = ::write(fd, back.data(), back.size());
    (void)ignored;
    *exit = '\0';
    Nc().clearok(*Nc().curscr, TRUE);
  }
  if (enter != nullptr && enter != reinterpret_cast<char*>(-1)) *enter = '\0';
}
}  // namespace

Console::~Console() { Stop(); }

bool Console::Start(const std::string& device) {
  Stop();
  int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  if (!::isatty(fd) || ::fstat(fd, &st) != 0) {
    ::close(fd);
    return false;
  }
  if (const std::string& missing = LoadCurses(); !missing.empty()) {
    ::close(fd);
    problem_ = "ncurses cannot be loaded (" + missing + "): no console is shown";
    return false;
  }
  FILE* file = ::fdopen(fd, "r+");
  if (file == nullptr) {
    ::close(fd);
    return false;
  }
  UseUtf8Characters();
  SCREEN* screen = Nc().newterm(nullptr, file, file);
  if (screen == nullptr) {
    std::fclose(file);
    return false;
  }
  screen_ = screen;
  file_ = file;
  fd_ = fd;
  // The terminal itself, also when it was opened as /dev/tty.
  device_ = TerminalDeviceOfFd(fd);
  Nc().set_term(screen);
  StayOnTheMainScreen(fd);
  Nc().raw();
  Nc().noecho();
  Nc().nonl();
  Nc().keypad(*Nc().stdscr, TRUE);
  Nc().nodelay(*Nc().stdscr, TRUE);
  Nc().set_escdelay(25);
  for (const KeyEntry& entry : kExtraSequences) {
    if (Nc().key_defined(entry.bios) == 0) Nc().define_key(entry.bios, entry.code);
  }
  SetUpColours();
  if (g_devNull < 0) g_devNull = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  SetAlarmHook(PointDrawingAtNull);  // the write returns from the alarm
  SetHangUpHook(UnblockStalledDrawing);
  redrawAll_ = true;
  cursorShown_ = -1;
  return true;
}

void Console::Stop() {
  if (screen_ == nullptr) return;
  Nc().endwin();
  Nc().delscreen(screen_);
  std::fclose(static_cast<FILE*>(file_));
  screen_ = nullptr;
  file_ = nullptr;
  fd_ = -1;
  device_ = 0;
  keys_.clear();
}

void Console::SetUpColours() {
  colours_ = false;
  sixteenColours_ = false;
  if (!Nc().has_colors() || Nc().start_color() != OK) return;
  // Pair fg * 8 + bg: with 16 colours the bright foregrounds are their own
  // colours, else they are the dark ones drawn bold. Pair 0 cannot be
  // redefined, so it is made black on black through the default colours;
  // that way an 8-colour terminal's 64 pairs cover all 64 combinations.
  sixteenColours_ = *Nc().COLORS >= 16 && *Nc().COLOR_PAIRS >= 16 * 8;
  int foregrounds = sixteenColours_ ? 16 : 8;
  if (*Nc().COLOR_PAIRS < foregrounds * 8) return;
  if (Nc().assume_default_colors(kCursesColour[0], kCursesColour[0]) != OK) return;
  for (int fg = 0; fg < foregrounds; ++fg) {
    for (int bg = 0; bg < 8; ++bg) {
      if (fg == 0 && bg == 0) continue;
      short curses = static_cast<short>(kCursesColour[fg % 8] + (fg >= 8 ? 8 : 0));
      Nc().init_pair(static_cast<short>(fg * 8 + bg), curses, kCursesColour[bg]);
    }
  }
  colours_ = true;
}

void Console::DrawCell(const LocalScreen& screen, int row, int column) {
  if (row > *Nc().LINES || column > *Nc().COLS) return;  // a small terminal shows what fits
  uint8_t ch = screen.CharAt(row, column);
  uint8_t attribute = screen.AttrAt(row, column);
  int fg = attribute & 0x0F;
  int bg = (attribute >> 4) & 0x07;
  attr_t attrs = (attribute & 0x80) != 0 ? A_BLINK : A_NORMAL;
  short pair = 0;
  if (colours_) {
    if (!sixteenColours_ && fg >= 8) {
      attrs |= A_BOLD;
      fg -= 8;
    }
    pair = static_cast<short>(fg * 8 + bg);
  } else {
    // Monochrome: bright as bold, any background as reverse video.
    if (fg >= 8) attrs |= A_BOLD;
    if (bg != 0) attrs |= A_REVERSE;
  }
  wchar_t glyph[2] = {ch == 0 ? L' ' : static_cast<wchar_t>(kCp437ToUnicode[ch]), L'\0'};
  cchar_t cell;
  Nc().setcchar(&cell, glyph, attrs, pair, nullptr);
  if (row == *Nc().LINES && column == *Nc().COLS) {
    Nc().mvwins_wch(*Nc().stdscr, row - 1, column - 1, &cell);  // adding there would scroll
  } else {
    Nc().mvwadd_wch(*Nc().stdscr, row - 1, column - 1, &cell);
  }
}

void Console::Present(LocalScreen& screen) {
  if (screen_ == nullptr) {
    screen.MarkPresented();  // kept but not shown
    return;
  }
  Nc().set_term(screen_);
  DrawingScope drawing(fd_);
  Pump();  // notices a resize before drawing
  bool changed = redrawAll_ || screen.AnyDirty();
  if (changed) {
    if (redrawAll_ && !note_.empty() && *Nc().LINES > LocalScreen::kRows) {
      Nc().wattrset(*Nc().stdscr, A_NORMAL);
      Nc().mvwaddnstr(*Nc().stdscr, LocalScreen::kRows, 0, note_.c_str(), *Nc().COLS);
      Nc().wclrtoeol(*Nc().stdscr);
    }
    for (int row = 1; row <= LocalScreen::kRows; ++row) {
      for (int column = 1; column <= LocalScreen::kColumns; ++column) {
        if (redrawAll_ || screen.Dirty(row, column)) DrawCell(screen, row, column);
      }
    }
    redrawAll_ = false;
    screen.MarkPresented();
  }
  int shown = screen.CursorVisible() ? 1 : 0;
  if (shown != cursorShown_) {
    Nc().curs_set(shown);
    cursorShown_ = shown;
    changed = true;
  }
  if (screen.CursorRow() != cursorRow_ || screen.CursorColumn() != cursorColumn_) {
    cursorRow_ = screen.CursorRow();
    cursorColumn_ = screen.CursorColumn();
    changed = true;
  }
  // The local speaker: one beep however many bells came since the last look.
  if (screen.Bells() != bells_) {
    bells_ = screen.Bells();
    Nc().beep();
  }
  if (!changed) return;
  Nc().wmove(*Nc().stdscr, cursorRow_ - 1, cursorColumn_ - 1);
  Nc().wrefresh(*Nc().stdscr);
}

void Console::Pump() {
  for (;;) {
    wint_t code;
    int kind = Nc().wget_wch(*Nc().stdscr, &code);
    if (kind == ERR) return;
    if (kind == KEY_CODE_YES && code == KEY_RESIZE) {
      Nc().clearok(*Nc().curscr, TRUE);
      redrawAll_ = true;
      continue;
    }
    std::string key;
    if (kind == OK && static_cast<int>(code) == passedControl_) {
      keys_.push_back(std::string(1, static_cast<char>(code)));
      continue;
    }
    if (kind == OK && code == kEscape) {
      DecodeEscape();
      continue;
    }
    key = BiosKeyFor(kind == KEY_CODE_YES, static_cast<int>(code));
    if (!key.empty()) keys_.push_back(key);
  }
}

void Console::DecodeEscape() {
  // What follows ESC is already in ncurses' buffer when the terminal sent it
  // as one sequence (within the escape delay); a key typed later is not.
  wint_t next;
  int kind = Nc().wget_wch(*Nc().stdscr, &next);
  if (kind == ERR) {
    keys_.push_back("\x1b");
    return;
  }
  if (kind == OK && (next == '[' || next == 'O')) {
    // A sequence ncurses does not know: dropped whole, so that its letters
    // never arrive as typed keys. ESC O alone is Alt-O.
    wint_t byte;
    int byteKind = Nc().wget_wch(*Nc().stdscr, &byte);
    if (byteKind == ERR && next == 'O') keys_.push_back(BiosAltKeyFor('o'));
    while (byteKind == OK && next == '[' && !(byte >= 0x40 && byte <= 0x7E)) {
      byteKind = Nc().wget_wch(*Nc().stdscr, &byte);
    }
    return;
  }
  std::string alt = kind == OK ? BiosAltKeyFor(static_cast<int>(next)) : "";
  if (!alt.empty()) {
    keys_.push_back(alt);
    return;
  }
  keys_.push_back("\x1b");
  if (kind == OK) {
    Nc().unget_wch(static_cast<wchar_t>(next));
  } else {
    Nc().ungetch(static_cast<int>(next));
  }
}

std::string Console::ReadKey() {
  if (screen_ == nullptr) return "";
  Nc().set_term(screen_);
  if (keys_.empty()) Pump();
  if (keys_.empty()) return "";
  std::string key = keys_.front();
  keys_.pop_front();
  return key;
}

bool Console::KeyWaiting() {
  if (screen_ == nullptr) return false;
  Nc().set_term(screen_);
  if (keys_.empty()) Pump();
  return !keys_.empty();
}

namespace {

// Waits for the shell to end. When the board hangs up meanwhile (SIGHUP or
// SIGTERM, the carrier-loss signal), the shell is hung up too, and killed if
// it lingers: the board sends SIGKILL about ten seconds after its SIGHUP, and
// the door must write the drop file back before then.
//
// The hang-up signals are held back except inside the wait itself (ppoll
// lets them through and waits in one step), so one that comes before the
// wait, even before the shell is started, still ends it at once instead of
// leaving the door waiting on a shell nobody ends.
void WaitForShell(pid_t child) {
  sigset_t hangUps, others;
  sigemptyset(&hangUps);
  sigaddset(&hangUps, SIGHUP);
  sigaddset(&hangUps, SIGTERM);
  ::sigprocmask(SIG_BLOCK, &hangUps, &others);
  // Readable when the shell ends (Linux 5.3 on); without it the wait wakes
  // every tenth of a second to look.
  const int ended = static_cast<int>(::syscall(SYS_pidfd_open, child, 0));
  int status;
  bool gone = false;
  while (!HangUpPending()) {
    if (::waitpid(child, &status, WNOHANG) != 0) {
      gone = true;
      break;
    }
    pollfd shell = {ended, POLLIN, 0};
    const timespec look = {0, 100 * 1000000L};
    ::ppoll(&shell, ended >= 0 ? 1 : 0, ended >= 0 ? nullptr : &look, &others);
  }
  if (ended >= 0) ::close(ended);
  ::sigprocmask(SIG_SETMASK, &others, nullptr);
  if (gone) return;
  ::kill(child, SIGHUP);
  ::kill(child, SIGCONT);
  for (int tries = 0; tries < 40; ++tries) {  // two seconds
    if (::waitpid(child, &status, WNOHANG) != 0) return;
    timespec pause = {0, 50 * 1000000L};
    ::nanosleep(&pause, nullptr);
  }
  ::kill(child, SIGKILL);
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
}

}  // namespace

bool Console::RunShell(const std::string& shell) {
  if (screen_ == nullptr) return false;
  Nc().set_term(screen_);
  Nc().def_prog_mode();
  Nc().endwin();
  // The child reports a failed exec through a pipe that closes on success.
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) {
    Nc().reset_prog_mode();
    return false;
  }
  // As system() does: keyboard signals reach the shell, not the door.
  struct sigaction ignore = {}, oldInt = {}, oldQuit = {};
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGINT, &ignore, &oldInt);
  ::sigaction(SIGQUIT, &ignore, &oldQuit);
  bool foreground = ::tcgetpgrp(fd_) == ::getpgrp();
  pid_t child = ::fork();
  if (child == 0) {
    ::signal(SIGINT, SIG_DFL);
    ::signal(SIGQUIT, SIG_DFL);
    ::signal(SIGPIPE, SIG_DFL);
    ::signal(SIGHUP, SIG_DFL);
    ::signal(SIGTERM, SIG_DFL);
    ::dup2(fd_, 0);
    ::dup2(fd_, 1);
    ::dup2(fd_, 2);
    ::execl(shell.c_str(), shell.c_str(), static_cast<char*>(nullptr));
    int error = errno;
    ssize_t ignored = ::write(report[1], &error, sizeof error);
    (void)ignored;
    ::_exit(127);
  }
  ::close(report[1]);
  bool started = child > 0;
  if (started) {
    int error = 0;
    ssize_t got;
    do {
      got = ::read(report[0], &error, sizeof error);
    } while (got < 0 && errno == EINTR);
    if (got > 0) started = false;
    WaitForShell(child);
  }
  ::close(report[0]);
  ::sigaction(SIGINT, &oldInt, nullptr);
  ::sigaction(SIGQUIT, &oldQuit, nullptr);
  // A job-control shell may leave its own process group in the foreground.
  if (foreground && ::tcgetpgrp(fd_) != ::getpgrp()) {
    struct sigaction oldTtou = {};
    ::sigaction(SIGTTOU, &ignore, &oldTtou);
    ::tcsetpgrp(fd_, ::getpgrp());
    ::sigaction(SIGTTOU, &oldTtou, nullptr);
  }
  Nc().reset_prog_mode();
  Nc().clearok(*Nc().curscr, TRUE);
  redrawAll_ = true;
  cursorShown_ = -1;
  keys_.clear();
  Nc().flushinp();  // keys typed into the shell are not the door's
  return started;
}

}  // namespace platform
