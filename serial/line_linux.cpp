// The caller's line on Linux: a tty the door opens by path (serial port, USB
// adapter, pty), a descriptor the board handed over (socket, tty or pipe), or
// standard input and output, with telnet optionally on top.
//
// A descriptor the board handed over is shared with the board, so its file
// flags are never changed: bytes are read only after poll() says a read will
// not block, sockets are written with MSG_DONTWAIT, and a tty or pipe is
// written through a descriptor of the door's own opened non-blocking on the
// same device. Nothing the door sends ever waits: what the line cannot take
// yet stays in a bounded queue that the door's waits move on. A tty is put in
// raw mode for the session and given its settings back at the end (with
// HUPCL still cleared, so the last close never hangs up the caller the board
// is about to take back).
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/monotonic.h"
#include "serial/linux_line.h"
#include "serial/port.h"

namespace serial {
namespace {

// Received bytes held before the door reads them; beyond this the kernel
// holds them (and a tty's IXOFF or RTS pauses the caller).
constexpr size_t kReceiveLimit = 64 * 1024;
constexpr size_t kReadChunk = 4096;
// Output the line has not taken yet, kept for it: dozens of screens. A caller
// who never reads again costs no more; beyond it output is dropped, and when
// the line then takes nothing for kHeldLostSeconds it counts as lost.
constexpr size_t kSendQueueLimit = 256 * 1024;
// Output gathered past this is handed to the kernel at once.
constexpr size_t kGatherBytes = 16 * 1024;
constexpr double kHeldLostSeconds = 90.0;
// A real serial port's XOFF holds output at most this long, as serial
// drivers' XOFF time-outs do; then output resumes.
constexpr double kXoffLimitSeconds = 60.0;
// At the end, queued output (the farewell) gets this long to leave while the
// line takes nothing, and this long in all.
constexpr int kDrainStallMs = 1000;
constexpr int kDrainTotalMs = 3000;
// Keepalive of an inherited TCP socket: probes after a minute of silence,
// then every 10 s, 6 unanswered ones end it; unacknowledged output ends it
// after two minutes.
constexpr int kKeepIdleSeconds = 60;
constexpr int kKeepIntervalSeconds = 10;
constexpr int kKeepCount = 6;
constexpr unsigned kUserTimeoutMs = 120000;

bool IsSocket(int fd) {
  struct stat st {};
  return fstat(fd, &st) == 0 && S_ISSOCK(st.st_mode);
}

bool IsOpen(int fd) { return fd >= 0 && fcntl(fd, F_GETFD) != -1; }

std::string ErrnoText(const std::string& what) { return what + ": " + std::strerror(errno); }

using platform::MonotonicSeconds;

// A tty's settings for the session: raw bytes both ways at the speed the board
// set, flow control by RTS/CTS (and XON/XOFF on a real serial port, where a
// modem or terminal uses it; elsewhere DC1 and DC3 are keys a person typed),
// the modem's DCD left to the door (CLOCAL: the kernel neither blocks nor
// hangs the descriptor up on it), and HUPCL cleared so that no close drops
// DTR.
void MakeSessionTermios(termios* t, bool xonXoff) {
  speed_t in = cfgetispeed(t);
  speed_t out = cfgetospeed(t);
  cfmakeraw(t);
  cfsetispeed(t, in);
  cfsetospeed(t, out);
  if (xonXoff) {
    t->c_iflag |= IXON | IXOFF;
  } else {
    t->c_iflag &= ~(IXON | IXOFF);
  }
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

// A tty with modem lines (a serial port or USB adapter); a pty has none.
bool HasModemLines(int fd) {
  int lines = 0;
  return isatty(fd) && ioctl(fd, TIOCMGET, &lines) == 0;
}

// Keepalive on a TCP socket, so a caller whose connection vanished without a
// FIN becomes a lost carrier instead of holding the node.
void KeepAlive(int fd) {
  int domain = 0;
  socklen_t length = sizeof domain;
  if (getsockopt(fd, SOL_SOCKET, SO_DOMAIN, &domain, &length) != 0) return;
  if (domain != AF_INET && domain != AF_INET6) return;
  int on = 1;
  setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
  setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &kKeepIdleSeconds, sizeof kKeepIdleSeconds);
  setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &kKeepIntervalSeconds, sizeof kKeepIntervalSeconds);
  setsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &kKeepCount, sizeof kKeepCount);
  setsockopt(fd, IPPROTO_TCP, TCP_USER_TIMEOUT, &kUserTimeoutMs, sizeof kUserTimeoutMs);
}

