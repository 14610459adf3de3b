// A caller reached through a socket, as a board on Linux hands the door its
// telnet connection (LAMPWRIGHT_COM1=telnet:fd:N): one end of a socket pair
// is inherited by the door, the other is the caller's client. A relay thread
// plays the telnet client: it takes the door's telnet commands out of the
// stream (recording them) and hands the rest to a CallerTerminal, whose
// typing and answers go back to the door.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace e2e {

class CallerTerminal;

class SocketLine {
 public:
  /// `telnet`: the door's end speaks telnet, the relay decodes it; else the
  /// bytes pass unchanged both ways.
  SocketLine(CallerTerminal& caller, bool telnet);
  /// The caller's client on `connected`, a connection already made (a TCP
  /// connection to a listening door); taken over and closed at the end.
  SocketLine(CallerTerminal& caller, bool telnet, int connected);
  ~SocketLine();
  SocketLine(const SocketLine&) = delete;
  SocketLine& operator=(const SocketLine&) = delete;

  /// The line setting for the door: "telnet:fd:N" or "fd:N". The descriptor
  /// is inherited by the next process the test starts.
  std::string LineSetting() const;
  /// Call once the door is started: the test's copy of the door's end closes,
  /// so the door alone holds it.
  void DoorStarted();

  /// Bytes straight onto the wire, as a client would put them there (telnet
  /// commands included).
  void SendRaw(const std::string& bytes);
  /// The telnet commands the door sent so far, each from its IAC on.
  std::vector<std::string> Commands() const;
  /// Data bytes the door sent (its commands taken out, 0xFF undoubled).
  size_t DataBytes() const { return dataBytes_; }
  /// The caller's side closes: the door loses its connection.
  void HangUp();

 private:
  void Relay();
  void FromDoor(const char* bytes, size_t length, std::string* toCaller);
  bool WriteAll(int fd, const std::string& bytes);

  bool telnet_;
  int doorEnd_ = -1;    // inherited by the door
  int clientEnd_ = -1;  // the caller's client
  int callerFd_ = -1;   // the CallerTerminal's slave side
  int stopPipe_[2] = {-1, -1};
  std::mutex sendMutex_;
  mutable std::mutex commandsMutex_;
  std::vector<std::string> commands_;
  std::atomic<size_t> dataBytes_{0};
  // Telnet decoder state, used by the relay thread only.
  enum class State { kData, kIac, kOption, kSub, kSubIac } state_ = State::kData;
  std::string command_;
  std::thread thread_;
};

}  // namespace e2e
