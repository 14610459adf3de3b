#include "tests/harness/socket_line.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

#include "tests/harness/caller_terminal.h"

namespace e2e {

namespace {

constexpr unsigned char kIac = 255, kSb = 250, kSe = 240, kWill = 251, kDont = 254;

void SetNonBlocking(int fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK); }

}  // namespace

SocketLine::SocketLine(CallerTerminal& caller, bool telnet) : telnet_(telnet) {
  int pair[2];
  if (socketpair(AF_UNIX, SOCK_STREAM, 0, pair) != 0) throw std::runtime_error("socketpair");
  doorEnd_ = pair[0];  // no FD_CLOEXEC: the door inherits it
  clientEnd_ = pair[1];
  fcntl(clientEnd_, F_SETFD, FD_CLOEXEC);
  SetNonBlocking(clientEnd_);
  callerFd_ = open(caller.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  if (callerFd_ < 0) throw std::runtime_error("cannot open the caller's pty");
  if (pipe2(stopPipe_, O_CLOEXEC) != 0) throw std::runtime_error("pipe2");
  thread_ = std::thread([this] { Relay(); });
}

SocketLine::SocketLine(CallerTerminal& caller, bool telnet, int connected) : telnet_(telnet) {
  clientEnd_ = connected;
  fcntl(clientEnd_, F_SETFD, FD_CLOEXEC);
  SetNonBlocking(clientEnd_);
  callerFd_ = open(caller.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  if (callerFd_ < 0) throw std::runtime_error("cannot open the caller's pty");
  if (pipe2(stopPipe_, O_CLOEXEC) != 0) throw std::runtime_error("pipe2");
  thread_ = std::thread([this] { Relay(); });
}

SocketLine::~SocketLine() {
  char stop = 1;
  ssize_t ignored = write(stopPipe_[1], &stop, 1);
  (void)ignored;
  thread_.join();
  for (int fd : {doorEnd_, clientEnd_, callerFd_, stopPipe_[0], stopPipe_[1]}) {
    if (fd >= 0) close(fd);
  }
}

std::string SocketLine::LineSetting() const {
  return std::string(telnet_ ? "telnet:" : "") + "fd:" + std::to_string(doorEnd_);
}

void SocketLine::DoorStarted() {
  if (doorEnd_ >= 0) close(doorEnd_);
  doorEnd_ = -1;
}

void SocketLine::SendRaw(const std::string& bytes) {
  std::lock_guard<std::mutex> lock(sendMutex_);
  WriteAll(clientEnd_, bytes);
}

std::vector<std::string> SocketLine::Commands() const {
  std::lock_guard<std::mutex> lock(commandsMutex_);
  return commands_;
}

void SocketLine::HangUp() {
  // The relay thread sees the end as well and stops relaying.
  shutdown(clientEnd_, SHUT_RDWR);
}

bool SocketLine::WriteAll(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) {
      // Wait for room, but give up when the relay is told to stop.
      pollfd p[2] = {{fd, POLLOUT, 0}, {stopPipe_[0], POLLIN, 0}};
      if (poll(p, 2, 1000) > 0 && (p[1].revents & POLLIN) != 0) return false;
      continue;
    }
    return false;
  }
  return true;
}

void SocketLine::FromDoor(const char* bytes, size_t length, std::string* toCaller) {
  for (size_t i = 0; i < length; ++i) {
    const unsigned char c = static_cast<unsigned char>(bytes[i]);
    if (!telnet_) {
      *toCaller += static_cast<char>(c);
      ++dataBytes_;
      continue;
    }
    switch (state_) {
      case State::kData:
        if (c == kIac) {
          state_ = State::kIac;
          command_.assign(1, static_cast<char>(c));
        } else {
          *toCaller += static_cast<char>(c);
          ++dataBytes_;
        }
        break;
      case State::kIac:
        if (c == kIac) {  // a doubled 0xFF is one data byte
          *toCaller += static_cast<char>(c);
          ++dataBytes_;
          state_ = State::kData;
          break;
        }
        command_ += static_cast<char>(c);
        if (c >= kWill && c <= kDont) {
          state_ = State::kOption;
        } else if (c == kSb) {
          state_ = State::kSub;
        } else {
          std::lock_guard<std::mutex> lock(commandsMutex_);
          commands_.push_back(command_);
          state_ = State::kData;
        }
        break;
      case State::kOption: {
        command_ += static_cast<char>(c);
        std::lock_guard<std::mutex> lock(commandsMutex_);
        commands_.push_back(command_);
        state_ = State::kData;
        break;
      }
      case State::kSub:
        command_ += static_cast<char>(c);
        if (c == kIac) state_ = State::kSubIac;
        break;
      case State::kSubIac:
        command_ += static_cast<char>(c);
        if (c == kSe) {
          std::lock_guard<std::mutex> lock(commandsMutex_);
          commands_.push_back(command_);
          state_ = State::kData;
        } else {
          state_ = State::kSub;
        }
        break;
    }
  }
}

void SocketLine::Relay() {
  bool doorOpen = true;
  bool callerOpen = true;
  for (;;) {
    pollfd p[3] = {{stopPipe_[0], POLLIN, 0},
                   {doorOpen ? clientEnd_ : -1, POLLIN, 0},
                   {callerOpen ? callerFd_ : -1, POLLIN, 0}};
    if (poll(p, 3, 1000) < 0 && errno != EINTR) return;
    if ((p[0].revents & POLLIN) != 0) return;
    char buffer[4096];
    if (doorOpen && (p[1].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
      ssize_t n = read(clientEnd_, buffer, sizeof buffer);
      if (n > 0) {
        std::string toCaller;
        FromDoor(buffer, static_cast<size_t>(n), &toCaller);
        if (!WriteAll(callerFd_, toCaller)) return;
      } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
        doorOpen = false;  // the door, or the caller's own hang-up, ended it
      }
    }
    if ((p[2].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
      ssize_t n = read(callerFd_, buffer, sizeof buffer);
      if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) callerOpen = false;
      if (n > 0 && doorOpen) {
        std::string typed(buffer, static_cast<size_t>(n));
        if (telnet_) {
          // Data 0xFF goes on the wire doubled.
          std::string escaped;
          for (char c : typed) {
            escaped += c;
            if (static_cast<unsigned char>(c) == kIac) escaped += c;
          }
          typed = escaped;
        }
        std::lock_guard<std::mutex> lock(sendMutex_);
        WriteAll(clientEnd_, typed);
      }
    }
  }
}

}  // namespace e2e