// A descriptor of the door's own, opened non-blocking, on what `fd` is (a tty
// or a pipe shared with the board); -1 when none can be opened.
int OwnNonBlockingWriter(int fd) {
  std::string path = "/proc/self/fd/" + std::to_string(fd);
  return open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
}

class DescriptorLine;
// Every line the door holds open, for the waits that move queued output on.
std::vector<DescriptorLine*>& OpenLines() {
  static std::vector<DescriptorLine*> lines;
  return lines;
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
        outSocket_(IsSocket(outFd)) {
    OpenLines().push_back(this);
  }
  ~DescriptorLine() override {
    Release(false);
    std::vector<DescriptorLine*>& lines = OpenLines();
    lines.erase(std::remove(lines.begin(), lines.end(), this), lines.end());
  }

  // Raw mode on every tty among the descriptors, DTR up where the device has
  // modem lines, keepalive on a TCP socket, a non-blocking way to write.
  // False with `error` set when a tty refuses its settings.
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
      MakeSessionTermios(&session, HasModemLines(fd));
      if (tcsetattr(fd, TCSANOW, &session) != 0) {
        *error = ErrnoText("cannot set the line settings");
        return false;
      }
      terminals_.push_back(terminal);
    }
    // A pty has no modem lines: TIOCMGET fails, and the carrier is then the
    // other side still being there.
    modemLines_ = HasModemLines(in_);
    xonXoff_ = HasModemLines(out_);
    if (modemLines_) {
      int dtr = TIOCM_DTR;
      ioctl(in_, TIOCMBIS, &dtr);
    }
    readNeverWaits_ = inSocket_ || (owned_ && (fcntl(in_, F_GETFL) & O_NONBLOCK) != 0);
    if (inSocket_) KeepAlive(in_);
    if (outSocket_ && out_ != in_) KeepAlive(out_);
    if (outSocket_) {
      writer_ = out_;
    } else if ((fcntl(out_, F_GETFL) & O_NONBLOCK) != 0) {
      writer_ = out_;  // the door's own tty, opened non-blocking
    } else {
      writer_ = OwnNonBlockingWriter(out_);
      ownWriter_ = writer_ >= 0;
      // A pipe whose reader is gone cannot be opened: the next write says so.
      if (writer_ < 0) writer_ = out_;
    }
    return true;
  }

  int WaitFd() const override { return in_; }

  bool Send(const std::string& bytes) override {
    if (hungUp_ || PortCarrierGone()) {
      // Nothing sent after the carrier is gone may wait: it is dropped.
      queue_.clear();
      head_ = 0;
      return false;
    }
    const size_t room = kSendQueueLimit - std::min(kSendQueueLimit, queue_.size() - head_);
    if (queue_.size() == head_) lastProgress_ = MonotonicSeconds();
    queue_.append(bytes, 0, std::min(room, bytes.size()));
    if (bytes.size() > room && !overflowing_) {
      overflowing_ = true;
      overflowSince_ = MonotonicSeconds();
    }
    // Gathered, what a key draws is handed to the kernel in one write when the
    // door next waits (or asks for the carrier), not piece by piece: each
    // write makes a pty or socket schedule a push of its own.
    if (!gather_ || queue_.size() - head_ >= kGatherBytes) Flush();
    return !hungUp_;
  }

  int OutputWaitFd() const override { return head_ < queue_.size() && !hungUp_ ? writer_ : -1; }

  void GatherOutput() override { gather_ = true; }

  void Flush() override {
    if (released_ || hungUp_) return;
    if (PortCarrierGone()) {
      queue_.clear();
      head_ = 0;
      return;
    }
    while (head_ < queue_.size()) {
      const char* data = queue_.data() + head_;
      const size_t length = queue_.size() - head_;
      ssize_t n = outSocket_ ? send(writer_, data, length, MSG_NOSIGNAL | MSG_DONTWAIT)
                             : write(writer_, data, length);
      if (n > 0) {
        head_ += static_cast<size_t>(n);
        lastProgress_ = MonotonicSeconds();
        continue;
      }
      if (n < 0 && errno == EINTR) {
        if (PortCarrierGone()) return;
        continue;
      }
      if (n == 0 || errno == EAGAIN || errno == EWOULDBLOCK) break;
      hungUp_ = true;  // EPIPE, EIO (a tty hung up), ECONNRESET...
      return;
    }
    if (head_ >= queue_.size()) {
      queue_.clear();
      head_ = 0;
      overflowing_ = false;
      return;
    }
    if (head_ >= kSendQueueLimit / 2) {  // keep only what has not gone
      queue_.erase(0, head_);
      head_ = 0;
    }
    const double now = MonotonicSeconds();
    if (xonXoff_ && now - lastProgress_ >= kXoffLimitSeconds) {
      // Held by XOFF (or a stuck modem) this long: resume as a serial
      // driver's XOFF time-out would.
      tcflow(writer_, TCOON);
      lastProgress_ = now;
    }
    if (overflowing_ && now - std::max(lastProgress_, overflowSince_) >= kHeldLostSeconds) {
      lostReason_ = "the line took no output for " +
                    std::to_string(static_cast<int>(kHeldLostSeconds)) + " s with " +
                    std::to_string(queue_.size() - head_) + " bytes waiting";
      hungUp_ = true;
    }
  }

  std::string LostReason() const override { return lostReason_; }

  bool CharWaiting() override {
    if (rhead_ >= buffer_.size()) Fill();
    return rhead_ < buffer_.size();
  }

  int ReadChar() override {
    if (!CharWaiting()) return -1;
    int ch = static_cast<unsigned char>(buffer_[rhead_++]);
    if (rhead_ == buffer_.size()) {
      buffer_.clear();
      rhead_ = 0;
    }
    return ch;
  }

  void PurgeInput() override {
    if (isatty(in_)) tcflush(in_, TCIFLUSH);
    buffer_.clear();
    rhead_ = 0;
    looked_ = false;
    Fill();  // what a socket or pipe still holds, and whether it has ended
    buffer_.clear();
    rhead_ = 0;
  }

  bool Carrier() override {
    Fill();
    Flush();
    if (hungUp_) return false;
    if (!modemLines_) return true;
    int lines = 0;
    if (ioctl(in_, TIOCMGET, &lines) != 0) return false;  // the adapter is gone
    return (lines & TIOCM_CD) != 0;
  }

  bool CarrierOnlyByAsking() const override { return modemLines_; }

  void Close(bool keepConnection) override { Release(keepConnection); }

  /// The door has waited: the descriptor may hold news.
  void Waited() { looked_ = false; }

 private:
  bool IsTerminalSet(int fd) const {
    for (const SessionTerminal& terminal : terminals_) {
      if (terminal.fd == fd) return true;
    }
    return false;
  }

  // Reads what the kernel holds without ever blocking; notes the end of the
  // connection (end of file, hang-up, reset).
  // Gathering, the door's waits say when they have waited (LinesWaited), and
  // the descriptor is looked at once between two of them: what comes while
  // one key is handled, a hang-up too, makes the next wait return at once
  // and is read then.
  void Fill() {
    if (released_ || hungUp_ || (gather_ && looked_)) return;
    looked_ = true;
    if (rhead_ > 0) {  // keep only what the door has not read
      buffer_.erase(0, rhead_);
      rhead_ = 0;
    }
    while (buffer_.size() - rhead_ < kReceiveLimit) {
      // A descriptor the board handed over may block: it is read only after
      // poll says a read will not wait. The door's own tty (opened
      // non-blocking) and a socket (MSG_DONTWAIT) are read at once.
      if (!readNeverWaits_) {
        pollfd p{in_, POLLIN | POLLRDHUP, 0};
        if (poll(&p, 1, 0) <= 0) return;
        if ((p.revents & POLLNVAL) != 0) {
          hungUp_ = true;
          return;
        }
        if ((p.revents & (POLLIN | POLLHUP | POLLERR | POLLRDHUP)) == 0) return;
      }
      char chunk[kReadChunk];
      ssize_t n =
          inSocket_ ? recv(in_, chunk, sizeof chunk, MSG_DONTWAIT) : read(in_, chunk, sizeof chunk);
      if (n > 0) {
        buffer_.append(chunk, static_cast<size_t>(n));
        // A short read took all there was; gathering, whether more or the
        // end follows is the next wait's news, else the next look tells.
        if (gather_ && static_cast<size_t>(n) < sizeof chunk) return;
        continue;
      }
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return;
      hungUp_ = true;  // 0: end of file; EIO: a pty whose other side closed
      return;
    }
  }

  // The last of the output (the farewell) gets a short while to leave; never
  // once the carrier is gone.
  void Drain() {
    int stalled = 0;
    int total = 0;
    while (head_ < queue_.size() && !hungUp_ && !PortCarrierGone() && stalled < kDrainStallMs &&
           total < kDrainTotalMs) {
      const size_t before = head_;
      pollfd p{writer_, POLLOUT, 0};
      const double start = MonotonicSeconds();
      poll(&p, 1, 100);
      Flush();
      const int waited = static_cast<int>((MonotonicSeconds() - start) * 1000) + 1;
      total += waited;
      stalled = head_ != before || queue_.empty() ? 0 : stalled + waited;
    }
    if (head_ < queue_.size() && isatty(writer_)) {
      // What cannot leave must not hold the last close of a serial port.
      tcflush(writer_, TCOFLUSH);
    }
    queue_.clear();
    head_ = 0;
  }

  void Release(bool keepConnection) {
    if (released_) return;
    if (keepConnection) return;  // the parking line keeps this object alive
    Drain();
    released_ = true;
    for (const SessionTerminal& terminal : terminals_) {
      termios back = terminal.saved;
      back.c_cflag &= ~HUPCL;
      tcsetattr(terminal.fd, TCSANOW, &back);
    }
    terminals_.clear();
    if (ownWriter_) close(writer_);
    // Descriptors the board handed over stay open: they are the board's.
    if (owned_) close(in_);
  }

  int in_;
  int out_;
  bool owned_;
  bool inSocket_;
  bool outSocket_;
  int writer_ = -1;
  bool ownWriter_ = false;
  bool modemLines_ = false;
  bool xonXoff_ = false;
  bool hungUp_ = false;
  bool released_ = false;
  bool gather_ = false;
  bool readNeverWaits_ = false;
  bool looked_ = false;  // since the door last waited
  std::vector<SessionTerminal> terminals_;
  std::string buffer_;
  size_t rhead_ = 0;
  std::string queue_;
  size_t head_ = 0;
  double lastProgress_ = 0;
  bool overflowing_ = false;
  double overflowSince_ = 0;
  std::string lostReason_;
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
  int OutputWaitFd() const override { return line_ ? line_->OutputWaitFd() : -1; }
  void Flush() override {
    if (line_) line_->Flush();
  }
  std::string LostReason() const override { return line_ ? line_->LostReason() : ""; }
  std::string Description() const override { return key_; }
  bool CharWaiting() override { return line_ && line_->CharWaiting(); }
  int ReadChar() override { return line_ ? line_->ReadChar() : -1; }
  void PurgeInput() override {
    if (line_) line_->PurgeInput();
  }
  bool Carrier() override { return line_ && line_->Carrier(); }
  bool CarrierOnlyByAsking() const override { return line_ && line_->CarrierOnlyByAsking(); }
  void GatherOutput() override {
    if (line_) line_->GatherOutput();
  }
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

