/*
 * Plays the remote end of a terminal line: the master side of a pty carries what is typed and
 * received, and a libvterm screen draws what the door sends. Nothing reads in the background, so
 * the screen moves on only while a caller pumps, waits or feeds bytes in. Bytes read from the
 * master are both kept raw in received_ and drawn, and the terminal's replies travel back through
 * Send. Rows and columns count from 1, and colours come back in the PC's numbering.
 */
#include "tests/harness/caller_terminal.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>
#include <vterm.h>

#include <algorithm>
#include <stdexcept>

namespace e2e {

namespace {

// ANSI colour order (red = 1, blue = 4) to the PC's (blue = 1, red = 4).
constexpr int kAnsiToPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// UTF-8 of one code point, for Row().
void AppendUtf8(std::string& out, uint32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    // U+2588 takes this branch and becomes E2 96 88: its top 4 bits are 2, the middle six 0x16 and
    // the low six 0x08.
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

}  // namespace

CallerTerminal::CallerTerminal(int rows, int columns, bool utf8) : rows_(rows), columns_(columns) {
  struct winsize size {};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(columns);
  struct termios raw {};
  // Raw mode keeps the line discipline from echoing or translating bytes before the program on the
  // slave sets modes of its own.
  cfmakeraw(&raw);
  char name[128] = {};
  if (openpty(&master_, &slave_, name, &raw, &size) != 0) {
    throw std::runtime_error("openpty failed");
  }
  // A started program must not inherit these descriptors across exec: a stray copy of the master
  // would keep the line up after HangUp closes it here.
  fcntl(master_, F_SETFD, FD_CLOEXEC);
  fcntl(slave_, F_SETFD, FD_CLOEXEC);
  // With a full pty, write then fails with EAGAIN instead of blocking, which Send relies on.
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
  slavePath_ = name;

  vterm_ = vterm_new(rows, columns);
  vterm_set_utf8(vterm_, utf8 ? 1 : 0);
  // libvterm keeps this pointer, so the object must stay at its address for as long as the
  // terminal lives.
  vterm_output_set_callback(vterm_, &CallerTerminal::Output, this);
  VTermState* state = vterm_obtain_state(vterm_);
  // An ANSI-BBS terminal shows bold colours as the bright ones.
  vterm_state_set_bold_highbright(state, 1);
  screen_ = vterm_obtain_screen(vterm_);
  vterm_screen_reset(screen_, 1);
}

CallerTerminal::~CallerTerminal() {
  if (master_ >= 0) close(master_);
  if (slave_ >= 0) close(slave_);
  vterm_free(vterm_);
}

void CallerTerminal::Output(const char* bytes, size_t length, void* self) {
  // The terminal's own answers (the cursor-position report) go to the door.
  auto* terminal = static_cast<CallerTerminal*>(self);
  // Runs from inside vterm_input_write, so a reply leaves while ReadOnce or Feed is still drawing.
  // With answering_ off, replies are dropped.
  if (terminal->answering_) terminal->Send(std::string(bytes, length));
}

// Resumes after short writes and, while the pty is full, polls for room in steps of 100 ms until
// everything is out. After a hang-up it does nothing, and an error other than EAGAIN or EINTR
// drops the rest without a report.
void CallerTerminal::Send(const std::string& bytes) {
  size_t done = 0;
  while (master_ >= 0 && done < bytes.size()) {
    ssize_t n = write(master_, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
    } else if (n < 0 && errno == EAGAIN) {
      struct pollfd p = {master_, POLLOUT, 0};
      poll(&p, 1, 100);
    } else if (n < 0 && errno != EINTR) {
      return;
    }
  }
}

size_t CallerTerminal::Unread() const {
  int count = 0;
  if (master_ < 0 || ioctl(master_, FIONREAD, &count) != 0) return 0;
  return static_cast<size_t>(count);
}

// Watches output pile up without reading any of it. With atLeast 4000 and still 200 ms, a fill
// resting at 4095 for 200 ms gives true, while one stuck at 1000 runs into the timeout and gives
// false.
bool CallerTerminal::WaitUntilHeld(size_t atLeast, std::chrono::milliseconds still,
                                   std::chrono::milliseconds timeout) const {
  const Clock::time_point end = Clock::now() + timeout;
  size_t last = Unread();
  Clock::time_point grew = Clock::now();
  while (Clock::now() < end) {
    // Nothing here to wait on: the pty's fill is looked at every few ms.
    usleep(10000);
    const size_t now = Unread();
    if (now != last) {
      last = now;
      grew = Clock::now();
    } else if (Clock::now() - grew >= still && now >= atLeast) {
      return true;
    }
  }
  return false;
}

// Draws bytes that did not come over the pty; received_ and lastByteAt_ stay as they are.
void CallerTerminal::Feed(const std::string& bytes) {
  vterm_input_write(vterm_, bytes.data(), bytes.size());
}

void CallerTerminal::HangUp() {
  if (master_ >= 0) close(master_);
  // The -1 turns later sends and reads into no-ops and keeps the destructor from closing the
  // descriptor twice. What was already received and drawn can still be examined.
  master_ = -1;
  // Drop the test's own slave descriptor as well, so nothing keeps the line.
  if (slave_ >= 0) close(slave_);
  slave_ = -1;
}

bool CallerTerminal::ReadOnce(int waitMs) {
  if (master_ < 0) return false;
  struct pollfd p = {master_, POLLIN, 0};
  int ready = poll(&p, 1, waitMs);
  if (ready <= 0 || (p.revents & POLLIN) == 0) {
    // The test keeps the slave open, so a hang-up here means nothing yet.
    return false;
  }
  char buffer[8192];
  ssize_t n = read(master_, buffer, sizeof buffer);
  if (n <= 0) return false;
  received_.append(buffer, static_cast<size_t>(n));
  lastByteAt_ = Clock::now();
  vterm_input_write(vterm_, buffer, static_cast<size_t>(n));
  return true;
}

// Only the first read waits; the following ones take what is already there, and the first empty
// one ends the loop.
void CallerTerminal::Pump(std::chrono::milliseconds wait) {
  int waitMs = static_cast<int>(wait.count());
  while (ReadOnce(waitMs)) waitMs = 0;
}

// The condition is tested before the deadline, so one that already holds gives true even with a
// timeout of zero.
bool CallerTerminal::WaitFor(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  const Clock::time_point end = Clock::now() + timeout;
  Pump();
  while (!done()) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
    if (left.count() <= 0) return false;
    // Capped at 100 ms because the condition may depend on something other than this terminal's
    // bytes, such as another terminal or a process ending.
    ReadOnce(static_cast<int>(std::min<int64_t>(left.count(), 100)));
  }
  return true;
}

bool CallerTerminal::WaitForText(const std::string& text, std::chrono::milliseconds timeout) {
  return WaitFor([&] { return ScreenHas(text); }, timeout);
}

void CallerTerminal::WaitForQuiet(std::chrono::milliseconds quiet,
                                  std::chrono::milliseconds timeout) {
  const Clock::time_point end = Clock::now() + timeout;
  while (Clock::now() < end) {
    // A single read that waits the whole quiet span in vain ends the wait. The deadline is checked
    // only between reads, and the caller is not told which of the two ended it.
    if (!ReadOnce(static_cast<int>(quiet.count()))) return;
  }
}

std::string CallerTerminal::Row(int row) const {
  std::string text;
  for (int column = 1; column <= columns_; ++column) {
    VTermScreenCell cell{};
    VTermPos pos{row - 1, column - 1};
    vterm_screen_get_cell(screen_, pos, &cell);
    if (cell.width == 0) continue;  // the right half of a wide character
    uint32_t c = cell.chars[0];
    // A cell never written holds 0 and reads as a space, so blank stretches keep their width in
    // the row.
    AppendUtf8(text, c == 0 ? ' ' : c);
  }
  return text;
}

std::string CallerTerminal::Text(int row, int column, int length) const {
  std::string line = Row(row);
  if (static_cast<size_t>(column - 1) >= line.size()) return "";
  return line.substr(static_cast<size_t>(column - 1), static_cast<size_t>(length));
}

std::string CallerTerminal::Screen() const {
  std::string all;
  for (int row = 1; row <= rows_; ++row) all += Row(row) + "\n";
  return all;
}

// Searches each row on its own, so text that wraps onto the next row is not found.
bool CallerTerminal::ScreenHas(const std::string& text) const {
  for (int row = 1; row <= rows_; ++row) {
    if (Row(row).find(text) != std::string::npos) return true;
  }
  return false;
}

int CallerTerminal::Foreground(int row, int column) const {
  VTermScreenCell cell{};
  vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &cell);
  if (!VTERM_COLOR_IS_INDEXED(&cell.fg)) return -1;
  int index = cell.fg.indexed.idx;
  // Indices 8 to 15 are bright already, so bold must not add another 8: ANSI red gives 12 both as
  // index 9 and as index 1 with bold, and 4 as plain index 1. A colour not set by index gives -1.
  if (index >= 8) return kAnsiToPc[index - 8] + 8;
  return kAnsiToPc[index] + (cell.attrs.bold ? 8 : 0);
}

int CallerTerminal::Background(int row, int column) const {
  VTermScreenCell cell{};
  vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &cell);
  if (!VTERM_COLOR_IS_INDEXED(&cell.bg)) return -1;
  int index = cell.bg.indexed.idx;
  // Bold plays no part here, unlike in the foreground: ANSI blue, index 4, gives 1, and index 12
  // gives 9.
  return index >= 8 ? kAnsiToPc[index - 8] + 8 : kAnsiToPc[index];
}

bool CallerTerminal::Blink(int row, int column) const {
  VTermScreenCell cell{};
  vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &cell);
  return cell.attrs.blink != 0;
}

int CallerTerminal::CursorRow() const {
  VTermPos pos{};
  vterm_state_get_cursorpos(vterm_obtain_state(vterm_), &pos);
  return pos.row + 1;
}

int CallerTerminal::CursorColumn() const {
  VTermPos pos{};
  vterm_state_get_cursorpos(vterm_obtain_state(vterm_), &pos);
  return pos.col + 1;
}

}  // namespace e2e
