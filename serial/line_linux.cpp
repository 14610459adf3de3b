// The caller's line on Linux: a tty the door opens by path (serial port, USB
// adapter, pty), a descriptor the board handed over (socket, tty or pipe), or
// standard input and output, with telnet optionally on top.
//
// A descriptor the board handed over is shared with the board, so its file
// flags are never changed: bytes are read only after poll() says a read will
// not block, and sockets are written with MSG_DONTWAIT. A tty is put in raw
// mode for the session and given its settings back at the end (with HUPCL
// still cleared, so the last close never hangs up the caller the board is
// about to take back).
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "serial/line.h"
#include "serial/port.h"

namespace serial {
namespace {

// Received bytes held before the door reads them; beyond this the kernel
// holds them (and a tty's IXOFF or RTS pauses the caller).
constexpr size_t kReceiveLimit = 64 * 1024;
constexpr size_t kReadChunk = 4096;
// A send waiting for the line (XOFF, CTS, a full socket) looks at the carrier
// and the carrier-loss signal this often.
constexpr int kSendWaitMs = 1000;

bool IsSocket(int fd) {
  struct stat st {};
  return fstat(fd, &st) == 0 && S_ISSOCK(st.st_mode);
}

bool IsOpen(int fd) { return fd >= 0 && fcntl(fd, F_GETFD) != -1; }

std::string ErrnoText(const std::string& what) { return what + ": " + std::strerror(errno); }

// A tty's settings for the session: raw bytes both ways at the speed the board
// set, flow control by RTS/CTS and XON/XOFF, the modem's DCD left to the door
// (CLOCAL: the kernel neither blocks nor hangs the descriptor up on it), and
// HUPCL cleared so that no close drops DTR.
void MakeSessionTermios(termios* t) {
  speed_t in = cfgetispeed(t);
  speed_t out = cfgetospeed(t);
  cfmakeraw(t);
  cfsetispeed(t, in);
  cfsetospeed(t, out);
  t->c_iflag |= IXON | IXOFF;
  t->c_iflag &= ~IXANY;
  t->c_cflag |= CRTSCTS | CLOCAL | CREAD;
  t->c_cflag &= ~HUPCL;
  t->c_cc[VMIN] = 1;
  t->c_cc[VTIME] = 0;
  // XON/XOFF are DC1/DC3 whatever the board's settings held (a zero here
  // would switch the flow control off).
  t->c_cc[VSTART] = 0x11;
  t->c_cc[VSTOP] = 0x13;
}

// A tty in session mode, and what to give back at the end.
struct SessionTerminal {
  int fd = -1;
  termios saved{};
};

// One descriptor for input and one for output (the same one except for
// standard input and output).
class DescriptorLine : public Line {
 public:
  DescriptorLine(int inFd, int outFd, bool owned)
      : in_(inFd),
        out_(outFd),
        owned_(owned),
        inSocket_(IsSocket(inFd)),
        outSocket_(IsSocket(outFd)) {}
  ~DescriptorLine() override { Release(false); }

  // Raw mode on every tty among the descriptors, DTR up where the device has
  // modem lines. False with `error` set when a tty refuses its settings.
  bool Setup(std::string* error) {
    // Only sockets can be written without SIGPIPE per call (MSG_NOSIGNAL).
    if (!outSocket_) std::signal(SIGPIPE, SIG_IGN);
    for (int fd : {in_, out_}) {
      if (!isatty(fd) || IsTerminalSet(fd)) continue;
      SessionTerminal terminal;
      terminal.fd = fd;
      if (tcgetattr(fd, &terminal.saved) != 0) {
        *error = ErrnoText("cannot read the line settings");
        return false;
      }
      termios session = terminal.saved;
      MakeSessionTermios(&session);
      if (tcsetattr(fd, TCSANOW, &session) != 0) {
        *error = ErrnoText("cannot set the line settings");
        return false;
      }
      terminals_.push_back(terminal);
    }
    // A pty has no modem lines: TIOCMGET fails, and the carrier is then the
    // other side still being there.
    int lines = 0;
    modemLines_ = isatty(in_) && ioctl(in_, TIOCMGET, &lines) == 0;
    if (modemLines_) {
      int dtr = TIOCM_DTR;
      ioctl(in_, TIOCMBIS, &dtr);
    }
    return true;
  }

  int WaitFd() const override { return in_; }

  bool Send(const std::string& bytes) override {
    size_t done = 0;
    while (done < bytes.size()) {
      if (hungUp_) return false;
      ssize_t n = outSocket_ ? send(out_, bytes.data() + done, bytes.size() - done,
                                    MSG_NOSIGNAL | MSG_DONTWAIT)
                             : write(out_, bytes.data() + done, bytes.size() - done);
      if (n > 0) {
        done += static_cast<size_t>(n);
        // A blocking write cut short by SIGHUP: the caller is gone.
        if (done < bytes.size() && PortCarrierSignalPending()) return false;
      } else if (n < 0 && errno == EINTR) {
        if (PortCarrierSignalPending()) return false;
      } else if (n == 0 || errno == EAGAIN || errno == EWOULDBLOCK) {
        if (!WaitWritable()) return false;
      } else {
        hungUp_ = true;  // EPIPE, EIO (a tty hung up), ECONNRESET...
        return false;
      }
    }
    return true;
  }