bool StandardInputIsALine() { return IsOpen(0) && IsOpen(1) && (isatty(0) || IsSocket(0)); }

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

int PendingOutputFd() {
  for (DescriptorLine* line : OpenLines()) {
    int fd = line->OutputWaitFd();
    if (fd >= 0) return fd;
  }
  return -1;
}

void FlushPendingOutput() {
  for (DescriptorLine* line : OpenLines()) line->Flush();
}

void LinesWaited() {
  for (DescriptorLine* line : OpenLines()) line->Waited();
}

platform::LineDriver LinuxLineDriver() {
  return {OpenLinuxLine, PendingOutputFd, FlushPendingOutput, LinesWaited};
}

std::unique_ptr<Line> OpenLinuxLine(int port, const std::string& setting, std::string* error) {
  std::string scratch;
  if (error == nullptr) error = &scratch;
  std::string rest = TrimBlanks(setting);
  // "telnet-negotiated:" speaks telnet on a connection whose telnet options
  // the board has settled already: the door offers nothing of its own.
  bool negotiated = StartsWithNoCase(rest, "telnet-negotiated:");
  bool telnet = negotiated || StartsWithNoCase(rest, "telnet:");
  if (negotiated) {
    rest = rest.substr(18);
  } else if (telnet) {
    rest = rest.substr(7);
  }
  if (rest.empty()) {
    if (port < 1 || port > 15) {
      *error = "port " + std::to_string(port) + " has no line";
      return nullptr;
    }
    // Linux boards start a door on a pty they made (or a socket), with the
    // caller on standard input and output; only without either is the port
    // a serial device.
    rest = StandardInputIsALine() ? "stdio" : "/dev/ttyS" + std::to_string(port - 1);
  }
  bool descriptor = StartsWithNoCase(rest, "fd:");
  bool stdio = !descriptor && StartsWithNoCase(rest, "stdio") && rest.size() == 5;
  std::string number = descriptor ? rest.substr(3) : "";
  if (descriptor && DescriptorNumber(number) >= 0) {
    number = std::to_string(DescriptorNumber(number));
  }
  std::string key = (negotiated ? "telnet-negotiated:"
                     : telnet   ? "telnet:"
                                : "") +
                    (descriptor ? "fd:" + number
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
  if (telnet) line = WrapTelnet(std::move(line), !negotiated);
  return std::make_unique<ParkingLine>(key, std::move(line));
}

}  // namespace serial
