// The caller's line: the bytes both ways and the carrier. Implementations:
// a tty (serial port, USB adapter, pty), an inherited descriptor (socket or
// tty), standard input and output, telnet over any of these, and the
// in-memory line of the tests.
#pragma once

#include <memory>
#include <string>

namespace serial {

class Line {
 public:
  virtual ~Line() = default;
  /// Descriptor to wait on for received bytes; -1 when there is none.
  virtual int WaitFd() const = 0;
  /// Queues the bytes and hands the kernel what it takes now, never waiting
  /// (output held by XOFF or a caller who stops reading stays queued, up to
  /// a bound); false when the peer is gone (the carrier is then lost).
  virtual bool Send(const std::string& bytes) = 0;
  /// Descriptor to wait on (for writing) while queued output waits; -1 when
  /// nothing waits.
  virtual int OutputWaitFd() const { return -1; }
  /// Hands the kernel what it takes now of the queued output, never waiting.
  virtual void Flush() {}
  /// Why the line counts as lost when the line itself decided it (output held
  /// too long); empty otherwise.
  virtual std::string LostReason() const { return ""; }
  /// True when a received byte is waiting (reads what the kernel holds).
  virtual bool CharWaiting() = 0;
  /// The next received byte, or -1 at once when none is waiting.
  virtual int ReadChar() = 0;
  /// Discards every received byte not yet read.
  virtual void PurgeInput() = 0;
  /// True while the carrier is present (DCD; the peer still connected).
  virtual bool Carrier() = 0;
  /// Releases the line; `keepConnection` leaves the connection up (DTR stays
  /// raised on a tty, descriptors stay open) for the idle reset.
  virtual void Close(bool keepConnection) = 0;
};

/// Opens the line that LAMPWRIGHT_COM<port> names (see README): unset means
/// standard input and output when standard input is a terminal or a socket,
/// else /dev/ttyS<port-1>; a path is that tty; "fd:N", "stdio"; "telnet:" in
/// front of any of these (the door offers its options), or
/// "telnet-negotiated:" (telnet spoken, but the board has negotiated
/// already). Null with `error` set when it cannot be opened.
std::unique_ptr<Line> OpenLinuxLine(int port, const std::string& setting, std::string* error);

/// The descriptor to wait on for writing while a Linux line holds queued
/// output (-1 when none does), and the move of that output to the kernel:
/// every wait of the door, also its sleeps, moves held output on.
int PendingOutputFd();
void FlushPendingOutput();

/// Wraps `inner` in the telnet protocol: offers WILL ECHO and WILL SGA (only
/// with `offer`: a board that negotiated already needs none), strips
/// commands and negotiations from input (refusing what it does not support),
/// folds CR NUL and CR LF to CR, doubles 0xFF on output.
std::unique_ptr<Line> WrapTelnet(std::unique_ptr<Line> inner, bool offer = true);

}  // namespace serial