  bool CharWaiting() override {
    if (head_ >= buffer_.size()) Fill();
    return head_ < buffer_.size();
  }

  int ReadChar() override {
    if (!CharWaiting()) return -1;
    int ch = static_cast<unsigned char>(buffer_[head_++]);
    if (head_ == buffer_.size()) {
      buffer_.clear();
      head_ = 0;
    }
    return ch;
  }

  void PurgeInput() override {
    if (isatty(in_)) tcflush(in_, TCIFLUSH);
    buffer_.clear();
    head_ = 0;
    Fill();  // what a socket or pipe still holds, and whether it has ended
    buffer_.clear();
    head_ = 0;
  }

  bool Carrier() override {
    Fill();
    if (hungUp_) return false;
    if (!modemLines_) return true;
    int lines = 0;
    if (ioctl(in_, TIOCMGET, &lines) != 0) return false;  // the adapter is gone
    return (lines & TIOCM_CD) != 0;
  }

  void Close(bool keepConnection) override { Release(keepConnection); }

 private:
  bool IsTerminalSet(int fd) const {
    for (const SessionTerminal& terminal : terminals_) {
      if (terminal.fd == fd) return true;
    }
    return false;
  }

  // Reads what the kernel holds without ever blocking; notes the end of the
  // connection (end of file, hang-up, reset).
  void Fill() {
    if (released_ || hungUp_) return;
    if (head_ > 0) {  // keep only what the door has not read
      buffer_.erase(0, head_);
      head_ = 0;
    }
    while (buffer_.size() - head_ < kReceiveLimit) {
      pollfd p{in_, POLLIN | POLLRDHUP, 0};
      if (poll(&p, 1, 0) <= 0) return;
      if ((p.revents & POLLNVAL) != 0) {
        hungUp_ = true;
        return;
      }
      if ((p.revents & (POLLIN | POLLHUP | POLLERR | POLLRDHUP)) == 0) return;
      char chunk[kReadChunk];
      ssize_t n =
          inSocket_ ? recv(in_, chunk, sizeof chunk, MSG_DONTWAIT) : read(in_, chunk, sizeof chunk);
      if (n > 0) {
        buffer_.append(chunk, static_cast<size_t>(n));
        continue;  // the next poll tells whether more, or the end, follows
      }
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return;
      hungUp_ = true;  // 0: end of file; EIO: a pty whose other side closed
      return;
    }
  }

  // Waits until the output descriptor takes bytes again. False when the
  // caller is gone meanwhile: a hang-up, a lost DCD, or the carrier-loss
  // signal (SIGHUP from the board) arriving while the send waits.
  bool WaitWritable() {
    for (;;) {
      if (PortCarrierSignalPending()) return false;
      pollfd p{out_, POLLOUT, 0};
      int ready = poll(&p, 1, kSendWaitMs);
      if (ready > 0) {
        if ((p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
          hungUp_ = true;
          return false;
        }
        if ((p.revents & POLLOUT) != 0) return true;
      }
      if (ready < 0 && errno != EINTR) {
        hungUp_ = true;
        return false;
      }
      if (modemLines_ && !Carrier()) return false;
    }
  }

  void Release(bool keepConnection) {
    if (released_) return;
    if (keepConnection) return;  // the parking line keeps this object alive
    released_ = true;
    for (const SessionTerminal& terminal : terminals_) {
      termios back = terminal.saved;
      back.c_cflag &= ~HUPCL;
      tcsetattr(terminal.fd, TCSANOW, &back);
    }
    terminals_.clear();
    // Descriptors the board handed over stay open: they are the board's.
    if (owned_) close(in_);
  }

  int in_;
  int out_;
  bool owned_;
  bool inSocket_;
  bool outSocket_;
  bool modemLines_ = false;
  bool hungUp_ = false;
  bool released_ = false;
  std::vector<SessionTerminal> terminals_;
  std::string buffer_;
  size_t head_ = 0;
};

// Lines closed with the connection kept (the idle port reset), by their
// canonical setting. Reopening the same setting takes the parked line back, with
// its unread bytes, its telnet state and the settings to restore: closing the
// descriptor instead would flush the tty's input, and closing a pty or a
// socket would hang the caller up.
std::map<std::string, std::unique_ptr<Line>>& Parked() {
  static std::map<std::string, std::unique_ptr<Line>> parked;
  return parked;
}

// The line the door holds: forwards everything, and parks the line on a
// close that keeps the connection.
class ParkingLine : public Line {
 public:
  ParkingLine(std::string key, std::unique_ptr<Line> line)
      : key_(std::move(key)), line_(std::move(line)) {}
  ~ParkingLine() override {
    if (line_) line_->Close(false);
  }

  int WaitFd() const override { return line_ ? line_->WaitFd() : -1; }
  bool Send(const std::string& bytes) override { return line_ && line_->Send(bytes); }
  bool CharWaiting() override { return line_ && line_->CharWaiting(); }
  int ReadChar() override { return line_ ? line_->ReadChar() : -1; }
  void PurgeInput() override {
    if (line_) line_->PurgeInput();
  }
  bool Carrier() override { return line_ && line_->Carrier(); }
  void Close(bool keepConnection) override {
    if (!line_) return;
    if (keepConnection) {
      Parked()[key_] = std::move(line_);
    } else {
      line_->Close(false);
      line_.reset();
    }
  }

 private:
  std::string key_;
  std::unique_ptr<Line> line_;
};

bool StartsWithNoCase(const std::string& text, const std::string& prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
  }
  return true;
}

std::string TrimBlanks(const std::string& text) {
  size_t from = text.find_first_not_of(" \t\r\n");
  if (from == std::string::npos) return "";
  size_t to = text.find_last_not_of(" \t\r\n");
  return text.substr(from, to - from + 1);
}

// "fd:N" -> N; -1 when N is not a plain decimal number.
int DescriptorNumber(const std::string& digits) {
  if (digits.empty() || digits.size() > 9) return -1;
  int n = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return -1;
    n = n * 10 + (c - '0');
  }
  return n;
}

bool Writable(int fd) {
  int flags = fcntl(fd, F_GETFL);
  return flags != -1 && (flags & O_ACCMODE) != O_RDONLY;
}

std::unique_ptr<DescriptorLine> OpenTty(const std::string& path, std::string* error) {
  int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    *error = ErrnoText(path);
    return nullptr;
  }
  if (!isatty(fd)) {
    close(fd);
    *error = path + ": not a terminal";
    return nullptr;
  }
  return std::make_unique<DescriptorLine>(fd, fd, true);
}

std::unique_ptr<DescriptorLine> OpenDescriptor(const std::string& number, std::string* error) {
  int fd = DescriptorNumber(number);
  if (fd < 0) {
    *error = "fd:" + number + ": not a descriptor number";
    return nullptr;
  }
  if (!IsOpen(fd)) {
    *error = "fd:" + number + ": not an open descriptor";
    return nullptr;
  }
  int out = fd;
  // Standard input handed over read-only (a pipe): the answers go to
  // standard output.
  if (!Writable(fd)) out = fd == 0 && IsOpen(1) && Writable(1) ? 1 : -1;
  if (out < 0) {
    *error = "fd:" + number + ": not open for writing";
    return nullptr;
  }
  return std::make_unique<DescriptorLine>(fd, out, false);
}

std::unique_ptr<DescriptorLine> OpenStdio(std::string* error) {
  if (!IsOpen(0) || !IsOpen(1)) {
    *error = "stdio: standard input or output is closed";
    return nullptr;
  }
  return std::make_unique<DescriptorLine>(0, 1, false);
}

}  // namespace

std::unique_ptr<Line> OpenLinuxLine(int port, const std::string& setting, std::string* error) {
  std::string scratch;
  if (error == nullptr) error = &scratch;
  std::string rest = TrimBlanks(setting);
  bool telnet = StartsWithNoCase(rest, "telnet:");
  if (telnet) rest = rest.substr(7);
  if (rest.empty()) {
    if (port < 1 || port > 15) {
      *error = "port " + std::to_string(port) + " has no line";
      return nullptr;
    }
    rest = "/dev/ttyS" + std::to_string(port - 1);
  }
  bool descriptor = StartsWithNoCase(rest, "fd:");
  bool stdio = !descriptor && StartsWithNoCase(rest, "stdio") && rest.size() == 5;
  std::string number = descriptor ? rest.substr(3) : "";
  if (descriptor && DescriptorNumber(number) >= 0) {
    number = std::to_string(DescriptorNumber(number));
  }
  std::string key = (telnet ? "telnet:" : "") + (descriptor ? "fd:" + number
                                                 : stdio    ? "stdio"
                                                            : rest);

  // The line parked by the idle port reset; any other parked line is no
  // longer wanted.
  std::map<std::string, std::unique_ptr<Line>>& parked = Parked();
  std::unique_ptr<Line> line;
  if (auto it = parked.find(key); it != parked.end()) {
    line = std::move(it->second);
    parked.erase(it);
  }
  for (auto& [unused, other] : parked) other->Close(false);
  parked.clear();
  if (line) return std::make_unique<ParkingLine>(key, std::move(line));

  std::unique_ptr<DescriptorLine> base = descriptor ? OpenDescriptor(number, error)
                                         : stdio    ? OpenStdio(error)
                                                    : OpenTty(rest, error);
  if (!base || !base->Setup(error)) return nullptr;
  line = std::move(base);
  if (telnet) line = WrapTelnet(std::move(line));
  return std::make_unique<ParkingLine>(key, std::move(line));
}

}  // namespace serial
